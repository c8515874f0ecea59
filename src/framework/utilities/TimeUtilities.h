#pragma once
// Second-based timestamps: unsigned 32-bit counts of seconds since 1970-01-01 00:00:00, taken
// without any time-zone conversion of either date. The span is computed in 64 bits, truncated
// toward zero and wrapped to 32 bits, so a date before 1970 gives a value near the top of the range
// (one second before gives 4294967295).

#include <cstdint>
#include <string>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework {

class TimeUtilities {
public:
    TimeUtilities() = delete;

    static std::uint32_t GetUtcNowTimeStamp();
    // The local wall-clock time's timestamp (it differs from the UTC one by the time-zone offset).
    static std::uint32_t GetTimeStamp();
    static std::uint32_t ToTimeStamp(const Runtime::DateTime& date);
    static Runtime::DateTime FromTimeStamp(std::uint32_t timeStamp);
    static std::string TimeStampToString(const Runtime::DateTime& date);
    // FormatException for text that is no unsigned decimal number, OverflowException beyond 32 bits.
    static Runtime::DateTime TimeStampFromString(const std::string& text);
};

ORBINA_TYPE(TimeUtilities, "Orbina.Framework.TimeUtilities", "orbina_framework_utilities") {
    using U = TimeUtilities;
    using S = Runtime::MemberFlags;
    t.Method<&U::GetUtcNowTimeStamp>("GetUtcNowTimeStamp", S::Static);
    t.Method<&U::GetTimeStamp>("GetTimeStamp", S::Static);
    t.Method<&U::ToTimeStamp>("ToTimeStamp", S::Static);
    t.Method<&U::FromTimeStamp>("FromTimeStamp", S::Static);
    t.Method<&U::TimeStampToString>("TimeStampToString", S::Static);
    t.Method<&U::TimeStampFromString>("TimeStampFromString", S::Static);
}

} // namespace Orbina::Framework
