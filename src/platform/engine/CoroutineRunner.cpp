/*
 * Runs frame routines as a list of small state machines. Start takes the first step at once; each
 * step ends by finishing, failing or yielding an instruction, which Wait turns into a state that
 * later passes test with IsDue. A nested routine is an entry of its own, linked to its parent, and
 * a stop or failure ends the chain from its root. Waits are stamped with a pass and a frame
 * number, and only the end-of-frame pass advances the frame, so it must run once per frame, after
 * the update pass.
 */
#include "platform/engine/CoroutineRunner.h"

#include <algorithm>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

namespace CoroutineDetail {

// Passes test the wait states and AfterChild; a routine in Child is moved on only by Finished.
enum class State {
    Running,
    NextFrame,
    EndOfFrame,
    FixedUpdate,
    Seconds,
    SecondsRealtime,
    Condition, // until/while, custom, async operation, IsDone()
    Child,     // waits for `child` to end
    AfterChild,
    Done,
};

struct Routine {
    Coroutine coroutine;
    const CoroutineRunner* runner = nullptr;
    std::weak_ptr<void> owner;
    // Tells a routine whose owner has died from one that never had an owner; the weak pointer is
    // expired in both cases.
    bool owned = false;
    // The owner's address, used only for comparison in StopAll.
    const void* ownerKey = nullptr;
    // A plain back link, since the parent already holds the child by shared_ptr and two such links
    // would form a cycle.
    Routine* parent = nullptr;
    std::shared_ptr<Routine> child;

    State state = State::Running;
    // Set while the routine's step or poll is on the call stack; End must not destroy the
    // coroutine frame then.
    bool executing = false;
    std::uint64_t pass = 0;  // pass in which the wait began
    std::uint64_t frame = 0; // frame in which the wait began
    double due = 0.0;
    std::function<bool()> ready;

    bool OwnerGone() const { return owned && owner.expired(); }
    Routine& Root() {
        Routine* r = this;
        while (r->parent) {
            r = r->parent;
        }
        return *r;
    }
};

} // namespace CoroutineDetail

using CoroutineDetail::Routine;
using CoroutineDetail::State;

namespace {

// Merges one lambda per alternative into a single visitor for std::visit, so an instruction type
// without a handler fails to compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// expired() is true for an expired pointer and an empty one alike. Comparing owners both ways
// matches only a pointer that never had a control block.
bool IsEmpty(const std::weak_ptr<void>& p) {
    std::weak_ptr<void> none;
    return !p.owner_before(none) && !none.owner_before(p);
}

} // namespace

bool CoroutineHandle::IsRunning() const {
    auto r = routine_.lock();
    // A dead owner counts as stopped at once, even before the next pass cleans the routine up.
    return r && r->state != State::Done && !r->OwnerGone();
}

CoroutineRunner& CoroutineRunner::Instance() {
    static CoroutineRunner instance;
    return instance;
}

CoroutineRunner::CoroutineRunner() = default;

// Marks every routine Done before clear() destroys the coroutine frames, so destructors run there
// see their handles as stopped.
CoroutineRunner::~CoroutineRunner() {
    for (auto& r : routines_) {
        r->state = State::Done;
        r->child.reset();
    }
    routines_.clear();
}

// An empty function falls back to the engine's Time. Pending waits keep the due time taken from
// the earlier clock.
void CoroutineRunner::SetClock(std::function<double()> scaledTime, std::function<double()> unscaledTime) {
    scaledTime_ = std::move(scaledTime);
    unscaledTime_ = std::move(unscaledTime);
}

double CoroutineRunner::ScaledNow() const {
    return scaledTime_ ? scaledTime_() : static_cast<double>(Time::TimeSinceStart());
}

double CoroutineRunner::UnscaledNow() const {
    return unscaledTime_ ? unscaledTime_() : static_cast<double>(Time::UnscaledTime());
}

CoroutineHandle CoroutineRunner::Start(std::weak_ptr<void> owner, Coroutine routine) {
    if (!routine) {
        throw Runtime::ArgumentNullException("routine");
    }
    auto r = std::make_shared<Routine>();
    r->runner = this;
    r->owned = !IsEmpty(owner);
    if (r->owned) {
        auto alive = owner.lock();
        if (!alive) {
            // The owner is already gone: the routine is dropped without running and the handle is
            // empty.
            return {};
        }
        r->ownerKey = alive.get();
    }
    r->owner = std::move(owner);
    r->coroutine = std::move(routine);
    // Listed before its first step, so a StopAll made from within that step finds it.
    routines_.push_back(r);
    Step(r);
    return CoroutineHandle(r);
}

