/*
 * Ties a scene object to a native body: Initialise registers it with the manager, creates the
 * native body and then its fixtures, HYmanUpdate writes a simulated pose back to the transform,
 * and DeleteBody undoes the registration and the native body. The force, contact and transform
 * calls pass ThingPtr straight to the library, so they need Initialise to have run.
 */
#include "physics/components/HYBody.h"

#include "physics/api/HYAPIBody.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/components/HYColors.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace Orbina::Physics {

void HYBody::Initialise(HYManager& manager) {
    auto transform = Transform().Lock();
    StartRotation = transform->LocalEulerAngles().z;
    StartRotationInWorld = transform->EulerAngles();
    lpman = Engine::Ref<HYManager>(&manager);
    // Registration comes first because the native body is created with this index, by which the
    // manager's FindBody later finds the component.
    myIndex_ = manager.AddBody(*this);
    const Engine::Vector3 position = transform->Position();
    ThingPtr = HYAPIBody::CreateBody(manager.worldPtr, static_cast<std::int32_t>(BodyType), position.x,
                                     position.y, 0.0f, LinearDamping, AngularDamping, AllowSleep,
                                     FixedRotation, IsBullet, GravityScale, myIndex_);
    // Runs once ThingPtr is set, so each fixture is handed a body whose native handle exists.
    for (const auto& fixture : GetComponents<HYFixture>())
        fixture->Initialise(*this);
    // Set last: shouldUpdate, GetColor and the body accelerator take this flag to mean that the
    // native body is there.
    Initialised = true;
}

std::int32_t HYBody::AddFixture(HYFixture& fixture) {
    // RemoveFixture does not lower the counter, so indices are not reused: after adding 0 and 1
    // and removing 0, the next fixture gets 2.
    const std::int32_t index = fixturesIndex++;
    myFixtures[index] = Engine::Ref<HYFixture>(&fixture);
    return index;
}

// Static bodies are left out, as are objects inactive in the hierarchy and bodies not yet created.
bool HYBody::shouldUpdate() const {
    auto object = GameObject().Lock();
    return object && object->ActiveInHierarchy() && Initialised && BodyType != HYBodyTypes::Static;
}

void HYBody::HYmanUpdate(float x, float y, float ang) {
    auto transform = Transform().Lock();
    // The simulation is two-dimensional, so the object's own depth is read first and kept.
    const Engine::Vector3 position = transform->Position();
    transform->SetPosition({x, y, position.z});
    // Radians to degrees. An angle of 1.5708 gives a diff of about 90; with a StartRotation of 30
    // the object is turned to 120. GetDiff returns the 90, without the start rotation.
    diff = ang * 57.29578f;
    transform->SetLocalEulerAngles({0.0f, 0.0f, diff + StartRotation});
}

Engine::Color HYBody::GetColor() const {
    // Before creation there is no native body to ask, so the type alone picks the awake colour.
    if (!Initialised) {
        switch (BodyType) {
        case HYBodyTypes::Static:
            return HYColors::StaticAwake;
        case HYBodyTypes::Dynamic:
            return HYColors::DynamicAwake;
        case HYBodyTypes::Kinematic:
            return HYColors::KinematicAwake;
        }
        return {1.0f, 1.0f, 1.0f, 1.0f};
    }
    const bool active = HYAPIBody::GetBodyActive(ThingPtr);
    // An inactive body is not asked whether it is awake; inactive takes precedence over asleep
    // below.
    const bool awake = active && HYAPIBody::GetBodyAwake(ThingPtr);
    switch (BodyType) {
    case HYBodyTypes::Static:
        return !active ? HYColors::StaticInactive : awake ? HYColors::StaticAwake : HYColors::StaticAsleep;
    case HYBodyTypes::Dynamic:
        return !active ? HYColors::DynamicInActive : awake ? HYColors::DynamicAwake : HYColors::DynamicAsleep;
    case HYBodyTypes::Kinematic:
        return !active ? HYColors::KinematicInActive
               : awake ? HYColors::KinematicAwake
                       : HYColors::KinematicAsleep;
    }
    // Reached only when BodyType holds a value outside the three named ones.
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

std::vector<std::int32_t> HYBody::GetContacts() const {
    return HYNativeBuffers::ReadIndexArray(HYAPIBody::GetBodyContacts(ThingPtr));
}

void HYBody::ApplyForceToCentreOfBody(const Engine::Vector2& force) {
    HYAPIBody::ApplyForceToCentreOfBody(ThingPtr, force.x, force.y);
}

void HYBody::ApplyAngularImpulseToBody(float impulse, bool awake) {
    HYAPIBody::ApplyAngularImpulseToBody(ThingPtr, impulse, awake);
}

void HYBody::ApplyForceToBody(const Engine::Vector2& force, const Engine::Vector2& position, bool wake) {
    HYAPIBody::ApplyForceToBody(ThingPtr, force.x, force.y, position.x, position.y, wake);
}

void HYBody::SetBodyTransform(const Engine::Vector3& position, const Engine::Vector3& rotation) {
    // Only the z angle matters in the plane, and it is converted from degrees to radians: 90
    // becomes about 1.5708.
    HYAPIBody::SetBodyTransform(ThingPtr, position.x, position.y, rotation.z * 0.017453292f);
}

void HYBody::InvokeHandle(const HYContactFixFix& record) {
    // Calling an empty std::function would throw, so a body without a handler ignores the record.
    if (listener)
        listener(record);
}

// Removes the native body but leaves the component and its object. The world handle comes from the
// manager, so nothing is done once the manager is gone. Unregistering first means a lookup by
// index no longer leads to a body about to be deleted.
void HYBody::DeleteBody() {
    auto manager = lpman.Lock();
    if (!manager)
        return;
    manager->RemoveBody(myIndex_);
    HYAPIBody::DeleteBody(manager->worldPtr, ThingPtr);
}

void HYBody::Delete() {
    // The native body goes first, while this component still holds its handle; the next call
    // destroys the whole object at once.
    DeleteBody();
    Engine::Object::DestroyImmediate(GameObject());
}

void HYBody::FixedUpdate() {
    // Restores the full world rotation recorded at creation, replacing the local angles that
    // HYmanUpdate writes.
    if (FixedRotation)
        Transform()->SetEulerAngles(StartRotationInWorld);
}

} // namespace Orbina::Physics
