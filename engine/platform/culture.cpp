/*
 * Writes and reads dates and times in the form a system locale prescribes. Opening a culture
 * fetches the locale's names and formats, splits the formats into tokens, checks that each half
 * can be read back, and puts an ISO form in place of a half that cannot. The joined tokens drive
 * Parse, and the strftime pattern built from them drives Format, so both must describe the same
 * text. The current culture is a shared pointer behind a mutex: replacing it leaves holders of the
 * old one undisturbed.
 */
#include "engine/platform/culture.hpp"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "engine/core/log.hpp"

namespace engine {
namespace {

constexpr std::string_view kIsoDate = "%Y-%m-%d";
constexpr std::string_view kIsoTime = "%H:%M:%S";

locale_t AsLocale(void* p) noexcept { return static_cast<locale_t>(p); }

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Folds ASCII letters only. Bytes of multi-byte characters pass unchanged, so accented letters
// must match exactly.
char AsciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
    // An empty prefix counts as no match, so a name missing from the locale cannot match every
    // text.
    if (prefix.empty() || text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
    }
    return true;
}

// Covers variants such as "C.UTF-8". The constructor gives these locales the ISO form instead of
// their own formats.
bool IsPosixName(std::string_view name) noexcept {
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The locale the user asked for, the way setlocale(LC_TIME, "") would pick it.
std::string UserLocaleName() {
    // The first variable that is set and not empty wins: LC_ALL overrides LC_TIME, which overrides
    // LANG.
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') return v;
    }
    return "C";
}

}  // namespace

// -- Opening ----------------------------------------------------------------------------------

std::shared_ptr<const Culture> Culture::Open(std::string_view localeName, std::string* error) {
    std::string name = localeName.empty() ? UserLocaleName() : std::string(localeName);
    // Only character handling and time formats come from the named locale; the remaining
    // categories are those of the C locale. A null result leaves nothing to free.
    locale_t loc = newlocale(LC_CTYPE_MASK | LC_TIME_MASK, name.c_str(), nullptr);
    if (loc == nullptr) {
        if (error != nullptr) *error = fmt::format("the locale \"{0}\" is not installed", name);
        return nullptr;
    }
    // The culture takes over the locale handle and frees it in its destructor.
    return std::shared_ptr<const Culture>(new Culture(std::move(name), loc));
}

// Takes ownership of `locale`. The names and the marks are read first, then the two format halves
// are chosen separately, so a locale with an odd time format still keeps its own date format.
Culture::Culture(std::string name, void* locale) : locale_(locale), name_(std::move(name)) {
    const locale_t loc = AsLocale(locale_);
    for (int i = 0; i < 12; ++i) {
        // Index 0 is January, which is why Parse adds 1 to a matched index.
        monthAbbrev_[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
        monthFull_[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc);
    }
    for (int i = 0; i < 7; ++i) {
        // Index 0 is Sunday, the order in which the system numbers its weekday items.
        weekdayAbbrev_[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), loc);
        weekdayFull_[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), loc);
    }
    // Must be read before the time format is checked, because HalfIsUsable compares the two marks.
    am_ = nl_langinfo_l(AM_STR, loc);
    pm_ = nl_langinfo_l(PM_STR, loc);

    std::vector<Token> date, time;
    if (!IsPosixName(name_)) {
        if (!Tokenize(nl_langinfo_l(D_FMT, loc), 0, date) || !HalfIsUsable(date, true)) {
            // A failed Tokenize may leave the tokens it had read so far; clearing them triggers
            // the fallback below.
            date.clear();
        }
        if (!Tokenize(nl_langinfo_l(T_FMT, loc), 0, time) || !HalfIsUsable(time, false)) {
            time.clear();
        }
    }
    // An empty half means that the locale's format was skipped or rejected. The ISO patterns use
    // plain fields only, so these calls succeed.
    if (date.empty()) (void)Tokenize(kIsoDate, 0, date);
    if (time.empty()) (void)Tokenize(kIsoTime, 0, time);
    BuildPattern(std::move(date), std::move(time));
}

