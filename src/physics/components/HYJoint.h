#pragma once
// Joints: each kind turns its fields and the positions of its own object (P) and of the two bodies'
// objects (A, B) into one native creation call and the kind's settings. The manager creates every
// joint at start-up, gear joints last, since a gear takes the native joints of two others. Anchors
// given as P - A and P - B are offsets from the bodies' origins: at start-up the native bodies stand
// at their objects' positions with angle 0.
//
// A joint is made only over two bodies that exist in the world, and a gear only over two joints
// that were made; otherwise the joint logs and makes nothing. Deleting a joint that was never made,
// or whose manager is gone, makes no native call.

#include <cstdint>
#include <memory>

#include "physics/components/HYThing.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYBody;
class HYManager;

class HYJoint : public HYThing {
public:
    // The two objects to connect; each must carry an HYBody.
    std::shared_ptr<Engine::GameObject> BodyA;
    std::shared_ptr<Engine::GameObject> BodyB;
    bool CollideConnected = false;
    Engine::Ref<HYManager> lpman;

    // Creates the native joint in the manager's world (see the file comment).
    void Initialise(HYManager& manager);
    // The kind's creation in that world; stores the native joint in ThingPtr.
    virtual void Initialise2(NativeHandle world) = 0;
    // Deletes the native joint; the component goes after the current frame's updates.
    void Delete() override;

protected:
    // The joint object's world position (P) and the bodies' objects' (A, B).
    Engine::Vector3 P() const;
    Engine::Vector3 A() const;
    Engine::Vector3 B() const;
    // The native bodies of BodyA and BodyB.
    NativeHandle HA() const;
    NativeHandle HB() const;
};

class HYJointDistance : public HYJoint {
public:
    float Dampingratio = 1.0f;
    float FrequencyInHertz = 4.0f;
    Engine::Vector2 BodyAAnchorOffset;
    Engine::Vector2 BodyBAnchorOffset;
    void Initialise2(NativeHandle world) override;
};

class HYJointFriction : public HYJoint {
public:
    float MaximumForce = 10.0f;
    float MaximumTorque = 10.0f;
    void Initialise2(NativeHandle world) override;
};

class HYJointGear : public HYJoint {
public:
    // Each a revolute or prismatic joint.
    std::shared_ptr<HYJoint> JointA;
    std::shared_ptr<HYJoint> JointB;
    float Ratio = 1.0f;
    void Initialise2(NativeHandle world) override;
};

class HYJointMouse : public HYJoint {
public:
    float MaximumForce = 10000.0f;
    float DampingRatio = 0.6f;
    float Frequency = 4.0f;
    // Targets closer than this to the joint object's position do not move the native target.
    float Accuracy = 0.1f;
    void Initialise2(NativeHandle world) override;
    void SetTarget(const Engine::Vector3& target);
};

class HYJointPrismatic : public HYJoint {
public:
    bool HasMotor = false;
    float MaxMotorForce = 500.0f;
    float MotorSpeed = 1.5f;
    bool HasLimits = false;
    float LowerLimit = -1.0f;
    float UpperLimit = 1.0f;
    // The axis; turned by the joint object's rotation at each creation and stored back.
    Engine::Vector2 Translation{2.0f, 2.0f};
    Engine::Vector3 Back;
    Engine::Vector3 Forward;
    Engine::Vector3 BodyAStartPos;
    void Initialise2(NativeHandle world) override;
    // The ends of the slide (Back, Forward) about P, and BodyAStartPos = A.
    void getbackfor();
    void RotateTranslation();
};

class HYJointPulley : public HYJoint {
public:
    float ratio = 1.0f;
    Engine::Vector2 BodyAGroundOffset{-1.0f, 0.0f};
    Engine::Vector2 BodyBGroundOffset{1.0f, 0.0f};
    Engine::Vector2 BodyAAnchorOffset;
    Engine::Vector2 BodyBAnchorOffset;
    void Initialise2(NativeHandle world) override;
};

class HYJointRevolute : public HYJoint {
public:
    bool HasMotor = false;
    float MaxMotorTorque = 500.0f;
    float MotorSpeed = 1.5f;
    bool HasLimits = false;
    // Degrees.
    float LowerLimit = -30.0f;
    float UpperLimit = 210.0f;
    void Initialise2(NativeHandle world) override;
};

class HYJointRope : public HYJoint {
public:
    Engine::Vector2 BodyAAnchorOffset;
    Engine::Vector2 BodyBAnchorOffset;
    float MaximumLenght = 2.0f;
    void Initialise2(NativeHandle world) override;
};

class HYJointWeld : public HYJoint {
public:
    void Initialise2(NativeHandle world) override;
};

class HYJointWheel : public HYJoint {
public:
    float SpringDampingRatio = 0.6f;
    float SpringFrequency = 4.0f;
    Engine::Vector2 Axis{0.0f, 1.0f};
    bool HasMotor = false;
    float MaxMotorTorque = 500.0f;
    float MotorSpeed = 1.5f;
    void Initialise2(NativeHandle world) override;
};

