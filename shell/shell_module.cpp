/*
 * Hands the shell's component types to the given type registry, from ads and loading through
 * splash, menu and pause to the game services. SocialBehaviour is not among them, being abstract;
 * its two concrete classes, SocialInstance and SocialHelper, are.
 */
#include "shell/shell_module.hpp"

#include "shell/ads_manager.hpp"
#include "shell/loading_manager.hpp"
#include "shell/main_menu_controller.hpp"
#include "shell/pause_options.hpp"
#include "shell/screen_fader.hpp"
#include "shell/social_instance.hpp"

namespace game {

void RegisterShellTypes(engine::TypeRegistry& registry) {
    registry.Register<AdsManager>();
    registry.Register<AmazonSwitcher>();
    registry.Register<LoadingManager>();
    registry.Register<Utils2>();
    registry.Register<LoadImage>();
    registry.Register<ScreenFader>();
    registry.Register<PreviewSceneController>();
    registry.Register<MainMenuController>();
    registry.Register<ExitByEscBtn>();
    registry.Register<PauseOptions>();
    registry.Register<DeveloperPageLink>();
    registry.Register<SocialInstance>();
    registry.Register<SocialHelper>();
}

}  // namespace game
