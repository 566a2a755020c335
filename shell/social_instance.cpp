#include "shell/social_instance.hpp"

#include "engine/core/config.hpp"
#include "engine/core/ref.hpp"

namespace game {

namespace {
engine::Ref<SocialInstance> g_instance;
constexpr const char* kDefaultLeaderboard = "hunt_score";
}  // namespace

SocialInstance::~SocialInstance() {
    // A handle must not outlive its engine: the next engine may reuse the id.
    if (g_instance.id() == id()) g_instance = nullptr;
}

SocialInstance* SocialInstance::Instance() noexcept {
    return g_instance.Get();
}

void SocialInstance::Init() {
    g_instance = this;
}

std::string SocialInstance::LeaderboardId() {
    return engine::BuildConfig::Current().GetString("leaderboardId", kDefaultLeaderboard);
}

}  // namespace game
