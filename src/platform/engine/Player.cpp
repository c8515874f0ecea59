/*
 * Drives the engine one frame at a time: Step advances the shared clock in Time::GetState() and
 * runs the phases in order, while Run, RunFrames and RunUntil only decide how long a frame lasts
 * and when to stop. A quit request merely sets a flag, which CheckQuit acts on at the start or end
 * of a Step. The constructor installs process-wide handlers and the main-thread context, and the
 * destructor takes them out again after the scenes are unloaded.
 */
#include "platform/engine/Player.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/CoroutineRunner.h"
#include "platform/engine/Debug.h"
#include "platform/engine/FrameScratch.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectLifecycle.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/TimeState.h"
#include "platform/runtime/Task.h"

namespace Engine {

namespace {

Player* g_current = nullptr;
// Grows before use, so the first Player gets 1 and 0 stands for no Player.
std::uint64_t g_lastSerial = 0;

// A step is taken when the accumulator holds the fixed delta up to this fraction of it, so that
// deltas which add up to whole steps are not a rounding error short of them.
constexpr double kStepSlack = 1e-5;

} // namespace

Player::Player() {
    // Checked before anything global is touched, so a refused second Player leaves the running
    // one's clock and context alone.
    if (g_current != nullptr) {
        throw Runtime::InvalidOperationException("Only one Player can run at a time.");
    }
    // A new player starts a new run of the clock.
    Time::GetState() = Time::State{};

    context_ = std::make_shared<MainThreadContext>([] { return Time::UnscaledTime(); });
    Runtime::MainThread::Set(context_);
    Runtime::MainThread::SetTimerSource(context_);
    Runtime::SetUnobservedTaskExceptionHandler([](std::exception_ptr error) { Debug::LogException(error); });
    // Only raises the flag, so the frame in progress can finish. The delegate is kept as a member
    // because the destructor must remove the same one.
    quitHandler_ = Runtime::Delegate<void()>([this] { quitRequested_.store(true); });
    Application::QuitRequested().Add(quitHandler_);
    serial_ = ++g_lastSerial;
    g_current = this;
}

Player::~Player() {
    // Stop hooks may add further stop hooks; those run too.
    while (!stopHooks_.empty()) {
        // Takes the batch out first: a hook that adds another then grows the new list, not the one
        // being walked, and the outer loop picks it up.
        auto hooks = std::exchange(stopHooks_, {});
        for (auto& hook : hooks) {
            ObjectLifecycle::Guard(hook);
        }
    }
    Application::QuitRequested().Remove(quitHandler_);
    SceneManager::UnloadAll();
    ObjectLifecycle::Reset();
    hooks_.clear();
    Runtime::SetUnobservedTaskExceptionHandler(nullptr);
    Runtime::MainThread::SetTimerSource(nullptr);
    Runtime::MainThread::Set(nullptr);
    Time::GetState().realtime = nullptr;
    g_current = nullptr;
}

Player* Player::Current() {
    return g_current;
}

float Player::FrameInterval() const {
    int fps = Application::TargetFrameRate();
    return 1.0f / static_cast<float>(fps > 0 ? fps : 60);
}

void Player::Step(float deltaSeconds) {
    CheckQuit();
    if (quit_) {
        return;
    }
    auto& time = Time::GetState();
    // Written so that NaN becomes 0 as well as negative values.
    float delta = deltaSeconds > 0.0f ? deltaSeconds : 0.0f;
    ++time.frameCount;
    time.unscaledDeltaTime = delta;
    // The cap comes before the scale and spares the unscaled clock: a 1 s frame at timeScale 0.5
    // adds 1/6 s to time but a full second to unscaledTime.
    time.deltaTime = std::min(delta, kMaximumDeltaTime) * time.timeScale;
    time.unscaledTime += delta;
    time.time += time.deltaTime;

    context_->FireTimers(Time::UnscaledTime());
    SceneManager::ProcessPendingOperations();
    FixedSteps();
    RunHooks(Phase::Input);
    ObjectLifecycle::RunStart();
    ObjectLifecycle::RunUpdate();
    CoroutineRunner::Instance().RunUpdate();
    RunHooks(Phase::Animation);
    AudioSource::AdvanceAll(time.unscaledDeltaTime);
    RunHooks(Phase::Audio);
    RunHooks(Phase::Tween);
    ObjectLifecycle::RunLateUpdate();
    Camera::RenderAll();
    RunHooks(Phase::Rendering);
    CoroutineRunner::Instance().RunEndOfFrame();
    ObjectLifecycle::ProcessPendingDestroys(Time::TimeSinceStart());
    context_->Drain();
    CheckQuit();
}

// With a fixed delta of 0.02, a frame of 0.05 takes two steps and leaves 0.01; another such frame
// then has 0.06 and takes three. The slack can leave the accumulator slightly below zero, which
// the next frame makes up.
void Player::FixedSteps() {
    auto& time = Time::GetState();
    accumulator_ += time.deltaTime;
    double fixed = time.fixedDeltaTime;
    while (accumulator_ >= fixed * (1.0 - kStepSlack)) {
        accumulator_ -= fixed;
        time.inFixedStep = true;
        time.fixedTime += fixed;
        ObjectLifecycle::RunFixedUpdate();
        CoroutineRunner::Instance().RunFixedUpdate();
        RunHooks(Phase::FixedStep);
        time.inFixedStep = false;
        // Read again because the callbacks of the step may have changed it.
        fixed = time.fixedDeltaTime;
    }
}

void Player::RunFrames(int frames) {
    for (int i = 0; i < frames && !quit_; ++i) {
        Step(FrameInterval());
    }
}

// `done` is asked before the quit check and once more after the last frame, so a frame that both
// finishes the work and quits still answers true.
bool Player::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) {
            return true;
        }
        if (quit_) {
            return false;
        }
        Step(FrameInterval());
    }
    return done();
}

