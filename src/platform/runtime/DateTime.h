#pragma once
// Dates and durations counted in ticks of 100 ns, as the language's DateTime and TimeSpan do: a
// DateTime is a tick count from 0001-01-01 00:00:00 (proleptic Gregorian) plus a kind saying whether
// that clock reading is UTC, local or unspecified. Text forms use the invariant culture.

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Runtime {

class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10000;
    static constexpr int64_t TicksPerSecond = TicksPerMillisecond * 1000;
    static constexpr int64_t TicksPerMinute = TicksPerSecond * 60;
    static constexpr int64_t TicksPerHour = TicksPerMinute * 60;
    static constexpr int64_t TicksPerDay = TicksPerHour * 24;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
    TimeSpan(int hours, int minutes, int seconds);
    TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);

    static constexpr TimeSpan Zero() { return TimeSpan(); }
    static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }
    static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }
    static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }
    // Whole milliseconds, rounded half away from zero (OverflowException beyond the range).
    static TimeSpan FromDays(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMilliseconds(double value);

    constexpr int64_t Ticks() const { return ticks_; }
    int Days() const { return static_cast<int>(ticks_ / TicksPerDay); }
    int Hours() const { return static_cast<int>((ticks_ / TicksPerHour) % 24); }
    int Minutes() const { return static_cast<int>((ticks_ / TicksPerMinute) % 60); }
    int Seconds() const { return static_cast<int>((ticks_ / TicksPerSecond) % 60); }
    int Milliseconds() const { return static_cast<int>((ticks_ / TicksPerMillisecond) % 1000); }
    double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }

    TimeSpan Duration() const;
    TimeSpan Negate() const;

    TimeSpan operator-() const { return Negate(); }
    TimeSpan operator+(TimeSpan other) const;
    TimeSpan operator-(TimeSpan other) const;
    TimeSpan& operator+=(TimeSpan other) { return *this = *this + other; }
    TimeSpan& operator-=(TimeSpan other) { return *this = *this - other; }
    constexpr auto operator<=>(const TimeSpan&) const = default;

    // "[-][d.]hh:mm:ss[.fffffff]", e.g. "1.02:03:04.5000000".
    std::string ToString() const;

private:
    int64_t ticks_ = 0;
};

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };
enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
public:
    static constexpr int64_t MaxTicks = 3155378975999999999; // 9999-12-31 23:59:59.9999999
    static constexpr int64_t UnixEpochTicks = 621355968000000000;

    constexpr DateTime() = default;
    // ArgumentOutOfRangeException outside 0..MaxTicks.
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // ArgumentOutOfRangeException for a date or time that does not exist.
    DateTime(int year, int month, int day, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static DateTime UnixEpoch() { return DateTime(UnixEpochTicks, DateTimeKind::Utc); }
    static DateTime Now();    // local
    static DateTime UtcNow(); // UTC
    static DateTime Today();  // local, midnight
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value.ticks_, kind); }

    // Replaces the clock behind Now/UtcNow/Today (a function answering the current UTC time), so a
    // test can pin "now"; an empty function restores the system clock.
    static void SetUtcNowSource(std::function<DateTime()> source);

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    // The instant `seconds`/`milliseconds` after 1970-01-01 00:00:00 UTC, as a UTC date.
    static DateTime FromUnixTimeSeconds(int64_t seconds);
    static DateTime FromUnixTimeMilliseconds(int64_t milliseconds);
    // Seconds/milliseconds from 1970-01-01 00:00:00 to this date, rounded down. A local date is
    // converted to UTC first; UTC and unspecified dates are taken as UTC clock readings.
    int64_t ToUnixTimeSeconds() const;
    int64_t ToUnixTimeMilliseconds() const;

    int64_t Ticks() const { return ticks_; }
    DateTimeKind Kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerHour) % 24); }
    int Minute() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerMinute) % 60); }
    int Second() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerSecond) % 60); }
    int Millisecond() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerMillisecond) % 1000); }
    DayOfWeek GetDayOfWeek() const {
        return static_cast<DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
    }
    int DayOfYear() const;
    DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

    // ArgumentOutOfRangeException when the result leaves the representable range. The double forms
    // round to whole milliseconds, half away from zero.
    DateTime Add(TimeSpan value) const { return AddTicks(value.Ticks()); }
    DateTime AddTicks(int64_t value) const;
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;
    DateTime AddMonths(int months) const; // the day is clipped to the new month's length
    DateTime AddYears(int years) const;
    DateTime Subtract(TimeSpan value) const { return AddTicks(-value.Ticks()); }
    TimeSpan Subtract(DateTime value) const { return TimeSpan(ticks_ - value.ticks_); }

    DateTime operator+(TimeSpan value) const { return Add(value); }
    DateTime operator-(TimeSpan value) const { return Subtract(value); }
    TimeSpan operator-(DateTime value) const { return Subtract(value); }
    DateTime& operator+=(TimeSpan value) { return *this = Add(value); }
    DateTime& operator-=(TimeSpan value) { return *this = Subtract(value); }
    // Dates compare by their clock readings; the kind does not take part.
    bool operator==(const DateTime& other) const { return ticks_ == other.ticks_; }
    std::strong_ordering operator<=>(const DateTime& other) const { return ticks_ <=> other.ticks_; }

    // Unspecified dates are taken as local by ToUniversalTime and as UTC by ToLocalTime, as the
    // language does. The local zone is the system's (TZ).
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;

    // Default text form, "MM/dd/yyyy HH:mm:ss" (the invariant general form "G").
    std::string ToString() const { return ToString(std::string_view{}); }
    // A standard format (one letter: d D f F g G M m O o R r s t T u U Y y) or a custom pattern:
    // yyyy yyy yy y, MMMM MMM MM M, dddd ddd dd d, HH H hh h, mm m, ss s, f..fffffff, F..FFFFFFF,
    // tt t, zzz zz z, K, g, ':' '/', 'quoted' "quoted" text, \c for a literal c, %c for a single
    // one-letter specifier. English names. FormatException for a bad pattern.
    std::string ToString(std::string_view format) const;

    // Parses text that matches the pattern exactly (same syntax as ToString). A "Z", "GMT" (also the
    // r/R and u forms) makes a UTC date with the clock reading as written; an offset (z, zz, zzz, K)
    // makes a local date converted from that offset; otherwise the date is unspecified. A pattern
    // without any date part takes today's local date. FormatException when the text does not match.
    static DateTime ParseExact(std::string_view text, std::string_view format);
    static bool TryParseExact(std::string_view text, std::string_view format, DateTime& result);
    // Common forms, white space around allowed: ISO 8601 ("2024-01-02", "2024-01-02T03:04:05",
    // with fraction, "Z" or an offset, 'T' or a space between date and time), RFC 1123
    // ("Tue, 02 Jan 2024 03:04:05 GMT") and the default text form ("01/02/2024 03:04:05").
    static DateTime Parse(std::string_view text);
    static bool TryParse(std::string_view text, DateTime& result);

private:
    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

} // namespace Runtime
