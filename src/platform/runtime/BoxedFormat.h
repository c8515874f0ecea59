#pragma once
// Boxed values as arguments of composite formatting: the boxed payload formats as its own type
// would ("{0:F2}" of a boxed double, "{0:X}" of a boxed Int32, date patterns of a boxed date);
// enum members, instances and null use their text form.

#include "platform/runtime/Boxed.h"
#include "platform/runtime/Format.h"

namespace Runtime {

template <>
struct Formatter<Boxed> {
    static void Write(std::string& out, const Boxed& v, std::string_view fmtSpec) {
        switch (v.Kind()) {
        case BoxedKind::Bool:
            FormatArg(v.RawBool()).Write(out, fmtSpec);
            return;
        case BoxedKind::Char:
            FormatArg(v.RawChar()).Write(out, fmtSpec);
            return;
        case BoxedKind::SByte:
            FormatArg(static_cast<std::int8_t>(v.RawInt64())).Write(out, fmtSpec);
            return;
        case BoxedKind::Int16:
            FormatArg(static_cast<std::int16_t>(v.RawInt64())).Write(out, fmtSpec);
            return;
        case BoxedKind::Int32:
            FormatArg(static_cast<std::int32_t>(v.RawInt64())).Write(out, fmtSpec);
            return;
        case BoxedKind::Int64:
            FormatArg(v.RawInt64()).Write(out, fmtSpec);
            return;
        case BoxedKind::Byte:
            FormatArg(static_cast<std::uint8_t>(v.RawUInt64())).Write(out, fmtSpec);
            return;
        case BoxedKind::UInt16:
            FormatArg(static_cast<std::uint16_t>(v.RawUInt64())).Write(out, fmtSpec);
            return;
        case BoxedKind::UInt32:
            FormatArg(static_cast<std::uint32_t>(v.RawUInt64())).Write(out, fmtSpec);
            return;
        case BoxedKind::UInt64:
            FormatArg(v.RawUInt64()).Write(out, fmtSpec);
            return;
        case BoxedKind::Single:
            FormatArg(v.RawSingle()).Write(out, fmtSpec);
            return;
        case BoxedKind::Double:
        case BoxedKind::Decimal:
            FormatArg(v.RawDouble()).Write(out, fmtSpec);
            return;
        case BoxedKind::String:
            FormatArg(v.StringView()).Write(out, fmtSpec);
            return;
        case BoxedKind::Date:
            out += fmtSpec.empty() ? v.RawDate().ToString() : v.RawDate().ToString(fmtSpec);
            return;
        default:
            out += v.ToString();
            return;
        }
    }
};

} // namespace Runtime
