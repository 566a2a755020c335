// A headless script: parsed line by line, then checked against the registered types.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/script.hpp"
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Game();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const app::ScriptParse parsed = app::ParseScript(text, "fuzz.txt");
    if (parsed.error.empty()) (void)app::CheckScript(parsed.script);
    return 0;
}
