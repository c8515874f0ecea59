#include "physics/components/HYDrawParticleSystem.h"

#include "physics/components/HYParticleSystem.h"

namespace Orbina::Physics {

void HYDrawParticleSystem::Initialise(HYParticleSystem& partsys) {
    sys = Engine::Ref<HYParticleSystem>(&partsys);
}

void HYDrawParticleSystem::UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata) {
    (void)partdata;
}

void HYDrawParticleSystem::UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& allpartdata,
                                           bool multi) {
    (void)multi;
    std::vector<std::shared_ptr<HYParticle>> mine;
    for (const auto& record : allpartdata) {
        if (record->UserData == DrawParticlesWithThisUserData)
            mine.push_back(record);
    }
    UpdateParticles(mine);
}

} // namespace Orbina::Physics