void Player::Run() {
    using Clock = std::chrono::steady_clock;
    auto& time = Time::GetState();
    double base = time.unscaledTime;
    auto start = Clock::now();
    // Continues from the unscaled time already reached, on a steady clock that does not jump when
    // the system time is set.
    time.realtime = [base, start] {
        return base + std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto last = start;
    bool first = true;
    while (!quit_) {
        auto interval = std::chrono::duration<double>(FrameInterval());
        auto frameStart = Clock::now();
        // The first frame has no predecessor and is taken as one interval; later deltas run from
        // start to start and so include the sleep.
        float delta = first ? static_cast<float>(interval.count())
                            : static_cast<float>(std::chrono::duration<double>(frameStart - last).count());
        first = false;
        last = frameStart;
        Step(delta);
        // Counted from the start of the frame, so work time is not added to the interval; after a
        // slow frame this returns at once.
        std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(interval));
    }
    time.realtime = nullptr;
}

void Player::SetFocus(bool hasFocus) {
    ObjectLifecycle::ForEachBehaviour([hasFocus](Behaviour& b) {
        if (b.IsActiveAndEnabled()) {
            b.OnApplicationFocus(hasFocus);
        }
    });
}

void Player::SetPause(bool paused) {
    ObjectLifecycle::ForEachBehaviour([paused](Behaviour& b) {
        if (b.IsActiveAndEnabled()) {
            b.OnApplicationPause(paused);
        }
    });
}

void Player::CheckQuit() {
    if (quit_ || !quitRequested_.load()) {
        return;
    }
    // Set before the callbacks, so a Step or a second quit from inside them does nothing more.
    quit_ = true;
    // Disabled behaviours are told too, unlike for focus and pause. Saving comes afterwards, so
    // preferences set in these callbacks reach the file.
    ObjectLifecycle::ForEachBehaviour([](Behaviour& b) { b.OnApplicationQuit(); });
    ObjectLifecycle::Guard([] { PlayerPrefs::Save(); });
}

int Player::AddPhaseHook(Phase phase, std::function<void()> hook) {
    if (!hook) {
        throw Runtime::ArgumentNullException("hook");
    }
    // Ids are shared by all phases, which is why RemovePhaseHook needs no phase.
    int id = nextHookId_++;
    hooks_[phase].push_back({id, std::make_shared<const std::function<void()>>(std::move(hook))});
    return id;
}

void Player::AddStopHook(std::function<void()> hook) {
    if (!hook) {
        throw Runtime::ArgumentNullException("hook");
    }
    stopHooks_.push_back(std::move(hook));
}

bool Player::RemovePhaseHook(int id) {
    for (auto& [phase, list] : hooks_) {
        auto it = std::find_if(list.begin(), list.end(), [id](const Hook& h) { return h.id == id; });
        if (it != list.end()) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

// Works on the list as it was at the start: a hook added meanwhile waits for the next run of the
// phase, and one removed meanwhile still runs this time.
void Player::RunHooks(Phase phase) {
    auto it = hooks_.find(phase);
    if (it == hooks_.end() || it->second.empty()) {
        return;
    }
    // A copy: hooks may add and remove hooks while they run.
    static FrameScratch<std::shared_ptr<const std::function<void()>>> scratch;
    FrameScratch<std::shared_ptr<const std::function<void()>>>::Lease hooks(scratch);
    for (const auto& h : it->second) {
        hooks->push_back(h.fn);
    }
    for (const auto& fn : *hooks) {
        ObjectLifecycle::Guard(*fn);
    }
}

} // namespace Engine
