#pragma once
// The frame loop. One frame runs, in this order:
//   frame timers; scene operations asked for in earlier frames; fixed steps (0..n: FixedUpdate,
//   fixed-step routines, FixedStep hooks); Input hooks; Start; Update; next-frame routines;
//   Animation hooks; the audio sources' clocks; Audio and Tween hooks; LateUpdate; every camera's render
//   (Camera::RenderAll); Rendering hooks; end-of-frame routines; pending destroys; the main-thread queue.
// Fixed steps come from an accumulator of scaled time that keeps its remainder from frame to frame;
// a frame adds at most a third of a second to it (and to DeltaTime()), which caps the steps a slow
// frame can take. One Player exists at a time; destroying it runs its stop hooks, destroys every
// object (OnDisable and OnDestroy), uninstalls the main-thread context and forgets the hooks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/MainThreadContext.h"
#include "platform/runtime/Event.h"

namespace Engine {

enum class Phase { FixedStep, Input, Animation, Audio, Tween, Rendering };

class Player {
public:
    // The most scaled time one frame may add.
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

    // Installs the main-thread context and timer source and the unobserved-task-exception log.
    // Throws Runtime::InvalidOperationException while another Player exists.
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The Player that exists now, or null.
    static Player* Current();
    // A number of this Player's own, never given to another one in the process: libraries that
    // add phase hooks lazily tell a new Player from the one they hooked into.
    std::uint64_t Serial() const { return serial_; }

    // Runs one frame that lasted `deltaSeconds` (negative counts as 0). Does nothing after quit.
    void Step(float deltaSeconds);
    // Runs `frames` frames of FrameInterval() each.
    void RunFrames(int frames);
    // Runs frames of FrameInterval() until `done` answers true (checked before each frame) or
    // maxFrames ran; returns whether `done` answered true.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);
    // Runs frames paced on the wall clock at the target frame rate until the application quits.
    void Run();
    // Seconds per frame at Application::TargetFrameRate() (60 per second when it is not positive).
    float FrameInterval() const;

    // Focus and pause changes from the host: OnApplicationFocus / OnApplicationPause on every
    // active and enabled behaviour.
    void SetFocus(bool hasFocus);
    void SetPause(bool paused);
    // Application::Quit() while this Player exists ends it at the end of the frame (or before the
    // next one): OnApplicationQuit on every behaviour, PlayerPrefs::Save(), then no more frames.
    // True once the quit has been carried out.
    bool HasQuit() const { return quit_; }

    // Calls `hook` at that phase of every frame (FixedStep: once per fixed step), in the order
    // added; an exception is logged and the frame goes on. Returns an id for RemovePhaseHook.
    int AddPhaseHook(Phase phase, std::function<void()> hook);
    bool RemovePhaseHook(int id);
    // Calls `hook` once when this Player is destroyed, first, while its objects, scenes and
    // main-thread context still exist (in the order added; an exception is logged): work that can
    // only end through this Player's frames ends there instead of waiting forever.
    void AddStopHook(std::function<void()> hook);

    MainThreadContext& Context() { return *context_; }

private:
    void RunHooks(Phase phase);
    void FixedSteps();
    void CheckQuit();

    struct Hook {
        int id;
        // Shared, so that a phase's run takes its copy of the list without copying the hooks.
        std::shared_ptr<const std::function<void()>> fn;
    };

    std::shared_ptr<MainThreadContext> context_;
    std::map<Phase, std::vector<Hook>> hooks_;
    std::vector<std::function<void()>> stopHooks_;
    int nextHookId_ = 1;
    double accumulator_ = 0.0;
    std::atomic<bool> quitRequested_{false};
    bool quit_ = false;
    std::uint64_t serial_ = 0;
    Runtime::Delegate<void()> quitHandler_;
};

} // namespace Engine
