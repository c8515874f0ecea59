#pragma once
// A version number of two to four non-negative parts, major.minor[.build[.revision]], as the
// language's Version: an absent build or revision is -1 and so ranks below any present value
// (1.2 < 1.2.0 < 1.2.0.0).

#include <compare>
#include <string>
#include <string_view>

namespace Runtime {

class Version {
public:
    Version() = default; // 0.0
    // ArgumentOutOfRangeException for a negative part.
    Version(int major, int minor);
    Version(int major, int minor, int build);
    Version(int major, int minor, int build, int revision);

    // Parts separated by '.', each an integer with optional white space around and an optional
    // sign. Fewer than two or more than four parts: ArgumentException; a part that is not a number:
    // FormatException; beyond the 32-bit range: OverflowException; negative:
    // ArgumentOutOfRangeException.
    static Version Parse(std::string_view text);
    static bool TryParse(std::string_view text, Version& result);

    int Major() const { return major_; }
    int Minor() const { return minor_; }
    int Build() const { return build_; }
    int Revision() const { return revision_; }

    int CompareTo(const Version& other) const;
    bool operator==(const Version& other) const { return CompareTo(other) == 0; }
    std::strong_ordering operator<=>(const Version& other) const { return CompareTo(other) <=> 0; }

    // The parts that are present, joined by '.'.
    std::string ToString() const;
    // The first fieldCount parts (0..4); ArgumentException when fewer parts are present.
    std::string ToString(int fieldCount) const;

private:
    int major_ = 0;
    int minor_ = 0;
    int build_ = -1;
    int revision_ = -1;
};

} // namespace Runtime
