#pragma once
// Offsets of a rectangle's four edges in whole units (paddings and borders of UI layouts).

namespace Engine {

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    constexpr RectOffset() = default;
    constexpr RectOffset(int left_, int right_, int top_, int bottom_)
        : left(left_), right(right_), top(top_), bottom(bottom_) {}

    friend constexpr bool operator==(const RectOffset&, const RectOffset&) = default;
};

} // namespace Engine
