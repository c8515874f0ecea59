/*
 * Builds native fixtures from components and removes them again. Initialise registers with the
 * body, settles the material values, asks the subclass for a shape through MakeShape and attaches
 * it. A shape that splits attaches its extra pieces through InitialiseWithShape while MakeShape is
 * still running, and their handles gather in SubPtrs beside the main one in ThingPtr. Filter
 * changes and removal therefore have to cover both. The same MakeShape serves queries when
 * creating is false, and then writes no fields and attaches nothing.
 */
#include "physics/components/HYFixture.h"

#include <algorithm>

#include "physics/api/HYAPIFixture.h"
#include "physics/api/HYAPIShape.h"
#include "physics/components/HYBody.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace Orbina::Physics {

Engine::Vector3 HYFixture::Tran() const {
    return Transform()->Position();
}

// Gives -1 when there is no body, so LogComplex can also report on a query made before Initialise.
std::int32_t HYFixture::BodyIndex() const {
    auto owner = body.Lock();
    return owner ? owner->myIndex() : -1;
}

// The order matters: MakeShape(true) may call InitialiseWithShape, which already reads the body,
// myIndex, friction and restitution.
void HYFixture::Initialise(HYBody& owner) {
    body = Engine::Ref<HYBody>(&owner);
    myIndex = owner.AddFixture(*this);
    GetPhysProps();
    NativeHandle shape = MakeShape(true);
    if (shape == nullptr) {
        // The body has already handed out an index, so it is given back when no shape results, for
        // example from a chain with fewer than two points.
        owner.RemoveFixture(myIndex);
        Engine::Debug::LogError("Fixture # " + std::to_string(myIndex) + " on Body # " +
                                std::to_string(owner.myIndex()) +
                                " has no shape the physics library accepts; no fixture was added");
        return;
    }
    ThingPtr = HYAPIFixture::AddFixture(owner.ThingPtr, static_cast<std::int32_t>(Shapetype), shape, Density,
                                        actualFriction, actualRestitution, IsSensor, myIndex);
    HYAPIFixture::SetFixtureFilterData(ThingPtr, static_cast<std::int16_t>(CollisionGroupIndex), categoryBits,
                                       maskBits);
}

// Extra pieces get the same material, filter and myIndex as the main fixture, so the native side
// reports them under the same fixture index. ThingPtr is not yet set when this runs during
// creation.
void HYFixture::InitialiseWithShape(NativeHandle shape) {
    auto owner = body.Lock();
    if (!owner)
        return;
    NativeHandle fixture =
        HYAPIFixture::AddFixture(owner->ThingPtr, static_cast<std::int32_t>(Shapetype), shape, Density,
                                 actualFriction, actualRestitution, IsSensor, myIndex);
    HYAPIFixture::SetFixtureFilterData(fixture, static_cast<std::int16_t>(CollisionGroupIndex), categoryBits,
                                       maskBits);
    if (!SubPtrs)
        SubPtrs.emplace();
    SubPtrs->push_back(fixture);
}

void HYFixture::LogComplex() {
    Engine::Debug::LogError("Polygon fixture # " + std::to_string(myIndex) + " on Body # " +
                            std::to_string(BodyIndex()) +
                            " is complex! ie. has self intersecting edges. Creating default shape instead");
}

void HYFixture::SetFixtureFilterData(std::int16_t groupIndex, std::uint16_t categoryBits_,
                                     std::uint16_t maskBits_) {
    HYAPIFixture::SetFixtureFilterData(ThingPtr, groupIndex, categoryBits_, maskBits_);
    if (SubPtrs) {
        for (NativeHandle h : *SubPtrs)
            HYAPIFixture::SetFixtureFilterData(h, groupIndex, categoryBits_, maskBits_);
    }
}

// The values are copied, so a later change to the material or the defaults shows in the actual
// fields only after another call.
void HYFixture::GetPhysProps() {
    if (PhysMaterial) {
        actualRestitution = PhysMaterial->bounciness;
        actualFriction = PhysMaterial->friction;
    } else {
        actualRestitution = defaultRestitution;
        actualFriction = defaultFriction;
    }
}

// Before Initialise the body reference is unset, so the object's own HYBody is looked up; white is
// the last resort.
Engine::Color HYFixture::GetColor() const {
    if (auto owner = body.Lock())
        return owner->GetColor();
    if (auto onObject = GetComponent<HYBody>())
        return onObject->GetColor();
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

// Does nothing without a live body, since the native calls need its handle. The handles are
// dropped at the end so that none to a deleted fixture is kept.
void HYFixture::DeleteBody() {
    auto owner = body.Lock();
    if (!owner)
        return;
    owner->RemoveFixture(myIndex);
    HYAPIFixture::DeleteFixture(owner->ThingPtr, ThingPtr);
    if (SubPtrs) {
        for (NativeHandle h : *SubPtrs)
            HYAPIFixture::DeleteFixture(owner->ThingPtr, h);
    }
    ThingPtr = nullptr;
    SubPtrs.reset();
}

void HYFixture::Delete() {
    // Must come first: it needs the body reference and handles that go away with the component.
    DeleteBody();
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(shared_from_this()));
}

// ---- Box ----

