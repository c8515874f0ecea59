/*
 * Represents dates and time spans as 64-bit counts of 100-nanosecond ticks, with dates counted
 * from 1 January of year 1. Calendar fields become ticks through DateToTicks and TimeToTicks, and
 * SplitDate turns ticks back into fields. Text is written by FormatCustom and read by
 * ParsePattern, which walk the same pattern language and share StandardPattern, RunLength and
 * ReadQuoted. Conversions between UTC and local time ask the C library for the offset at an
 * instant. The mutable state shared between calls is the replaceable clock, which is read and
 * swapped under g_clockMutex.
 */
#include "platform/runtime/DateTime.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Text.h"

namespace Runtime {

namespace {

// Days that come before each month, with the year's length as the thirteenth entry. The length of
// month m is entry m minus entry m - 1, so February of a leap year is 60 - 31 = 29.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr const char* kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr const char* kBadDate = "Not a date and time.";
constexpr const char* kBadFormat = "The date format text is malformed.";

// Counts the days from 1 January of year 1 to 1 January of the given year, one leap day per fourth
// year except centuries not divisible by 400. For 2001, y is 2000 and the sum is 730000 + 500 - 20
// + 5 = 730485.
int64_t DaysBeforeYear(int year) {
    int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400;
}

int64_t DateToTicks(int year, int month, int day) {
    // The month has to be checked before it is used as an index into the day tables below.
    if (year < 1 || year > 9999 || month < 1 || month > 12) {
        throw ArgumentOutOfRangeException("year", "No such date.");
    }
    const int* days = DateTime::IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    // In 2023 February has 59 - 31 = 28 days, so day 29 throws here, while the leap table gives
    // 29.
    if (day < 1 || day > days[month] - days[month - 1]) {
        throw ArgumentOutOfRangeException("day", "No such date.");
    }
    // Days are counted from zero, hence day - 1: 1 January of year 1 is tick 0.
    return (DaysBeforeYear(year) + days[month - 1] + day - 1) * TimeSpan::TicksPerDay;
}

// Turns a time of day into ticks since midnight. 24:00 and second 60 are refused, so the result
// stays below one day and can be added to DateToTicks without moving the date.
int64_t TimeToTicks(int hour, int minute, int second) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60) {
        throw ArgumentOutOfRangeException("hour", "No such time of day.");
    }
    return hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute +
           second * TimeSpan::TicksPerSecond;
}

struct DateParts {
    int year;
    int month;
    int day;
    int dayOfYear;
};

// Inverse of DateToTicks. It peels off whole cycles of 400, 100, 4 and 1 years, leaving n as the
// zero-based day within the year. The ticks must not be negative, which the DateTime constructor
// guarantees.
DateParts SplitDate(int64_t ticks) {
    int64_t n = ticks / TimeSpan::TicksPerDay;
    int64_t y400 = n / 146097;
    n -= y400 * 146097;
    int64_t y100 = n / 36524;
    // A 400-year cycle has one day more than four centuries, so its last day divides to 4. For 31
    // December 2000 n is 146096 and 146096 / 36524 = 4; without the cap the date would slide into
    // the next year.
    if (y100 == 4) {
        y100 = 3;
    }
    n -= y100 * 36524;
    int64_t y4 = n / 1461;
    n -= y4 * 1461;
    int64_t y1 = n / 365;
    // The same happens on the last day of a leap year: n is 1460 and 1460 / 365 = 4, although it
    // still belongs to the fourth year.
    if (y1 == 4) {
        y1 = 3;
    }
    DateParts p{};
    p.year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    n -= y1 * 365;
    p.dayOfYear = static_cast<int>(n) + 1;
    const int* days = DateTime::IsLeapYear(p.year) ? kDaysToMonth366 : kDaysToMonth365;
    int m = 1;
    // The search ends at December at the latest, because n is below the year's length in days[12].
    // With n = 59 a common year stops at m = 3, giving 1 March, and a leap year at m = 2, giving
    // 29 February.
    while (n >= days[m]) {
        ++m;
    }
    p.month = m;
    p.day = static_cast<int>(n - days[m - 1]) + 1;
    return p;
}

// Division that rounds down instead of toward zero. Instants before 1970 are negative, and half a
// second before it must count as second -1, not 0. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Offset of local time from UTC, in seconds, at the given UTC instant (seconds since 1970).
int64_t LocalOffsetAt(int64_t unixSeconds) {
    auto t = static_cast<time_t>(unixSeconds);
    struct tm tm {};
    // An instant the C library cannot convert is treated as having no offset, so local time equals
    // UTC there.
    if (localtime_r(&t, &tm) == nullptr) {
        return 0;
    }
    // Seconds east of UTC: added to a UTC reading it gives local time, subtracted from a local one
    // it gives UTC.
    return tm.tm_gmtoff;
}

// Applying an offset close to either end of the calendar may step past it. Clamping makes such
// conversions stop at the first or last date, where the DateTime constructor would throw.
int64_t ClampTicks(int64_t ticks) {
    return ticks < 0 ? 0 : (ticks > DateTime::MaxTicks ? DateTime::MaxTicks : ticks);
}

