// The built-in player of the headless runner (--autoplay) for the garage.
//
// It plays through the garage's own buttons: it steps through every car with the arrow button,
// earns free coins with the free-coins video until the balance covers a car, buys the dearest
// locked car the balance allows (the buy button, then the dialog's yes), paints it with an open
// colour, and selects it; the loading scene then opens the hunting level, where the hunt's
// built-in player takes over.
//
// The videos: with the rewarded-video manager in the run, it presses "watch" and waits for the
// manager's reward (or its no-video dialog). A run that opens the garage directly has no manager
// (it lives in the start-up scene); then the player plays the manager's part itself: it watches
// for kVideoSeconds and calls FreeCoinsReward() on the garage controller, as the manager does
// when a video ends.
//
// Call BeforeFrame before every engine frame and AfterFrame after it. It keeps handles only and
// draws no random numbers, so a run stays repeatable for a seed.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/autoplay.hpp"
#include "engine/core/ref.hpp"

namespace game {
class GarageController;
}

namespace app {

/// What happened during a garage autoplay run.
struct GarageAutoplaySummary {
    double seconds = 0;
    int carsSeen = 0;             // distinct cars shown
    std::vector<int> carsBought;  // car indices bought
    int videos = 0;               // free-coins videos watched to the end
    long long startBalance = 0;
    long long balanceAfterGarage = 0;
    int selectedCar = -1;      // the stored "SelectedCarIndex" on leaving, -1: not left
    int selectedColor = -1;    // its stored "CarColor" + n
    bool reachedHunt = false;  // the hunting level runs with the selected car
    std::string huntCar;       // the name of the car the hunting level created
    std::string huntPaint;     // the material its paint wears
    AutoplaySummary hunt;      // the hunt's built-in player, once it took over

    [[nodiscard]] nlohmann::json ToJson() const;
    /// One line: "autoplay (garage): 4 car(s) seen, bought car 1, ...".
    [[nodiscard]] std::string ToText() const;
};

class AutoplayGarage {
public:
    /// `frameSeconds`: the unscaled duration of the frames the run steps.
    explicit AutoplayGarage(float frameSeconds);
    ~AutoplayGarage();
    AutoplayGarage(const AutoplayGarage&) = delete;
    AutoplayGarage& operator=(const AutoplayGarage&) = delete;

    void BeforeFrame();
    void AfterFrame();

    [[nodiscard]] GarageAutoplaySummary summary() const;

    static constexpr double kVideoSeconds = 1.0;  // a stand-in video's length, game seconds
    static constexpr int kMaxVideos = 60;

private:
    enum class Step { Wait, Browse, Earn, Watching, Buy, Confirm, Paint, Select, Leaving, Hunting };

    /// Clicks the button at `path` when it is there and interactable; false otherwise.
    bool Click(const std::string& path);
    [[nodiscard]] bool Shown(const std::string& path) const;
    void PlayGarage(game::GarageController& garage);
    [[nodiscard]] int ChooseCar(const game::GarageController& garage) const;

    float dt_;
    Step step_ = Step::Wait;
    int wait_ = 0;  // frames to let pass before the next action
    double watchUntil_ = 0;
    long long balanceAtWatch_ = 0;  // the balance when the video was asked for
    int stepsTaken_ = 0;            // arrow clicks while browsing
    int wanted_ = -1;               // the car to buy, -1: none affordable
    bool haveStart_ = false;
    std::vector<bool> seen_;
    GarageAutoplaySummary s_;
    std::unique_ptr<Autoplay> hunt_;
};

}  // namespace app