// Drags a mouse joint's target along with its own object, at each fixed step.
class MouseJointTarget : public Engine::Behaviour {
public:
    std::shared_ptr<HYJointMouse> mousejoint;
    void FixedUpdate() override;
};

ORBINA_TYPE(HYJoint, "Orbina.Physics.HYJoint", "orbina_physics_components") {
    t.Base<HYThing>();
    t.Abstract();
    ORBINA_FIELD(BodyA);
    ORBINA_FIELD(BodyB);
    ORBINA_FIELD(CollideConnected);
}

ORBINA_TYPE(HYJointDistance, "Orbina.Physics.HYJointDistance", "orbina_physics_components") {
    t.Base<HYJoint>();
    ORBINA_FIELD(Dampingratio);
    ORBINA_FIELD(FrequencyInHertz);
    ORBINA_FIELD(BodyAAnchorOffset);
    ORBINA_FIELD(BodyBAnchorOffset);
}

ORBINA_TYPE(HYJointFriction, "Orbina.Physics.HYJointFriction", "orbina_physics_components") {
    t.Base<HYJoint>();
    ORBINA_FIELD(MaximumForce);
    ORBINA_FIELD(MaximumTorque);
}

ORBINA_TYPE(HYJointGear, "Orbina.Physics.HYJointGear", "orbina_physics_components") {
    t.Base<HYJoint>();
    ORBINA_FIELD(JointA);
    ORBINA_FIELD(JointB);
    ORBINA_FIELD(Ratio);
}

ORBINA_TYPE(HYJointMouse, "Orbina.Physics.HYJointMouse", "orbina_physics_components") {
    t.Base<HYJoint>();
    ORBINA_FIELD(MaximumForce);
    ORBINA_FIELD(DampingRatio);
    ORBINA_FIELD(Frequency);
    ORBINA_FIELD(Accuracy);
    ORBINA_METHOD(SetTarget);
}

ORBINA_TYPE(HYJointPrismatic, "Orbina.Physics.HYJointPrismatic", "orbina_physics_components") {
    t.Base<HYJoint>();
    ORBINA_FIELD(HasMotor);
    ORBINA_FIELD(MaxMotorForce);
    ORBINA_FIELD(MotorSpeed);
    ORBINA_FIELD(HasLimits);
    ORBINA_FIELD(LowerLimit);
    ORBINA_FIELD(UpperLimit);
    ORBINA_FIELD(Translation);
    ORBINA_FIELD(Back);
    ORBINA_FIELD(Forward);
    ORBINA_FIELD(BodyAStartPos);
    ORBINA_METHOD(getbackfor);
    ORBINA_METHOD(RotateTranslation);
}

ORBINA_TYPE(HYJointPulley, "Orbina.Physics.HYJointPulley", "orbina_physics_components") {
    t.Base<HYJoint>();
    ORBINA_FIELD(ratio);
    ORBINA_FIELD(BodyAGroundOffset);
    ORBINA_FIELD(BodyBGroundOffset);
    ORBINA_FIELD(BodyAAnchorOffset);
    ORBINA_FIELD(BodyBAnchorOffset);
}

ORBINA_TYPE(HYJointRevolute, "Orbina.Physics.HYJointRevolute", "orbina_physics_components") {
    t.Base<HYJoint>();
    ORBINA_FIELD(HasMotor);
    ORBINA_FIELD(MaxMotorTorque);
    ORBINA_FIELD(MotorSpeed);
    ORBINA_FIELD(HasLimits);
    ORBINA_FIELD(LowerLimit);
    ORBINA_FIELD(UpperLimit);
}

ORBINA_TYPE(HYJointRope, "Orbina.Physics.HYJointRope", "orbina_physics_components") {
    t.Base<HYJoint>();
    ORBINA_FIELD(BodyAAnchorOffset);
    ORBINA_FIELD(BodyBAnchorOffset);
    ORBINA_FIELD(MaximumLenght);
}

ORBINA_TYPE(HYJointWeld, "Orbina.Physics.HYJointWeld", "orbina_physics_components") {
    t.Base<HYJoint>();
}

ORBINA_TYPE(HYJointWheel, "Orbina.Physics.HYJointWheel", "orbina_physics_components") {
    t.Base<HYJoint>();
    ORBINA_FIELD(SpringDampingRatio);
    ORBINA_FIELD(SpringFrequency);
    ORBINA_FIELD(Axis);
    ORBINA_FIELD(HasMotor);
    ORBINA_FIELD(MaxMotorTorque);
    ORBINA_FIELD(MotorSpeed);
}

ORBINA_TYPE(MouseJointTarget, "Orbina.Physics.MouseJointTarget", "orbina_physics_components") {
    ORBINA_FIELD(mousejoint);
}

} // namespace Orbina::Physics