// Converts an amount to whole milliseconds, then to ticks; scale is the number of milliseconds in
// one unit. Adding half and letting the cast truncate rounds halves away from zero: 1.5 ms becomes
// 2 and -1.5 ms becomes -2.
int64_t RoundToMillisecondsTicks(double value, double scale) {
    double millis = value * scale + (value >= 0 ? 0.5 : -0.5);
    // The test is written as a negated range so that NaN, which fails both comparisons, is refused
    // too. The limits keep the cast defined and the multiplication by TicksPerMillisecond inside
    // 64 bits.
    if (!(millis > -922337203685477.0 && millis < 922337203685477.0)) {
        throw ArgumentOutOfRangeException("value", "The amount to add is out of range.");
    }
    return static_cast<int64_t>(millis) * TimeSpan::TicksPerMillisecond;
}

// Rounds as RoundToMillisecondsTicks does but reports failures with other exception types, as
// callers of the TimeSpan factories get an overflow instead of an argument range error.
TimeSpan SpanFromDouble(double value, double scale) {
    // NaN has to be caught first, or the range test below would report it as an overflow.
    // Infinities do go on to that test.
    if (std::isnan(value)) {
        throw ArgumentException("A time span cannot be NaN.");
    }
    double millis = value * scale + (value >= 0 ? 0.5 : -0.5);
    if (!(millis > -922337203685477.0 && millis < 922337203685477.0)) {
        throw OverflowException("The time span is too long.");
    }
    return TimeSpan(static_cast<int64_t>(millis) * TimeSpan::TicksPerMillisecond);
}

// Guards the g_clock pointer, not the running of the function it points to.
std::mutex g_clockMutex;
// Null means the system clock. Shared ownership lets a reader go on using a source that another
// thread has just replaced.
std::shared_ptr<const std::function<DateTime()>> g_clock;

DateTime SystemUtcNow() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    // A tick is 100 nanoseconds, so dividing by 100 drops the last two digits of the system's
    // reading.
    return DateTime(DateTime::UnixEpochTicks + static_cast<int64_t>(ts.tv_sec) * TimeSpan::TicksPerSecond +
                        ts.tv_nsec / 100,
                    DateTimeKind::Utc);
}

// Pads with zeros on the left and never cuts a longer number: 7 with two digits gives 07, while
// 2024 with three stays 2024. Callers pass non-negative values, since a minus sign would end up
// behind the zeros.
void AppendPadded(std::string& out, int64_t value, int minDigits) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < minDigits) {
        out.append(minDigits - s.size(), '0');
    }
    out += s;
}

// Length of the run of equal characters starting at i, which must be a valid index. The run length
// selects the form of a specifier, as with d, dd, ddd and dddd.
size_t RunLength(std::string_view p, size_t i) {
    size_t n = 1;
    while (i + n < p.size() && p[i + n] == p[i]) {
        ++n;
    }
    return n;
}

// Offset in minutes that the z and K specifiers show for a date.
int64_t DisplayOffsetMinutes(const DateTime& dt) {
    if (dt.Kind() == DateTimeKind::Utc) {
        return 0;
    }
    // A date of any kind but Utc is read as local time. Its offset is the reading minus the
    // matching UTC reading, so 14:00 that corresponds to 12:00 UTC gives 120.
    DateTime utc = DateTime::SpecifyKind(dt, DateTimeKind::Local).ToUniversalTime();
    return (dt.Ticks() - utc.Ticks()) / TimeSpan::TicksPerMinute;
}

// len is the length of the z run: 120 minutes is written as +2, +02 or +02:00 for lengths 1, 2 and
// 3 or more. The sign is written first and the rest works on the magnitude, so -330 gives -05:30
// with correct minutes.
void AppendOffset(std::string& out, int64_t minutes, size_t len) {
    out += minutes < 0 ? '-' : '+';
    int64_t m = minutes < 0 ? -minutes : minutes;
    if (len <= 1) {
        AppendPadded(out, m / 60, 1);
    } else {
        AppendPadded(out, m / 60, 2);
        if (len >= 3) {
            out += ':';
            AppendPadded(out, m % 60, 2);
        }
    }
}

// The custom pattern of a one-letter standard format, or nullopt for an unknown letter. utc is set
// for the forms whose text states UTC ("GMT", "Z").
std::optional<std::string_view> StandardPattern(char c, bool& utc) {
    // Set before the switch so the caller finds a defined value even for an unknown letter.
    utc = false;
    switch (c) {
    case 'd':
        return "MM/dd/yyyy";
    case 'D':
        return "dddd, dd MMMM yyyy";
    case 'f':
        return "dddd, dd MMMM yyyy HH:mm";
    case 'F':
    // U shares the pattern of F and leaves utc unset. ToString and TryParseWith test for the
    // letter themselves to bring in UTC.
    case 'U':
        return "dddd, dd MMMM yyyy HH:mm:ss";
    case 'g':
        return "MM/dd/yyyy HH:mm";
    case 'G':
        return "MM/dd/yyyy HH:mm:ss";
    case 'M':
    case 'm':
        return "MMMM dd";
    case 'O':
    case 'o':
        // Seven fraction digits hold a full tick, and K adds Z or an offset when the kind calls
        // for one.
        return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
    case 'R':
    case 'r':
        utc = true;
        return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    case 's':
        return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't':
        return "HH:mm";
    case 'T':
        return "HH:mm:ss";
    case 'u':
        utc = true;
        return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'Y':
    case 'y':
        return "yyyy MMMM";
    default:
        return std::nullopt;
    }
}

// Reads a quoted literal starting at p[i] (the quote); returns the index after the closing quote.
size_t ReadQuoted(std::string_view p, size_t i, std::string& literal) {
    char quote = p[i++];
    while (i < p.size()) {
        char c = p[i++];
        if (c == quote) {
            return i;
        }
        // A backslash takes the next character as it is, which lets a literal contain its own
        // quote: 'a\'b' yields a'b.
        if (c == '\\') {
            if (i >= p.size()) {
                throw FormatException(kBadFormat);
            }
            c = p[i++];
        }
        literal += c;
    }
    throw FormatException(std::string("The quote ") + quote + " in the format text is not closed.");
}

