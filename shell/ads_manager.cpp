#include "shell/ads_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/blueprint.hpp"

namespace game {

using namespace engine;

namespace {
Ref<AdsManager> g_instance;
}  // namespace

void AdsManager::Reflect(TypeBuilder<AdsManager>& t) {
    t.Field("market", &AdsManager::market)
        .Field("rewardType", &AdsManager::rewardType, FieldRole::Code)
        .Method("Init", &AdsManager::Init);
}

AdsManager::~AdsManager() {
    if (g_instance.id() == id()) g_instance = nullptr;
}

AdsManager* AdsManager::Instance() noexcept {
    return g_instance.Get();
}

void AdsManager::Awake() {
    if (AdsManager* live = Instance(); live != nullptr && live != this) {
        Destroy(gameObject());
        return;
    }
    g_instance = this;
    Engine::Current().DontDestroyOnLoad(gameObject());
}

void AdsManager::Init(bool) {}

bool AdsManager::ShowAdsReward(int type) {
    rewardType = type;
    Log::Warning("AdsManager: no advertising network is set up");
    return false;
}

}  // namespace game
