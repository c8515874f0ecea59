/*
 * Checks DateTime and TimeSpan: calendar arithmetic, formatting, parsing, Unix times and
 * conversion between local time and UTC. Values count ticks of 100 nanoseconds from the start of
 * year 1, and a date also carries a kind that equality ignores, so tests that care about the kind
 * check it on its own. Tests that depend on the local zone or on the current time use the fixture,
 * which pins the process's zone and puts zone and clock back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"

using Runtime::DateTime;
using Runtime::DateTimeKind;
using Runtime::DayOfWeek;
using Runtime::TimeSpan;

namespace {

// Pins the process's local zone; POSIX zone strings need no zone database.
class DateTimeLocalZone : public ::testing::Test {
protected:
    void Use(const char* tz) {
        setenv("TZ", tz, 1);
        // The C library takes up the changed variable only through this call.
        tzset();
    }
    // POSIX zone strings count hours west of Greenwich, so -8 means eight hours ahead of UTC.
    void SetUp() override { Use("CST-8"); } // UTC+8 all year
    void TearDown() override {
        // The clock source and the zone belong to the whole process; left in place they would
        // reach the tests that run next.
        DateTime::SetUtcNowSource(nullptr);
        unsetenv("TZ");
        tzset();
    }
};

TEST(DateTime, CalendarArithmetic) {
    // A leap day one second and a millisecond short of midnight, so that small additions carry
    // through second, day and month.
    DateTime d(2024, 2, 29, 23, 59, 58, 999);
    EXPECT_EQ(d.Year(), 2024);
    EXPECT_EQ(d.Month(), 2);
    EXPECT_EQ(d.Day(), 29);
    EXPECT_EQ(d.Hour(), 23);
    EXPECT_EQ(d.Minute(), 59);
    EXPECT_EQ(d.Second(), 58);
    EXPECT_EQ(d.Millisecond(), 999);
    // 31 days of January and 29 of February.
    EXPECT_EQ(d.DayOfYear(), 60);
    EXPECT_EQ(d.GetDayOfWeek(), DayOfWeek::Thursday);
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    // The constructor goes down to milliseconds; the last 9999 ticks of that millisecond lead to
    // the highest value.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks() + 9999, DateTime::MaxTicks);
    EXPECT_EQ(DateTime(2000, 12, 31).DayOfYear(), 366);
    EXPECT_EQ(DateTime(1900, 3, 1).AddDays(-1).Day(), 28) << "1900 is no leap year";

    // One millisecond gives 23:59:59.000, and one second more gives midnight on 1 March.
    EXPECT_EQ(d.AddMilliseconds(1).AddSeconds(1).ToString("yyyy-MM-dd HH:mm:ss.fff"),
              "2024-03-01 00:00:00.000");
    // 23 plus 12 hours is 35, which is 11 on the next day.
    EXPECT_EQ(d.AddDays(0.5).Hour(), 11);
    EXPECT_EQ(d.AddSeconds(0.0004).Millisecond(), 999) << "rounded to whole milliseconds";
    // Half a millisecond rounds up to a whole one, so 58.999 becomes 59.000; the 0.4 above rounded
    // to nothing.
    EXPECT_EQ(d.AddSeconds(0.0005).Second(), 59);
    EXPECT_EQ(DateTime(2024, 1, 31).AddMonths(1), DateTime(2024, 2, 29)) << "day clipped to the month";
    // Thirteen months before March 2024 is February 2023, which has 28 days.
    EXPECT_EQ(DateTime(2024, 3, 31).AddMonths(-13), DateTime(2023, 2, 28));
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1), DateTime(2025, 2, 28));
    EXPECT_EQ(d.Date(), DateTime(2024, 2, 29));
    EXPECT_EQ(d.TimeOfDay(), TimeSpan(0, 23, 59, 58, 999));

    TimeSpan diff = DateTime(2024, 1, 2, 3, 4, 5) - DateTime(2024, 1, 1);
    EXPECT_EQ(diff, TimeSpan(1, 3, 4, 5));
    // One day and three hours make the 27.
    EXPECT_DOUBLE_EQ(diff.TotalHours(), 27 + 4 / 60.0 + 5 / 3600.0);
    EXPECT_EQ((DateTime(2024, 1, 1) - diff).ToString("s"), "2023-12-30T20:55:55");
    EXPECT_LT(DateTime(2024, 1, 1), DateTime(2024, 1, 1, 0, 0, 1));
    EXPECT_EQ(DateTime(2024, 1, 1, DateTimeKind::Utc), DateTime(2024, 1, 1, DateTimeKind::Local))
        << "the kind takes no part in comparison";

    EXPECT_THROW(DateTime(2023, 2, 29), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(2023, 1, 1, 24, 0, 0), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(0, 1, 1), Runtime::ArgumentOutOfRangeException);
    // Going past either end of the range throws and does not wrap round.
    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), Runtime::ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::MinValue().AddDays(-1), Runtime::ArgumentOutOfRangeException);
}

TEST(DateTime, TimeSpanForms) {
    EXPECT_EQ(TimeSpan(0, 0, 1).ToString(), "00:00:01");
    // The five numbers are days, hours, minutes, seconds and milliseconds. The fraction shows
    // seven digits, one for each decimal place of a tick, and is left out when it is zero.
    EXPECT_EQ((-TimeSpan(1, 2, 3, 4, 5)).ToString(), "-1.02:03:04.0050000");
    // 1000.5 milliseconds become 1001, which is 10010000 ticks.
    EXPECT_EQ(TimeSpan::FromSeconds(1.0005).Ticks(), 10010000) << "rounded to whole milliseconds";
    EXPECT_EQ(TimeSpan::FromMinutes(-1.5).TotalSeconds(), -90);
    // Minus 90 seconds is minus one minute and minus 30 seconds: the parts are cut towards zero
    // and keep the sign.
    EXPECT_EQ(TimeSpan(-90 * TimeSpan::TicksPerSecond).Minutes(), -1);
    EXPECT_EQ(TimeSpan::MinValue().ToString(), "-10675199.02:48:05.4775808");
    EXPECT_THROW(TimeSpan::MaxValue() + TimeSpan(1), Runtime::OverflowException);
    // The lowest value is one tick further from zero than the highest, so its magnitude does not
    // fit.
    EXPECT_THROW(TimeSpan::MinValue().Duration(), Runtime::OverflowException);
}

TEST(DateTime, CustomPatterns) {
    DateTime t(2009, 6, 15, 13, 45, 30, 617, DateTimeKind::Utc);
    // 617 milliseconds are 6170000 ticks, and 5420 more give seven digits that end in a zero,
    // which tells f and F patterns apart.
    t = t.AddTicks(5420); // .6175420
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // The f digits are cut and not rounded, so ff gives 61 from .6175420, while F also drops zeros
    // at the end. A percent sign marks a single letter as a custom pattern.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss.fff", "2009-06-15 13:45:30.617"},
        {"yy y yyy yyyyy", "09 9 2009 02009"},
        {"M/d/yyyy h:m:s tt", "6/15/2009 1:45:30 PM"},
        {"hh t", "01 P"},
        {"ddd dddd MMM MMMM", "Mon Monday Jun June"},
        {"f ff fffffff", "6 61 6175420"},
        {"FFFFFFF", "617542"},
        {"ss.FFF", "30.617"},
        {"'quoted: yyyy' \"dq\" \\y", "quoted: yyyy dq y"},
        {"%d", "15"},
        {"%M", "6"},
        {"%K", "Z"},
        {"HH:mmK", "13:45Z"},
        {"zzz", "+00:00"},
        {"%g", "A.D."},
        {"g", "06/15/2009 13:45"}, // one letter alone is a standard format
        {"HH:mm:ss 'GMT'", "13:45:30 GMT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.ToString(c.pattern), c.expected) << c.pattern;
    }
    DateTime whole(2009, 6, 15, 13, 45, 30);
    EXPECT_EQ(whole.ToString("ss.FFF"), "30") << "a zero F fraction drops its point";
    EXPECT_EQ(whole.ToString("hh tt"), "01 PM");
    // Hour 0 is written as 12 on the twelve-hour clock.
    EXPECT_EQ(DateTime(2009, 6, 15).ToString("h tt"), "12 AM");
    EXPECT_EQ(DateTime(2009, 6, 15).ToString("%K"), "") << "no zone for an unspecified date";
    // A tick has seven decimal places, so an eighth f has no digit to write.
    EXPECT_THROW(t.ToString("ffffffff"), Runtime::FormatException);
    EXPECT_THROW(t.ToString("'open"), Runtime::FormatException);
    // The sign needs a letter after it.
    EXPECT_THROW(t.ToString("%"), Runtime::FormatException);
    EXPECT_THROW(t.ToString("Q"), Runtime::FormatException) << "unknown standard format";
}

TEST(DateTime, StandardFormats) {
    DateTime t(2024, 1, 2, 3, 4, 5, 60, DateTimeKind::Utc);
    EXPECT_EQ(t.ToString(), "01/02/2024 03:04:05");
    EXPECT_EQ(t.ToString("r"), "Tue, 02 Jan 2024 03:04:05 GMT");
    EXPECT_EQ(t.ToString("R"), "Tue, 02 Jan 2024 03:04:05 GMT");
    EXPECT_EQ(t.ToString("s"), "2024-01-02T03:04:05");
    EXPECT_EQ(t.ToString("u"), "2024-01-02 03:04:05Z");
    // The round-trip form writes all seven digits, so 60 milliseconds appear as .0600000; the
    // shorter forms above drop them.
    EXPECT_EQ(t.ToString("o"), "2024-01-02T03:04:05.0600000Z");
    EXPECT_EQ(t.ToString("d"), "01/02/2024");
    EXPECT_EQ(t.ToString("D"), "Tuesday, 02 January 2024");
    EXPECT_EQ(t.ToString("T"), "03:04:05");
    EXPECT_EQ(t.ToString("Y"), "2024 January");
    // r and u write the clock reading whatever the kind.
    EXPECT_EQ(DateTime(2024, 1, 2, 3, 4, 5, DateTimeKind::Local).ToString("u"), "2024-01-02 03:04:05Z");
    EXPECT_EQ(Runtime::Format("{0}", t), "01/02/2024 03:04:05");
    // Format hands the text after the colon to the date as its pattern.
    EXPECT_EQ(Runtime::Format("{0:r}", t), "Tue, 02 Jan 2024 03:04:05 GMT");
}

TEST(DateTime, UnixConversions) {
    EXPECT_EQ(DateTime::FromUnixTimeSeconds(0), DateTime(1970, 1, 1));
    EXPECT_EQ(DateTime::FromUnixTimeSeconds(0).Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::FromUnixTimeSeconds(1700000000).ToString("u"), "2023-11-14 22:13:20Z");
    EXPECT_EQ(DateTime::FromUnixTimeMilliseconds(1700000000123).ToString("HH:mm:ss.fff"), "22:13:20.123");
    EXPECT_EQ(DateTime::FromUnixTimeSeconds(-1).ToString("s"), "1969-12-31T23:59:59");
    EXPECT_EQ(DateTime(2023, 11, 14, 22, 13, 20, DateTimeKind::Utc).ToUnixTimeSeconds(), 1700000000);
    EXPECT_EQ(DateTime(2023, 11, 14, 22, 13, 20, 123).ToUnixTimeMilliseconds(), 1700000000123)
        << "an unspecified date is read as a UTC clock reading";
    // Half a second before 1970 lies in second -1; cutting towards zero would give 0, a second
    // that had not begun. Milliseconds hold the value exactly.
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59, 500).ToUnixTimeSeconds(), -1) << "rounded down";
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59, 500).ToUnixTimeMilliseconds(), -500);
    EXPECT_EQ(DateTime::FromUnixTimeSeconds(253402300799).ToString("s"), "9999-12-31T23:59:59");
    // One second after the last of year 9999, which the line above still accepts.
    EXPECT_THROW(DateTime::FromUnixTimeSeconds(253402300800), Runtime::ArgumentOutOfRangeException);
    // One second before the start of year 1.
    EXPECT_THROW(DateTime::FromUnixTimeSeconds(-62135596801), Runtime::ArgumentOutOfRangeException);
}

TEST_F(DateTimeLocalZone, LocalAndUniversalConversions) {
    DateTime utc(2024, 6, 1, 20, 0, 0, DateTimeKind::Utc);
    // 20:00 UTC is 04:00 on the next day at UTC+8, so the date has to change along with the hour.
    DateTime local = utc.ToLocalTime();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(local.ToString("yyyy-MM-dd HH:mm zzz"), "2024-06-02 04:00 +08:00");
    EXPECT_EQ(local.ToString("o"), "2024-06-02T04:00:00.0000000+08:00");
    EXPECT_EQ(local.ToString("%z"), "+8");
    // Equality covers just the clock reading, so the kind is checked apart on the next line.
    EXPECT_EQ(local.ToUniversalTime(), utc);
    EXPECT_EQ(local.ToUniversalTime().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(local.ToUnixTimeSeconds(), utc.ToUnixTimeSeconds()) << "a local date is converted first";
    // An unspecified date is local to ToUniversalTime and UTC to ToLocalTime.
    DateTime plain(2024, 6, 1, 20, 0, 0);
    // 20:00 read as local time is 12:00 UTC; read as UTC on the next line it is 04:00 on the
    // following day.
    EXPECT_EQ(plain.ToUniversalTime(), DateTime(2024, 6, 1, 12, 0, 0));
    EXPECT_EQ(plain.ToLocalTime(), DateTime(2024, 6, 2, 4, 0, 0));
    // Eight hours earlier would fall before year 1, which a date cannot hold.
    EXPECT_EQ(DateTime::MinValue().ToUniversalTime(), DateTime::MinValue()) << "clamped to the range";

    Use("EST5EDT,M3.2.0,M11.1.0"); // daylight saving time from the second Sunday of March
    // In winter the zone is five hours behind UTC, so 12 becomes 7; in July it is four hours
    // behind and 12 becomes 8. The offset must come from the date converted, not from today's.
    EXPECT_EQ(DateTime(2024, 1, 15, 12, 0, 0, DateTimeKind::Utc).ToLocalTime().Hour(), 7);
    EXPECT_EQ(DateTime(2024, 7, 15, 12, 0, 0, DateTimeKind::Utc).ToLocalTime().Hour(), 8);
    EXPECT_EQ(DateTime(2024, 7, 15, 8, 0, 0, DateTimeKind::Local).ToUniversalTime().Hour(), 12);
    EXPECT_EQ(DateTime(2024, 7, 15, 8, 0, 0, DateTimeKind::Local).ToString("zzz"), "-04:00");
}

TEST_F(DateTimeLocalZone, ClockSourceDrivesNow) {
    // At 23:30 UTC the local date is already 7 May, so Today shows whether it follows the local
    // day.
    DateTime fixed(2024, 5, 6, 23, 30, 0, 250, DateTimeKind::Utc);
    DateTime::SetUtcNowSource([fixed] { return fixed; });
    EXPECT_EQ(DateTime::UtcNow(), fixed);
    EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::Now().ToString("yyyy-MM-dd HH:mm:ss.fff"), "2024-05-07 07:30:00.250");
    EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTime::Today(), DateTime(2024, 5, 7));
    // A null source brings back the system clock; until then UtcNow keeps returning the fixed
    // time.
    DateTime::SetUtcNowSource(nullptr);
    DateTime now = DateTime::UtcNow();
    EXPECT_GE(now.Year(), 2024) << "back on the system clock";
    // std::time drops the fraction of a second, so the two readings can differ by almost one
    // second even when taken together.
    EXPECT_LT(now - DateTime::FromUnixTimeSeconds(static_cast<int64_t>(std::time(nullptr))),
              TimeSpan(0, 0, 2));
}

TEST(DateTime, FormatAndParseExactRoundTrip) {
    const char* patterns[] = {
        "yyyy-MM-dd HH:mm:ss.fff",
        "yyyy-MM-dd'T'HH:mm:ss.fffffff",
        "dd/MM/yyyy hh:mm:ss tt",
        "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'",
        "dddd d MMMM yyyy H:m:s.FFF",
        "yyyyMMddHHmmss",
        "s",
        "r",
        "G",
    };
    // The dates cover the last and first milliseconds of interest, noon on a leap day, where the
    // hour is 12 in both clock styles, and the lowest date, whose year needs leading zeros.
    const DateTime dates[] = {
        DateTime(2024, 12, 31, 23, 59, 59, 999),
        DateTime(1999, 1, 1, 0, 0, 0, 1),
        DateTime(2000, 2, 29, 12, 0, 0),
        DateTime(1, 1, 1),
    };
    for (const char* pattern : patterns) {
        for (const DateTime& d : dates) {
            std::string text = d.ToString(pattern);
            DateTime back = DateTime::ParseExact(text, pattern);
            // A pattern can give back only what it wrote, so the expected date is cut to the same
            // precision.
            DateTime expected = d;
            std::string_view p = pattern;
            if (p.find('f') == std::string_view::npos && p.find('F') == std::string_view::npos) {
                // Without a fraction in the pattern, 23:59:59.999 comes back as 23:59:59. This
                // also covers the single-letter formats in the list.
                expected = d.AddTicks(-(d.Ticks() % TimeSpan::TicksPerSecond));
            } else if (p.find("fff") != std::string_view::npos || p.find("FFF") != std::string_view::npos) {
                // The pattern with seven f digits lands here too. That changes nothing, because
                // these dates have no part finer than a millisecond.
                expected = d.AddTicks(-(d.Ticks() % TimeSpan::TicksPerMillisecond));
            }
            EXPECT_EQ(back, expected) << pattern << " on " << text;
        }
    }
}

TEST(DateTime, ParseExactDetails) {
    DateTime d = DateTime::ParseExact("2024-01-02 03:04:05.678", "yyyy-MM-dd HH:mm:ss.fff");
    EXPECT_EQ(d, DateTime(2024, 1, 2, 3, 4, 5, 678));
    EXPECT_EQ(d.Kind(), DateTimeKind::Unspecified);
    // The GMT and Z forms make UTC dates with the clock reading as written.
    DateTime r = DateTime::ParseExact("Tue, 02 Jan 2024 03:04:05 GMT", "r");
    // The weekday name is checked against the date but the reading is not shifted; the kind is
    // tested below because equality ignores it.
    EXPECT_EQ(r, DateTime(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(r.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::ParseExact("2024-01-02 03:04:05Z", "u").Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::ParseExact("2024-01-02T03:04:05Z", "yyyy-MM-dd'T'HH:mm:ssK").Kind(),
              DateTimeKind::Utc);
    // A two-digit year gets its century from its value: 24 becomes 2024, while 99 on the next line
    // becomes 1999. 7 pm is hour 19.
    EXPECT_EQ(DateTime::ParseExact("1/2/24 7:05 pm", "M/d/yy h:mm tt"), DateTime(2024, 1, 2, 19, 5, 0));
    EXPECT_EQ(DateTime::ParseExact("12/31/99", "MM/dd/yy").Year(), 1999);
    EXPECT_EQ(DateTime::ParseExact("JAN 2024", "MMM yyyy"), DateTime(2024, 1, 1)) << "names ignore case";
    EXPECT_EQ(DateTime::ParseExact("2024-01-02T03:04:05", "yyyy-MM-dd'T'HH:mm:ss.FFF"),
              DateTime(2024, 1, 2, 3, 4, 5))
        << "an F fraction with its point may be absent";
    // The digits are a fraction, so a lone 5 is half a second and not five milliseconds.
    EXPECT_EQ(DateTime::ParseExact("05.5", "ss.FFF").Millisecond(), 500);

    // Each row breaks one rule: digit count, a day or hour that does not exist, text left over, a
    // weekday that does not match, a fraction too short, or hour 13 beside PM.
    const struct {
        const char* text;
        const char* pattern;
    } bad[] = {
        {"2024-1-02", "yyyy-MM-dd"},              // MM wants two digits
        {"2024-02-30", "yyyy-MM-dd"},             // no such day
        {"2024-01-02 24:00", "yyyy-MM-dd HH:mm"}, // no such hour
        {"2024-01-02x", "yyyy-MM-dd"},            // trailing text
        {" 2024-01-02", "yyyy-MM-dd"},            // leading space
        {"Mon, 02 Jan 2024 03:04:05 GMT", "r"},   // 2 Jan 2024 is a Tuesday
        {"2024-01-02 03:04:05.67", "yyyy-MM-dd HH:mm:ss.fff"},
        {"13 PM", "HH tt"},
    };
    for (const auto& b : bad) {
        EXPECT_THROW(DateTime::ParseExact(b.text, b.pattern), Runtime::FormatException) << b.text;
        DateTime out;
        // The same text must fail both ways, by exception above and by a false result here.
        EXPECT_FALSE(DateTime::TryParseExact(b.text, b.pattern, out)) << b.text;
    }
    try {
        DateTime::ParseExact("x", "yyyy");
        // Reached only when nothing was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const Runtime::FormatException& e) {
        EXPECT_STREQ(e.what(), "Not a date and time.");
    }
}

TEST_F(DateTimeLocalZone, ParseExactWithOffsetGivesLocalTime) {
    // With an offset in the text the moment is known, so the result is turned into the local zone
    // and marked Local.
    DateTime d = DateTime::ParseExact("2024-01-02T03:04:05-05:00", "yyyy-MM-dd'T'HH:mm:sszzz");
    EXPECT_EQ(d.Kind(), DateTimeKind::Local);
    EXPECT_EQ(d, DateTime(2024, 1, 2, 16, 4, 5)); // 08:04:05 UTC is 16:04:05 at UTC+8
    EXPECT_EQ(DateTime::ParseExact("10:30", "HH:mm").Date(), DateTime::Today()) << "no date part: today";
}

TEST_F(DateTimeLocalZone, ParseCommonForms) {
    // The ending decides the kind: none gives Unspecified, Z or GMT gives Utc, and an offset gives
    // Local. The +08:00 row keeps its reading because the fixture's zone has that same offset.
    // Slashed dates put the month first.
    const struct {
        const char* text;
        DateTime expected;
        DateTimeKind kind;
    } cases[] = {
        {"2024-01-02", DateTime(2024, 1, 2), DateTimeKind::Unspecified},
        {"2024-01-02T03:04:05", DateTime(2024, 1, 2, 3, 4, 5), DateTimeKind::Unspecified},
        {" 2024-01-02 03:04:05.25 ", DateTime(2024, 1, 2, 3, 4, 5, 250), DateTimeKind::Unspecified},
        {"2024-01-02T03:04", DateTime(2024, 1, 2, 3, 4, 0), DateTimeKind::Unspecified},
        {"2024-01-02T03:04:05Z", DateTime(2024, 1, 2, 3, 4, 5), DateTimeKind::Utc},
        {"2024-01-02 03:04:05Z", DateTime(2024, 1, 2, 3, 4, 5), DateTimeKind::Utc},
        {"2024-01-02T03:04:05.1234567Z", DateTime(2024, 1, 2, 3, 4, 5).AddTicks(1234567), DateTimeKind::Utc},
        {"2024-01-02T03:04:05+08:00", DateTime(2024, 1, 2, 3, 4, 5), DateTimeKind::Local},
        {"Tue, 02 Jan 2024 03:04:05 GMT", DateTime(2024, 1, 2, 3, 4, 5), DateTimeKind::Utc},
        {"01/02/2024 03:04:05", DateTime(2024, 1, 2, 3, 4, 5), DateTimeKind::Unspecified},
        {"1/2/2024", DateTime(2024, 1, 2), DateTimeKind::Unspecified},
    };
    for (const auto& c : cases) {
        DateTime d = DateTime::Parse(c.text);
        EXPECT_EQ(d, c.expected) << c.text;
        EXPECT_EQ(d.Kind(), c.kind) << c.text;
    }
    EXPECT_THROW(DateTime::Parse("yesterday"), Runtime::FormatException);
    // The shape is right but there is no month 13, so it fails like text that is no date.
    EXPECT_THROW(DateTime::Parse("2024-13-01"), Runtime::FormatException);
    DateTime out;
    // Empty text is refused by the result, without an exception.
    EXPECT_FALSE(DateTime::TryParse("", out));
}

} // namespace
