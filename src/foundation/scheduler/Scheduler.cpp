#include "foundation/scheduler/Scheduler.h"

#include <limits>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Schedulers {

Timer::Timer(float delay, std::int16_t repetTimes, Task task)
    : delay(delay), repetTimes(repetTimes), residueTime(*this, delay), residueRepetTimes(repetTimes) {
    this->task.Add(std::move(task));
}

bool Timer::Fire() {
    try {
        // One look at the handler list serves both the check and the calls.
        const auto handlers = task.Snapshot();
        if (!handlers || handlers->empty()) {
            throw Runtime::NullReferenceException("No object: the reference is null.");
        }
        for (const auto& handler : *handlers) {
            handler();
        }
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
    for (std::size_t i = 0; i < timers.size(); ++i) {
        if (timers[i].live) {
            Timer& timer = *timers[i].timer;
            timer.residueTime.seconds_ = residues_[i];
            timer.owner_ = nullptr;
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
    if (scheduled_ == 0) {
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

    std::size_t index = 0;
    while (true) {
        // Until a timer is due no task runs, so counting the others down in one pass over the times
        // is the same as advancing them one by one. The node found is due or stopped.
        index = CountDown(index, elapsed);
        if (index >= timers.size()) {
            break;
        }
        if (!timers[index].live) {
            ++index;
            continue;
        }
        // The node after this one is noted before the timer runs: timers its task appends are
        // reached in this walk only when this was not the last node.
        const std::size_t next = timers.size() == scheduled_ ? index + 1 : SkipStopped(index + 1);
        const bool last = next >= timers.size();
        // Kept alive by its node until the walk's sweep, even when its task stops it; the task may
        // append timers, which moves the nodes but not the timer.
        Timer* timer = timers[index].timer.get();
        // Its time runs out in this frame (the count-down found so): it fires.
        residues_[index] -= elapsed;
        if (timer->Fire() && timer->owner_ != nullptr) {
            timer->owner_->Unlink(*timer);
        }
        if (last) {
            break;
        }
        // Nodes the task stopped, the noted one among them, are passed over by the count-down.
        index = next;
    }
}

void Scheduler::Append(const std::shared_ptr<Timer>& timer) {
    residues_.push_back(timer->residueTime.seconds_);
    timers.push_back(Timer::Node{timer, true});
    timer->node_ = timers.size() - 1;
    timer->owner_ = this;
    ++scheduled_;
}

void Scheduler::Unlink(Timer& timer) {
    auto& node = timers[timer.node_];
    float& residue = residues_[timer.node_];
    timer.residueTime.seconds_ = residue;
    // Never due in a count-down; the walk passes over it.
    residue = std::numeric_limits<float>::infinity();
    timer.owner_ = nullptr;
    timer.node_ = 0;
    --scheduled_;
    node.live = false;
    needsSweep_ = true;
    if (walking_ > 0) {
        return;
    }
    // May release the last reference to the timer: nothing touches it afterwards.
    auto released = std::move(node.timer);
    if (timers.size() - scheduled_ > scheduled_) {
        Sweep();
    }
}

std::size_t Scheduler::SkipStopped(std::size_t index) const {
    while (index < timers.size() && !timers[index].live) {
        ++index;
    }
    return index;
}

void Scheduler::Sweep() {
    needsSweep_ = false;
    // The timers that stopped nodes still hold go last, once the table is whole again (letting go
    // of one may run code that schedules or stops timers).
    std::vector<std::shared_ptr<Timer>> released;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < timers.size(); ++i) {
        auto& node = timers[i];
        if (!node.live) {
            if (node.timer) {
                released.push_back(std::move(node.timer));
            }
            continue;
        }
        if (kept != i) {
            timers[kept] = std::move(node);
            residues_[kept] = residues_[i];
        }
        timers[kept].timer->node_ = kept;
        ++kept;
    }
    timers.resize(kept);
    residues_.resize(kept);
}

} // namespace Orbina::Framework::Schedulers
