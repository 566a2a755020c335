// Local clock and calendar: wall-clock date and time values, spans between them, and the clock
// that says what "now" is (overridable, so timers that span days can be tested and headless runs
// can be repeated).
//
// A DateTime is a local wall-clock reading with no time zone attached: arithmetic works on the
// reading itself, so "plus one day" is always 24 hours of wall clock, and a moment stored as text
// reads back as the same wall-clock time after the device changes its zone.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Culture;

/// A signed length of time, to the microsecond.
class TimeSpan {
public:
    constexpr TimeSpan() noexcept = default;

    [[nodiscard]] static constexpr TimeSpan FromMicroseconds(std::int64_t us) noexcept {
        return TimeSpan(us);
    }
    /// Rounded to the nearest microsecond; saturates far outside any calendar; NaN reads as 0.
    [[nodiscard]] static TimeSpan FromSeconds(double seconds) noexcept;
    [[nodiscard]] static TimeSpan FromMinutes(double minutes) noexcept;
    [[nodiscard]] static TimeSpan FromHours(double hours) noexcept;
    [[nodiscard]] static TimeSpan FromDays(double days) noexcept;

    // The parts of the span, each truncated toward zero (negative for a negative span).
    [[nodiscard]] constexpr int days() const noexcept { return static_cast<int>(us_ / kDay); }
    [[nodiscard]] constexpr int hours() const noexcept { return Part(kHour, 24); }      // 0..23
    [[nodiscard]] constexpr int minutes() const noexcept { return Part(kMinute, 60); }  // 0..59
    [[nodiscard]] constexpr int seconds() const noexcept { return Part(kSecond, 60); }  // 0..59
    [[nodiscard]] constexpr int milliseconds() const noexcept { return Part(1000, 1000); }

    // The whole span in one unit, with its fraction.
    [[nodiscard]] double totalDays() const noexcept { return Total(kDay); }
    [[nodiscard]] double totalHours() const noexcept { return Total(kHour); }
    [[nodiscard]] double totalMinutes() const noexcept { return Total(kMinute); }
    [[nodiscard]] double totalSeconds() const noexcept { return Total(kSecond); }
    [[nodiscard]] double totalMilliseconds() const noexcept { return Total(1000); }
    [[nodiscard]] constexpr std::int64_t totalMicroseconds() const noexcept { return us_; }

    [[nodiscard]] TimeSpan Duration() const noexcept;  // the absolute length
    [[nodiscard]] TimeSpan operator-() const noexcept;
    [[nodiscard]] TimeSpan operator+(TimeSpan other) const noexcept;  // saturating
    [[nodiscard]] TimeSpan operator-(TimeSpan other) const noexcept;
    constexpr auto operator<=>(const TimeSpan&) const noexcept = default;

    static constexpr std::int64_t kSecond = 1'000'000;
    static constexpr std::int64_t kMinute = 60 * kSecond;
    static constexpr std::int64_t kHour = 60 * kMinute;
    static constexpr std::int64_t kDay = 24 * kHour;

private:
    constexpr explicit TimeSpan(std::int64_t us) noexcept : us_(us) {}
    [[nodiscard]] constexpr int Part(std::int64_t unit, std::int64_t wrap) const noexcept {
        return static_cast<int>((us_ / unit) % wrap);
    }
    [[nodiscard]] double Total(std::int64_t unit) const noexcept {
        return static_cast<double>(us_) / static_cast<double>(unit);
    }
    std::int64_t us_ = 0;
};

struct DateTimeParseResult;

/// A local wall-clock date and time, to the microsecond, from 0001-01-01 00:00:00 to
/// 9999-12-31 23:59:59.999999 (proleptic Gregorian calendar). Arithmetic past either end stops
/// at that end.
class DateTime {
public:
    /// 0001-01-01 00:00:00.
    constexpr DateTime() noexcept = default;

    /// The date and time from its parts; nothing when a part is out of range (month 13, 31 April,
    /// hour 24, second 60…).
    [[nodiscard]] static std::optional<DateTime> FromParts(int year, int month, int day,
                                                           int hour = 0, int minute = 0,
                                                           int second = 0,
                                                           int microsecond = 0) noexcept;
    /// The clock's current local date and time (see Clock).
    [[nodiscard]] static DateTime Now();
    [[nodiscard]] static DateTime MinValue() noexcept { return DateTime(0); }
    [[nodiscard]] static DateTime MaxValue() noexcept;

