#pragma once
// The value conventions at the boundary to the native physics library: bools as 32-bit integers,
// counts and indices read back from float words by truncation, and the arrays passed in, whose
// leading count is checked against their real length before the library reads them.

#include <cstdint>
#include <span>

#include "physics/api/HYNativeTypes.h"

namespace Orbina::Physics {

class HYNativeValues {
public:
    HYNativeValues() = delete;

    // 1 for true, 0 for false.
    static constexpr std::int32_t ToNative(bool value) { return value ? 1 : 0; }
    // Any non-zero result reads as true.
    static constexpr bool FromNative(std::int32_t value) { return value != 0; }

    // A count, index or user-data word of a float buffer as int32: truncated toward zero (2.9 reads
    // as 2, -2.9 as -2); NaN reads as 0 and values beyond the int32 range as its nearest end.
    static std::int32_t Truncate(float value);
    // A flag word of a float buffer: true only when it is exactly 1.0.
    static constexpr bool FloatToBool(float value) { return value == 1.0f; }

    // A vertex array [n, x0, y0, ..., x(n-1), y(n-1)] as the library reads it: the address of its
    // first element, or null when the array is empty (absent). Throws ArgumentException, naming
    // `paramName`, unless the first element is a whole number n >= 0 and the array holds 2n + 1.
    static const float* VertexArray(std::span<const float> array, const char* paramName);
    // An index array [n, i1, ..., in]: null when empty; throws ArgumentException unless n >= 0 and
    // the array holds n + 1 elements.
    static const std::int32_t* IndexArray(std::span<const std::int32_t> array, const char* paramName);
    // A handle array read for `count` handles: throws ArgumentOutOfRangeException unless
    // 0 <= count <= the array's length.
    static const NativeHandle* HandleArray(std::span<const NativeHandle> array, std::int32_t count,
                                           const char* paramName);
};

} // namespace Orbina::Physics
