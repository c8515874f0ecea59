/*
 * Converts rotations between Euler angles, axis and angle, direction pairs and quaternions, and
 * measures and blends them. Normalize is the last step wherever rounding or blending can change
 * the length. A zero axis or direction gives identity instead of a division by zero. LookRotation
 * goes through FromBasis or, when its up vector is of no use, through FromToRotation, which itself
 * turns to AngleAxis for opposite directions.
 */
#include "platform/engine/Quaternion.h"

#include <cmath>
#include <ostream>

#include "platform/engine/MathFormat.h"

namespace Engine {

namespace {

constexpr double kDeg2RadD = 3.14159265358979323846 / 180.0;

// Rotation quaternion of an orthonormal basis given as matrix columns (right, up, forward).
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
    const double m00 = r.x, m10 = r.y, m20 = r.z;
    const double m01 = u.x, m11 = u.y, m21 = u.z;
    const double m02 = f.x, m12 = f.y, m22 = f.z;
    const double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    // Each branch takes the root for a component that is large, so s, four times that component,
    // stays away from zero. A half turn about Y has the diagonal -1, 1, -1 and trace -1: the third
    // branch gives s = 4 and qy = 1, while qw is 0 and could not be a divisor.
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    return Quaternion::Normalize(Quaternion(static_cast<float>(qx), static_cast<float>(qy),
                                            static_cast<float>(qz), static_cast<float>(qw)));
}

// Maps an angle into [0, 360), so -30 becomes 330. A tiny negative such as -1e-9 rounds to exactly
// 360 when narrowed to float, and the last check turns that into 0.
float WrapDegrees(double deg) {
    deg = std::fmod(deg, 360.0);
    if (deg < 0.0) {
        deg += 360.0;
    }
    float result = static_cast<float>(deg);
    return result >= 360.0f ? 0.0f : result;
}

} // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    const double hx = xDeg * kDeg2RadD * 0.5;
    const double hy = yDeg * kDeg2RadD * 0.5;
    const double hz = zDeg * kDeg2RadD * 0.5;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    // qy * qx * qz: Z is applied first, then X, then Y.
    const double w = cy * cx * cz + sy * sx * sz;
    const double x = cy * sx * cz + sy * cx * sz;
    const double y = sy * cx * cz - cy * sx * sz;
    const double z = cy * cx * sz - sy * sx * cz;
    return Quaternion(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                      static_cast<float>(w));
}

Vector3 Quaternion::eulerAngles() const {
    double n = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y +
                         static_cast<double>(z) * z + static_cast<double>(w) * w);
    if (n == 0.0) {
        return Vector3();
    }
    const double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    // The rotation matrix entries that the Z-X-Y decomposition needs.
    const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    const double m02 = 2.0 * (qx * qz + qw * qy);
    const double m10 = 2.0 * (qx * qy + qw * qz);
    const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    const double m12 = 2.0 * (qy * qz - qw * qx);
    const double m20 = 2.0 * (qx * qz - qw * qy);
    const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
    // The matrix entry is the negated sine of X. Rounding may push it just past 1, where asin
    // would return NaN. X comes out between -90 and 90 degrees before wrapping.
    double sx = -m12;
    sx = sx > 1.0 ? 1.0 : (sx < -1.0 ? -1.0 : sx);
    const double ex = std::asin(sx);
    double ey, ez;
    if (std::fabs(sx) < 0.9999999) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Gimbal lock: Y and Z turn about the same axis; put it all into Y.
        ey = std::atan2(-m20, m00);
        ez = 0.0;
    }
    return Vector3(WrapDegrees(ex / kDeg2RadD), WrapDegrees(ey / kDeg2RadD), WrapDegrees(ez / kDeg2RadD));
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    const double len = std::sqrt(static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y +
                                 static_cast<double>(axis.z) * axis.z);
    if (len < 1e-6) {
        return identity;
    }
    const double half = angleDeg * kDeg2RadD * 0.5;
    // Dividing by len means the axis need not be of unit length: (0, 2, 0) with 90 degrees gives s
    // = 0.3536 and y = 0.7071.
    const double s = std::sin(half) / len;
    return Quaternion(static_cast<float>(axis.x * s), static_cast<float>(axis.y * s),
                      static_cast<float>(axis.z * s), static_cast<float>(std::cos(half)));
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) {
        return identity;
    }
    // Up cross forward points right, but is shorter the closer the two are to parallel, so it is
    // normalised before the second cross product, which then has unit length already.
    Vector3 r = Vector3::Cross(upwards, f);
    if (r.SqrMagnitude() < 1e-12f) {
        // Up is parallel to forward: any roll will do.
        return FromToRotation(Vector3::forward, f);
    }
    r.Normalize();
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 f = from.Normalized();
    Vector3 t = to.Normalized();
    if (f.SqrMagnitude() == 0.0f || t.SqrMagnitude() == 0.0f) {
        return identity;
    }
    float d = Vector3::Dot(f, t);
    if (d >= 1.0f - kEpsilon) {
        return identity;
    }
    // For opposite directions the cross product vanishes and s nears zero, so a half turn about a
    // perpendicular axis is used. X crossed with f gives one unless f lies along X; then Y does.
    if (d <= -1.0f + kEpsilon) {
        Vector3 axis = Vector3::Cross(Vector3::right, f);
        if (axis.SqrMagnitude() < 1e-6f) {
            axis = Vector3::Cross(Vector3::up, f);
        }
        return AngleAxis(180.0f, axis.Normalized());
    }
    Vector3 c = Vector3::Cross(f, t);
    // s is twice the cosine of the half angle and c is as long as the sine of the full angle, so c
    // / s has the length of the half angle's sine. Perpendicular directions give s = 1.4142 and w
    // = 0.7071.
    float s = Mathf::Sqrt((1.0f + d) * 2.0f);
    return Normalize(Quaternion(c.x / s, c.y / s, c.z / s, s * 0.5f));
}

