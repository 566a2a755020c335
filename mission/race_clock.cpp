/*
 * Runs a timed mission's clock and the countdown that starts it. Countdown ticks down by frame
 * time and, at GO, calls Timer::StartTimer and makes the car's body dynamic again. From then on
 * Timer derives the time left from the level time passed since the start instead of summing
 * frames, and tells the GUI controller when nothing is left. InitRaceTime sets the budget before
 * the start; SaveTime stops the clock from moving.
 */
#include "mission/race_clock.hpp"

#include <cmath>

#include <fmt/format.h>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/sounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/ui/widgets.hpp"
#include "mission/mission_hud.hpp"

namespace game {

using namespace engine;

namespace {
float LevelTime() { return static_cast<float>(Time::SinceLevelLoad()); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Timer

void Timer::Reflect(TypeBuilder<Timer>& t) {
    t.Field(ENGINE_NAMED(&Timer::timeToWin))
        .Field(ENGINE_NAMED(&Timer::testMode))
        .Field(ENGINE_NAMED(&Timer::guiController))
        .Field(ENGINE_NAMED(&Timer::timeLeft), FieldRole::Code)
        .Field(ENGINE_NAMED(&Timer::isSaveTime), FieldRole::Code)
        .Field(ENGINE_NAMED(&Timer::startTimer), FieldRole::Code)
        .Field(ENGINE_NAMED(&Timer::startTime), FieldRole::Code)
        .Field(ENGINE_NAMED(&Timer::msgSend), FieldRole::Code)
        .Method(ENGINE_NAMED(&Timer::InitRaceTime))
        .Method(ENGINE_NAMED(&Timer::StartTimer))
        .Method(ENGINE_NAMED(&Timer::GetTime))
        .Method(ENGINE_NAMED(&Timer::SaveTime));
}

// The cases exclude one another in this order: test mode shows the time since the level was loaded
// and does not time out, a clock not yet started shows the full budget, and a started one counts
// down.
void Timer::Update() {
    if (testMode) {
        Show(fmt::format("Time: {0:.2f}", LevelTime()));
        return;
    }
    if (!startTimer) {
        Show(fmt::format("Time: {0:.2f}", timeToWin));
        return;
    }
    float left = timeLeft;
    if (!isSaveTime) {
        // A budget of 60 started at level time 12.5 leaves 60 - (30 - 12.5) = 42.5 at level time
        // 30. After SaveTime this step is skipped, so timeLeft keeps its saved value.
        left = timeToWin - (LevelTime() - startTime);
        timeLeft = left;
    }
    if (left > 0) {
        Show(fmt::format("Time: {0:.2f}", timeLeft));
        return;
    }
    Show("Time is out ");
    // Update comes through here on each frame after the time-out; the flag keeps the message to
    // one until InitRaceTime clears it.
    if (!msgSend) {
        msgSend = true;
        guiController->ShowMissionTimeIsOut();
    }
}

void Timer::InitRaceTime(float time) {
    timeToWin = time;
    startTimer = false;
    msgSend = false;
    Show(fmt::format("Time: {0:.2f}", timeToWin));
}

void Timer::StartTimer() {
    startTimer = true;
    startTime = LevelTime();
}

// Meaningful once StartTimer has set startTime.
float Timer::GetTime() const { return timeToWin - (LevelTime() - startTime); }

void Timer::SaveTime() {
    isSaveTime = true;
    timeLeft = GetTime();
}

void Timer::Show(const std::string& text) {
    // Without a text widget nothing is shown, but the clock still runs and times out.
    if (auto* widget = GetComponent<Text>()) {
        if (widget->text != text) widget->text = text;
    }
}

// ---------------------------------------------------------------------------------------------
// Countdown

void Countdown::Reflect(TypeBuilder<Countdown>& t) {
    t.Field(ENGINE_NAMED(&Countdown::count))
        .Field(ENGINE_NAMED(&Countdown::GoText))
        .Field(ENGINE_NAMED(&Countdown::disableTextTime))
        .Field(ENGINE_NAMED(&Countdown::timer))
        .Field(ENGINE_NAMED(&Countdown::beepSound))
        .Field(ENGINE_NAMED(&Countdown::goSound))
        .Field(ENGINE_NAMED(&Countdown::timeLeft), FieldRole::Code)
        .Field(ENGINE_NAMED(&Countdown::stopTimer), FieldRole::Code)
        .Method(ENGINE_NAMED(&Countdown::DisableText));
}

void Countdown::OnEnable() {
    stopTimer = false;
    timeLeft = count;
    // With nothing remembered as shown, the first number beeps too, even when the object is
    // enabled again.
    shown_.clear();
}

void Countdown::Update() {
    if (stopTimer) return;
    timeLeft -= Time::DeltaTime();
    Text* text = GetComponent<Text>();
    // The last half second belongs to GO: with a count of 4, 1 shows from just under 1.5 down to
    // just above 0.5, and GO comes about 3.5 s after enabling.
    if (timeLeft > 0.5f) {
        // Whole numbers, halves away from zero: 4 shows from 4 down to 3.5.
        const std::string number = fmt::format("{0}", static_cast<long long>(std::round(timeLeft)));
        if (number != shown_) {
            shown_ = number;
            if (text != nullptr) text->text = number;
            Beep(beepSound);
        }
        return;
    }
    if (text != nullptr) text->text = GoText;
    shown_ = GoText;
    // From here Update returns at once, so the clock start, the release and the GO sound happen
    // once per enabling.
    stopTimer = true;
    Beep(goSound);
    timer->StartTimer();
    if (GameObject* car = FindWithTag("Player")) {
        if (auto* body = car->GetComponent<Rigidbody>()) body->SetIsKinematic(false);
    }
    Invoke("DisableText", disableTextTime);
}

void Countdown::DisableText() { gameObject().SetActive(false); }

void Countdown::Beep(const std::string& sound) {
    AudioSource* audio = GetComponent<AudioSource>();
    if (audio == nullptr || sound.empty()) return;
    audio->PlayOneShot(Sounds::Load(sound), 1);
}

}  // namespace game
