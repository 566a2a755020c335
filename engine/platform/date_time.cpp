/*
 * Turns calendar dates into one count of microseconds since 0001-01-01 00:00 and back, does
 * saturating arithmetic on spans and moments, and supplies the current time. A moment stores only
 * that count, so its calendar fields are recomputed from it on request, and text output and
 * parsing go to the current culture, apart from the fixed ISO form. The clock reads the system, a
 * frozen moment or the engine's real time, then adds an offset. Its settings live in one
 * process-wide state guarded by a mutex.
 */
#include "engine/platform/date_time.hpp"

#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>

#include "engine/core/engine.hpp"
#include "engine/platform/culture.hpp"

namespace engine {
namespace {

constexpr std::int64_t kDay = TimeSpan::kDay;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-day algorithms).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) noexcept {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day falls at the very end. 1970-01-01 is handled as month 10 of year 1969.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 first makes the truncating division round down for negative years, which
    // keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // (153 * mp + 2) / 5 gives the days before month mp, with March as 0: 0, 31, 61, 92 and so on.
    // For 1 January mp is 10, giving 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year, month, day;
};

constexpr Civil CivilFromDays(std::int64_t z) noexcept {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters only on the final day
    // of an era: doe 146096 gives 145999 / 365 = 399, where without it the result would be 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

// Works out to -719162; subtracting it moves a 1970-based day number to one where 0001-01-01 is
// day 0.
constexpr std::int64_t kEpochDays = DaysFromCivil(1, 1, 1);  // 0001-01-01, in days since 1970
// The last microsecond of 9999-12-31, the upper end of the range a DateTime is clamped to.
constexpr std::int64_t kMaxTicks = (DaysFromCivil(10000, 1, 1) - kEpochDays) * kDay - 1;

constexpr bool IsLeap(int y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int DaysInMonth(int y, int m) noexcept {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Rounds to the nearest integer, halves away from zero. The range is tested first because llround
// has no defined result for a value that does not fit; NaN becomes 0.
std::int64_t SaturatingRound(double v) noexcept {
    if (std::isnan(v)) return 0;
    // 2^63 as a double; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (v <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return std::llround(v);
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    // Addition overflows only when both operands have the same sign, so the sign of b alone tells
    // which end was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

// The minimum has no positive counterpart in 64 bits, so it maps to the maximum, one short of its
// true magnitude. Duration and subtraction inherit this.
std::int64_t SaturatingNegate(std::int64_t a) noexcept {
    return a == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                         : -a;
}

std::int64_t ClampTicks(std::int64_t t) noexcept {
    return std::clamp<std::int64_t>(t, 0, kMaxTicks);
}

}  // namespace

// -- TimeSpan ---------------------------------------------------------------------------------

TimeSpan TimeSpan::FromSeconds(double seconds) noexcept {
    return TimeSpan(SaturatingRound(seconds * static_cast<double>(kSecond)));
}
TimeSpan TimeSpan::FromMinutes(double minutes) noexcept {
    return TimeSpan(SaturatingRound(minutes * static_cast<double>(kMinute)));
}
TimeSpan TimeSpan::FromHours(double hours) noexcept {
    return TimeSpan(SaturatingRound(hours * static_cast<double>(kHour)));
}
TimeSpan TimeSpan::FromDays(double days) noexcept {
    return TimeSpan(SaturatingRound(days * static_cast<double>(kDay)));
}
TimeSpan TimeSpan::Duration() const noexcept { return us_ < 0 ? -*this : *this; }
TimeSpan TimeSpan::operator-() const noexcept { return TimeSpan(SaturatingNegate(us_)); }
TimeSpan TimeSpan::operator+(TimeSpan other) const noexcept {
    return TimeSpan(SaturatingAdd(us_, other.us_));
}
TimeSpan TimeSpan::operator-(TimeSpan other) const noexcept { return *this + (-other); }

// -- DateTime ---------------------------------------------------------------------------------

std::optional<DateTime> DateTime::FromParts(int year, int month, int day, int hour, int minute,
                                            int second, int microsecond) noexcept {
    // The month has to be checked before the day, since DaysInMonth uses it as an array index.
    if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    if (microsecond < 0 || microsecond > 999'999) return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, month, day) - kEpochDays;
    return DateTime(days * kDay + hour * TimeSpan::kHour + minute * TimeSpan::kMinute +
                    second * TimeSpan::kSecond + microsecond);
}

DateTime DateTime::Now() { return Clock::Now(); }
DateTime DateTime::MaxValue() noexcept { return DateTime(kMaxTicks); }

// Ticks are never negative, so plain division gives the whole days elapsed, and adding kEpochDays
// returns to the 1970-based numbering that CivilFromDays expects.
int DateTime::year() const noexcept { return CivilFromDays(us_ / kDay + kEpochDays).year; }
int DateTime::month() const noexcept { return CivilFromDays(us_ / kDay + kEpochDays).month; }
int DateTime::day() const noexcept { return CivilFromDays(us_ / kDay + kEpochDays).day; }
int DateTime::hour() const noexcept { return static_cast<int>(us_ % kDay / TimeSpan::kHour); }
int DateTime::minute() const noexcept {
    return static_cast<int>(us_ % TimeSpan::kHour / TimeSpan::kMinute);
}
int DateTime::second() const noexcept {
    return static_cast<int>(us_ % TimeSpan::kMinute / TimeSpan::kSecond);
}
int DateTime::millisecond() const noexcept { return microsecond() / 1000; }
int DateTime::microsecond() const noexcept { return static_cast<int>(us_ % TimeSpan::kSecond); }
// Sunday is 0. For 0001-01-01 the sum is 0 - 3 + 7 + 4 = 8, and 8 % 7 = 1, a Monday.
int DateTime::dayOfWeek() const noexcept {
    // 1970-01-01 was a Thursday; ticks are never negative, so the sum is too.
    return static_cast<int>((us_ / kDay + kEpochDays % 7 + 7 + 4) % 7);
}
int DateTime::dayOfYear() const noexcept {
    const Civil c = CivilFromDays(us_ / kDay + kEpochDays);
    return static_cast<int>(DaysFromCivil(c.year, c.month, c.day) - DaysFromCivil(c.year, 1, 1)) +
           1;
}
DateTime DateTime::date() const noexcept { return DateTime(us_ - us_ % kDay); }
TimeSpan DateTime::timeOfDay() const noexcept { return TimeSpan::FromMicroseconds(us_ % kDay); }
DateTime DateTime::WholeSeconds() const noexcept { return DateTime(us_ - us_ % TimeSpan::kSecond); }

// Saturates twice: first at the 64-bit limits, then at the DateTime range. Going past either end
// stops there, so adding a span and then its negation need not return to the starting moment.
DateTime DateTime::Add(TimeSpan span) const noexcept {
    return DateTime(ClampTicks(SaturatingAdd(us_, span.totalMicroseconds())));
}
DateTime DateTime::AddDays(double days) const noexcept { return Add(TimeSpan::FromDays(days)); }
DateTime DateTime::AddHours(double hours) const noexcept { return Add(TimeSpan::FromHours(hours)); }
DateTime DateTime::AddMinutes(double minutes) const noexcept {
    return Add(TimeSpan::FromMinutes(minutes));
}
DateTime DateTime::AddSeconds(double seconds) const noexcept {
    return Add(TimeSpan::FromSeconds(seconds));
}

std::string DateTime::ToString() const { return Culture::Current()->Format(*this); }
std::string DateTime::ToString(const Culture& culture) const { return culture.Format(*this); }
// Independent of the culture. Digits below the millisecond are cut off, not rounded, and no zone
// is written.
std::string DateTime::ToIsoString() const {
    return fmt::format("{0:04}-{1:02}-{2:02}T{3:02}:{4:02}:{5:02}.{6:03}", year(), month(), day(),
                       hour(), minute(), second(), millisecond());
}
DateTimeParseResult DateTime::Parse(std::string_view text) {
    return Culture::Current()->Parse(text);
}

// -- Clock ------------------------------------------------------------------------------------

namespace {

enum class ClockMode { System, Frozen, EngineTime };

// The mutex guards the other fields. The offset applies in all three modes, while base is unused
// in System mode.
struct ClockState {
    std::mutex mutex;
    ClockMode mode = ClockMode::System;
    DateTime base;            // Frozen: the moment; EngineTime: the start
    double baseRealTime = 0;  // EngineTime: the engine's real time when the start was set
    TimeSpan offset;
};

// A local static is built on first use, and the language makes that initialisation thread-safe, so
// the clock also works during static initialisation elsewhere.
ClockState& State() {
    static ClockState state;
    return state;
}

// Reads 0 when there is no current engine, so time measured from it then stands still.
double EngineRealTime() noexcept {
    const Engine* e = Engine::TryCurrent();
    return e != nullptr ? e->clock().realTime : 0.0;
}

DateTime SystemLocalTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    if (localtime_r(&ts.tv_sec, &tm) == nullptr) return DateTime();
    // FromParts rejects second 60, so without this cap a leap second would yield the default
    // DateTime.
    const int second = std::min(tm.tm_sec, 59);  // a leap second reads as :59
    const auto t = DateTime::FromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                       tm.tm_min, second, static_cast<int>(ts.tv_nsec / 1000));
    return t.value_or(DateTime());
}

}  // namespace

DateTime Clock::Now() {
    ClockState& s = State();
    ClockMode mode;
    DateTime base;
    double baseReal;
    TimeSpan offset;
    {
        // Copies the settings as one consistent set and releases the lock before the system or
        // engine is asked for the time.
        std::lock_guard lock(s.mutex);
        mode = s.mode;
        base = s.base;
        baseReal = s.baseRealTime;
        offset = s.offset;
    }
    switch (mode) {
        case ClockMode::System: return SystemLocalTime() + offset;
        case ClockMode::Frozen: return base + offset;
        case ClockMode::EngineTime: {
            // The engine's real time can be below the stored start, for instance when the engine
            // is gone and it reads 0. The clock then holds at its start and does not run backwards
            // past it.
            const double elapsed = std::max(0.0, EngineRealTime() - baseReal);
            return base + TimeSpan::FromSeconds(elapsed) + offset;
        }
    }
    return base + offset;
}

// Also clears the offset, which Freeze and FollowEngineTime leave in place: freezing at 12:00 with
// a one-hour offset set reads 13:00.
void Clock::UseSystemTime() {
    std::lock_guard lock(State().mutex);
    State().mode = ClockMode::System;
    State().offset = {};
}

void Clock::Freeze(DateTime moment) {
    std::lock_guard lock(State().mutex);
    State().mode = ClockMode::Frozen;
    State().base = moment;
}

void Clock::FollowEngineTime(DateTime start) {
    // Read before locking, so no engine code runs while the mutex is held.
    const double real = EngineRealTime();
    std::lock_guard lock(State().mutex);
    State().mode = ClockMode::EngineTime;
    State().base = start;
    State().baseRealTime = real;
}

void Clock::SetOffset(TimeSpan offset) {
    std::lock_guard lock(State().mutex);
    State().offset = offset;
}

TimeSpan Clock::offset() {
    std::lock_guard lock(State().mutex);
    return State().offset;
}

// Moves the clock in any mode, even a frozen one, by growing the offset. Reading and writing under
// one lock keeps concurrent advances from being lost, which calling offset() and then SetOffset()
// would not. The mutex is not recursive, so those methods must not be called from in here.
void Clock::Advance(TimeSpan span) {
    std::lock_guard lock(State().mutex);
    State().offset = State().offset + span;
}

}  // namespace engine