void CoroutineRunner::Stop(const CoroutineHandle& handle) {
    auto r = handle.routine_.lock();
    if (r && r->runner == this) {
        End(r->Root());
    }
}

void CoroutineRunner::StopAll(const void* owner) {
    // Routines without an owner have a null key, so a null argument would otherwise match them
    // all.
    if (!owner) {
        return;
    }
    // Ending a routine runs destructors that may start others and grow the list, hence the index
    // and the copied pointer instead of iterators and references.
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        RoutinePtr r = routines_[i];
        if (r->ownerKey == owner && r->state != State::Done) {
            End(r->Root());
        }
    }
}

void CoroutineRunner::RunFixedUpdate() {
    RunPass(Pass::FixedUpdate);
}
void CoroutineRunner::RunUpdate() {
    RunPass(Pass::Update);
}
void CoroutineRunner::RunEndOfFrame() {
    RunPass(Pass::EndOfFrame);
}

void CoroutineRunner::RunPass(Pass pass) {
    ++pass_;
    // Counts passes in progress, since a step may itself run a pass.
    ++depth_;
    // Routines started or nested during this pass sit beyond `count` and wait for the next one.
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutinePtr r = routines_[i];
        if (r->state == State::Done) {
            continue;
        }
        if (r->OwnerGone()) {
            End(r->Root());
            continue;
        }
        // A wait's predicate may stop its own routine; the frame then goes only after the poll.
        bool due = false;
        r->executing = true;
        try {
            due = IsDue(*r, pass);
        } catch (...) {
            // Cleared before Fail, so that End can destroy the coroutine frame.
            r->executing = false;
            Fail(*r, std::current_exception());
            continue;
        }
        r->executing = false;
        if (r->state == State::Done) {
            // End skipped the coroutine frame while the poll was executing, so it is destroyed
            // here.
            r->coroutine.Reset();
            continue;
        }
        if (due) {
            Step(r);
        }
    }
    --depth_;
    if (pass == Pass::EndOfFrame) {
        // A routine that yields null in frame 5 is stamped 5; the count becomes 6 here and the
        // next update pass resumes it.
        ++frame_;
    }
    // Only the outermost pass removes entries, because erasing in an inner one would shift the
    // indices an outer loop is using.
    if (depth_ == 0) {
        std::erase_if(routines_, [](const RoutinePtr& r) { return r->state == State::Done; });
    }
}

bool CoroutineRunner::IsDue(Routine& r, Pass pass) {
    switch (r.state) {
    case State::FixedUpdate:
        // A wait begun in pass 7 is refused for the rest of pass 7 and accepted by the next fixed
        // pass.
        return pass == Pass::FixedUpdate && r.pass < pass_;
    case State::EndOfFrame:
        return pass == Pass::EndOfFrame && r.pass < pass_;
    // Any kind of pass will do, so a parent whose child ended in the update pass can go on at the
    // end of the same frame.
    case State::AfterChild:
        return r.pass < pass_;
    case State::NextFrame:
    case State::Seconds:
    case State::SecondsRealtime:
    case State::Condition:
        // This applies to timed waits too: WaitForSeconds{0} still lasts until the next frame.
        if (pass != Pass::Update || r.frame >= frame_) {
            return false;
        }
        if (r.state == State::Seconds) {
            return ScaledNow() >= r.due;
        }
        if (r.state == State::SecondsRealtime) {
            return UnscaledNow() >= r.due;
        }
        if (r.state == State::Condition) {
            return r.ready();
        }
        return true;
    case State::Running:
    case State::Child:
    case State::Done:
        return false;
    }
    return false;
}