Culture::~Culture() { freelocale(AsLocale(locale_)); }

// -- Patterns ---------------------------------------------------------------------------------

// Turns a strftime pattern into tokens, expanding composite conversions through the locale.
// False when it holds a conversion that cannot be read back.
bool Culture::Tokenize(std::string_view format, int depth, std::vector<Token>& out) const {
    using Kind = Token::Kind;
    // A locale's date format could itself contain %x, which expands to that same format. The limit
    // ends such a loop and makes the half unusable.
    if (depth > 4) return false;
    const locale_t loc = AsLocale(locale_);
    // Neighbouring literal characters are merged into one token, so BuildPattern can trim a half
    // by looking at its first and last tokens only.
    auto literal = [&out](std::string_view text) {
        if (!out.empty() && out.back().kind == Kind::Literal) {
            out.back().text += text;
        } else {
            out.push_back({Kind::Literal, std::string(text), '0'});
        }
    };
    // An explicit flag beats the default padding: %d gives '0', %e gives '_' and %-d gives '-'.
    auto field = [&out](Kind kind, char defaultPad, char flag) {
        out.push_back({kind, {}, flag != 0 ? flag : defaultPad});
    };
    // Expanded tokens go straight into the same list, so %T ends up exactly like %H:%M:%S written
    // out.
    auto expand = [&](std::string_view inner) { return Tokenize(inner, depth + 1, out); };

    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            literal(format.substr(i, 1));
            continue;
        }
        // From here `i` moves past flags, width and modifier to the conversion letter. For "%-5Od"
        // the flag is '-', 5 and O are skipped, and the switch sees 'd'.
        char flag = 0;
        ++i;
        // Flags: padding is kept; case flags only change letters, which the reader ignores.
        for (; i < format.size(); ++i) {
            const char c = format[i];
            if (c == '-' || c == '_' || c == '0') {
                // When several padding flags are given, the last one counts.
                flag = c;
            } else if (c != '^' && c != '#') {
                break;
            }
        }
        while (i < format.size() && format[i] >= '1' && format[i] <= '9') ++i;  // width
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;   // alternatives
        // The pattern ended inside a conversion.
        if (i >= format.size()) return false;
        switch (format[i]) {
            case 'Y':
            case 'y': field(Kind::Year, '0', 0); break;  // always four digits
            case 'C': {
                // Century then year of the century: one four-digit year.
                std::string_view next = format.substr(i + 1);
                if (next.starts_with("%Oy") || next.starts_with("%Ey")) {
                    // `i` stands on the 'C'. Adding 3 puts it on the 'y' of "%Oy", and the loop's
                    // own step then moves past it. A lone century is refused, as it does not name
                    // a year.
                    i += 3;
                } else if (next.starts_with("%y")) {
                    i += 2;
                } else {
                    return false;
                }
                field(Kind::Year, '0', 0);
                break;
            }
            case 'm': field(Kind::Month, '0', flag); break;
            case 'd': field(Kind::Day, '0', flag); break;
            case 'e': field(Kind::Day, '_', flag); break;
            case 'H': field(Kind::Hour24, '0', flag); break;
            case 'k': field(Kind::Hour24, '_', flag); break;
            case 'I': field(Kind::Hour12, '0', flag); break;
            case 'l': field(Kind::Hour12, '_', flag); break;
            case 'M': field(Kind::Minute, '0', flag); break;
            case 'S': field(Kind::Second, '0', flag); break;
            case 'p':
            case 'P': field(Kind::AmPm, '0', 0); break;
            case 'b':
            case 'h': field(Kind::MonthAbbrev, '0', 0); break;
            case 'B': field(Kind::MonthFull, '0', 0); break;
            case 'a': field(Kind::WeekdayAbbrev, '0', 0); break;
            case 'A': field(Kind::WeekdayFull, '0', 0); break;
            case 'n':
            case 't': literal(" "); break;
            case '%': literal("%"); break;
            case 'z':
            case 'Z': break;  // a stored moment carries no zone
            case 'D':
                // The %y in here becomes a Year token like any other, so the short form is written
                // with four digits too.
                if (!expand("%m/%d/%y")) return false;
                break;
            case 'F':
                if (!expand("%Y-%m-%d")) return false;
                break;
            case 'T':
                if (!expand("%H:%M:%S")) return false;
                break;
            case 'R':
                if (!expand("%H:%M")) return false;
                break;
            case 'r': {
                // Locales without a 12-hour format return an empty string here; a plain 12-hour
                // form stands in. HalfIsUsable still refuses it later if the marks are missing.
                const std::string_view ampm = nl_langinfo_l(T_FMT_AMPM, loc);
                if (!expand(ampm.empty() ? "%I:%M:%S %p" : ampm)) return false;
                break;
            }
            case 'x':
                if (!expand(nl_langinfo_l(D_FMT, loc))) return false;
                break;
            case 'X':
                if (!expand(nl_langinfo_l(T_FMT, loc))) return false;
                break;
            // Conversions with no matching token, such as the day of the year %j, reject the whole
            // format.
            default: return false;
        }
    }
    return true;
}

