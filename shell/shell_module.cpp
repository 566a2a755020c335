#include "shell/shell_module.hpp"

#include "shell/ads_manager.hpp"
#include "shell/loading_manager.hpp"
#include "shell/main_menu_controller.hpp"
#include "shell/pause_options.hpp"
#include "shell/screen_fader.hpp"
#include "shell/social_instance.hpp"

namespace game {

void RegisterShellTypes(engine::TypeRegistry& registry) {
    registry.Register<AdsManager>("AdsManager");
    registry.Register<AmazonSwitcher>("AmazonSwitcher");
    registry.Register<LoadingManager>("LoadingManager");
    registry.Register<Utils2>("Utils2");
    registry.Register<LoadImage>("LoadImage");
    registry.Register<ScreenFader>("ScreenFader");
    registry.Register<PreviewSceneController>("PreviewSceneController");
    registry.Register<MainMenuController>("MainMenuController");
    registry.Register<ExitByEscBtn>("ExitByEscBtn");
    registry.Register<PauseOptions>("PauseOptions");
    registry.Register<DeveloperPageLink>("DeveloperPageLink");
    registry.Register<SocialInstance>("SocialInstance");
    registry.Register<SocialHelper>("SocialHelper");
}

}  // namespace game
