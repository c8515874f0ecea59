/*
 * Keeps three texture settings in process-wide atomics, so each getter or setter is one
 * independent load or store without a lock. Values are stored as given, with no range check, and
 * no call changes two of them together.
 */
#include "platform/engine/QualitySettings.h"

#include <atomic>

namespace Engine {

namespace {

std::atomic<bool> streaming{false};
std::atomic<int> maxLevelReduction{2};
std::atomic<int> masterTextureLimit{0};

} // namespace

bool QualitySettings::StreamingMipmapsActive() {
    return streaming.load();
}
void QualitySettings::SetStreamingMipmapsActive(bool active) {
    streaming.store(active);
}
int QualitySettings::StreamingMipmapsMaxLevelReduction() {
    return maxLevelReduction.load();
}
void QualitySettings::SetStreamingMipmapsMaxLevelReduction(int levels) {
    maxLevelReduction.store(levels);
}
int QualitySettings::MasterTextureLimit() {
    return masterTextureLimit.load();
}
void QualitySettings::SetMasterTextureLimit(int levels) {
    masterTextureLimit.store(levels);
}

} // namespace Engine
