#pragma once
// Conversions of 2D points between a scene object's local space and world space, as affine points
// (position, rotation and scale of the transform) in the plane z = 0.

#include "platform/engine/Transform.h"
#include "platform/engine/Vector2.h"

namespace Orbina::Modules::External::MathLib {

class Vector2Extend {
public:
    Vector2Extend() = delete;

    // The local point (x, y, 0) mapped to world space; returns its x and y.
    static Engine::Vector2 ToWorld(const Engine::Vector2& point, const Engine::Transform& tf);
    // The world point (x, y, 0) mapped to the object's local space; returns its x and y.
    static Engine::Vector2 ToLocal(const Engine::Vector2& worldPoint, const Engine::Transform& tf);
};

} // namespace Orbina::Modules::External::MathLib
