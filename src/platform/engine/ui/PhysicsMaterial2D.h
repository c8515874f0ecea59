#pragma once
// A 2D physics material: the friction and bounciness a collider (or a physics fixture) takes.

#include "platform/engine/Object.h"

namespace Engine {

class PhysicsMaterial2D : public Object {
public:
    PhysicsMaterial2D() = default;
    PhysicsMaterial2D(float friction_, float bounciness_) : friction(friction_), bounciness(bounciness_) {}

    float friction = 0.4f;
    float bounciness = 0.0f;
};

ORBINA_TYPE(PhysicsMaterial2D, "Vireo.PhysicsMaterial2D", "Vireo.Physics2DModule") {
    t.Base<Object>();
    ORBINA_FIELD(friction);
    ORBINA_FIELD(bounciness);
}

} // namespace Engine
