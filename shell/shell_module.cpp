#include "shell/shell_module.hpp"

#include "shell/ads_manager.hpp"
#include "shell/loading_manager.hpp"

namespace game {

void RegisterShellTypes(engine::TypeRegistry& registry) {
    registry.Register<AdsManager>("AdsManager");
    registry.Register<LoadingManager>("LoadingManager");
    registry.Register<Utils2>("Utils2");
    registry.Register<LoadImage>("LoadImage");
}

}  // namespace game
