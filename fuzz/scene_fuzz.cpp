// A scene file: read and checked as a scene load reads it; bad content is a ParseError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scene/blueprint.hpp"
#include "engine/scene/value_json.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Game();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)engine::SceneFiles::Read(text, "fuzz.json", false);
    } catch (const engine::ParseError&) {}
    return 0;
}
