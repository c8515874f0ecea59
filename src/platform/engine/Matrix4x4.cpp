/*
 * Implements 4x4 matrices that multiply column vectors, so translation sits in the last column and
 * in a * b the right-hand matrix acts first. Element access by number goes through one table of
 * member pointers in column-major order, which the indexers, Inverse, Transpose and the matrix
 * product share. The builders Rotate, Scale and Perspective assign just their non-zero cells and
 * rely on a default-constructed matrix being all zero. Projections look down negative z and map
 * depth to the range -1 to 1.
 */
#include "platform/engine/Matrix4x4.h"

#include <cmath>
#include <ostream>

#include "platform/engine/MathFormat.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

namespace {

// The fields in column-major order.
constexpr float Matrix4x4::*kFields[16] = {
    &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30, &Matrix4x4::m01, &Matrix4x4::m11,
    &Matrix4x4::m21, &Matrix4x4::m31, &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
    &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33,
};

// Does no range check, so callers pass loop counters or indices that CheckRowCol has accepted.
inline float At(const Matrix4x4& m, int row, int col) {
    return m.*kFields[row + col * 4];
}
inline float& At(Matrix4x4& m, int row, int col) {
    return m.*kFields[row + col * 4];
}

// Row and column need separate checks: row 5 with column 0 would otherwise silently reach the cell
// at row 1, column 1.
void CheckRowCol(int index, const char* what) {
    if (index < 0 || index > 3) {
        throw Runtime::IndexOutOfRangeException(std::string("Invalid ") + what + " index!");
    }
}

} // namespace

float& Matrix4x4::operator[](int index) {
    if (index < 0 || index > 15) {
        throw Runtime::IndexOutOfRangeException("No matrix element at that index.");
    }
    // The index runs down the columns: 6 is row 2 of column 1, that is m21.
    return this->*kFields[index];
}

float& Matrix4x4::operator()(int row, int column) {
    CheckRowCol(row, "row");
    CheckRowCol(column, "column");
    return At(*this, row, column);
}

Vector4 Matrix4x4::GetColumn(int index) const {
    CheckRowCol(index, "column");
    return Vector4(At(*this, 0, index), At(*this, 1, index), At(*this, 2, index), At(*this, 3, index));
}

Vector4 Matrix4x4::GetRow(int index) const {
    CheckRowCol(index, "row");
    return Vector4(At(*this, index, 0), At(*this, index, 1), At(*this, index, 2), At(*this, index, 3));
}

void Matrix4x4::SetColumn(int index, const Vector4& c) {
    CheckRowCol(index, "column");
    for (int r = 0; r < 4; ++r) {
        At(*this, r, index) = c[r];
    }
}

void Matrix4x4::SetRow(int index, const Vector4& row) {
    CheckRowCol(index, "row");
    for (int c = 0; c < 4; ++c) {
        At(*this, index, c) = row[c];
    }
}

// Expects a unit quaternion, since nothing here normalises it; another length gives a matrix that
// also distorts. A quaternion of four zeros gives the identity, because the products vanish and
// the ones on the diagonal remain.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Matrix4x4 m;
    // A quarter turn about z has z = w = 0.7071, so zz and wz are both about 1. That makes m00 =
    // 0, m10 = 1 and m01 = -1, which turns the x axis onto the y axis.
    m.m00 = 1.0f - (yy + zz);
    m.m10 = xy + wz;
    m.m20 = xz - wy;
    m.m01 = xy - wz;
    m.m11 = 1.0f - (xx + zz);
    m.m21 = yz + wx;
    m.m02 = xz + wy;
    m.m12 = yz - wx;
    m.m22 = 1.0f - (xx + yy);
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) {
    Matrix4x4 m = identity;
    m.m03 = v.x;
    m.m13 = v.y;
    m.m23 = v.z;
    return m;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& v) {
    Matrix4x4 m;
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    m.m33 = 1.0f;
    return m;
}

// Gives the same transform as Translate * Rotate * Scale without two full products. Scaling from
// the right multiplies whole columns, so each column of the rotation takes one scale factor. With
// no rotation, scale 2 and position (10, 0, 0), the point (1, 0, 0) lands on (12, 0, 0).
Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4x4 m = Rotate(rotation);
    m.m00 *= scale.x;
    m.m10 *= scale.x;
    m.m20 *= scale.x;
    m.m01 *= scale.y;
    m.m11 *= scale.y;
    m.m21 *= scale.y;
    m.m02 *= scale.z;
    m.m12 *= scale.z;
    m.m22 *= scale.z;
    m.m03 = position.x;
    m.m13 = position.y;
    m.m23 = position.z;
    return m;
}

