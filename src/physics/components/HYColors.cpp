/*
 * Defines the starting values of the shared palette, which stay assignable at run time.
 */
#include "physics/components/HYColors.h"

namespace Orbina::Physics {

// The only translucent entry; the others have an alpha of 1.
Engine::Color HYColors::DefaultParticleCol{0.337f, 0.4f, 0.8f, 0.486f};
Engine::Color HYColors::Selected{0.0f, 1.0f, 1.0f, 1.0f};
// Within a body type the hue tells the type and the brightness the state: static green drops from
// 1.0 awake to 0.7 asleep and 0.3 inactive.
Engine::Color HYColors::StaticAwake{0.0f, 1.0f, 0.0f, 1.0f};
Engine::Color HYColors::StaticAsleep{0.0f, 0.7f, 0.0f, 1.0f};
Engine::Color HYColors::StaticInactive{0.0f, 0.3f, 0.0f, 1.0f};
Engine::Color HYColors::DynamicAwake{1.0f, 1.0f, 0.0f, 1.0f};
Engine::Color HYColors::DynamicAsleep{0.7f, 0.7f, 0.0f, 1.0f};
Engine::Color HYColors::DynamicInActive{0.3f, 0.3f, 0.0f, 1.0f};
Engine::Color HYColors::KinematicAwake{1.0f, 0.54f, 0.0f, 1.0f};
Engine::Color HYColors::KinematicAsleep{0.7f, 0.37f, 0.0f, 1.0f};
Engine::Color HYColors::KinematicInActive{0.3f, 0.0f, 0.0f, 1.0f};
Engine::Color HYColors::Sensor{0.75f, 0.1f, 0.75f, 1.0f};
Engine::Color HYColors::ParticleGroup{0.0f, 0.5f, 1.0f, 1.0f};
Engine::Color HYColors::Joint{1.0f, 0.24f, 0.58f, 1.0f};
Engine::Color HYColors::Raycast{0.6f, 0.6f, 0.6f, 1.0f};

} // namespace Orbina::Physics
