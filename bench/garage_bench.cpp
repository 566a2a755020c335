// The garage headless, as shipped: a frame with the car on display, the camera turning and the
// colour timer counting down; and a purchase on a settings file (the balance, its verify string
// and the car's key in one transaction), sold back in the same way between iterations.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/runtime.hpp"
#include "economy/garage_controller.hpp"
#include "economy/player_money.hpp"
#include "economy/settings_keys.hpp"
#include "economy/utilities.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/settings/settings_store.hpp"

namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60.0f;

struct GarageRun {
    explicit GarageRun(const std::string& settings) {
        app::RuntimeOptions options;
        options.settingsPath = settings;
        runtime = std::make_unique<app::Runtime>(options);
        loaded = runtime->scenes().LoadSceneNow("garage");
        for (int i = 0; i < 60; ++i) runtime->engine().Frame(kDt);
    }
    game::GarageController* Garage() const {
        engine::GameObject* main = engine::FindWithTag("MAIN");
        return main != nullptr ? main->GetComponent<game::GarageController>() : nullptr;
    }
    engine::ScopedLogCapture quiet;
    std::unique_ptr<app::Runtime> runtime;
    bool loaded = false;
};

void BM_GarageFrame(benchmark::State& state) {
    GarageRun run(engine::SettingsStore::kInMemory);
    if (!run.loaded) {
        state.SkipWithError("the garage did not load");
        return;
    }
    for (auto _ : state) run.runtime->engine().Frame(kDt);
    state.counters["sim_x"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDt,
                                                 benchmark::Counter::kIsRate);
    state.counters["failures"] = run.runtime->engine().failureCount();
}
BENCHMARK(BM_GarageFrame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

// One purchase of car 1 through the controller, on a real settings file (one fsync'd commit).
void BM_GaragePurchase(benchmark::State& state) {
    const fs::path file =
        fs::temp_directory_path() / ("hunt4x4-bench-garage-" + std::to_string(::getpid()) + ".db");
    fs::remove(file);
    {
        GarageRun run(file.string());
        game::GarageController* garage = run.Garage();
        if (garage == nullptr) {
            state.SkipWithError("the garage did not load");
            return;
        }
        garage->OnBtnNext();
        game::CarLocked& lock = *garage->cars[1]->GetComponent<game::CarLocked>();
        for (auto _ : state) {
            state.PauseTiming();
            garage->money->money = lock.carPrice;
            lock.carLocked = true;
            engine::Settings::SetInt(game::keys::CarOpen(1), 0);
            state.ResumeTiming();
            garage->PlayerBuyCar();
        }
        if (garage->money->GetMoney() != 0) state.SkipWithError("the purchase did not charge");
    }
    fs::remove(file);
    fs::remove(file.string() + "-wal");
    fs::remove(file.string() + "-shm");
}
BENCHMARK(BM_GaragePurchase)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
