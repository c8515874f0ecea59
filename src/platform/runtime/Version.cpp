/*
 * Turns dotted text into a version and back, and puts versions in order. Parse and TryParse share
 * one path: ParseVersion splits the text at the dots and ParsePart reads each field, so they
 * accept the same input and differ only in how they report failure. The constructors take numbers
 * instead and check them with CheckPart. Throughout, -1 stands for an absent build or revision,
 * which CompareTo and ToString rely on.
 */
#include "platform/runtime/Version.h"

#include <cstdint>
#include <vector>

#include "platform/runtime/Exceptions.h"

namespace Runtime {

namespace {

enum class PartError { None, Format, Overflow, Negative };

bool IsNumberWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// An integer part: white space around, an optional sign, decimal digits.
PartError ParsePart(std::string_view s, int& value) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsNumberWhite(s[b])) {
        ++b;
    }
    while (e > b && IsNumberWhite(s[e - 1])) {
        --e;
    }
    bool negative = false;
    if (b < e && (s[b] == '+' || s[b] == '-')) {
        negative = s[b] == '-';
        ++b;
    }
    // Nothing is left for an empty field, for white space alone or for a bare sign, so "1..2"
    // fails here on its middle field.
    if (b == e) {
        return PartError::Format;
    }
    int64_t v = 0;
    bool overflow = false;
    for (size_t i = b; i < e; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return PartError::Format;
        }
        // After an overflow the digits are no longer added up but are still checked, so
        // "99999999999x" is a Format error, not an Overflow. Stopping here also keeps v far inside
        // 64 bits.
        if (!overflow) {
            v = v * 10 + (s[i] - '0');
            // The limit is one above INT32_MAX because the sign is applied later: "-2147483648"
            // must get through to be reported as Negative, while "2147483648" is caught as
            // Overflow by the range check below.
            if (v > int64_t{INT32_MAX} + 1) {
                overflow = true;
            }
        }
    }
    if (negative) {
        v = -v;
    }
    if (overflow || v > INT32_MAX || v < INT32_MIN) {
        return PartError::Overflow;
    }
    // "-0" passes, since its value is 0.
    if (v < 0) {
        return PartError::Negative;
    }
    value = static_cast<int>(v);
    return PartError::None;
}

enum class ParseError { None, Argument, Format, Overflow, Negative };

ParseError ParseVersion(std::string_view text, int parts[4], int& count) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // The piece after the last dot is always added, even when empty: "1." gives "1" and "", and
    // empty text gives one empty field.
    while (true) {
        size_t dot = text.find('.', start);
        fields.push_back(
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    // The count is checked before any field is read, so "x" is an Argument error rather than a
    // Format one.
    if (fields.size() < 2 || fields.size() > 4) {
        return ParseError::Argument;
    }
    count = static_cast<int>(fields.size());
    // The leftmost bad field decides the error. Entries of parts beyond count keep the caller's
    // values.
    for (int i = 0; i < count; ++i) {
        switch (ParsePart(fields[i], parts[i])) {
        case PartError::None:
            break;
        case PartError::Format:
            return ParseError::Format;
        case PartError::Overflow:
            return ParseError::Overflow;
        case PartError::Negative:
            return ParseError::Negative;
        }
    }
    return ParseError::None;
}

void CheckPart(int v, const char* name) {
    if (v < 0) {
        throw ArgumentOutOfRangeException(name,
                                          "Version's parameters must be greater than or equal to zero.");
    }
}

std::string Bounds(int upper) {
    return "Argument must be between 0 and " + std::to_string(upper) + ".";
}

} // namespace

Version::Version(int major, int minor) : major_(major), minor_(minor) {
    CheckPart(major, "major");
    CheckPart(minor, "minor");
}

// Delegating first means major and minor are checked before build, so the leftmost negative part
// is the one named in the exception.
Version::Version(int major, int minor, int build) : Version(major, minor) {
    CheckPart(build, "build");
    build_ = build;
}

Version::Version(int major, int minor, int build, int revision) : Version(major, minor, build) {
    CheckPart(revision, "revision");
    revision_ = revision;
}

Version Version::Parse(std::string_view text) {
    int parts[4] = {0, 0, -1, -1};
    int count = 0;
    switch (ParseVersion(text, parts, count)) {
    case ParseError::None:
        break;
    case ParseError::Argument:
        throw ArgumentException("A version has two to four parts.", "input");
    case ParseError::Format:
        throw FormatException("A version part is not a number.");
    case ParseError::Overflow:
        throw OverflowException("A version part is too large.");
    case ParseError::Negative:
        throw ArgumentOutOfRangeException("version",
                                          "Version's parameters must be greater than or equal to zero.");
    }
    // The fields can be set directly because ParsePart has already refused negative values.
    Version v;
    v.major_ = parts[0];
    v.minor_ = parts[1];
    v.build_ = count > 2 ? parts[2] : -1;
    v.revision_ = count > 3 ? parts[3] : -1;
    return v;
}

bool Version::TryParse(std::string_view text, Version& result) {
    int parts[4] = {0, 0, -1, -1};
    int count = 0;
    if (ParseVersion(text, parts, count) != ParseError::None) {
        return false;
    }
    // Reached only after a full parse, so a failed call leaves the caller's result unchanged.
    result = Version();
    result.major_ = parts[0];
    result.minor_ = parts[1];
    result.build_ = count > 2 ? parts[2] : -1;
    result.revision_ = count > 3 ? parts[3] : -1;
    return true;
}

int Version::CompareTo(const Version& other) const {
    const int a[4] = {major_, minor_, build_, revision_};
    const int b[4] = {other.major_, other.minor_, other.build_, other.revision_};
    // The first differing part decides, by number and not by text: 1.10 against 1.9 compares 10
    // with 9 and gives 1.
    for (int i = 0; i < 4; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

std::string Version::ToString() const {
    // Testing build first is enough, as a revision is never set without a build.
    return ToString(build_ == -1 ? 2 : (revision_ == -1 ? 3 : 4));
}

std::string Version::ToString(int fieldCount) const {
    switch (fieldCount) {
    case 0:
        return {};
    case 1:
        return std::to_string(major_);
    case 2:
        return std::to_string(major_) + "." + std::to_string(minor_);
    default:
        break;
    }
    // Any count other than 0 to 2 gets here, negative ones too. The bound in the message follows
    // the parts present: asking 1.2 for 7 fields reports "between 0 and 2".
    if (build_ == -1) {
        throw ArgumentException(Bounds(2), "fieldCount");
    }
    if (fieldCount == 3) {
        return std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(build_);
    }
    if (revision_ == -1) {
        throw ArgumentException(Bounds(3), "fieldCount");
    }
    if (fieldCount == 4) {
        return std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(build_) + "." +
               std::to_string(revision_);
    }
    throw ArgumentException(Bounds(4), "fieldCount");
}

} // namespace Runtime
