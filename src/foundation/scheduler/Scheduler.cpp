#include "foundation/scheduler/Scheduler.h"

#include <iterator>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Schedulers {

Timer::Timer(float delay, std::int16_t repetTimes, Task task)
    : delay(delay), repetTimes(repetTimes), residueTime(delay), residueRepetTimes(repetTimes) {
    this->task.Add(std::move(task));
}

bool Timer::Fire() {
    try {
        if (task.Empty()) {
            throw Runtime::NullReferenceException("Object reference not set to an instance of an object.");
        }
        task.Raise();
    } catch (...) {
        Engine::Debug::LogError(Runtime::ExceptionText(std::current_exception()));
    }
    if (repetTimes >= 1) {
        residueRepetTimes -= 1;
        return residueRepetTimes <= 0;
    }
    if (repetTimes == -1) {
        residueTime = delay;
        return false;
    }
    return true;
}

void Timer::ResetTime() {
    residueTime = delay;
    residueRepetTimes = repetTimes;
}

Scheduler::~Scheduler() {
    for (const auto& node : timers) {
        if (node.live) {
            node.timer->owner_ = nullptr;
        }
    }
}

std::shared_ptr<Timer> Scheduler::Wait(float delay, std::int16_t repetTimes, Timer::Task task) {
    auto timer = std::make_shared<Timer>(delay, repetTimes, std::move(task));
    Append(timer);
    return timer;
}

std::shared_ptr<Timer> Scheduler::Wait(float delay, Timer::Task task) {
    return Wait(delay, 1, std::move(task));
}

std::shared_ptr<Timer> Scheduler::Repeat(float delay, Timer::Task task) {
    return Wait(delay, -1, std::move(task));
}

void Scheduler::Stop(const std::shared_ptr<Timer>& timer) {
    if (timer && timer->owner_ == this) {
        Unlink(*timer);
    }
}

void Scheduler::ReStart(const std::shared_ptr<Timer>& timer) {
    if (!timer) {
        throw Runtime::ArgumentNullException("timer");
    }
    timer->ResetTime();
    if (!timer->HasListNode()) {
        Append(timer);
    }
}

void Scheduler::Update() {
    updateEvent_.Raise();
    if (timers.empty()) {
        return;
    }
    const float elapsed = Engine::Time::DeltaTime();
    struct WalkScope {
        Scheduler& self;
        explicit WalkScope(Scheduler& s) : self(s) { ++self.walking_; }
        ~WalkScope() {
            if (--self.walking_ == 0 && self.needsSweep_) {
                self.Sweep();
            }
        }
    } scope(*this);

    auto it = SkipStopped(timers.begin());
    while (it != timers.end()) {
        // The node after this one is noted before the timer runs: timers its task appends are
        // reached in this walk only when this was not the last node.
        auto next = SkipStopped(std::next(it));
        // Kept alive by its node until the walk's sweep, even when its task stops it.
        Timer* timer = it->timer.get();
        if (timer->Update(elapsed) && timer->owner_ != nullptr) {
            timer->owner_->Unlink(*timer);
        }
        // When the task stopped the noted timer, go on with the first one still scheduled after it.
        it = SkipStopped(next);
    }
}

void Scheduler::Append(const std::shared_ptr<Timer>& timer) {
    timers.push_back(Timer::Node{timer, true});
    timer->node_ = std::prev(timers.end());
    timer->owner_ = this;
    ++scheduled_;
}

void Scheduler::Unlink(Timer& timer) {
    auto node = timer.node_;
    timer.owner_ = nullptr;
    timer.node_ = {};
    --scheduled_;
    if (walking_ > 0) {
        node->live = false;
        needsSweep_ = true;
    } else {
        // May release the last reference to the timer: nothing touches it afterwards.
        timers.erase(node);
    }
}

Scheduler::List::iterator Scheduler::SkipStopped(List::iterator it) {
    while (it != timers.end() && !it->live) {
        ++it;
    }
    return it;
}

void Scheduler::Sweep() {
    needsSweep_ = false;
    timers.remove_if([](const Timer::Node& node) { return !node.live; });
}

} // namespace Orbina::Framework::Schedulers
