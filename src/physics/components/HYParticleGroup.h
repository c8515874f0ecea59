#pragma once
// Particle groups: scene components that pour particles of a material into a shape of their own
// kind (box, circle, regular polygon) in the world coordinates of their object, in the particle
// system whose index they name.

#include <cstdint>
#include <memory>

#include "physics/components/HYCorporeal.h"
#include "physics/components/HYParticleMaterial.h"
#include "physics/components/HYParticleSystem.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Vector2.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

// A colour channel 0 to 1 as the library takes it, 0 to 255. Out-of-range channels are clamped
// before truncation, so an over-bright channel never wraps round to a dark one.
std::int32_t NativeColorChannel(float channel);

class HYParticleGroup : public HYCorporeal {
public:
    HYParticleGroup();

    // None gives 0.
    std::shared_ptr<HYParticleMaterial> ParticlesMaterial;
    std::shared_ptr<HYParticleGroupMaterial> GroupMaterial;
    Engine::Color _Color;
    std::int32_t ParticleSystemImIn = 0;
    float Strenght = 1.0f;
    float AngularVelocity = 0.0f;
    Engine::Vector2 LinearVelocity;
    // Seconds; 0 or less: the particles live until destroyed.
    float LifeTime = 0.0f;
    // Particle spacing; 0: the library's default.
    float Stride = 0.0f;
    bool SpawnOnPlay = true;
    std::int32_t UserData = 0;
    Engine::Ref<HYParticleSystem> sys;

    // Creates one native group in the system; each call makes a new one and ThingPtr names it.
    void Initialise(HYParticleSystem& system);
    // One extra group with the same settings in the shape (not released), kept in SubPtrs.
    void InitialiseWithShape(NativeHandle shape) override;
    std::int32_t getPartNum() const;
    std::int32_t getGroupNum() const;
    Engine::Vector2 GetPosition() const;
    Engine::Vector2 GetVelocity() const;
    Engine::Color GetColors() const;
    // Destroys the main group's particles and removes the component; extra groups keep theirs.
    void Delete() override;
    void LogComplex() override;
    // A native shape in world coordinates, or null when the kind has nothing to build one from
    // (logged).
    virtual NativeHandle GetShape() = 0;

protected:
    // Logs that the stored outline has too few points for a shape; the group is not made.
    void LogNoShape() const;

private:
    NativeHandle Create(NativeHandle shape);
};

class HYParticleGroupBox : public HYParticleGroup {
public:
    Engine::Vector2 Size{0.5f, 0.5f};
    float Rotation = 0.0f;
    float LastRotation = 0.0f;
    Engine::Vector2 LastSize;

    NativeHandle GetShape() override;
};

class HYParticleGroupCircle : public HYParticleGroup {
public:
    float Radius = 0.25f;

    NativeHandle GetShape() override;
};

class HYParticleGroupPoly : public HYParticleGroup {
public:
    std::int32_t NumberOfSides = 5;
    float radius = 0.25f;
    std::int32_t LastNumberOfSides = 0;
    float LastRadius = 0.0f;

    NativeHandle GetShape() override;

protected:
    // Its points may be given from outside.
    bool AcceptsPoints() const override { return true; }
};

ORBINA_TYPE(HYParticleGroup, "Orbina.Physics.HYParticleGroup", "orbina_physics_components") {
    t.Base<HYCorporeal>();
    ORBINA_FIELD(ParticlesMaterial);
    ORBINA_FIELD(GroupMaterial);
    ORBINA_FIELD(_Color);
    ORBINA_FIELD(ParticleSystemImIn);
    ORBINA_FIELD(Strenght);
    ORBINA_FIELD(AngularVelocity);
    ORBINA_FIELD(LinearVelocity);
    ORBINA_FIELD(LifeTime);
    ORBINA_FIELD(Stride);
    ORBINA_FIELD(SpawnOnPlay);
    ORBINA_FIELD(UserData);
    ORBINA_METHOD(getPartNum);
    ORBINA_METHOD(getGroupNum);
    ORBINA_METHOD(GetPosition);
    ORBINA_METHOD(GetVelocity);
    ORBINA_METHOD(GetColors);
    ORBINA_METHOD(Delete);
}

ORBINA_TYPE(HYParticleGroupBox, "Orbina.Physics.HYParticleGroupBox", "orbina_physics_components") {
    t.Base<HYParticleGroup>();
    ORBINA_FIELD(Size);
    ORBINA_FIELD(Rotation);
    ORBINA_FIELD(LastRotation);
    ORBINA_FIELD(LastSize);
}

ORBINA_TYPE(HYParticleGroupCircle, "Orbina.Physics.HYParticleGroupCircle", "orbina_physics_components") {
    t.Base<HYParticleGroup>();
    ORBINA_FIELD(Radius);
}

ORBINA_TYPE(HYParticleGroupPoly, "Orbina.Physics.HYParticleGroupPoly", "orbina_physics_components") {
    t.Base<HYParticleGroup>();
    ORBINA_FIELD(NumberOfSides);
    ORBINA_FIELD(radius);
    ORBINA_FIELD(LastNumberOfSides);
    ORBINA_FIELD(LastRadius);
}

} // namespace Orbina::Physics
