// The culture: how dates and times are written as text and read back, from an installed
// C/POSIX locale (its LC_TIME data). The process's global locale is never changed; every call
// works on the culture's own locale object, so cultures may be used from any thread.
//
// The general date-and-time text is the locale's short date (D_FMT), a space, then its long time
// (T_FMT) with whole seconds: "12/22/2026 11:41:08 PM" in en_US, "22.12.2026 23:41:08" in de_DE,
// "2026-12-22 23:41:08" in C and POSIX. So that the text always reads back to the second, two-digit
// years are written with four digits, time-zone names are left out (a stored moment has no zone),
// alternative digits and eras are written as plain digits, and a locale whose patterns lack a part
// falls back to the ISO form for that half ("%Y-%m-%d" or "%H:%M:%S").
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/date_time.hpp"

namespace engine {

class Culture {
public:
    /// The culture of an installed locale ("de_DE.UTF-8", "C"); nullptr and `error` filled
    /// when the locale is not installed.
    [[nodiscard]] static std::shared_ptr<const Culture> Open(std::string_view localeName,
                                                             std::string* error = nullptr);
    /// The culture dates are written in: the user's locale (LC_ALL, else LC_TIME, else LANG, else
    /// C) unless one was forced. A user locale that is not installed gives C, with one warning.
    [[nodiscard]] static std::shared_ptr<const Culture> Current();
    /// Forces the current culture. False, with a warning, when the locale is not installed
    /// (the current culture is kept).
    static bool SetCurrent(std::string_view localeName);
    /// Back to the user's locale.
    static void UseUserLocale();

    ~Culture();
    Culture(const Culture&) = delete;
    Culture& operator=(const Culture&) = delete;

    /// The locale's name as opened ("de_DE.UTF-8").
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    /// The strftime pattern of the general date-and-time text ("%d.%m.%Y %H:%M:%S").
    [[nodiscard]] const std::string& pattern() const noexcept { return pattern_; }

    /// The general date-and-time text of `moment` (the fraction of a second is dropped).
    [[nodiscard]] std::string Format(const DateTime& moment) const;
    /// Reads text written by Format in this culture back, to the second. Leading and trailing
    /// blanks are ignored; a blank in the pattern matches any run of blanks, names of months and
    /// days and the AM/PM marks match regardless of ASCII case. Anything else — a wrong
    /// separator, a missing part, a day that does not exist — fails with a message naming the
    /// text, the culture and what was expected where.
    [[nodiscard]] DateTimeParseResult Parse(std::string_view text) const;

private:
    /// One piece of a pattern: literal text, or a field of the date or time.
    struct Token {
        enum class Kind {
            Literal,
            Year,
            Month,
            Day,
            Hour24,
            Hour12,
            Minute,
            Second,
            AmPm,
            MonthAbbrev,
            MonthFull,
            WeekdayAbbrev,
            WeekdayFull
        };
        Kind kind = Kind::Literal;
        std::string text;  // Literal: the text
        char pad = '0';    // numbers: '0' zero-padded, '_' space-padded, '-' unpadded
    };

    Culture(std::string name, void* locale);
    [[nodiscard]] bool Tokenize(std::string_view format, int depth, std::vector<Token>& out) const;
    [[nodiscard]] bool HalfIsUsable(const std::vector<Token>& half, bool date) const;
    void BuildPattern(std::vector<Token> date, std::vector<Token> time);

    void* locale_;  // locale_t
    std::string name_;
    std::vector<Token> tokens_;
    std::string pattern_;
    std::array<std::string, 12> monthAbbrev_, monthFull_;
    std::array<std::string, 7> weekdayAbbrev_, weekdayFull_;
    std::string am_, pm_;
};

}  // namespace engine