void CoroutineRunner::Step(const RoutinePtr& routine) {
    RoutinePtr keep = routine; // NOLINT(performance-unnecessary-copy-initialization): the step may drop every
                               // other reference to it
    Routine& r = *keep;
    if (r.state == State::Done) {
        return;
    }
    r.state = State::Running;
    // Frees what the finished wait had captured before the routine goes on.
    r.ready = nullptr;
    r.executing = true;
    auto handle = r.coroutine.handle_;
    handle.resume();
    r.executing = false;
    if (r.state == State::Done) {
        // Stopped during its own step.
        r.coroutine.Reset();
        return;
    }
    auto& promise = handle.promise();
    // The promise stores an exception instead of letting resume() throw. It is checked before
    // done(), which is also true for a routine that threw.
    if (promise.exception) {
        Fail(r, std::exchange(promise.exception, nullptr));
        return;
    }
    if (handle.done()) {
        Finished(r);
        return;
    }
    // Moves the instruction out, so the promise does not keep its captures or nested routine
    // alive.
    Wait(keep, std::exchange(promise.current, std::monostate{}));
}

void CoroutineRunner::Wait(const RoutinePtr& routine, CoroutineDetail::Instruction instruction) {
    Routine& r = *routine;
    r.pass = pass_;
    r.frame = frame_;
    std::visit(Overloaded{
                   [&](std::monostate) { r.state = State::NextFrame; },
                   [&](WaitForEndOfFrame) { r.state = State::EndOfFrame; },
                   [&](WaitForFixedUpdate) { r.state = State::FixedUpdate; },
                   [&](const WaitForSeconds& w) {
                       r.state = State::Seconds;
                       // Stored as an absolute time: 0.5 s requested at 10.0 is due at 10.5, and
                       // the first update pass at or after that resumes it.
                       r.due = ScaledNow() + w.seconds;
                   },
                   [&](const WaitForSecondsRealtime& w) {
                       r.state = State::SecondsRealtime;
                       r.due = UnscaledNow() + w.seconds;
                   },
                   [&](WaitUntil& w) {
                       r.state = State::Condition;
                       r.ready = std::move(w.predicate);
                   },
                   [&](WaitWhile& w) {
                       r.state = State::Condition;
                       r.ready = [p = std::move(w.predicate)] {
                           return !p();
                       };
                   },
                   [&](std::shared_ptr<CustomYieldInstruction>& c) {
                       r.state = State::Condition;
                       r.ready = [c = std::move(c)] {
                           return !c->KeepWaiting();
                       };
                   },
                   [&](std::shared_ptr<AsyncOperation>& op) {
                       r.state = State::Condition;
                       r.ready = [op = std::move(op)] {
                           return op->IsDone();
                       };
                   },
                   [&](CoroutineDetail::PollDone& poll) {
                       r.state = State::Condition;
                       r.ready = std::move(poll.isDone);
                   },
                   [&](Coroutine& nested) {
                       auto child = std::make_shared<Routine>();
                       child->runner = this;
                       // The child shares the parent's owner, so the owner's death or StopAll
                       // reaches it as well.
                       child->owner = r.owner;
                       child->owned = r.owned;
                       child->ownerKey = r.ownerKey;
                       child->parent = &r;
                       child->coroutine = std::move(nested);
                       r.child = child;
                       // The link and the state are set before the child's first step, because the
                       // child may end in that step and Finished wakes only a parent in Child.
                       r.state = State::Child;
                       routines_.push_back(child);
                       Step(child);
                   },
               },
               instruction);
}

void CoroutineRunner::Finished(Routine& r) {
    r.state = State::Done;
    r.coroutine.Reset();
    if (Routine* parent = r.parent; parent && parent->state == State::Child) {
        // The parent is not resumed from here; the new stamp makes it wait for a later pass.
        parent->state = State::AfterChild;
        parent->pass = pass_;
        parent->frame = frame_;
        // May drop a reference to r itself; Step's own copy keeps it alive until it returns.
        parent->child.reset();
    }
}

// The error is logged and not rethrown in the parent, so a parent cannot catch what its nested
// routine throws.
void CoroutineRunner::Fail(Routine& r, const std::exception_ptr& error) {
    Debug::LogException(error);
    End(r.Root());
}

void CoroutineRunner::End(Routine& r) {
    if (r.state == State::Done) {
        return;
    }
    // Set first, so a destructor that stops the same routine again returns at the check above.
    r.state = State::Done;
    // Children end before their parent, so the innermost coroutine frame is destroyed first.
    if (auto child = std::move(r.child)) {
        End(*child);
    }
    // Destroying a coroutine that is not suspended is undefined behaviour; Step or RunPass resets
    // it once control returns.
    if (!r.executing) {
        r.coroutine.Reset();
    }
}

} // namespace Engine
