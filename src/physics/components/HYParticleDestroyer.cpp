/*
 * Start finds the particle system and makes the query shape; each FixedUpdate then counts the
 * particles inside by kind, destroys them and reports to the listener. Counting must precede
 * destruction because it reads the particles' colour and user data. Without a particle system the
 * step does nothing.
 */
#include "physics/components/HYParticleDestroyer.h"

#include <cmath>
#include <utility>

#include "physics/api/HYAPIParticleSystems.h"
#include "physics/api/HYAPIUtility.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYManager.h"
#include "physics/components/HYParticleSystem.h"
#include "platform/engine/Transform.h"

namespace Orbina::Physics {

namespace {

// The colours content gives plain particles of each kind: (214, 160, 134) and (59, 224, 255).
const Engine::Color kDirtyColor{0.8392157f, 0.627451f, 0.5254902f, 1.0f};
const Engine::Color kNormalColor{0.23137255f, 0.8784314f, 1.0f, 1.0f};

} // namespace

// The tolerance is shared by the channels: differences of 0.03 in each pass at 0.09, while 0.04 in
// each fail at 0.12.
bool HYParticleDestroyer::colorEqual(const Engine::Color& colorA, const Engine::Color& colorB) {
    return std::abs(colorA.r - colorB.r) + std::abs(colorA.g - colorB.g) + std::abs(colorA.b - colorB.b) <=
           0.1f;
}

// Relies on the manager's Awake having filled its list; before that the lookup gives null.
void HYParticleDestroyer::Start() {
    if (auto manager = Engine::Object::FindObjectOfType<HYManager>().Lock())
        sys = Engine::Ref<HYParticleSystem>(manager->FindParticleSystem(ParticleSystemImIn));
    if (auto fixture = GetComponent<HYFixture>())
        Shape = fixture->GetShape();
}

void HYParticleDestroyer::FixedUpdate() {
    auto system = sys.Lock();
    if (!system)
        return;
    dirtyNum = 0;
    normalNum = 0;
    acidNum = 0;
    const std::vector<std::int32_t> indices = system->GetParticlesInShape(Shape, *Transform());
    // front() needs a non-empty list, even when no particle lies in the shape.
    if (indices.front() > 0) {
        // Only colour and user data are requested, so other fields of these recycled records may
        // be stale.
        for (const auto& particle :
             system->GetSelectedPartDetails(indices, false, true, false, false, false, true)) {
            switch (particle->UserData) {
            case static_cast<std::int32_t>(HYParticleType::Acid):
                ++acidNum;
                break;
            case static_cast<std::int32_t>(HYParticleType::Dirty):
                ++dirtyNum;
                break;
            // Plain particles are sorted by colour, and one matching neither reference, such as
            // pure red, counts as acid.
            case static_cast<std::int32_t>(HYParticleType::Normal):
                if (colorEqual(particle->_Color, kDirtyColor))
                    ++dirtyNum;
                else if (colorEqual(particle->_Color, kNormalColor))
                    ++normalNum;
                else
                    ++acidNum;
                break;
            // Unknown user data counts as normal, whatever the colour.
            default:
                ++normalNum;
                break;
            }
        }
    }
    const bool found = normalNum > 0 || dirtyNum > 0 || acidNum > 0;
    const Engine::Vector3 position = Transform()->Position();
    const std::int32_t destroyed = HYAPIParticleSystems::DestroyParticlesInShape(
        system->GetPtr(), Shape, position.x, position.y, Transform()->EulerAngles().z * 0.017453292f, false);
    if (destroyed > 0 && found && listener)
        listener({destroyed, normalNum, dirtyNum, acidNum});
}

void HYParticleDestroyer::OnDestroy() {
    listener = nullptr;
    // The exchange clears the field as the handle is passed on, so it is released once.
    if (Shape != nullptr)
        HYAPIUtility::ReleaseShape(std::exchange(Shape, nullptr));
}

} // namespace Orbina::Physics