NativeHandle HYFixtureBox::MakeShape(bool creating) {
    PlanePolygon points = pointsList ? *pointsList : HYShapeTools::MakeBoxPoints(Size);
    // Only the part of the offset not yet applied is added, and to a local copy, so a query leaves
    // the point list alone.
    HYShapeTools::OffsetPoints(Offset - LastOffset, points);
    PlanePolygon copy = HYShapeTools::TransformPoints(*Transform().Lock(), Tran(), points);
    if (creating) {
        if (!pointsList)
            pointsList = std::make_shared<PlanePolygon>();
        *pointsList = std::move(points);
        Shapetype = HYShapeTypes::Box;
        PointsCopy = copy;
    }
    return HYAPIShape::GetPolygonShapeDef(HYShapeTools::GetfloatArray(copy));
}

void HYFixtureBox::FixedUpdate() {
    // A new size builds a new list object: hand-edited points are lost, and holders of the old
    // list no longer see changes. The Last values go back to zero so that the steps below apply
    // the full offset and rotation to the fresh box.
    if (Size != LastSize) {
        pointsList = std::make_shared<PlanePolygon>(HYShapeTools::MakeBoxPoints(Size));
        LastRotation = 0.0f;
        LastOffset = Engine::Vector2(0.0f, 0.0f);
        LastSize = Size;
    }
    if (Offset != LastOffset) {
        // Moves by the difference: Offset going from (1, 0) to (3, 0) shifts the points by (2, 0).
        // This comes before the rotation, which turns the points about the new Offset.
        HYShapeTools::OffsetPoints(Offset - LastOffset, EditableList());
        LastOffset = Offset;
    }
    if (Rotation != LastRotation) {
        HYShapeTools::RotatePoints(EditableList(), Rotation - LastRotation, {Offset.x, Offset.y, 0.0f});
        LastRotation = Rotation;
    }
}

// ---- Chain ----

NativeHandle HYFixtureChainShape::MakeShape(bool creating) {
    if (!pointsList && creating)
        pointsList = std::make_shared<PlanePolygon>(HYShapeTools::MakeEdgePoints());
    const PlanePolygon points = pointsList ? *pointsList : HYShapeTools::MakeEdgePoints();
    PlanePolygon copy = HYShapeTools::TransformPoints(*Transform().Lock(), Tran(), points);
    const std::size_t n = copy.size();
    // Two points make a single edge whatever IsEdge says. From three points on, IsEdge chooses
    // between separate edges and one chain shape.
    HYShapeTypes type = n < 3 || IsEdge ? HYShapeTypes::Edge : HYShapeTypes::ChainShape;
    // Set before the extra sides are made below, because InitialiseWithShape passes Shapetype on.
    if (creating) {
        Shapetype = type;
        PointsCopy = copy;
    }
    if (n < 2)
        return nullptr;
    if (n < 3 || !IsEdge)
        return n < 3 ? HYAPIShape::GetEdgeShapeDef(copy[0].x, copy[0].y, copy[1].x, copy[1].y)
                     : HYAPIShape::GetChainShapeDef(HYShapeTools::GetfloatArray(copy), IsLoop);
    // An edge loop: one fixture per side, whatever IsLoop says; the main fixture takes the first.
    if (creating) {
        SubPtrs.emplace();
        for (std::size_t i = 1; i < n; ++i) {
            const Engine::Vector3& a = copy[i];
            // The modulo closes the loop: with four points the extra sides are 1-2, 2-3 and 3-0,
            // while 0-1 is returned for the main fixture.
            const Engine::Vector3& b = copy[(i + 1) % n];
            InitialiseWithShape(HYAPIShape::GetEdgeShapeDef(a.x, a.y, b.x, b.y));
        }
    }
    // A query in edge mode gets this first side only.
    return HYAPIShape::GetEdgeShapeDef(copy[0].x, copy[0].y, copy[1].x, copy[1].y);
}

// ---- Circle ----

NativeHandle HYFixtureCircle::MakeShape(bool creating) {
    auto transform = Transform().Lock();
    const Engine::Vector3 scale = transform->LossyScale();
    // A circle cannot be stretched unevenly, so the smaller scale counts: radius 0.25 at scale (2,
    // 3) becomes 0.5.
    const float adjusted = Radius * std::min(scale.x, scale.y);
    // The offset is turned and scaled with the object; subtracting the position leaves the centre
    // relative to the native body.
    const Engine::Vector3 centre = transform->TransformPoint({Offset.x, Offset.y, 0.0f}) - Tran();
    if (creating) {
        Shapetype = HYShapeTypes::Circle;
        AdjustedRadius = adjusted;
        PointCopy = centre;
    }
    return HYAPIShape::GetCircleShapeDef(adjusted, centre.x, centre.y);
}

// ---- Polygon ----

NativeHandle HYFixturePoly::MakeShape(bool creating) {
    // Has to precede GetPolyShape, which may attach extra pieces that are created with this
    // Shapetype.
    if (creating)
        Shapetype = HYShapeTypes::Polygon;
    // For a query, creating is false, so an outline that needs decomposing yields its first convex
    // piece only.
    return GetPolyShape(NumberOfSides, radius, Tran(), creating);
}

} // namespace Orbina::Physics