// A half (date or time) must hold each of its fields exactly once and none of the other half's.
bool Culture::HalfIsUsable(const std::vector<Token>& half, bool date) const {
    using Kind = Token::Kind;
    // Counts how often each field occurs. The three ways to write a month share one counter, and
    // literals and weekdays are free to appear any number of times.
    int year = 0, month = 0, day = 0, h24 = 0, h12 = 0, ampm = 0, minute = 0, second = 0;
    for (const Token& t : half) {
        switch (t.kind) {
            case Kind::Year: ++year; break;
            case Kind::Month:
            case Kind::MonthAbbrev:
            case Kind::MonthFull: ++month; break;
            case Kind::Day: ++day; break;
            case Kind::Hour24: ++h24; break;
            case Kind::Hour12: ++h12; break;
            case Kind::AmPm: ++ampm; break;
            case Kind::Minute: ++minute; break;
            case Kind::Second: ++second; break;
            case Kind::Literal:
            case Kind::WeekdayAbbrev:
            case Kind::WeekdayFull: break;
        }
    }
    if (date) {
        // "%a %d %b %Y" passes with one day, month and year. "%d %B" fails for want of a year, and
        // a date format that also holds %H fails because the hour would be read twice.
        return year == 1 && month == 1 && day == 1 && h24 + h12 + ampm + minute + second == 0;
    }
    if (year + month + day != 0 || minute != 1 || second != 1) return false;
    // A 24-hour clock must stand alone: "%H:%M:%S" passes, while adding %p is refused here and by
    // the 12-hour test below.
    if (h24 == 1 && h12 == 0 && ampm == 0) return true;
    // A 12-hour clock needs two distinct marks to tell morning from afternoon.
    return h24 == 0 && h12 == 1 && ampm == 1 && !am_.empty() && !pm_.empty() &&
           !StartsWithNoCase(am_, pm_) && !StartsWithNoCase(pm_, am_);
}

