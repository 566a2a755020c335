// The game-services facade's registration point. On the builds that use game services a facade
// registers itself as SocialInstance::Instance(); callers test for it and skip their call when
// there is none, so a build or a scene without one reports nothing.
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/object.hpp"

namespace game {

/// The operations of the game services, reached through the registered facade.
class SocialBehaviour : public engine::Behaviour {
public:
    /// Reports `score` to the leaderboard `board` (an id issued by the services' console).
    virtual void ReportScore(const std::string& board, std::int64_t score) = 0;
};

class SocialInstance : public SocialBehaviour {
public:
    ~SocialInstance() override;

    /// The registered facade, or nullptr until one registers (and again once it is destroyed).
    [[nodiscard]] static SocialInstance* Instance() noexcept;
    /// Registers this facade as Instance().
    void Init();

    /// The leaderboard the hunt score goes to: the build configuration's "leaderboardId".
    [[nodiscard]] static std::string LeaderboardId();
};

}  // namespace game