// Appends dt to out as the pattern p directs. Each case sets len to the number of pattern
// characters it used, and the loop advances by that amount. Characters without a meaning are
// copied, so separators such as / and : appear unchanged.
void FormatCustom(const DateTime& dt, std::string_view p, std::string& out) {
    size_t i = 0;
    while (i < p.size()) {
        char ch = p[i];
        size_t len = 1;
        switch (ch) {
        case 'g':
            len = RunLength(p, i);
            // Dates start at year 1, so the era is the same for all of them.
            out += "A.D.";
            break;
        case 'h': {
            len = RunLength(p, i);
            // The 12-hour clock has no zero: hour 0 and hour 12 both show as 12, and hour 13 as 1.
            int h = dt.Hour() % 12;
            AppendPadded(out, h == 0 ? 12 : h, len >= 2 ? 2 : 1);
            break;
        }
        case 'H':
            len = RunLength(p, i);
            AppendPadded(out, dt.Hour(), len >= 2 ? 2 : 1);
            break;
        case 'm':
            len = RunLength(p, i);
            AppendPadded(out, dt.Minute(), len >= 2 ? 2 : 1);
            break;
        case 's':
            len = RunLength(p, i);
            AppendPadded(out, dt.Second(), len >= 2 ? 2 : 1);
            break;
        case 'f':
        case 'F': {
            len = RunLength(p, i);
            // A second has ten million ticks, so there is nothing to show beyond seven digits.
            if (len > 7) {
                throw FormatException(kBadFormat);
            }
            int64_t fraction = dt.Ticks() % TimeSpan::TicksPerSecond;
            // Cuts the fraction to len digits without rounding. For 1234567 ticks and fff, four
            // divisions leave 123.
            for (size_t k = len; k < 7; ++k) {
                fraction /= 10;
            }
            std::string digits;
            // Padding restores the leading zeros that the number lost: 50000 ticks with fff is 5
            // here and must read 005.
            AppendPadded(digits, fraction, static_cast<int>(len));
            // F drops trailing zeros, so a fraction of 120 is written as 12 and a zero fraction
            // leaves nothing.
            if (ch == 'F') {
                while (!digits.empty() && digits.back() == '0') {
                    digits.pop_back();
                }
                if (digits.empty() && !out.empty() && out.back() == '.') {
                    out.pop_back(); // a zero fraction takes its decimal point with it
                }
            }
            out += digits;
            break;
        }
        case 't':
            len = RunLength(p, i);
            out += dt.Hour() < 12 ? (len == 1 ? "A" : "AM") : (len == 1 ? "P" : "PM");
            break;
        case 'd':
            len = RunLength(p, i);
            if (len <= 2) {
                AppendPadded(out, dt.Day(), static_cast<int>(len));
            } else {
                // The cast relies on days being numbered from Sunday as 0, the order of kDayNames.
                // TryParseWith compares against the same numbering.
                std::string_view name = kDayNames[static_cast<int>(dt.GetDayOfWeek())];
                out += len == 3 ? name.substr(0, 3) : name;
            }
            break;
        case 'M':
            len = RunLength(p, i);
            if (len <= 2) {
                AppendPadded(out, dt.Month(), static_cast<int>(len));
            } else {
                std::string_view name = kMonthNames[dt.Month() - 1];
                out += len == 3 ? name.substr(0, 3) : name;
            }
            break;
        case 'y':
            len = RunLength(p, i);
            if (len <= 2) {
                // One or two letters show the year within its century: 2005 is 5 with y and 05
                // with yy. Longer runs write the whole year, padded to the run length.
                AppendPadded(out, dt.Year() % 100, static_cast<int>(len));
            } else {
                AppendPadded(out, dt.Year(), static_cast<int>(len));
            }
            break;
        case 'z':
            len = RunLength(p, i);
            AppendOffset(out, DisplayOffsetMinutes(dt), len);
            break;
        case 'K':
            // A date that is neither Utc nor Local writes nothing here. K is taken one letter at a
            // time and not as a run.
            if (dt.Kind() == DateTimeKind::Utc) {
                out += 'Z';
            } else if (dt.Kind() == DateTimeKind::Local) {
                AppendOffset(out, DisplayOffsetMinutes(dt), 3);
            }
            break;
        case '\'':
        case '"': {
            std::string literal;
            // len covers the quotes and any backslashes, so it can't be derived from the length of
            // the literal.
            len = ReadQuoted(p, i, literal) - i;
            out += literal;
            break;
        }
        case '%':
            // The percent sign makes a lone specifier usable as a custom pattern, since ToString
            // reads a one-letter format as a standard one: d is a whole date, %d just the day.
            // Refusing a second percent sign also keeps the recursion one level deep.
            if (i + 1 >= p.size() || p[i + 1] == '%') {
                throw FormatException(kBadFormat);
            }
            FormatCustom(dt, p.substr(i + 1, 1), out);
            len = 2;
            break;
        case '\\':
            if (i + 1 >= p.size()) {
                throw FormatException(kBadFormat);
            }
            out += p[i + 1];
            len = 2;
            break;
        default:
            out += ch;
            break;
        }
        i += len;
    }
}

