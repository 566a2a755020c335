#include "economy/daily_bonus.hpp"

#include <fmt/format.h>

#include "economy/garage_controller.hpp"
#include "economy/settings_keys.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_module.hpp"

namespace game {

using namespace engine;

void DailyBonus::Reflect(TypeBuilder<DailyBonus>& t) {
    t.Field(ENGINE_NAMED(&DailyBonus::carNum))
        .Field(ENGINE_NAMED(&DailyBonus::colorNum))
        .Field(ENGINE_NAMED(&DailyBonus::timer))
        .Field(ENGINE_NAMED(&DailyBonus::timer2))
        .Field(ENGINE_NAMED(&DailyBonus::formattedTime), FieldRole::Code)
        .Field(ENGINE_NAMED(&DailyBonus::isWorked), FieldRole::Code)
        .Method(ENGINE_NAMED(&DailyBonus::PlayerBuyedCar));
}

void DailyBonus::Awake() {
    const std::string state = keys::ColorState(carNum, colorNum);
    if (Settings::HasKey(state) && Settings::GetInt(state, -1) == 0) isWorked = false;
    // Car 0 is the player's from the start, without a purchase key.
    if (!Settings::HasKey(keys::CarOpen(carNum)) && carNum != 0) isWorked = false;
}

void DailyBonus::Start() {
    if (isWorked) CheckDate();
}

void DailyBonus::PlayerBuyedCar() {
    isWorked = true;
    CheckDate();
}

void DailyBonus::CheckDate() {
    dateNow = DateTime::Now();
    dateLate = dateNow;
    const std::string key = keys::LastPlayTime(carNum, colorNum);
    if (Settings::HasKey(key)) {
        const std::string text = Settings::GetString(key, "");
        if (const DateTimeParseResult parsed = DateTime::Parse(text)) {
            dateLate = *parsed.value;
            return;
        } else {
            // Written under another culture: the day starts again from now, stored once in this
            // culture's form so the next check reads it.
            Log::Warning(
                "DailyBonus: the unlock moment \"{0}\" of car {1} cannot be read ({2}); "
                "the day starts again",
                Printable(text), carNum, parsed.error);
        }
    }
    dateLate = dateNow.AddDays(1);
    Settings::SetString(key, dateLate.ToString());
}

void DailyBonus::Update() {
    if (!isWorked) return;
    const DateTime now = DateTime::Now();
    ShowRemaining(dateLate - now);
    if (dateLate < now) {
        isWorked = false;
        GameObject* main = FindWithTag("MAIN");
        GarageController* garage =
            main != nullptr ? main->GetComponent<GarageController>() : nullptr;
        if (garage != nullptr) garage->OpenedTimeColor();
        else Log::Warning("DailyBonus: no garage controller on the MAIN object");
    }
}

void DailyBonus::ShowRemaining(TimeSpan remaining) {
    // The end of the wait shows 00:00:00, never a negative time; a whole day still to wait shows
    // 23:59:59 rather than a wrapped 00:00:00 (the hours part leaves out whole days).
    if (remaining < TimeSpan()) remaining = TimeSpan();
    const TimeSpan longest = TimeSpan::FromMicroseconds(TimeSpan::kDay - TimeSpan::kSecond);
    if (remaining > longest) remaining = longest;
    const long long whole = remaining.totalMicroseconds() / TimeSpan::kSecond;
    if (whole == shownSeconds_) return;  // the text changes once a second
    shownSeconds_ = whole;
    formattedTime = fmt::format("{0:02}:{1:02}:{2:02}", remaining.hours(), remaining.minutes(),
                                remaining.seconds());
    if (Text* t = timer.Get()) t->text = formattedTime;
    if (Text* t = timer2.Get()) t->text = formattedTime;
}

}  // namespace game
