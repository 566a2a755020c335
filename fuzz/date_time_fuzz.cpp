// The culture's date-and-time parser, in the cultures the game is tested in; a text that
// reads back must format to a text that reads back to the same moment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/core/log.hpp"
#include "engine/platform/culture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::SetConsoleEnabled(false);
    static const std::shared_ptr<const engine::Culture> cultures[] = {
        engine::Culture::Open("C"), engine::Culture::Open("en_US.UTF-8"),
        engine::Culture::Open("de_DE.UTF-8")};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& culture : cultures) {
        if (!culture) continue;
        const engine::DateTimeParseResult parsed = culture->Parse(text);
        if (!parsed) continue;
        const engine::DateTimeParseResult again = culture->Parse(culture->Format(*parsed.value));
        if (!again || !(*again.value == *parsed.value)) std::abort();
    }
    return 0;
}