// --- parsing ---

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Folds A to Z and nothing else, so the result does not depend on the locale and other
        // bytes must be equal.
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x + 32);
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y + 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Collects raw fields while ParsePattern runs. A value of -1 marks a field the pattern did not
// supply, which TryParseWith fills in or ignores. Ranges are checked there after the whole text
// has been read, since the length of a month depends on the year.
struct ParseState {
    int year = -1;
    int month = -1;
    int day = -1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int64_t fraction = 0; // ticks
    int ampm = -1;        // 0 AM, 1 PM
    int dayOfWeek = -1;
    bool utc = false;
    bool hasOffset = false;
    int64_t offsetMinutes = 0;
};

// A cursor over the input text, which it views without owning, so the text must outlive it.
// Digits, Match, MatchIgnoreCase and MatchName move the position on success and leave it alone on
// failure, which allows alternatives to be tried in turn.
class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    // Takes as many digits as it can up to maxDigits, then fails if there were fewer than
    // minDigits. With limits 1 and 2, the text 123 gives 12 and leaves the 3.
    bool Digits(size_t minDigits, size_t maxDigits, int64_t& value) {
        size_t n = 0;
        value = 0;
        while (n < maxDigits && pos_ + n < s_.size() && s_[pos_ + n] >= '0' && s_[pos_ + n] <= '9') {
            value = value * 10 + (s_[pos_ + n] - '0');
            ++n;
        }
        if (n < minDigits) {
            return false;
        }
        pos_ += n;
        return true;
    }
    // A single letter accepts one or two digits, so M reads both 7 and 12. Longer runs demand
    // exactly that many digits.
    bool Digits(size_t len, int& value) {
        int64_t v;
        if (!Digits(len == 1 ? 1 : len, len == 1 ? 2 : len, v)) {
            return false;
        }
        value = static_cast<int>(v);
        return true;
    }
    bool Match(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Match(std::string_view lit) {
        // pos_ is at most the size of the text, so substr cannot throw; near the end it returns a
        // shorter piece, which then fails to match.
        if (s_.substr(pos_, lit.size()) == lit) {
            pos_ += lit.size();
            return true;
        }
        return false;
    }
    bool MatchIgnoreCase(std::string_view lit) {
        if (EqualsIgnoreCaseAscii(s_.substr(pos_, lit.size()), lit)) {
            pos_ += lit.size();
            return true;
        }
        return false;
    }
    // Index of the name matched (abbreviated to 3 letters when abbrev), or -1.
    int MatchName(const char* const* names, int count, bool abbrev) {
        // The first hit is the right one, because the three-letter forms within each table differ
        // and no full name begins another.
        for (int k = 0; k < count; ++k) {
            std::string_view name = names[k];
            if (abbrev) {
                name = name.substr(0, 3);
            }
            if (MatchIgnoreCase(name)) {
                return k;
            }
        }
        return -1;
    }
    // Reads a signed offset, as hours alone for a run shorter than three and as hours and minutes
    // otherwise. The sign covers both parts: -05:30 becomes -(5 * 60 + 30) = -330.
    bool Offset(size_t len, int64_t& minutes) {
        bool negative;
        if (Match('+')) {
            negative = false;
        } else if (Match('-')) {
            negative = true;
        } else {
            return false;
        }
        int64_t h = 0;
        int64_t m = 0;
        if (len < 3) {
            if (!Digits(1, 2, h)) {
                return false;
            }
        } else {
            if (!Digits(2, 2, h)) {
                return false;
            }
            // The result is ignored on purpose of being optional: +0530 and +05:30 both pass.
            Match(':');
            if (!Digits(2, 2, m)) {
                return false;
            }
        }
        if (h > 14 || m > 59) {
            return false;
        }
        minutes = (h * 60 + m) * (negative ? -1 : 1);
        return true;
    }
    bool AtEnd() const { return pos_ == s_.size(); }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

// Walks the pattern as FormatCustom does, consuming text instead of writing it. It returns false
// when the text does not fit and throws FormatException when the pattern is malformed. The throw
// comes when the walk reaches the bad spot, so an earlier mismatch returns false first. On false,
// st may be partly filled.
bool ParsePattern(Parser& in, std::string_view p, ParseState& st) {
    size_t i = 0;
    while (i < p.size()) {
        char ch = p[i];
        size_t len = 1;
        switch (ch) {
        case 'y': {
            len = RunLength(p, i);
            int y;
            if (!in.Digits(len, y)) {
                return false;
            }
            if (len <= 2) {
                y += y < 30 ? 2000 : 1900; // two-digit years: 00..29 are 2000s, 30..99 are 1900s
            }
            st.year = y;
            break;
        }
        case 'M':
            len = RunLength(p, i);
            if (len <= 2) {
                if (!in.Digits(len, st.month)) {
                    return false;
                }
            } else {
                int k = in.MatchName(kMonthNames, 12, len == 3);
                if (k < 0) {
                    return false;
                }
                st.month = k + 1;
            }
            break;
        case 'd':
            len = RunLength(p, i);
            if (len <= 2) {
                if (!in.Digits(len, st.day)) {
                    return false;
                }
            } else {
                st.dayOfWeek = in.MatchName(kDayNames, 7, len == 3);
                if (st.dayOfWeek < 0) {
                    return false;
                }
            }
            break;
        case 'h':
        case 'H':
            len = RunLength(p, i);
            // h and H read the same way here. The 12-hour meaning is applied by TryParseWith once
            // an AM or PM mark is known, as the mark may come before or after the hour.
            if (!in.Digits(len >= 2 ? 2 : 1, st.hour)) {
                return false;
            }
            break;
        case 'm':
            len = RunLength(p, i);
            if (!in.Digits(len >= 2 ? 2 : 1, st.minute)) {
                return false;
            }
            break;
        case 's':
            len = RunLength(p, i);
            if (!in.Digits(len >= 2 ? 2 : 1, st.second)) {
                return false;
            }
            break;
        case 'f':
        case 'F': {
            len = RunLength(p, i);
            if (len > 7) {
                throw FormatException(kBadFormat);
            }
            // f needs all its digits, F takes as many as there are (none included).
            int64_t v = 0;
            size_t digits = 0;
            int64_t d;
            // Reading one digit at a time lets F stop at the first character that is not a digit.
            while (digits < len && in.Digits(1, 1, d)) {
                v = v * 10 + d;
                ++digits;
            }
            if (ch == 'f' && digits < len) {
                return false;
            }
            // Scales the digits read up to ticks: 25 is two digits, so five multiplications give
            // 2500000, a quarter of a second.
            for (size_t k = digits; k < 7; ++k) {
                v *= 10;
            }
            st.fraction = v;
            break;
        }
        case 't': {
            len = RunLength(p, i);
            if (in.MatchIgnoreCase(len == 1 ? "A" : "AM")) {
                st.ampm = 0;
            } else if (in.MatchIgnoreCase(len == 1 ? "P" : "PM")) {
                st.ampm = 1;
            } else {
                return false;
            }
            break;
        }
        case 'z':
            len = RunLength(p, i);
            if (!in.Offset(len, st.offsetMinutes)) {
                return false;
            }
            st.hasOffset = true;
            break;
        case 'K':
            // Text with neither Z nor an offset also passes, and the date then keeps no zone
            // information.
            if (in.Match('Z')) {
                st.utc = true;
            } else if (in.Offset(3, st.offsetMinutes)) {
                st.hasOffset = true;
            }
            break;
        case 'g':
            len = RunLength(p, i);
            if (!in.MatchIgnoreCase("A.D.") && !in.MatchIgnoreCase("AD")) {
                return false;
            }
            break;
        case '\'':
        case '"': {
            std::string literal;
            len = ReadQuoted(p, i, literal) - i;
            // Quoted text must match exactly, including case, unlike month names, day names and AM
            // or PM.
            if (!in.Match(std::string_view(literal))) {
                return false;
            }
            break;
        }
        case '%':
            if (i + 1 >= p.size() || p[i + 1] == '%') {
                throw FormatException(kBadFormat);
            }
            if (!ParsePattern(in, p.substr(i + 1, 1), st)) {
                return false;
            }
            len = 2;
            break;
        case '\\':
            if (i + 1 >= p.size()) {
                throw FormatException(kBadFormat);
            }
            if (!in.Match(p[i + 1])) {
                return false;
            }
            len = 2;
            break;
        case '.':
            if (!in.Match('.')) {
                // "ss.FFF" also reads a time without any fraction.
                if (i + 1 < p.size() && p[i + 1] == 'F') {
                    // Skips the point together with the F run, the counterpart of FormatCustom
                    // dropping the point before a zero fraction.
                    len = 1 + RunLength(p, i + 1);
                    break;
                }
                return false;
            }
            break;
        default:
            if (!in.Match(ch)) {
                return false;
            }
            break;
        }
        i += len;
    }
    return true;
}

// Reads text against one standard or custom format. False means the text does not fit; an
// exception means the format is unusable. The steps run in a fixed order: read, fill gaps, apply
// AM or PM, check ranges, check the weekday, convert the zone. result is written on success and
// otherwise left as it was.
bool TryParseWith(std::string_view text, std::string_view format, DateTime& result) {
    if (format.empty()) {
        throw FormatException("Unknown format specifier.");
    }
    ParseState st;
    std::string_view pattern = format;
    if (format.size() == 1) {
        bool utc;
        auto standard = StandardPattern(format[0], utc);
        if (!standard) {
            throw FormatException("Unknown format specifier.");
        }
        pattern = *standard;
        // The text of U carries no zone mark, so the format letter has to mark the value as UTC.
        st.utc = utc || format[0] == 'U';
    }
    Parser in(text);
    // Text left over after the pattern is finished counts as a mismatch.
    if (!ParsePattern(in, pattern, st) || !in.AtEnd()) {
        return false;
    }
    // Missing date parts get defaults. A time alone falls on today, a year alone on 1 January, a
    // month and day without a year in the current year, and a missing month or day becomes 1.
    // Today comes from the replaceable clock.
    if (st.year == -1 || st.month == -1 || st.day == -1) {
        if (st.month == -1 && st.day == -1) {
            if (st.year == -1) {
                DateTime today = DateTime::Today();
                st.year = today.Year();
                st.month = today.Month();
                st.day = today.Day();
            } else {
                st.month = 1;
                st.day = 1;
            }
        } else {
            if (st.year == -1) {
                st.year = DateTime::Today().Year();
            }
            if (st.month == -1) {
                st.month = 1;
            }
            if (st.day == -1) {
                st.day = 1;
            }
        }
    }
    if (st.ampm >= 0) {
        if (st.hour > 12) {
            return false;
        }
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM is 0, 12 PM is 12 and
        // 1 PM is 13.
        st.hour = st.hour % 12 + (st.ampm == 1 ? 12 : 0);
    }
    // The month test must stay ahead of DaysInMonth, which throws for a bad month. Checking
    // everything here makes out-of-range text return false and not reach the throwing checks in
    // DateToTicks and TimeToTicks.
    if (st.year < 1 || st.year > 9999 || st.month < 1 || st.month > 12 || st.day < 1 ||
        st.day > DateTime::DaysInMonth(st.year, st.month) || st.hour > 23 || st.minute > 59 ||
        st.second > 59) {
        return false;
    }
    int64_t ticks =
        DateToTicks(st.year, st.month, st.day) + TimeToTicks(st.hour, st.minute, st.second) + st.fraction;
    DateTime value(ticks);
    // The weekday belongs to the date as written, so it is compared before any zone conversion can
    // change the day. Tue, 01 Jan 2024 fails because that day was a Monday.
    if (st.dayOfWeek >= 0 && static_cast<int>(value.GetDayOfWeek()) != st.dayOfWeek) {
        return false;
    }
    if (st.utc) {
        result = DateTime(ticks, DateTimeKind::Utc);
    } else if (st.hasOffset) {
        // The offset is subtracted to reach UTC: 10:00 with +02:00 is 08:00. The range test
        // follows because the DateTime constructor would throw where false is wanted.
        int64_t utcTicks = ticks - st.offsetMinutes * TimeSpan::TicksPerMinute;
        if (utcTicks < 0 || utcTicks > DateTime::MaxTicks) {
            return false;
        }
        result = DateTime(utcTicks, DateTimeKind::Utc).ToLocalTime();
    } else {
        result = value;
    }
    return true;
}

} // namespace

