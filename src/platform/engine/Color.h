/*
 * Stores, blends and converts colours in two precisions. Arithmetic on the float type leaves
 * channels unclamped, so intermediate results may go outside 0..1 until a conversion to bytes
 * clamps them. The conversions to and from Vector4 and between the two colour types are implicit,
 * so a mixed expression can change precision without a cast. Interpolation exists in both types,
 * each with a clamped entry that forwards to an unclamped one.
 */
#pragma once
// RGBA colours: Color with float channels (0..1) and Color32 with byte channels. Color -> Color32
// clamps each channel to [0, 1], scales by 255 and rounds ties to even; Color32 -> Color divides
// by 255. Color == is approximate like Vector4's (squared distance below 1e-10).

#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/engine/Mathf.h"
#include "platform/engine/Vector4.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

struct Color32;

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // The default is transparent black, whereas the three-channel form below is opaque because its
    // alpha defaults to 1.
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // Maps x, y, z, w to r, g, b, a in that order, without clamping.
    constexpr Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr operator Vector4() const { return Vector4(r, g, b, a); }

    // Only declared here, since Color is still incomplete inside its own body; the values follow
    // the struct.
    static const Color red;
    static const Color green;
    static const Color blue;
    static const Color white;
    static const Color black;
    static const Color yellow;
    static const Color cyan;
    static const Color magenta;
    static const Color gray;
    static const Color grey;
    static const Color clear;

    // Returns a reference, so c[3] = 0.5f changes alpha. An index outside 0..3 throws.
    float& operator[](int index) {
        switch (index) {
        case 0:
            return r;
        case 1:
            return g;
        case 2:
            return b;
        case 3:
            return a;
        default:
            throw Runtime::IndexOutOfRangeException("No Color component at index " + std::to_string(index) +
                                                    ".");
        }
    }
    // Reuses the checked switch above; the cast writes nothing, because the channel is returned by
    // value.
    float operator[](int index) const { return const_cast<Color&>(*this)[index]; }

    static Color Lerp(const Color& x, const Color& y, float t) {
        return LerpUnclamped(x, y, Mathf::Clamp01(t));
    }
    // A t outside 0..1 extrapolates: from 0.2 to 0.6 at t = 1.5 a channel becomes 0.8.
    static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
        return Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                     x.a + (y.a - x.a) * t);
    }

    // Exact component comparison.
    constexpr bool Equals(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    // "RGBA(r.rrr, g.ggg, b.bbb, a.aaa)".
    std::string ToString() const;

    friend constexpr Color operator+(const Color& x, const Color& y) {
        return Color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
    }
    friend constexpr Color operator-(const Color& x, const Color& y) {
        return Color(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
    }
    // Channel-wise product (tinting).
    friend constexpr Color operator*(const Color& x, const Color& y) {
        return Color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
    }
    // Alpha is scaled with the other channels: white * 0.5f is half transparent as well as grey.
    friend constexpr Color operator*(const Color& x, float d) {
        return Color(x.r * d, x.g * d, x.b * d, x.a * d);
    }
    friend constexpr Color operator*(float d, const Color& x) {
        return Color(x.r * d, x.g * d, x.b * d, x.a * d);
    }
    friend constexpr Color operator/(const Color& x, float d) {
        return Color(x.r / d, x.g / d, x.b / d, x.a / d);
    }

    // The tolerance covers all four channels together: one channel off by 0.000001 squares to
    // 1e-12 and is equal, while 0.0001 squares to 1e-8 and is not. Such equality is not
    // transitive; Equals gives the exact test.
    friend constexpr bool operator==(const Color& x, const Color& y) {
        return static_cast<Vector4>(x) == static_cast<Vector4>(y);
    }
    friend constexpr bool operator!=(const Color& x, const Color& y) { return !(x == y); }
};

// inline lets every source file that includes the header share one definition of each constant.
inline constexpr Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
// Green is below full and blue above zero, so as a Color32 this is 255, 235, 4, 255.
inline constexpr Color Color::yellow{1.0f, 0.921568632f, 0.0156862754f, 1.0f};
inline constexpr Color Color::cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1.0f};
// Its colour channels are black, so halfway from clear to white is 0.5 in all four channels, not a
// half transparent white.
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Each channel clamped to [0, 1], times 255, rounded with ties to even.
    Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}
    // Dividing by a float keeps the fraction: 128 becomes about 0.502, and ToByte rounds it back
    // to 128.
    constexpr operator Color() const { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

    std::uint8_t& operator[](int index) {
        switch (index) {
        case 0:
            return r;
        case 1:
            return g;
        case 2:
            return b;
        case 3:
            return a;
        default:
            throw Runtime::IndexOutOfRangeException("No Color32 component at index " + std::to_string(index) +
                                                    ".");
        }
    }
    std::uint8_t operator[](int index) const { return const_cast<Color32&>(*this)[index]; }

    // Channel-wise interpolation; t is clamped to [0, 1]; each channel truncates toward zero.
    static Color32 Lerp(const Color32& x, const Color32& y, float t) {
        return LerpUnclamped(x, y, Mathf::Clamp01(t));
    }
    // q - p is computed as int, so falling channels work: 20 to 10 at t = 0.25 gives 17.5, stored
    // as 17. Keep t within 0..1 here, because a result above 255 wraps: 200 to 250 at t = 2 gives
    // 300, stored as 44.
    static Color32 LerpUnclamped(const Color32& x, const Color32& y, float t) {
        auto ch = [t](std::uint8_t p, std::uint8_t q) {
            return static_cast<std::uint8_t>(static_cast<int>(p + (q - p) * t));
        };
        return Color32(ch(x.r, y.r), ch(x.g, y.g), ch(x.b, y.b), ch(x.a, y.a));
    }

    // "RGBA(r, g, b, a)".
    std::string ToString() const;

    friend constexpr bool operator==(const Color32& x, const Color32& y) = default;

    // Clamping comes before the cast so that the value fits a byte: 2.0 gives 255. A tie goes to
    // the even neighbour: 0.5 gives 127.5, stored as 128.
    static std::uint8_t ToByte(float f) {
        return static_cast<std::uint8_t>(Mathf::Round(Mathf::Clamp01(f) * 255.0f));
    }
};

std::ostream& operator<<(std::ostream& os, const Color& c);
std::ostream& operator<<(std::ostream& os, const Color32& c);

} // namespace Engine
