#include "app/runtime.hpp"

#include <cstdlib>

#include "economy/economy_module.hpp"
#include "engine/anim/anim_module.hpp"
#include "engine/audio/audio_module.hpp"
#include "engine/core/config.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/physics_module.hpp"
#include "engine/platform/platform_module.hpp"
#include "engine/platform/web_request.hpp"
#include "engine/render/model.hpp"
#include "engine/render/render_module.hpp"
#include "engine/settings/settings_module.hpp"
#include "engine/settings/settings_store.hpp"
#include "engine/ui/ui_module.hpp"
#include "hunt/hunt_module.hpp"
#include "kits/ads/ad_networks.hpp"
#include "kits/services/game_services.hpp"
#include "kits/vehicle/vehicle_module.hpp"
#include "kits/weapons/weapons_module.hpp"
#include "mission/mission_module.hpp"
#include "mission/mission_sounds.hpp"
#include "shell/shell_module.hpp"
#include "shell/sound_library.hpp"

namespace app {

std::filesystem::path DataRoot() {
    if (const char* env = std::getenv("HUNT4X4_DATA"); env != nullptr && *env != '\0') return env;
    return HUNT_SOURCE_DIR;
}

void RegisterAllTypes() {
    static const bool registered = [] {
        engine::TypeRegistry& registry = engine::TypeRegistry::Global();
        engine::RegisterRenderTypes(registry);
        engine::RegisterAnimTypes(registry);
        engine::RegisterAudioTypes(registry);
        engine::RegisterUiTypes(registry);
        engine::RegisterPhysicsTypes(registry);
        kits::RegisterVehicleTypes(registry);
        kits::RegisterWeaponTypes(registry);
        game::RegisterEconomyTypes(registry);
        game::RegisterHuntTypes(registry);
        game::RegisterMissionTypes(registry);
        game::RegisterShellTypes(registry);
        return true;
    }();
    (void)registered;
}

Runtime::Runtime(const RuntimeOptions& options) : options_(options) {
    RegisterAllTypes();
    const std::filesystem::path root = options_.dataRoot.empty() ? DataRoot() : options_.dataRoot;
    engine::BuildConfig::Current().Load(options_.configPath.empty()
                                            ? (root / "config" / "build.json").string()
                                            : options_.configPath);
    const engine::BuildConfig& config = engine::BuildConfig::Current();
    engine::Application::SetHeadless(options_.headless);
    engine::Application::SetName(kGameName);
    engine::Application::SetIdentifier(
        config.GetString("applicationIdentifier", "com.hunt4x4.game"));

    engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{options_.seed});
    engine::Engine& e = *engine_;
    // Systems take part in the frame in the order they are added: input is sampled first.
    kits::DefineVehicleInput(engine::InstallInput(e));  // the car's pedals exist before any car
    engine::UiSystem& ui = engine::InstallUi(e);
    engine::WebSystem& web = engine::InstallPlatform(e);
    if (options_.offline) {
        web.SetStandIn([](std::string_view) {
            return engine::WebSystem::StandInAnswer{0, {}, "offline: this run has no network"};
        });
    }
    if (options_.now) engine::Clock::FollowEngineTime(*options_.now);
    engine::InstallSettings(
        e, options_.settingsPath.empty() ? engine::DefaultSettingsPath() : options_.settingsPath);
    engine::InstallPhysics(e, root.string());
    engine::RenderSystem& render = engine::InstallRender(
        e, engine::RenderOptions{(root / "scenes" / "materials.json").string()});
    // One screen for widgets and cameras (the window replaces it with its own size).
    render.SetScreenSize(ui.screenWidth(), ui.screenHeight());
    // A tap that reaches no widget goes to the collider under it, seen from the main camera.
    ui.SetScenePicker([](engine::Vec2 point) -> engine::GameObject* {
        engine::Camera* camera = engine::Camera::main().Get();
        if (camera == nullptr) return nullptr;
        const engine::Ray ray = camera->ScreenPointToRay(engine::Vec3(point, 0));
        const auto hit = engine::Physics::Raycast(ray.origin, ray.direction, camera->farClipPlane);
        return hit ? &hit->collider->gameObject() : nullptr;
    });
    engine::InstallAnim(e);
    // Models are built for the window only: headless runs neither read nor pose them.
    if (!options_.headless)
        engine::InstallModels(e, engine::ModelOptions{root / "assets" / "models"});
    engine::InstallAudio(e);
    game::AddGameSounds(e.assets());
    game::AddMissionSounds(e.assets(), root / "assets" / "sounds");
    // The outside services' stand-ins: their answers arrive at the start of a frame.
    kits::ads::InstallAdNetworks(e);
    kits::services::InstallGameServices(e);
    scenes_ = &e.AddSystem(
        std::make_unique<engine::SceneManager>(e, engine::SceneFiles(root / "scenes")));
}

Runtime::~Runtime() {
    engine_.reset();
    if (options_.now) engine::Clock::UseSystemTime();  // the pinned clock ends with its run
}

}  // namespace app
