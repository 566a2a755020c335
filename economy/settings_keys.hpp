// The keys of the stored settings, in one place. Keys built from numbers write them in plain
// decimal: car 3 gives "Car3Open", colour 2 of car 3 gives "ColorState_3_2".
#pragma once
#include <string>
#include <string_view>

namespace game::keys {

inline constexpr const char* kMoney = "money";
inline constexpr const char* kVersionCode = "VersionCode";
inline constexpr const char* kSelectedCarIndex = "SelectedCarIndex";
inline constexpr const char* kPlayTime = "PlayTime";
inline constexpr const char* kMoneyPack = "moneyPack";
inline constexpr const char* kPlayerLevel = "playerLevel";
inline constexpr const char* kPrivacyPrompt = "PP";
inline constexpr const char* kGdpr = "GDPR";

/// "Car" + n + "Open": 1 once car n has been bought.
[[nodiscard]] std::string CarOpen(int car);
/// "CarColor" + n: the paint colour chosen for car n.
[[nodiscard]] std::string CarColor(int car);
/// "ColorState_" + n + "_" + k: the lock state of colour k of car n.
[[nodiscard]] std::string ColorState(int car, int color);
/// "LastPlayTime_" + n + "_" + k: when the time-locked colour k of car n opens.
[[nodiscard]] std::string LastPlayTime(int car, int color);

/// True when `key` is one of the catalogue's keys, fixed or built from numbers ("CarColor12").
[[nodiscard]] bool IsCatalogueKey(std::string_view key);

}  // namespace game::keys