    [[nodiscard]] int year() const noexcept;
    [[nodiscard]] int month() const noexcept;  // 1..12
    [[nodiscard]] int day() const noexcept;    // 1..31
    [[nodiscard]] int hour() const noexcept;   // 0..23
    [[nodiscard]] int minute() const noexcept;
    [[nodiscard]] int second() const noexcept;
    [[nodiscard]] int millisecond() const noexcept;
    [[nodiscard]] int microsecond() const noexcept;  // 0..999999, the whole sub-second part
    [[nodiscard]] int dayOfWeek() const noexcept;    // 0 Sunday .. 6 Saturday
    [[nodiscard]] int dayOfYear() const noexcept;    // 1..366
    /// Midnight of the same day.
    [[nodiscard]] DateTime date() const noexcept;
    [[nodiscard]] TimeSpan timeOfDay() const noexcept;
    /// Microseconds since 0001-01-01 00:00:00.
    [[nodiscard]] constexpr std::int64_t ticks() const noexcept { return us_; }
    /// The same moment with the fraction of a second dropped.
    [[nodiscard]] DateTime WholeSeconds() const noexcept;

    // Wall-clock arithmetic: AddDays(1) is exactly 24 hours later on the clock face.
    [[nodiscard]] DateTime Add(TimeSpan span) const noexcept;
    [[nodiscard]] DateTime AddDays(double days) const noexcept;
    [[nodiscard]] DateTime AddHours(double hours) const noexcept;
    [[nodiscard]] DateTime AddMinutes(double minutes) const noexcept;
    [[nodiscard]] DateTime AddSeconds(double seconds) const noexcept;
    [[nodiscard]] friend DateTime operator+(DateTime t, TimeSpan s) noexcept { return t.Add(s); }
    [[nodiscard]] friend DateTime operator-(DateTime t, TimeSpan s) noexcept { return t.Add(-s); }
    [[nodiscard]] friend TimeSpan operator-(DateTime a, DateTime b) noexcept {
        return TimeSpan::FromMicroseconds(a.us_ - b.us_);
    }
    constexpr auto operator<=>(const DateTime&) const noexcept = default;

    /// The current culture's general date-and-time text: its short date, a space, its long time
    /// with whole seconds ("12/22/2026 11:41:08 PM" in en_US).
    [[nodiscard]] std::string ToString() const;
    [[nodiscard]] std::string ToString(const Culture& culture) const;
    /// "2026-12-22T23:41:08.250" (milliseconds), the same in every culture; for logs and files.
    [[nodiscard]] std::string ToIsoString() const;
    /// Reads the current culture's general date-and-time text back (see Culture::Parse).
    [[nodiscard]] static DateTimeParseResult Parse(std::string_view text);

private:
    constexpr explicit DateTime(std::int64_t us) noexcept : us_(us) {}
    std::int64_t us_ = 0;
};

/// The outcome of reading a date and time from text: a value, or why there is none.
struct DateTimeParseResult {
    std::optional<DateTime> value;
    std::string error;  // empty on success

    [[nodiscard]] bool ok() const noexcept { return value.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
};

/// What "now" is for the game. By default the system's local time; tests and headless runs
/// can shift it, freeze it, or drive it from the engine's real-time clock (which advances by
/// exactly the given frame durations in a headless run, so the run repeats). Thread-safe.
namespace Clock {
/// The current local date and time, with the offset added.
[[nodiscard]] DateTime Now();
/// The system's local time, no offset (the state at start-up).
void UseSystemTime();
/// Freezes "now" at `moment` (the offset still applies).
void Freeze(DateTime moment);
/// "now" = `start` plus the current engine's real seconds since this call (frozen while no
/// engine runs).
void FollowEngineTime(DateTime start);
/// Adds `offset` to every reading, in any mode.
void SetOffset(TimeSpan offset);
[[nodiscard]] TimeSpan offset();
/// Moves "now" on by `span` (adds to the offset).
void Advance(TimeSpan span);
}  // namespace Clock

}  // namespace engine