// The conjugate divided by the squared length, so q need not be of unit length. A near-zero q is
// only conjugated, which avoids the division.
Quaternion Quaternion::Inverse(const Quaternion& q) {
    float n = Dot(q, q);
    if (n < Mathf::Epsilon) {
        return Quaternion(-q.x, -q.y, -q.z, q.w);
    }
    return Quaternion(-q.x / n, -q.y / n, -q.z / n, q.w / n);
}

// q and -q are the same rotation, so the dot product's sign is dropped and the result stays within
// 0 to 180. The inputs are not normalised here and must be unit quaternions. Rotations closer than
// about 0.16 degrees read as 0.
float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    float dot = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
    return dot > 1.0f - kEpsilon ? 0.0f : Mathf::Acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion q0 = Normalize(a);
    Quaternion q1 = Normalize(b);
    double cosTheta = Dot(q0, q1);
    // Negating one end keeps its rotation but brings it within 90 degrees of the other, which
    // selects the shorter arc.
    if (cosTheta < 0.0) {
        q1 = Quaternion(-q1.x, -q1.y, -q1.z, -q1.w);
        cosTheta = -cosTheta;
    }
    // Below about 1.8 degrees between the quaternions sinTheta nears zero, so the weights are
    // taken linearly; the two paths hardly differ there.
    if (cosTheta > 0.9995) {
        return LerpUnclamped(q0, q1, t);
    }
    const double theta = std::acos(cosTheta);
    const double sinTheta = std::sin(theta);
    const double wa = std::sin((1.0 - t) * theta) / sinTheta;
    const double wb = std::sin(t * theta) / sinTheta;
    return Normalize(
        Quaternion(static_cast<float>(wa * q0.x + wb * q1.x), static_cast<float>(wa * q0.y + wb * q1.y),
                   static_cast<float>(wa * q0.z + wb * q1.z), static_cast<float>(wa * q0.w + wb * q1.w)));
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    Quaternion r(a.x + (sign * b.x - a.x) * t, a.y + (sign * b.y - a.y) * t, a.z + (sign * b.z - a.z) * t,
                 a.w + (sign * b.w - a.w) * t);
    return Normalize(r);
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float mag = Mathf::Sqrt(Dot(q, q));
    if (mag < Mathf::Epsilon) {
        return identity;
    }
    return Quaternion(q.x / mag, q.y / mag, q.z / mag, q.w / mag);
}

std::string Quaternion::ToString() const {
    return MathFormat::Tuple({x, y, z, w}, 2);
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << q.ToString();
}

} // namespace Engine