// --- TimeSpan ---

TimeSpan::TimeSpan(int hours, int minutes, int seconds)
    : ticks_(static_cast<int64_t>(hours) * TicksPerHour + static_cast<int64_t>(minutes) * TicksPerMinute +
             static_cast<int64_t>(seconds) * TicksPerSecond) {}

// The parts are summed without limits on single parts, so they may be negative or exceed their
// usual range: 0 days and 25 hours gives 1.01:00:00.
TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds)
    : ticks_(static_cast<int64_t>(days) * TicksPerDay + static_cast<int64_t>(hours) * TicksPerHour +
             static_cast<int64_t>(minutes) * TicksPerMinute + static_cast<int64_t>(seconds) * TicksPerSecond +
             static_cast<int64_t>(milliseconds) * TicksPerMillisecond) {}

// The factories pass the milliseconds in their unit, so half a day is 43200000 ms. All round to
// whole milliseconds, which turns 0.4 ms into zero.
TimeSpan TimeSpan::FromDays(double value) {
    return SpanFromDouble(value, 86400000.0);
}
TimeSpan TimeSpan::FromHours(double value) {
    return SpanFromDouble(value, 3600000.0);
}
TimeSpan TimeSpan::FromMinutes(double value) {
    return SpanFromDouble(value, 60000.0);
}
TimeSpan TimeSpan::FromSeconds(double value) {
    return SpanFromDouble(value, 1000.0);
}
TimeSpan TimeSpan::FromMilliseconds(double value) {
    return SpanFromDouble(value, 1.0);
}

