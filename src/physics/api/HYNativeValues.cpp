/*
 * Guards both directions of the native boundary: float words coming back are narrowed to int32
 * without undefined conversions, and arrays going in are measured against the count they claim
 * before their address is handed over. The array checks copy nothing, so a returned pointer refers
 * to the caller's own storage and lasts only as long as that does.
 */
#include "physics/api/HYNativeValues.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "platform/runtime/Exceptions.h"

namespace Orbina::Physics {

namespace {

// Stream formatting keeps the error text short: 2.5 prints as 2.5, where std::to_string would give
// 2.500000.
std::string FloatText(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

std::int32_t HYNativeValues::Truncate(float value) {
    // NaN compares false against both limits below and would reach the cast, which is undefined
    // for it.
    if (std::isnan(value)) {
        return 0;
    }
    // 2^31 is exactly representable; every float below it and at or above -2^31 converts.
    constexpr float limit = 2147483648.0f;
    if (value >= limit) {
        return std::numeric_limits<std::int32_t>::max();
    }
    // Strictly less, unlike the upper test: -2^31 itself is a valid int32 and converts exactly.
    if (value < -limit) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

const float* HYNativeValues::VertexArray(std::span<const float> array, const char* paramName) {
    if (array.empty()) {
        return nullptr;
    }
    const float count = array[0];
    // The finite test is needed because infinity equals its own truncation and would otherwise
    // pass as whole.
    const bool whole = std::isfinite(count) && count >= 0.0f && std::trunc(count) == count;
    // Computed in double because a float cannot hold every 2n + 1 once n is large. A count of 2
    // needs 5 elements: the count and two x, y pairs.
    if (!whole || 2.0 * static_cast<double>(count) + 1.0 != static_cast<double>(array.size())) {
        throw Runtime::ArgumentException("The vertex array holds " + std::to_string(array.size()) +
                                             " values, which does not match its vertex count " +
                                             FloatText(count) + ".",
                                         paramName);
    }
    return array.data();
}

const std::int32_t* HYNativeValues::IndexArray(std::span<const std::int32_t> array, const char* paramName) {
    if (array.empty()) {
        return nullptr;
    }
    const std::int32_t count = array[0];
    // Widened to 64 bits before adding one, so the largest int32 count cannot overflow.
    if (count < 0 || static_cast<std::uint64_t>(count) + 1 != array.size()) {
        throw Runtime::ArgumentException("The index array holds " + std::to_string(array.size()) +
                                             " values, which does not match its count " +
                                             std::to_string(count) + ".",
                                         paramName);
    }
    return array.data();
}

const NativeHandle* HYNativeValues::HandleArray(std::span<const NativeHandle> array, std::int32_t count,
                                                const char* paramName) {
    // The array may be longer than the count, unlike the two checks above, which demand an exact
    // length. The sign is tested first because a negative count would turn into a huge size_t.
    if (count < 0 || static_cast<std::size_t>(count) > array.size()) {
        throw Runtime::ArgumentOutOfRangeException(paramName, "The handle count " + std::to_string(count) +
                                                                  " does not fit the array of " +
                                                                  std::to_string(array.size()) + " handles.");
    }
    return array.data();
}

} // namespace Orbina::Physics