Matrix4x4 Matrix4x4::Inverse(const Matrix4x4& src) {
    // The work is done in double because the cofactors subtract products of similar size, where
    // float would lose many digits.
    double a[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = src.*kFields[i]; // column-major: a[row + col * 4]
    }
    double inv[16];
    // The sixteen expressions are the signed 3x3 cofactors, already transposed into the layout of
    // a, so dividing them by the determinant gives the inverse. A changed sign or index here
    // breaks the result without any error.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first column of the source, reusing four cofactors from above instead of
    // computing the determinant afresh.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // A singular matrix, or one with NaN or infinite entries in the determinant, returns the zero
    // matrix rather than throwing. The test is for exactly zero, so a nearly singular matrix still
    // gets an inverse, with very large entries.
    if (det == 0.0 || !std::isfinite(det)) {
        return zero;
    }
    Matrix4x4 out;
    for (int i = 0; i < 16; ++i) {
        out.*kFields[i] = static_cast<float>(inv[i] / det);
    }
    return out;
}

// Expands along the top row with alternating signs; det3 takes its nine values row by row. The
// double parameters keep the products in double until the final cast.
float Matrix4x4::Determinant(const Matrix4x4& m) {
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = m.m00 * det3(m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33) -
                     m.m01 * det3(m.m10, m.m12, m.m13, m.m20, m.m22, m.m23, m.m30, m.m32, m.m33) +
                     m.m02 * det3(m.m10, m.m11, m.m13, m.m20, m.m21, m.m23, m.m30, m.m31, m.m33) -
                     m.m03 * det3(m.m10, m.m11, m.m12, m.m20, m.m21, m.m22, m.m30, m.m31, m.m32);
    return static_cast<float>(d);
}

Matrix4x4 Matrix4x4::Transpose(const Matrix4x4& m) {
    Matrix4x4 t;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            At(t, r, c) = At(m, c, r);
        }
    }
    return t;
}

bool Matrix4x4::IsIdentity() const {
    return *this == identity;
}

// Does the full projective transform, including the division by w. A point for which w comes out
// as 0 gives infinite or NaN coordinates, as there is no check.
Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    float x = m00 * p.x + m01 * p.y + m02 * p.z + m03;
    float y = m10 * p.x + m11 * p.y + m12 * p.z + m13;
    float z = m20 * p.x + m21 * p.y + m22 * p.z + m23;
    float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
    w = 1.0f / w;
    return Vector3(x * w, y * w, z * w);
}

// Skips the bottom row and the division, so it agrees with MultiplyPoint only while the bottom row
// is (0, 0, 0, 1), as it is for a TRS matrix.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    return Vector3(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                   m20 * p.x + m21 * p.y + m22 * p.z + m23);
}

// Leaves out the last column, so a direction is rotated and scaled but not moved.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    return Vector3(m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                   m20 * v.x + m21 * v.y + m22 * v.z);
}

// Maps the box to -1..1 on each axis; opposite bounds must differ or the divisions fail. With left
// 0 and right 800, m00 is 0.0025 and m03 is -1, so x = 0 goes to -1 and x = 800 to 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m = identity;
    m.m00 = 2.0f / (right - left);
    m.m11 = 2.0f / (top - bottom);
    // The minus sign makes depth grow along negative z: with zNear 0 and zFar 10, z = 0 goes to -1
    // and z = -10 to 1.
    m.m22 = -2.0f / (zFar - zNear);
    m.m03 = -(right + left) / (right - left);
    m.m13 = -(top + bottom) / (top - bottom);
    m.m23 = -(zFar + zNear) / (zFar - zNear);
    return m;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    // The cotangent of half the vertical angle: 90 degrees gives 1, and an aspect of 2 then halves
    // m00 to 0.5.
    const float f = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 m;
    m.m00 = f / aspect;
    m.m11 = f;
    // With zNear 1 and zFar 3 these two cells are -2 and -3. A point at z = -1 gets depth -1 over
    // w = 1, and one at z = -3 gets 3 over w = 3, so the planes land on -1 and 1.
    m.m22 = (zFar + zNear) / (zNear - zFar);
    m.m23 = 2.0f * zFar * zNear / (zNear - zFar);
    // Copies -z into w, so the later division by w shrinks distant points; MultiplyPoint does that
    // division, MultiplyPoint3x4 does not.
    m.m32 = -1.0f;
    return m;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // The sums go into a separate matrix, so both operands stay intact while they are still being
    // read.
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += At(a, row, k) * At(b, k, col);
            }
            At(r, row, col) = sum;
        }
    }
    return r;
}

// Returns w undivided, so a caller that wants a projected point must divide by it.
Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
    return Vector4(m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
                   m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
                   m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
                   m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w);
}

std::string Matrix4x4::ToString() const {
    std::string s;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Writes row by row although the storage order is by column, with tabs between cells
            // and a newline after each row, the last one included.
            s += MathFormat::Fixed(At(*this, r, c), 5);
            s += c < 3 ? "\t" : "\n";
        }
    }
    return s;
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) {
    return os << m.ToString();
}

} // namespace Engine
