#pragma once
// Fixtures: the shape and material of a body, one native fixture (or several, when one shape
// becomes several) on the native body of the HYBody on the same object. The shape is built when
// the body is created, from the point list and the object's transform at that moment: the native
// body stands at the object's position with angle 0, so the shapes carry the object's rotation and
// scale. Edits made later change nothing on the native side.
//
// GetShape gives a query shape (the behaviours use it) and changes nothing: no extra fixtures, no
// point list moved, nothing read of a body the fixture may not have yet. Creation goes through
// Initialise, which may add extra fixtures and applies the box's offset to its point list.

#include <cstdint>
#include <memory>
#include <string>

#include "physics/components/HYCorporeal.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/ui/PhysicsMaterial2D.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYBody;

class HYFixture : public HYCorporeal {
public:
    float Density = 1.0f;
    bool IsSensor = false;
    Engine::Vector2 Offset;
    // When set, supplies friction and restitution.
    std::shared_ptr<Engine::PhysicsMaterial2D> PhysMaterial;
    // Its low 16 bits go to the native filter as a signed 16-bit group.
    std::int32_t CollisionGroupIndex = 0;
    float actualRestitution = 0.0f;
    float actualFriction = 0.0f;
    float defaultRestitution = 0.2f;
    float defaultFriction = 0.1f;
    HYShapeTypes Shapetype = HYShapeTypes::Box;
    // The index within its body; the native fixture's user data.
    std::int32_t myIndex = 0;
    Engine::Ref<HYBody> body;
    std::uint16_t categoryBits = 1;
    std::uint16_t maskBits = 0xFFFF;

    // Creates the native fixture (and its extra pieces) on the body's native body. A shape the
    // library refuses is logged and no fixture is added.
    virtual void Initialise(HYBody& owner);
    // A native shape of the fixture as it stands, for queries; see the file comment.
    virtual NativeHandle GetShape() { return MakeShape(false); }
    void InitialiseWithShape(NativeHandle shape) override;
    void LogComplex() override;
    // The filter of the main fixture and of every extra piece; the fields stay as they are.
    void SetFixtureFilterData(std::int16_t groupIndex, std::uint16_t categoryBits_, std::uint16_t maskBits_);
    void GetPhysProps();
    Engine::Color GetColor() const;
    // Removes the fixture from its body and the native side, then destroys the component at once.
    void Delete() override;
    // The same removal, keeping the component.
    void DeleteBody();

protected:
    // The shape for the fixture (creating: extra pieces added, edits applied, PointsCopy and
    // Shapetype set) or for a query (nothing changed).
    virtual NativeHandle MakeShape(bool creating) = 0;
    // The object's world position, from which the shapes are offsets.
    Engine::Vector3 Tran() const;
    std::int32_t BodyIndex() const;
};

class HYFixtureBox : public HYFixture {
public:
    Engine::Vector2 Size{0.5f, 0.5f};
    float Rotation = 0.0f;
    Engine::Vector2 LastOffset;
    float LastRotation = 0.0f;
    Engine::Vector2 LastSize;

    // Applies size, offset and rotation edits to the point list (the native fixture keeps its shape).
    void FixedUpdate() override;

protected:
    NativeHandle MakeShape(bool creating) override;
};

class HYFixtureChainShape : public HYFixture {
public:
    float Rotation = 0.0f;
    bool IsLoop = false;
    bool IsEdge = true;
    Engine::Vector2 LastOffset;
    float LastRotation = 0.0f;

protected:
    bool AcceptsPoints() const override { return true; }
    NativeHandle MakeShape(bool creating) override;
};

class HYFixtureCircle : public HYFixture {
public:
    float Radius = 0.25f;
    Engine::Vector3 PointCopy;
    float AdjustedRadius = 0.0f;

protected:
    NativeHandle MakeShape(bool creating) override;
};

class HYFixturePoly : public HYFixture {
public:
    float Rotation = 0.0f;
    std::int32_t NumberOfSides = 5;
    float radius = 0.25f;
    Engine::Vector2 LastOffset;
    float LastRotation = 0.0f;
    std::int32_t LastNumberOfSides = 5;
    float LastRadius = 0.25f;

protected:
    bool AcceptsPoints() const override { return true; }
    NativeHandle MakeShape(bool creating) override;
};

ORBINA_TYPE(HYShapeTypes, "Orbina.Physics.HYShapeTypes", "orbina_physics_components") {
    ORBINA_ENUM_VALUE(Box);
    ORBINA_ENUM_VALUE(Polygon);
    ORBINA_ENUM_VALUE(Circle);
    ORBINA_ENUM_VALUE(Edge);
    ORBINA_ENUM_VALUE(ChainShape);
}

ORBINA_TYPE(HYFixture, "Orbina.Physics.HYFixture", "orbina_physics_components") {
    t.Base<HYCorporeal>();
    t.Abstract();
    ORBINA_FIELD(Density);
    ORBINA_FIELD(IsSensor);
    ORBINA_FIELD(Offset);
    ORBINA_FIELD(PhysMaterial);
    ORBINA_FIELD(CollisionGroupIndex);
    ORBINA_FIELD(actualRestitution);
    ORBINA_FIELD(actualFriction);
    ORBINA_FIELD(defaultRestitution);
    ORBINA_FIELD(defaultFriction);
    ORBINA_FIELD(Shapetype);
    ORBINA_FIELD(myIndex);
    ORBINA_FIELD(categoryBits);
    ORBINA_FIELD(maskBits);
    ORBINA_METHOD(SetFixtureFilterData);
    ORBINA_METHOD(GetPhysProps);
    ORBINA_METHOD(GetColor);
    ORBINA_METHOD(DeleteBody);
}

ORBINA_TYPE(HYFixtureBox, "Orbina.Physics.HYFixtureBox", "orbina_physics_components") {
    t.Base<HYFixture>();
    ORBINA_FIELD(Size);
    ORBINA_FIELD(Rotation);
}

ORBINA_TYPE(HYFixtureChainShape, "Orbina.Physics.HYFixtureChainShape", "orbina_physics_components") {
    t.Base<HYFixture>();
    ORBINA_FIELD(Rotation);
    ORBINA_FIELD(IsLoop);
    ORBINA_FIELD(IsEdge);
}

ORBINA_TYPE(HYFixtureCircle, "Orbina.Physics.HYFixtureCircle", "orbina_physics_components") {
    t.Base<HYFixture>();
    ORBINA_FIELD(Radius);
    ORBINA_FIELD(PointCopy);
    ORBINA_FIELD(AdjustedRadius);
}

ORBINA_TYPE(HYFixturePoly, "Orbina.Physics.HYFixturePoly", "orbina_physics_components") {
    t.Base<HYFixture>();
    ORBINA_FIELD(Rotation);
    ORBINA_FIELD(NumberOfSides);
    ORBINA_FIELD(radius);
}

} // namespace Orbina::Physics
