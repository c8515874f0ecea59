/*
 * Keeps one program-wide set of colours as static members and registers them by name for
 * reflection. HYBody::GetColor picks from the nine body colours, one for each pairing of body type
 * and state, and reads them afresh on each call.
 */
#pragma once
// The palette of the physics outlines drawn in the scene editor, and the particles' default colour.

#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYColors {
public:
    HYColors() = delete;

    // None of these are const: assigning one changes the colour for every later reader, and a copy
    // taken earlier keeps the old value.
    static Engine::Color DefaultParticleCol;
    static Engine::Color Selected;
    static Engine::Color StaticAwake;
    static Engine::Color StaticAsleep;
    static Engine::Color StaticInactive;
    static Engine::Color DynamicAwake;
    static Engine::Color DynamicAsleep;
    // Spelled with a capital A here and for the kinematic type, but not for the static one; the
    // registered names below follow the same spelling.
    static Engine::Color DynamicInActive;
    static Engine::Color KinematicAwake;
    static Engine::Color KinematicAsleep;
    static Engine::Color KinematicInActive;
    static Engine::Color Sensor;
    static Engine::Color ParticleGroup;
    static Engine::Color Joint;
    static Engine::Color Raycast;
};

// The names are string literals, separate from the member pointers, so renaming a member leaves
// its registered name as it was unless the string is changed too.
ORBINA_TYPE(HYColors, "Orbina.Physics.HYColors", "orbina_physics_components") {
    t.Field<&HYColors::DefaultParticleCol>("DefaultParticleCol");
    t.Field<&HYColors::Selected>("Selected");
    t.Field<&HYColors::StaticAwake>("StaticAwake");
    t.Field<&HYColors::StaticAsleep>("StaticAsleep");
    t.Field<&HYColors::StaticInactive>("StaticInactive");
    t.Field<&HYColors::DynamicAwake>("DynamicAwake");
    t.Field<&HYColors::DynamicAsleep>("DynamicAsleep");
    t.Field<&HYColors::DynamicInActive>("DynamicInActive");
    t.Field<&HYColors::KinematicAwake>("KinematicAwake");
    t.Field<&HYColors::KinematicAsleep>("KinematicAsleep");
    t.Field<&HYColors::KinematicInActive>("KinematicInActive");
    t.Field<&HYColors::Sensor>("Sensor");
    t.Field<&HYColors::ParticleGroup>("ParticleGroup");
    t.Field<&HYColors::Joint>("Joint");
    t.Field<&HYColors::Raycast>("Raycast");
}

} // namespace Orbina::Physics
