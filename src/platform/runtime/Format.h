#pragma once
// Composite formatting as the language's String.Format does it, with invariant-culture numbers:
//
//   Format("{0,-8}|{1:F2}|{2:X8}|{{literal}}", "name", 2.5, 255)  ->  "name    |2.50|000000FF|{literal}"
//
// A format item is "{index[,alignment][:formatString]}"; "{{" and "}}" stand for single braces
// (inside a format string too). A malformed format, or an index with no argument, throws
// FormatException. Alignment pads to that many UTF-16 code units, on the left when positive, on the
// right when negative.
//
// Default text forms: integers in decimal; double in general form with 15 significant digits
// (0.1 + 0.2 gives "0.3"; exponent form from 1E+15 up and below 1E-04: "1E+15", "1E-05"); float
// with 7 significant digits; bool "True"/"False"; char as the character; null, nullptr and an empty
// optional as "". Numeric format strings: the standard D, E, F, G, N, R and X (letter case
// of E and X picks the case of the output; an optional precision of 0..99 follows the letter).
// Custom numeric patterns ("0.00") are not supported and throw FormatException.
//
// Making a type formattable: specialise Formatter,
//
//   template <> struct Runtime::Formatter<Color> {
//       static void Write(std::string& out, const Color& c, std::string_view fmtSpec);
//   };
//
// or give the type a member `std::string ToString(std::string_view format) const` (it receives the
// format string) or `std::string ToString() const` (the format string is ignored, as for objects
// that take none). std::shared_ptr<T> and std::optional<T> of a formattable T format their value,
// or "" when empty.

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Runtime {

// Specialise to make T formattable; the primary template has no Write, so T is not formattable.
template <class T, class Enable = void>
struct Formatter {};

template <class T>
concept HasFormatToString = requires(const T& v, std::string_view s) {
    { v.ToString(s) } -> std::convertible_to<std::string>;
};
template <class T>
concept HasPlainToString = requires(const T& v) {
    { v.ToString() } -> std::convertible_to<std::string>;
};

template <class T>
struct Formatter<T, std::enable_if_t<HasFormatToString<T>>> {
    static void Write(std::string& out, const T& v, std::string_view fmtSpec) { out += v.ToString(fmtSpec); }
};
template <class T>
struct Formatter<T, std::enable_if_t<!HasFormatToString<T> && HasPlainToString<T>>> {
    static void Write(std::string& out, const T& v, std::string_view) { out += v.ToString(); }
};

template <class T>
concept Formattable = requires(std::string& out, const T& v, std::string_view fmtSpec) {
    Formatter<T>::Write(out, v, fmtSpec);
};

template <class T>
concept FormatInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
    !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

// A type-erased view of one format argument. Numbers, booleans and characters are held by value;
// strings and other values are referenced, so a FormatArg must not outlive what it was built from
// (a braced list of FormatArgs in one call is fine).
class FormatArg {
public:
    enum class Kind { Null, Bool, Signed, Unsigned, Double, Float, Char, String, Custom };

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool v) : kind_(Kind::Bool) { u_.b = v; }
    template <FormatInteger T>
    FormatArg(T v) : kind_(std::is_signed_v<T> ? Kind::Signed : Kind::Unsigned), size_(sizeof(T)) {
        if constexpr (std::is_signed_v<T>) {
            u_.i = v;
        } else {
            u_.u = v;
        }
    }
    FormatArg(double v) : kind_(Kind::Double) { u_.d = v; }
    FormatArg(float v) : kind_(Kind::Float) { u_.f = v; }
    FormatArg(char v) : kind_(Kind::Char), size_(1) { u_.c = static_cast<unsigned char>(v); }
    FormatArg(char16_t v) : kind_(Kind::Char), size_(2) { u_.c = v; }
    FormatArg(char32_t v) : kind_(Kind::Char), size_(4) { u_.c = v; }
    FormatArg(const char* v) {
        if (v != nullptr) {
            kind_ = Kind::String;
            str_ = v;
        }
    }
    FormatArg(std::string_view v) : kind_(Kind::String), str_(v) {}
    FormatArg(const std::string& v) : kind_(Kind::String), str_(v) {}
    template <class T>
    FormatArg(const std::optional<T>& v) {
        if (v) {
            *this = FormatArg(*v);
        }
    }
    template <class T>
    requires Formattable<T> FormatArg(const std::shared_ptr<T>& v) {
        if (v) {
            *this = FormatArg(*v);
        }
    }
    template <class T>
    requires(Formattable<T> && !FormatInteger<T> && !std::is_convertible_v<const T&, std::string_view>)
        FormatArg(const T& v)
        : kind_(Kind::Custom) {
        u_.custom.value = &v;
        u_.custom.write = [](std::string& out, const void* p, std::string_view fmtSpec) {
            Formatter<T>::Write(out, *static_cast<const T*>(p), fmtSpec);
        };
    }

    Kind GetKind() const { return kind_; }
    // Appends the argument's text for the given format string (empty for the default form).
    void Write(std::string& out, std::string_view fmtSpec) const;

private:
    using WriteFn = void (*)(std::string&, const void*, std::string_view);
    Kind kind_ = Kind::Null;
    uint8_t size_ = 8; // byte width of an integer (for X of negative values) or of a character
    union {
        bool b;
        int64_t i;
        uint64_t u;
        double d;
        float f;
        char32_t c;
        struct {
            const void* value;
            WriteFn write;
        } custom;
    } u_{};
    std::string_view str_;
};

// Formats with a list built at run time.
std::string FormatArray(std::string_view fmt, std::span<const FormatArg> args);
std::string FormatArray(std::string_view fmt, const std::vector<FormatArg>& args);
std::string FormatArray(std::string_view fmt, const std::vector<std::string>& args);
void AppendFormatArray(std::string& out, std::string_view fmt, std::span<const FormatArg> args);

template <class... Args>
std::string Format(std::string_view fmt, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatArray(fmt, std::span<const FormatArg>(list.data(), list.size()));
}

template <class... Args>
void AppendFormat(std::string& out, std::string_view fmt, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    AppendFormatArray(out, fmt, std::span<const FormatArg>(list.data(), list.size()));
}

// Text forms of single values; fmtSpec is a numeric format string as in "{0:F2}" (empty: default form).
std::string ToString(double v, std::string_view fmtSpec = {});
std::string ToString(float v, std::string_view fmtSpec = {});
std::string ToString(bool v);
template <FormatInteger T>
std::string ToString(T v, std::string_view fmtSpec = {}) {
    std::string out;
    FormatArg(v).Write(out, fmtSpec);
    return out;
}

} // namespace Runtime
