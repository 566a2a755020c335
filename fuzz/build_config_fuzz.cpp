// The build configuration: read, then every key looked up in each type.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/config.hpp"
#include "engine/core/log.hpp"

// Each key is asked for as four types, so the lookups also meet values of another type. The
// results are dropped, as the run only has to finish without crashing. Text that does not load
// ends it early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::SetConsoleEnabled(false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::BuildConfig config;
    if (!config.LoadText(text, "fuzz.json")) return 0;
    for (const char* key : {"market", "versionCode", "applicationIdentifier", "moneyVerifyField",
                            "randomString", "adsReady"}) {
        (void)config.GetString(key, "");
        (void)config.GetInt(key, 0);
        (void)config.GetFloat(key, 0.0f);
        (void)config.GetBool(key, false);
    }
    return 0;
}