TimeSpan TimeSpan::Duration() const {
    // The most negative 64-bit value has no positive counterpart, so it is refused before the sign
    // is changed.
    if (ticks_ == INT64_MIN) {
        throw OverflowException(
            "The duration cannot be returned for TimeSpan.MinValue because the absolute value "
            "of TimeSpan.MinValue exceeds the value of TimeSpan.MaxValue.");
    }
    return TimeSpan(ticks_ < 0 ? -ticks_ : ticks_);
}

TimeSpan TimeSpan::Negate() const {
    if (ticks_ == INT64_MIN) {
        throw OverflowException("The most negative time span has no opposite.");
    }
    return TimeSpan(-ticks_);
}

TimeSpan TimeSpan::operator+(TimeSpan other) const {
    int64_t r;
    // The builtin reports overflow without performing an undefined signed addition.
    if (__builtin_add_overflow(ticks_, other.ticks_, &r)) {
        throw OverflowException("The time span is too long.");
    }
    return TimeSpan(r);
}

TimeSpan TimeSpan::operator-(TimeSpan other) const {
    int64_t r;
    if (__builtin_sub_overflow(ticks_, other.ticks_, &r)) {
        throw OverflowException("The time span is too long.");
    }
    return TimeSpan(r);
}

// Writes an optional minus sign, the days with a point if there are any, then hours, minutes and
// seconds. Minus 90 seconds gives -00:01:30 and 36 hours gives 1.12:00:00.
std::string TimeSpan::ToString() const {
    std::string out;
    int64_t t = ticks_;
    if (t < 0) {
        out += '-';
    }
    // Work on the magnitude in unsigned form so MinValue has one too.
    uint64_t m = t < 0 ? 0 - static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
    uint64_t days = m / TicksPerDay;
    uint64_t rest = m % TicksPerDay;
    if (days != 0) {
        out += std::to_string(days);
        out += '.';
    }
    AppendPadded(out, static_cast<int64_t>(rest / TicksPerHour), 2);
    out += ':';
    AppendPadded(out, static_cast<int64_t>((rest / TicksPerMinute) % 60), 2);
    out += ':';
    AppendPadded(out, static_cast<int64_t>((rest / TicksPerSecond) % 60), 2);
    // A fraction is written with all seven digits or left out: one millisecond gives .0010000.
    if (rest % TicksPerSecond != 0) {
        out += '.';
        AppendPadded(out, static_cast<int64_t>(rest % TicksPerSecond), 7);
    }
    return out;
}

