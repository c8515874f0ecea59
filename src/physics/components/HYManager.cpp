/*
 * Owns the native world from Awake to OnDestroy and drives everything in it. Awake builds in order
 * of dependence: world, bodies, plain joints, gear joints, then particle systems. Each FixedUpdate
 * steps the world, lets the contact listener update if enabled, and hands the new poses to the
 * registered bodies. A null worldPtr means there is no world, and both FixedUpdate and OnDestroy
 * then do nothing.
 */
#include "physics/components/HYManager.h"

#include <cmath>
#include <sstream>
#include <string>
#include <typeinfo>

#include "physics/api/HYAPIBody.h"
#include "physics/api/HYAPIParticleSystems.h"
#include "physics/api/HYAPIUtility.h"
#include "physics/api/HYAPIWorld.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/components/HYJoint.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"

namespace Orbina::Physics {

// Indices only count up and are not reused after RemoveBody, so an old index finds nothing rather
// than a different body.
std::int32_t HYManager::AddBody(HYBody& body) {
    const std::int32_t index = bodiesIndex++;
    allBodies[index] = Engine::Ref<HYBody>(&body);
    return index;
}

HYBody* HYManager::FindBody(std::int32_t index) const {
    auto it = allBodies.find(index);
    return it == allBodies.end() ? nullptr : it->second.Get();
}

HYParticleSystem* HYManager::FindParticleSystem(std::int32_t index) const {
    // The sign is tested before the cast, because -1 would become a huge unsigned value.
    if (index < 0 || static_cast<std::size_t>(index) >= ParticleSystems.size())
        return nullptr;
    return ParticleSystems[static_cast<std::size_t>(index)].Get();
}

void HYManager::Awake() {
#ifdef NDEBUG
    // In release builds outside the editor this overrides whatever the scene has set.
    if (!Engine::Application::IsEditor())
        DebugMessages = false;
#endif
    // The search also finds this manager, so a count of one is the normal case.
    if (Engine::Object::FindObjectsOfType<HYManager>().size() > 1) {
        Engine::Debug::LogError(
            "There is more than one LiquidFunManager in your scene. There can be only one!");
        return;
    }
    // Made even when UseContactListener is off, and it replaces any listener set earlier; the flag
    // governs only its Initialise and Update.
    contactListener_ = std::make_shared<HYContactListener>(11, 6, 3);
    worldPtr = HYAPIWorld::CreateWorld(Gravity.x, Gravity.y);
    if (DebugMessages) {
        std::ostringstream text;
        text << "World Created at: 0x" << std::hex << reinterpret_cast<std::uintptr_t>(worldPtr);
        Engine::Debug::Log(text.str());
    }
    if (UseContactListener)
        contactListener_->Initialise(worldPtr);

    // Bodies must come before joints, since a joint refuses a body whose ThingPtr is still null.
    const auto found = Engine::Object::FindObjectsOfType<HYBody>();
    for (const auto& body : found) {
        if (auto b = body.Lock(); b && b->SpawnOnPlay)
            b->Initialise(*this);
    }
    if (DebugMessages)
        Engine::Debug::Log(std::to_string(found.size()) + " Bodies created");

    // Gear joints last: they take the native joints of two others.
    const auto joints = Engine::Object::FindObjectsOfType<HYJoint>();
    for (const auto& joint : joints) {
        if (auto j = joint.Lock(); j && typeid(*j) != typeid(HYJointGear))
            j->Initialise(*this);
    }
    for (const auto& joint : joints) {
        if (auto j = joint.Lock(); j && typeid(*j) == typeid(HYJointGear))
            j->Initialise(*this);
    }

    // With no particle systems, m_particleIterations keeps the value of its field.
    ParticleSystems = Engine::Object::FindObjectsOfType<HYParticleSystem>();
    if (ParticleSystems.empty())
        return;
    for (std::size_t i = 0; i < ParticleSystems.size(); ++i) {
        if (auto system = ParticleSystems[i].Lock())
            system->Initialise(worldPtr, DebugMessages, static_cast<std::int32_t>(i));
    }
    if (OverrideParticleIterations) {
        m_particleIterations = ParticleIterationsOverride;
        return;
    }
    // The recommendation uses the strength of gravity, not its direction: (0, -9.81) gives 9.81.
    // Only the first system's radius counts, though the result serves the step of the whole world.
    auto first = ParticleSystems.front().Lock();
    m_particleIterations = HYAPIParticleSystems::GetParticleIterations(
        std::sqrt(Gravity.x * Gravity.x + Gravity.y * Gravity.y), first->ParticleRadius, TimeStep);
    if (DebugMessages)
        Engine::Debug::Log("Recommended number of particle iterations is " +
                           std::to_string(m_particleIterations));
}

void HYManager::FixedUpdate() {
    // A manager without a world (a second manager in the scene) has nothing to step.
    if (worldPtr == nullptr)
        return;
    // The step must come first, as the contact update and the poses read its results. PosePass
    // gathers its bodies last, so one unregistered during the contact update is left out.
    HYAPIWorld::StepWithParticleIterations(worldPtr, TimeStep, VelocityIterations, m_positionIterations,
                                           m_particleIterations);
    if (UseContactListener)
        contactListener_->Update();
    PosePass();
}

// Fetches the poses of all bodies that want an update in a single native call. The two member
// vectors are refilled on each pass, and their raw pointers are meant for that pass alone.
void HYManager::PosePass() {
    bodies_.clear();
    handles_.clear();
    for (const auto& [index, ref] : allBodies) {
        (void)index;
        if (HYBody* body = ref.Get(); body && body->shouldUpdate()) {
            bodies_.push_back(body);
            handles_.push_back(body->ThingPtr);
        }
    }
    if (bodies_.empty())
        return;
    const auto count = static_cast<std::int32_t>(bodies_.size());
    const auto poses = HYNativeBuffers::ReadBodyPoses(HYAPIBody::GetAllBodyInfo(handles_, count), count);
    // Pose i belongs to handle i, so bodies_ and handles_ must be filled in step.
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        bodies_[i]->HYmanUpdate(poses[i].x, poses[i].y, poses[i].angle);
}

void HYManager::OnDestroy() {
    if (worldPtr == nullptr)
        return;
    HYAPIWorld::End(worldPtr);
    // Cleared so that a later FixedUpdate does not step a world that has ended.
    worldPtr = nullptr;
}

} // namespace Orbina::Physics
