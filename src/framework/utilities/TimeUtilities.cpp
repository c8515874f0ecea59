/*
 * Converts between dates and 32-bit second counts, and between those counts and decimal text. Both
 * clock readers and the text writer go through ToTimeStamp, and the text parser ends in
 * FromTimeStamp, so the epoch arithmetic sits in those two methods.
 */
#include "framework/utilities/TimeUtilities.h"

#include <cctype>

#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework {

std::uint32_t TimeUtilities::GetUtcNowTimeStamp() {
    return ToTimeStamp(Runtime::DateTime::UtcNow());
}

std::uint32_t TimeUtilities::GetTimeStamp() {
    return ToTimeStamp(Runtime::DateTime::Now());
}

std::uint32_t TimeUtilities::ToTimeStamp(const Runtime::DateTime& date) {
    // Division truncates toward zero; the wrap keeps the low 32 bits.
    const std::int64_t seconds =
        (date.Ticks() - Runtime::DateTime::UnixEpochTicks) / Runtime::TimeSpan::TicksPerSecond;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

// Widening first keeps the product in 64 bits. Fractions of a second lost in ToTimeStamp do not
// come back.
Runtime::DateTime TimeUtilities::FromTimeStamp(std::uint32_t timeStamp) {
    return Runtime::DateTime(Runtime::DateTime::UnixEpochTicks +
                             static_cast<std::int64_t>(timeStamp) * Runtime::TimeSpan::TicksPerSecond);
}

std::string TimeUtilities::TimeStampToString(const Runtime::DateTime& date) {
    return std::to_string(ToTimeStamp(date));
}

Runtime::DateTime TimeUtilities::TimeStampFromString(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    // One plus sign is accepted, so " +42 " reads as 42; a minus sign fails the digit test below.
    if (begin < end && text[begin] == '+')
        ++begin;
    if (begin == end)
        throw Runtime::FormatException("The timestamp text is not an unsigned decimal number.");
    std::uint64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            throw Runtime::FormatException("The timestamp text is not an unsigned decimal number.");
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Checking after every digit keeps the next step below 43 billion, so the 64-bit value
        // cannot wrap however long the text is. The first excess digit also ends the scan:
        // "99999999999x" is an overflow, not a format error.
        if (value > 0xFFFFFFFFull)
            throw Runtime::OverflowException("The timestamp does not fit in 32 bits.");
    }
    return FromTimeStamp(static_cast<std::uint32_t>(value));
}

} // namespace Orbina::Framework
