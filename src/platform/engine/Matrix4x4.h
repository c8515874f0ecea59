#pragma once
// A 4x4 single-precision matrix for column vectors (p' = M * p). Fields are named m<row><column>
// and stored column by column (m00, m10, m20, m30, m01, ...), so operator[](i) indexes that
// column-major order and operator()(row, column) the natural one.

#include <iosfwd>
#include <string>

#include "platform/engine/Quaternion.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"

namespace Engine {

struct Matrix4x4 {
    float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
    float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
    float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
    float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

    constexpr Matrix4x4() = default;
    // From four columns.
    constexpr Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3)
        : m00(c0.x), m10(c0.y), m20(c0.z), m30(c0.w), m01(c1.x), m11(c1.y), m21(c1.z), m31(c1.w), m02(c2.x),
          m12(c2.y), m22(c2.z), m32(c2.w), m03(c3.x), m13(c3.y), m23(c3.z), m33(c3.w) {}

    static const Matrix4x4 identity;
    static const Matrix4x4 zero;

    // Element i in column-major order (0..15).
    float& operator[](int index);
    float operator[](int index) const { return const_cast<Matrix4x4&>(*this)[index]; }
    float& operator()(int row, int column);
    float operator()(int row, int column) const { return const_cast<Matrix4x4&>(*this)(row, column); }

    Vector4 GetColumn(int index) const;
    Vector4 GetRow(int index) const;
    void SetColumn(int index, const Vector4& column);
    void SetRow(int index, const Vector4& row);

    // Translation, then rotation, then scale applied to a point: M = T * R * S.
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    static Matrix4x4 Translate(const Vector3& v);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 Scale(const Vector3& v);
    void SetTRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
        *this = TRS(position, rotation, scale);
    }

    // The inverse; the zero matrix when this one is singular.
    static Matrix4x4 Inverse(const Matrix4x4& m);
    Matrix4x4 Inverse() const { return Inverse(*this); }
    static Matrix4x4 Transpose(const Matrix4x4& m);
    Matrix4x4 Transpose() const { return Transpose(*this); }
    static float Determinant(const Matrix4x4& m);
    float Determinant() const { return Determinant(*this); }
    bool IsIdentity() const;

    // Full transform with the perspective divide by w.
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform (the bottom row is taken as 0 0 0 1).
    Vector3 MultiplyPoint3x4(const Vector3& p) const;
    // Direction transform (no translation).
    Vector3 MultiplyVector(const Vector3& v) const;

    // Orthographic projection onto the clip cube [-1, 1] (OpenGL conventions, camera looking down -Z).
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Perspective projection with a vertical field of view in degrees (OpenGL conventions).
    static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
    friend Vector4 operator*(const Matrix4x4& m, const Vector4& v);
    // Exact element comparison.
    friend bool operator==(const Matrix4x4& a, const Matrix4x4& b) = default;

    // Four rows of "m00\tm01\tm02\tm03\n" with five decimals.
    std::string ToString() const;
};

inline constexpr Matrix4x4 Matrix4x4::identity{Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0),
                                               Vector4(0, 0, 0, 1)};
inline constexpr Matrix4x4 Matrix4x4::zero{};

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

} // namespace Engine
