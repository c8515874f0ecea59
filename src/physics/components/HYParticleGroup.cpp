/*
 * Turns a group's settings and a kind-specific outline into native particle groups, then reads the
 * main one back through its handle. Initialise stores the system, asks the subclass's GetShape for
 * a native shape and passes it to Create, which sends the settings in one library call.
 * InitialiseWithShape goes through the same Create but keeps its handle in SubPtrs, so it relies
 * on the stored system. The position and velocity readers and Delete work on ThingPtr alone.
 */
#include "physics/components/HYParticleGroup.h"

#include <cmath>

#include "physics/api/HYAPIParticleGroups.h"
#include "physics/api/HYAPIShape.h"
#include "physics/api/HYAPIUtility.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/components/HYColors.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace Orbina::Physics {

std::int32_t NativeColorChannel(float channel) {
    const float scaled = channel * 255.0f;
    // Written as a negation so that NaN, which fails the test, also gives 0 instead of reaching
    // the cast.
    if (!(scaled > 0.0f))
        return 0;
    // The cast truncates: 0.5 scales to 127.5 and gives 127.
    return scaled >= 255.0f ? 255 : static_cast<std::int32_t>(scaled);
}

HYParticleGroup::HYParticleGroup() : _Color(HYColors::DefaultParticleCol) {}

std::int32_t HYParticleGroup::getPartNum() const {
    return ParticlesMaterial ? ParticlesMaterial->GetInt() : 0;
}

std::int32_t HYParticleGroup::getGroupNum() const {
    return GroupMaterial ? GroupMaterial->GetInt() : 0;
}

NativeHandle HYParticleGroup::Create(NativeHandle shape) {
    // The stored reference must name a live system by now, which is why Initialise sets sys first.
    auto system = sys.Lock();
    return HYAPIParticleGroups::CreateParticleGroup(
        system->PartSysPtr, getPartNum(), getGroupNum(), 0.0f, Strenght, AngularVelocity, LinearVelocity.x,
        LinearVelocity.y, shape, NativeColorChannel(_Color.r), NativeColorChannel(_Color.g),
        NativeColorChannel(_Color.b), NativeColorChannel(_Color.a), Stride, LifeTime, UserData);
}

void HYParticleGroup::Initialise(HYParticleSystem& system) {
    sys = Engine::Ref<HYParticleSystem>(&system);
    NativeHandle shape = GetShape();
    // Without a shape no group is made and ThingPtr keeps its former value.
    if (shape == nullptr)
        return;
    ThingPtr = Create(shape);
    // The shape serves only to create the group, and this method owns the handle GetShape gave it.
    HYAPIUtility::ReleaseShape(shape);
    // Extra groups are joined to the main one only for elastic or spring materials; otherwise they
    // stay separate.
    if (SubPtrs && ParticlesMaterial && (ParticlesMaterial->elastic || ParticlesMaterial->spring)) {
        for (NativeHandle sub : *SubPtrs)
            HYAPIParticleGroups::JoinParticleGroups(system.PartSysPtr, ThingPtr, sub);
    }
}

void HYParticleGroup::InitialiseWithShape(NativeHandle shape) {
    NativeHandle group = Create(shape);
    if (!SubPtrs)
        SubPtrs.emplace();
    SubPtrs->push_back(group);
}

Engine::Vector2 HYParticleGroup::GetPosition() const {
    return HYNativeBuffers::ReadVector2(HYAPIParticleGroups::GetParticleGroupPosition(ThingPtr));
}

Engine::Vector2 HYParticleGroup::GetVelocity() const {
    return HYNativeBuffers::ReadVector2(HYAPIParticleGroups::GetParticleGroupVelocity(ThingPtr));
}

Engine::Color HYParticleGroup::GetColors() const {
    return HYColors::ParticleGroup;
}

void HYParticleGroup::Delete() {
    // The native particles go first, while the component holding their handle still exists.
    HYAPIParticleGroups::DeleteParticlesInGroup(ThingPtr);
    Engine::Object::Destroy(Engine::Ref<Engine::Object>(this));
}

void HYParticleGroup::LogComplex() {
    Engine::Debug::LogError(
        "Particle Group # ? is complex! ie. has self intersecting edges. Creating default shape instead");
}

void HYParticleGroup::LogNoShape() const {
    Engine::Debug::LogError("Particle group on \"" + GameObject()->Name() +
                            "\" has fewer than 3 outline points to fill; no particles were made");
}

NativeHandle HYParticleGroupBox::GetShape() {
    // An outline already stored wins over Size, which counts only while there is none.
    if (!pointsList)
        pointsList = std::make_shared<Geometry::PlanePolygon>(HYShapeTools::MakeBoxPoints(Size));
    if (pointsList->size() < 3) {
        LogNoShape();
        return nullptr;
    }
    PointsCopy = HYShapeTools::TransformPoints(*Transform(), Engine::Vector3(), *pointsList);
    return HYAPIShape::GetPolygonShapeDef(HYShapeTools::GetfloatArray(PointsCopy));
}

NativeHandle HYParticleGroupCircle::GetShape() {
    const Engine::Vector3 position = Transform()->Position();
    return HYAPIShape::GetCircleShapeDef(Radius, position.x, position.y);
}

NativeHandle HYParticleGroupPoly::GetShape() {
    // An absent outline passes, since GetPolyShape is also given a side count and radius.
    if (pointsList && pointsList->size() < 3) {
        LogNoShape();
        return nullptr;
    }
    return GetPolyShape(NumberOfSides, radius, Engine::Vector3());
}

} // namespace Orbina::Physics