// --- DateTime ---

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
    // Keeps the ticks between 0 and MaxTicks, which SplitDate and the getters depend on.
    if (ticks < 0 || ticks > MaxTicks) {
        throw ArgumentOutOfRangeException("ticks", "The ticks lie outside the range of dates.");
    }
}

DateTime::DateTime(int year, int month, int day, DateTimeKind kind)
    : ticks_(DateToTicks(year, month, day)), kind_(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : ticks_(DateToTicks(year, month, day) + TimeToTicks(hour, minute, second)), kind_(kind) {}

// The delegated constructor checks the other fields first. At most 999 ms are then added to a
// whole second, which cannot carry into the next one, so the sum needs no further check.
DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : DateTime(year, month, day, hour, minute, second, kind) {
    if (millisecond < 0 || millisecond >= 1000) {
        throw ArgumentOutOfRangeException("millisecond", "Milliseconds run from 0 to 999.");
    }
    ticks_ += millisecond * TimeSpan::TicksPerMillisecond;
}

// Installs a clock for UtcNow, and through it for Now and Today; an empty function brings back the
// system clock. Calls already running finish with the source they picked up.
void DateTime::SetUtcNowSource(std::function<DateTime()> source) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (source) {
        g_clock = std::make_shared<const std::function<DateTime()>>(std::move(source));
    } else {
        g_clock.reset();
    }
}

DateTime DateTime::UtcNow() {
    std::shared_ptr<const std::function<DateTime()>> clock;
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        // Copies the pointer under the lock and calls the source after releasing it, so a slow
        // source does not block others and one that calls SetUtcNowSource does not deadlock.
        clock = g_clock;
    }
    if (clock) {
        // The reading is taken as UTC whatever kind the source put on it.
        return SpecifyKind((*clock)(), DateTimeKind::Utc);
    }
    return SystemUtcNow();
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

// Gives the local calendar date, which may differ from the UTC date.
DateTime DateTime::Today() {
    return Now().Date();
}

// 2024 and 2000 are leap years, 1900 is not.
bool DateTime::IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DateTime::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) {
        throw ArgumentOutOfRangeException("month", "Months run from 1 to 12.");
    }
    const int* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    return days[month] - days[month - 1];
}

