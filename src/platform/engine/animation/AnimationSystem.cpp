/*
 * Hooks one callback into the current Player's animation phase, using the Player's serial number
 * to tell whether that has been done.
 */
#include "platform/engine/animation/AnimationSystem.h"

#include <cstdint>

#include "platform/engine/Player.h"
#include "platform/engine/Time.h"
#include "platform/engine/animation/Animator.h"
#include "platform/engine/animation/Playables.h"

namespace Engine {

namespace {
std::uint64_t g_hookedSerial = 0;
} // namespace

void AnimationSystem::Attach() {
    Player* player = Player::Current();
    if (player == nullptr || player->Serial() == g_hookedSerial) {
        return;
    }
    // Recorded before the graphs are destroyed, so an Attach reached from a behaviour's destructor
    // returns at once.
    g_hookedSerial = player->Serial();
    // Graphs made under an earlier Player do not outlive it.
    Playables::PlayableGraph::DestroyAll();
    player->AddPhaseHook(Phase::Animation, [] {
        Animator::AdvanceAll(Time::DeltaTime());
        Playables::PlayableGraph::EvaluateAll(Time::DeltaTime(), Time::UnscaledDeltaTime());
    });
}

} // namespace Engine