// Expects two halves that HalfIsUsable accepts. Joins them with one blank into tokens_, then
// writes pattern_ from the same tokens.
void Culture::BuildPattern(std::vector<Token> date, std::vector<Token> time) {
    using Kind = Token::Kind;
    // Removes blanks at the outer ends of a half. In "%H:%M:%S %Z" the zone yields no token and
    // leaves a trailing blank; that literal becomes empty and is erased, so it does not add to the
    // separator.
    auto trim = [](std::vector<Token>& half) {
        auto strip = [](std::string& s, bool front) {
            while (!s.empty() && IsBlank(front ? s.front() : s.back())) {
                s.erase(front ? s.begin() : s.end() - 1);
            }
        };
        if (!half.empty() && half.front().kind == Kind::Literal) strip(half.front().text, true);
        if (!half.empty() && half.back().kind == Kind::Literal) strip(half.back().text, false);
        std::erase_if(half,
                      [](const Token& t) { return t.kind == Kind::Literal && t.text.empty(); });
    };
    trim(date);
    trim(time);
    tokens_ = std::move(date);
    // The single separator between date and time. Parse accepts any run of blanks in its place.
    tokens_.push_back({Kind::Literal, " ", '0'});
    tokens_.insert(tokens_.end(), time.begin(), time.end());

    pattern_.clear();
    for (const Token& t : tokens_) {
        if (t.kind == Kind::Literal) {
            for (char c : t.text) {
                // A percent sign in literal text is doubled, or strftime would take it for a
                // conversion.
                if (c == '%') pattern_ += '%';
                pattern_ += c;
            }
            continue;
        }
        pattern_ += '%';
        // Only numeric fields take a padding flag. The year is left out, and zero padding is
        // already the default for the others, so a blank-padded day becomes %_d and an unpadded
        // one %-d.
        const bool number = t.kind == Kind::Month || t.kind == Kind::Day ||
                            t.kind == Kind::Hour24 || t.kind == Kind::Hour12 ||
                            t.kind == Kind::Minute || t.kind == Kind::Second;
        if (number && t.pad != '0') pattern_ += t.pad;
        switch (t.kind) {
            case Kind::Year: pattern_ += 'Y'; break;
            case Kind::Month: pattern_ += 'm'; break;
            case Kind::Day: pattern_ += 'd'; break;
            case Kind::Hour24: pattern_ += 'H'; break;
            case Kind::Hour12: pattern_ += 'I'; break;
            case Kind::Minute: pattern_ += 'M'; break;
            case Kind::Second: pattern_ += 'S'; break;
            case Kind::AmPm: pattern_ += 'p'; break;
            case Kind::MonthAbbrev: pattern_ += 'b'; break;
            case Kind::MonthFull: pattern_ += 'B'; break;
            case Kind::WeekdayAbbrev: pattern_ += 'a'; break;
            case Kind::WeekdayFull: pattern_ += 'A'; break;
            case Kind::Literal: break;
        }
    }
}

// -- Writing and reading ----------------------------------------------------------------------

std::string Culture::Format(const DateTime& moment) const {
    std::tm tm{};
    // The C structure counts years from 1900, and months and days of the year from 0. 2026-12-22
    // becomes year 126, month 11 and day of the year 355.
    tm.tm_year = moment.year() - 1900;
    tm.tm_mon = moment.month() - 1;
    tm.tm_mday = moment.day();
    tm.tm_hour = moment.hour();
    tm.tm_min = moment.minute();
    tm.tm_sec = moment.second();
    tm.tm_wday = moment.dayOfWeek();
    tm.tm_yday = moment.dayOfYear() - 1;
    // Long names or multi-byte text may need more than 64 bytes, so the buffer doubles, to 128 and
    // then 256, until the text fits.
    std::string out(64, '\0');
    for (;;) {
        const std::size_t n =
            strftime_l(out.data(), out.size(), pattern_.c_str(), &tm, AsLocale(locale_));
        // 0 means "did not fit": the pattern never writes an empty text.
        if (n > 0) {
            out.resize(n);
            return out;
        }
        out.resize(out.size() * 2);
    }
}

