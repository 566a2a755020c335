// A settings file of any bytes: opened (or kept aside), read, written to and closed. Every run
// starts from a clean folder of its own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.hpp"
#include "engine/settings/settings_store.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::SetConsoleEnabled(false);
    // Memory-backed when the machine has it: every write of the store waits for the disk.
    static const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    static const fs::path dir = base / ("hunt_fuzz_settings_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "settings.db").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        engine::SettingsStore store(path);
        (void)store.GetInt("money", 0);
        (void)store.GetString("mV7kQ2xR9p", "");
        (void)store.GetFloat("PlayTime", 0.0f);
        store.SetInt("money", 250);
        store.Apply(engine::SettingsBatch().SetInt("money", 300).SetString("mV7kQ2xR9p", "x"));
    }
    engine::SettingsStore reopened(path);
    (void)reopened.GetInt("money", 0);
    fs::remove_all(dir);
    return 0;
}
