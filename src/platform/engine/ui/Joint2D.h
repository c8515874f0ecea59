#pragma once
// 2D rigid bodies and spring joints as far as objects carry them: a spring joint names the body it
// connects to. The stand-in simulates neither.

#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"

namespace Engine {

class Rigidbody2D : public Component {
public:
    Rigidbody2D() = default;
    Rigidbody2D(const Rigidbody2D& other) = default;
};

class SpringJoint2D : public Behaviour {
public:
    SpringJoint2D() = default;
    SpringJoint2D(const SpringJoint2D& other) = default;

    std::shared_ptr<Rigidbody2D> connectedBody;
};

ORBINA_TYPE(Rigidbody2D, "Vireo.Rigidbody2D", "Vireo.Physics2DModule") {
    t.Base<Object>();
}
ORBINA_TYPE(SpringJoint2D, "Vireo.SpringJoint2D", "Vireo.Physics2DModule") {
    t.Base<Object>();
    ORBINA_FIELD(connectedBody);
}

} // namespace Engine