// Walks the text once along tokens_, with `pos` as the shared cursor of the helpers. Fields are
// only collected in the loop; their ranges are checked afterwards, when the order of the tokens no
// longer matters. Failures return an empty value with a message.
DateTimeParseResult Culture::Parse(std::string_view text) const {
    using Kind = Token::Kind;
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
    };
    auto fail = [&](std::string_view what) {
        return DateTimeParseResult{
            std::nullopt, fmt::format("\"{0}\" is not a date and time in the {1} culture: {2}",
                                      Printable(text, 64), name_, what)};
    };
    auto expected = [&](std::string_view what) {
        // Positions in messages count from 1, in bytes, so a multi-byte character counts more than
        // once.
        return fail(fmt::format("expected {0} at character {1}", what, pos + 1));
    };
    // The longest name that the text continues with; -1 when none.
    auto matchName = [&](const auto& names) {
        int best = -1;
        std::size_t bestLength = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string& n = names[i];
            // The longest match wins, since one name may begin another: with "M 1" and "M 12", the
            // text "M 12" gives the second. Among equal names the first is kept.
            if (n.size() > bestLength && StartsWithNoCase(text.substr(pos), n)) {
                best = static_cast<int>(i);
                bestLength = n.size();
            }
        }
        // Without a match this adds 0, so the error reports where the name should have begun.
        pos += bestLength;
        return best;
    };

    // -1 marks a field not read yet. The checks on both halves ensure that the tokens fill in all
    // of them except possibly `pm`.
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    int pm = -1;  // 12-hour clock: 0 morning, 1 afternoon
    bool twelveHour = false;

    skipBlanks();
    for (const Token& t : tokens_) {
        switch (t.kind) {
            case Kind::Literal:
                for (char c : t.text) {
                    if (IsBlank(c)) {
                        // At least one blank is required, but tabs and line ends count as well.
                        // Other literal characters must match exactly, including their case.
                        if (pos >= text.size() || !IsBlank(text[pos])) return expected("a blank");
                        skipBlanks();
                    } else if (pos < text.size() && text[pos] == c) {
                        ++pos;
                    } else {
                        return expected(fmt::format("'{0}'", c));
                    }
                }
                break;
            case Kind::Year:
            case Kind::Month:
            case Kind::Day:
            case Kind::Hour24:
            case Kind::Hour12:
            case Kind::Minute:
            case Kind::Second: {
                // Zero-padded fields are exactly two digits, so a cut-off text never reads as
                // another time; padded-with-blanks and unpadded ones take one or two.
                const bool exact = t.pad == '0' && t.kind != Kind::Year;
                // A blank-padded day is written as " 5"; this skips the padding before the digits.
                if (!exact) skipBlanks();
                const std::size_t start = pos;
                // The limit also keeps `value` from overflowing: at most 9999 for a year and 99
                // for the rest. A fifth digit of a year is left for the next token, or the end
                // check, to refuse.
                const std::size_t maxDigits = t.kind == Kind::Year ? 4 : 2;
                int value = 0;
                std::size_t digits = 0;
                while (digits < maxDigits && pos < text.size() && text[pos] >= '0' &&
                       text[pos] <= '9') {
                    value = value * 10 + (text[pos] - '0');
                    ++pos;
                    ++digits;
                }
                // Indexed by the numeric value of the token kind, so the order here must follow
                // the order of the enum.
                static constexpr std::string_view kNames[] = {
                    "",         "the year", "the month",   "the day",
                    "the hour", "the hour", "the minutes", "the seconds"};
                // With zero padding "09" is read and "9" is refused. The cursor goes back so that
                // the message points at the start of the field.
                if (digits == 0 || (exact && digits != 2)) {
                    pos = start;
                    return expected(kNames[static_cast<int>(t.kind)]);
                }
                switch (t.kind) {
                    case Kind::Year: year = value; break;
                    case Kind::Month: month = value; break;
                    case Kind::Day: day = value; break;
                    case Kind::Hour24: hour = value; break;
                    case Kind::Hour12:
                        hour = value;
                        twelveHour = true;
                        break;
                    case Kind::Minute: minute = value; break;
                    default: second = value; break;
                }
                break;
            }
            case Kind::AmPm: {
                const std::array<std::string, 2> marks{am_, pm_};
                // The index in `marks` is the value itself: 0 for morning, 1 for afternoon.
                pm = matchName(marks);
                if (pm < 0) return expected(fmt::format("\"{0}\" or \"{1}\"", am_, pm_));
                break;
            }
            case Kind::MonthAbbrev:
            case Kind::MonthFull: {
                const int m = matchName(t.kind == Kind::MonthFull ? monthFull_ : monthAbbrev_);
                if (m < 0) return expected("the name of a month");
                month = m + 1;
                break;
            }
            case Kind::WeekdayAbbrev:
            case Kind::WeekdayFull:
                // Written for the reader's sake; the date itself says which day it is.
                if (matchName(t.kind == Kind::WeekdayFull ? weekdayFull_ : weekdayAbbrev_) < 0) {
                    return expected("the name of a weekday");
                }
                break;
        }
    }
    skipBlanks();
    // Everything but trailing blanks must have been used up, so a valid moment followed by other
    // text is refused.
    if (pos != text.size()) {
        return fail(fmt::format("unexpected \"{0}\" at character {1}",
                                Printable(text.substr(pos), 64), pos + 1));
    }

    // Digits cannot give a negative number, so this catches the year 0, written as "0" or "0000".
    if (year < 1) return fail(fmt::format("year {0} is out of range", year));
    if (month < 1 || month > 12) return fail(fmt::format("there is no month {0}", month));
    // Converted only now because the mark may stand before or after the hour. 12 in the morning
    // gives 12 % 12 + 0 = 0, 12 in the afternoon gives 12, and 3 in the afternoon gives 15.
    if (twelveHour) {
        if (hour < 1 || hour > 12) return fail(fmt::format("hour {0} is out of range", hour));
        hour = hour % 12 + (pm == 1 ? 12 : 0);
    }
    // Upper limits are enough for the time, as the fields hold unsigned digits.
    if (hour > 23) return fail(fmt::format("hour {0} is out of range", hour));
    if (minute > 59) return fail(fmt::format("minute {0} is out of range", minute));
    if (second > 59) return fail(fmt::format("second {0} is out of range", second));
    const auto value = DateTime::FromParts(year, month, day, hour, minute, second);
    // Month and time are in range by now, so a failure is put down to the day, as for 2026-02-30.
    if (!value) {
        return fail(fmt::format("day {0} does not exist in {1:04}-{2:02}", day, year, month));
    }
    return {value, {}};
}

