/*
 * Builds the numbered settings keys and recognises them again. The two halves must agree: a key
 * shape added to the builders needs its pattern in IsCatalogueKey, which Utilities uses to keep
 * the verify string off a key the game already uses.
 */
#include "economy/settings_keys.hpp"

namespace game::keys {

std::string CarOpen(int car) { return "Car" + std::to_string(car) + "Open"; }
std::string CarColor(int car) { return "CarColor" + std::to_string(car); }
std::string ColorState(int car, int color) {
    return "ColorState_" + std::to_string(car) + "_" + std::to_string(color);
}
std::string LastPlayTime(int car, int color) {
    return "LastPlayTime_" + std::to_string(car) + "_" + std::to_string(color);
}

namespace {

// Takes a number in plain decimal (no sign, no leading zero) off the front of `text`.
bool TakeNumber(std::string_view& text) {
    // On failure `text` stays as it was: "12_3" leaves "_3" and "0" passes, but "07" and "_3" are
    // refused.
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || (digits > 1 && text[0] == '0')) return false;
    text.remove_prefix(digits);
    return true;
}

bool TakeWord(std::string_view& text, std::string_view word) {
    // substr stops at the end of `text`, so a text shorter than the word simply fails to match.
    if (text.substr(0, word.size()) != word) return false;
    text.remove_prefix(word.size());
    return true;
}

}  // namespace

bool IsCatalogueKey(std::string_view key) {
    for (const char* fixed : {kMoney, kVersionCode, kSelectedCarIndex, kPlayTime, kMoneyPack,
                              kPlayerLevel, kPrivacyPrompt, kGdpr}) {
        if (key == fixed) return true;
    }
    std::string_view rest = key;
    // Tested before "Car", which also begins "CarColor12" and would then fail on "Color12".
    if (TakeWord(rest, "CarColor")) return TakeNumber(rest) && rest.empty();
    rest = key;
    if (TakeWord(rest, "Car")) return TakeNumber(rest) && rest == "Open";
    for (std::string_view prefix :
         {std::string_view("ColorState_"), std::string_view("LastPlayTime_")}) {
        rest = key;
        if (TakeWord(rest, prefix))
            return TakeNumber(rest) && TakeWord(rest, "_") && TakeNumber(rest) && rest.empty();
    }
    return false;
}

}  // namespace game::keys
