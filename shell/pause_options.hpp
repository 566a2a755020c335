// The options panel opened from a pause screen that is not the options' own owner (the mission
// levels): the pause screen hides while the options show and comes back when they close. While
// the options are open the back key is theirs: it closes them (a rebinding keeps the old key).
#pragma once
#include <cstdint>

#include "engine/core/reflect.hpp"

namespace game {

class OptionsPanel;

class PauseOptions : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<PauseOptions>& t);

    engine::Ref<OptionsPanel> options;
    engine::Ref<engine::GameObject> pausePanel;

    void Update() override;
    void OnDisable() override;

    /// Shows the options in place of the pause screen.
    void Open();
    [[nodiscard]] bool open() const noexcept { return open_; }

    /// True while some options panel opened this way shows, and in the frame it closed: a pause
    /// screen then leaves the back key alone. A search: ask it only when the back key is down.
    [[nodiscard]] static bool BackKeyTaken();

private:
    void Close();

    bool open_ = false;
    bool wasRebinding_ = false;
    std::int64_t closedFrame_ = -1;
};

}  // namespace game