// -- The current culture ----------------------------------------------------------------------

namespace {

// `mutex` guards the pointer, not the culture behind it, which is const and may be used after the
// lock is released.
struct CurrentCulture {
    std::mutex mutex;
    std::shared_ptr<const Culture> culture;
};

CurrentCulture& CurrentState() {
    static CurrentCulture state;
    return state;
}

// Falls back to "C", which every system provides, when the user's locale is not installed. It
// takes no lock, so it can run with or without the mutex held.
std::shared_ptr<const Culture> UserCulture() {
    std::string error;
    if (auto c = Culture::Open(UserLocaleName(), &error)) return c;
    Log::Warning("{0}; dates and times use the C culture", error);
    return Culture::Open("C");
}

}  // namespace

std::shared_ptr<const Culture> Culture::Current() {
    CurrentCulture& s = CurrentState();
    std::lock_guard lock(s.mutex);
    // Opened on first use and under the lock, so two threads asking at once share one culture
    // instead of opening two.
    if (!s.culture) s.culture = UserCulture();
    return s.culture;
}

bool Culture::SetCurrent(std::string_view localeName) {
    std::string error;
    // Opened before the lock is taken, so other threads can still read the current culture
    // meanwhile. An empty name means the user's locale.
    auto culture = Open(localeName, &error);
    if (!culture) {
        Log::Warning("{0}; the culture stays as it was", error);
        return false;
    }
    CurrentCulture& s = CurrentState();
    std::lock_guard lock(s.mutex);
    s.culture = std::move(culture);
    return true;
}

// Differs from SetCurrent with an empty name when the locale is not installed: that call keeps the
// old culture, this one switches to "C".
void Culture::UseUserLocale() {
    auto culture = UserCulture();
    CurrentCulture& s = CurrentState();
    std::lock_guard lock(s.mutex);
    s.culture = std::move(culture);
}

}  // namespace engine