DateTime DateTime::FromUnixTimeSeconds(int64_t seconds) {
    constexpr int64_t minSeconds = -UnixEpochTicks / TimeSpan::TicksPerSecond;
    constexpr int64_t maxSeconds = (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerSecond;
    // Checking before the multiplication below keeps it from overflowing.
    if (seconds < minSeconds || seconds > maxSeconds) {
        throw ArgumentOutOfRangeException("seconds", "The seconds lie outside -62135596800 to 253402300799.");
    }
    return DateTime(UnixEpochTicks + seconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::FromUnixTimeMilliseconds(int64_t milliseconds) {
    constexpr int64_t minMs = -UnixEpochTicks / TimeSpan::TicksPerMillisecond;
    constexpr int64_t maxMs = (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
    if (milliseconds < minMs || milliseconds > maxMs) {
        throw ArgumentOutOfRangeException("milliseconds",
                                          "The milliseconds lie outside -62135596800000 to 253402300799999.");
    }
    return DateTime(UnixEpochTicks + milliseconds * TimeSpan::TicksPerMillisecond, DateTimeKind::Utc);
}

int64_t DateTime::ToUnixTimeSeconds() const {
    // Local dates are converted first, and any other kind is taken to be UTC already.
    // ToUniversalTime differs, as it treats every kind but Utc as local.
    int64_t t = kind_ == DateTimeKind::Local ? ToUniversalTime().ticks_ : ticks_;
    return FloorDiv(t - UnixEpochTicks, TimeSpan::TicksPerSecond);
}

int64_t DateTime::ToUnixTimeMilliseconds() const {
    int64_t t = kind_ == DateTimeKind::Local ? ToUniversalTime().ticks_ : ticks_;
    return FloorDiv(t - UnixEpochTicks, TimeSpan::TicksPerMillisecond);
}

// The date getters split the ticks anew on each call. Code that needs several fields, such as
// AddMonths, calls SplitDate once.
int DateTime::Year() const {
    return SplitDate(ticks_).year;
}
int DateTime::Month() const {
    return SplitDate(ticks_).month;
}
int DateTime::Day() const {
    return SplitDate(ticks_).day;
}
int DateTime::DayOfYear() const {
    return SplitDate(ticks_).dayOfYear;
}

DateTime DateTime::AddTicks(int64_t value) const {
    int64_t r;
    // The overflow test comes first, since r holds a wrapped value when it fires. The other Add
    // methods that take an amount of time pass through here and keep the kind.
    if (__builtin_add_overflow(ticks_, value, &r) || r < 0 || r > MaxTicks) {
        throw ArgumentOutOfRangeException("value", "The result lies outside the range of dates.");
    }
    return DateTime(r, kind_);
}

// Amounts are rounded to whole milliseconds, so adding 0.4 ms changes nothing; AddTicks takes
// finer steps.
DateTime DateTime::AddMilliseconds(double value) const {
    return AddTicks(RoundToMillisecondsTicks(value, 1.0));
}
DateTime DateTime::AddSeconds(double value) const {
    return AddTicks(RoundToMillisecondsTicks(value, 1000.0));
}
DateTime DateTime::AddMinutes(double value) const {
    return AddTicks(RoundToMillisecondsTicks(value, 60000.0));
}
DateTime DateTime::AddHours(double value) const {
    return AddTicks(RoundToMillisecondsTicks(value, 3600000.0));
}
DateTime DateTime::AddDays(double value) const {
    return AddTicks(RoundToMillisecondsTicks(value, 86400000.0));
}

DateTime DateTime::AddMonths(int months) const {
    // The limit spans 10000 years and keeps the integer sum below from overflowing.
    if (months < -120000 || months > 120000) {
        throw ArgumentOutOfRangeException("months", "At most 120000 months may be added or taken away.");
    }
    DateParts p = SplitDate(ticks_);
    int i = p.month - 1 + months;
    int y = p.year;
    if (i >= 0) {
        y += i / 12;
        i %= 12;
    } else {
        // Division truncates toward zero, so negative month indexes are shifted by one. One month
        // before January gives i = -1: the year changes by 0 / 12 - 1 = -1 and the month index
        // becomes 11, December.
        y += (i + 1) / 12 - 1;
        i = 11 + (i + 1) % 12;
    }
    if (y < 1 || y > 9999) {
        throw ArgumentOutOfRangeException("months", "The result lies outside the range of dates.");
    }
    int m = i + 1;
    // A day the target month lacks becomes its last day: 31 January plus one month is 28 or 29
    // February. The time of day is added back unchanged.
    int d = std::min(p.day, DaysInMonth(y, m));
    return DateTime(DateToTicks(y, m, d) + ticks_ % TimeSpan::TicksPerDay, kind_);
}

DateTime DateTime::AddYears(int years) const {
    // The limit keeps years * 12 within what AddMonths accepts. Its day rule applies here too, so
    // 29 February moves to 28 February in a common year.
    if (years < -10000 || years > 10000) {
        throw ArgumentOutOfRangeException("years", "The result lies outside the range of dates.");
    }
    return AddMonths(years * 12);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) {
        return *this;
    }
    // Find the UTC instant whose local reading is this one; the second look settles readings near
    // a daylight-saving change.
    int64_t local = FloorDiv(ticks_ - UnixEpochTicks, TimeSpan::TicksPerSecond);
    // The first look treats the local reading as if it were UTC. Say the offset rises from +1 to
    // +2 hours at 01:00 UTC: a reading of 01:30 first finds +2, then looks at 23:30 UTC, finds +1
    // and ends at 00:30 UTC.
    int64_t offset = LocalOffsetAt(local);
    int64_t offset2 = LocalOffsetAt(local - offset);
    if (offset2 != offset) {
        offset = offset2;
    }
    return DateTime(ClampTicks(ticks_ - offset * TimeSpan::TicksPerSecond), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) {
        return *this;
    }
    // A date of any kind but Local is taken as UTC. The offset is looked up by whole second but
    // added to the full ticks, so the fraction of a second survives.
    int64_t utc = FloorDiv(ticks_ - UnixEpochTicks, TimeSpan::TicksPerSecond);
    int64_t offset = LocalOffsetAt(utc);
    return DateTime(ClampTicks(ticks_ + offset * TimeSpan::TicksPerSecond), DateTimeKind::Local);
}

std::string DateTime::ToString(std::string_view format) const {
    std::string out;
    if (format.empty()) {
        format = "G";
    }
    // A single character is read as a standard format, and an unknown letter throws instead of
    // being copied.
    if (format.size() == 1) {
        bool utc;
        auto pattern = StandardPattern(format[0], utc);
        if (!pattern) {
            throw FormatException("The date format text is malformed.");
        }
        // U is the one letter that converts the date to UTC before writing it.
        FormatCustom(format[0] == 'U' ? ToUniversalTime() : *this, *pattern, out);
        return out;
    }
    FormatCustom(*this, format, out);
    return out;
}

// A malformed format gives false here just as unfitting text does, while ParseExact lets that
// exception through with its own message.
bool DateTime::TryParseExact(std::string_view text, std::string_view format, DateTime& result) {
    try {
        return TryParseWith(text, format, result);
    } catch (const FormatException&) {
        return false;
    }
}

DateTime DateTime::ParseExact(std::string_view text, std::string_view format) {
    DateTime result;
    if (!TryParseWith(text, format, result)) {
        throw FormatException(kBadDate);
    }
    return result;
}

bool DateTime::TryParse(std::string_view text, DateTime& result) {
    // Tried from first to last, and the whole text must fit. Slashed dates that do not start with
    // a four-digit year are month first, so 05/03/2024 is 3 May and 25/12/2024 fails. The entry r
    // is a standard letter that TryParseWith expands.
    static constexpr std::string_view kPatterns[] = {
        "yyyy'-'MM'-'dd'T'HH':'mm':'ss.FFFFFFFK",
        "yyyy'-'MM'-'dd HH':'mm':'ss.FFFFFFFK",
        "yyyy'-'MM'-'dd'T'HH':'mmK",
        "yyyy'-'MM'-'dd HH':'mmK",
        "yyyy'-'MM'-'dd",
        "r",
        "M'/'d'/'yyyy H':'mm':'ss.FFFFFFF",
        "M'/'d'/'yyyy H':'mm",
        "M'/'d'/'yyyy",
        "yyyy'/'M'/'d H':'mm':'ss.FFFFFFF",
        "yyyy'/'M'/'d",
    };
    // The parser views this string without copying it, so it has to live until the loop is done.
    std::string trimmed = Text::Trim(text);
    for (std::string_view pattern : kPatterns) {
        if (TryParseWith(trimmed, pattern, result)) {
            return true;
        }
    }
    return false;
}

DateTime DateTime::Parse(std::string_view text) {
    DateTime result;
    if (!TryParse(text, result)) {
        throw FormatException(kBadDate);
    }
    return result;
}

} // namespace Runtime
