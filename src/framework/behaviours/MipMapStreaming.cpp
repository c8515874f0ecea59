/*
 * Writes the component's mip settings into the global QualitySettings and later restores the
 * texture limit.
 */
#include "framework/behaviours/MipMapStreaming.h"

#include "platform/engine/QualitySettings.h"

namespace Orbina::Framework::Lunexs {

using Engine::QualitySettings;

void MipMapStreaming::Start() {
    // Must be read before the limit is overwritten below, or masterLevel itself would be restored.
    limitBefore_ = QualitySettings::MasterTextureLimit();
    started_ = true;
    QualitySettings::SetStreamingMipmapsActive(true);
    QualitySettings::SetStreamingMipmapsMaxLevelReduction(maxLevel);
    QualitySettings::SetMasterTextureLimit(masterLevel);
}

void MipMapStreaming::OnDestroy() {
    if (started_) {
        QualitySettings::SetMasterTextureLimit(limitBefore_);
    }
}

} // namespace Orbina::Framework::Lunexs
