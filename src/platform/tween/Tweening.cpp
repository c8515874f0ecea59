/*
 * Keeps one shared list of tweens and moves it forward once per frame. Creation calls put their
 * tween in the list through Track, which also makes sure the current Player calls Update in its
 * tween phase. Update advances the free tweens, kills finished ones that kill themselves, and then
 * drops dead or sequenced entries. The kill calls only mark tweens through their Kill method; the
 * entries stay listed until the next Update, except in Clear, which empties the list at once.
 */
#include "platform/tween/Tweening.h"

#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/engine/Time.h"

namespace Tween {
namespace {

struct State {
    std::vector<std::shared_ptr<::Tween::Tween>> tweens;
    // True while the current Player holds our phase hook; the hook's captured token clears it (and
    // kills every tween) when the Player forgets its hooks.
    std::shared_ptr<bool> hooked;
};

State& GetState() {
    static State state;
    return state;
}

// Ties the tweens' life to the phase hook: the hook's closure owns the token, so the destructor
// runs when the last copy of that closure is destroyed.
struct HookToken {
    explicit HookToken(std::shared_ptr<bool> flag) : hooked(std::move(flag)) {}
    HookToken(const HookToken&) = delete;
    HookToken& operator=(const HookToken&) = delete;
    // The Player is going: its tweens go with it, so none outlives the objects it animates.
    ~HookToken() {
        *hooked = false;
        Tweening::Clear();
    }
    std::shared_ptr<bool> hooked;
};

void EnsureHook() {
    auto& state = GetState();
    // The flag is read through the shared pointer, so a token's destruction shows here and the
    // next tracked tween installs a new hook.
    if (state.hooked && *state.hooked)
        return;
    auto* player = Engine::Player::Current();
    // Without a Player the tween is still listed; a later Track tries again to install the hook.
    if (!player)
        return;
    // A new flag for each hook, so that a token clears the flag it was made with and not that of a
    // later hook.
    state.hooked = std::make_shared<bool>(true);
    auto token = std::make_shared<HookToken>(state.hooked);
    player->AddPhaseHook(Engine::Phase::Tween, [token] { Tweening::Update(); });
}

bool Matches(const ::Tween::Tween::Id& tweenId, const ::Tween::Tween::Id& id) {
    // Index 0 is the state without an id. Testing it keeps tweens that were given none from
    // matching each other.
    return tweenId.index() != 0 && tweenId == id;
}

int KillMatching(const ::Tween::Tween::Id& id, bool complete) {
    // A copy: completions may make or kill tweens.
    const auto tweens = GetState().tweens;
    int count = 0;
    for (const auto& t : tweens)
        if (t->IsActive() && !t->IsSequenced() && Matches(t->TweenId(), id)) {
            t->Kill(complete);
            ++count;
        }
    return count;
}

} // namespace

void Tweening::Init(bool recycleAllByDefault, bool safeMode, std::optional<LogBehaviour> behaviour) {
    defaultRecyclable = recycleAllByDefault;
    useSafeMode = safeMode;
    // Without a value the current log behaviour stays as it is.
    if (behaviour)
        logBehaviour = *behaviour;
}

void Tweening::Track(const std::shared_ptr<::Tween::Tween>& tween) {
    EnsureHook();
    GetState().tweens.push_back(tween);
}

namespace {
template <class C>
std::shared_ptr<C> MakeTween(auto getter, auto setter, auto endValue, float duration) {
    auto t = std::make_shared<C>(std::move(getter), std::move(setter), endValue, duration);
    Tweening::Track(t);
    return t;
}
} // namespace

std::shared_ptr<FloatTweener> Tweening::To(Core::TweenGetter<float> getter, Core::TweenSetter<float> setter,
                                           float endValue, float duration) {
    return MakeTween<FloatTweener>(std::move(getter), std::move(setter), endValue, duration);
}

std::shared_ptr<Vector3Tweener> Tweening::To(Core::TweenGetter<Engine::Vector3> getter,
                                             Core::TweenSetter<Engine::Vector3> setter,
                                             Engine::Vector3 endValue, float duration) {
    return MakeTween<Vector3Tweener>(std::move(getter), std::move(setter), endValue, duration);
}

std::shared_ptr<ColorTweener> Tweening::To(Core::TweenGetter<Engine::Color> getter,
                                           Core::TweenSetter<Engine::Color> setter, Engine::Color endValue,
                                           float duration) {
    return MakeTween<ColorTweener>(std::move(getter), std::move(setter), endValue, duration);
}

std::shared_ptr<QuaternionTweener> Tweening::To(Core::TweenGetter<Engine::Quaternion> getter,
                                                Core::TweenSetter<Engine::Quaternion> setter,
                                                Engine::Vector3 endValue, float duration) {
    return MakeTween<QuaternionTweener>(std::move(getter), std::move(setter), endValue, duration);
}

std::shared_ptr<::Tween::Sequence> Tweening::Sequence() {
    auto s = std::make_shared<::Tween::Sequence>();
    Track(s);
    return s;
}

int Tweening::Kill(const std::string& id, bool complete) {
    return KillMatching(::Tween::Tween::Id(id), complete);
}

int Tweening::Kill(int id, bool complete) {
    return KillMatching(::Tween::Tween::Id(id), complete);
}

int Tweening::KillAll(bool complete) {
    // A copy for the same reason as in KillMatching: completions may change the list while the
    // loop runs.
    const auto tweens = GetState().tweens;
    int count = 0;
    for (const auto& t : tweens)
        if (t->IsActive() && !t->IsSequenced()) {
            t->Kill(complete);
            ++count;
        }
    return count;
}

void Tweening::Clear(bool) {
    // The list is taken out before the kills, so the loop walks a local vector that nothing called
    // from Kill can change.
    auto tweens = std::move(GetState().tweens);
    GetState().tweens.clear();
    for (const auto& t : tweens)
        t->Kill(false);
}

int Tweening::TotalActiveTweens() {
    int count = 0;
    for (const auto& t : GetState().tweens)
        if (t->IsActive() && !t->IsSequenced())
            ++count;
    return count;
}

void Tweening::Update() {
    auto& state = GetState();
    // Both steps are read once before the loop, so a callback that changes the time scale does not
    // give later tweens in this pass a different step.
    const double scaled = Engine::Time::DeltaTime();
    const double unscaled = Engine::Time::UnscaledDeltaTime();
    // Tweens made during this pass are in the list but not in the copy: they start next frame.
    const auto tweens = state.tweens;
    for (const auto& t : tweens) {
        // An earlier callback in this pass may have killed this tween or put it in a sequence,
        // while the copy still holds it.
        if (!t->IsActive() || t->IsSequenced())
            continue;
        // A throwing callback is logged and costs only its own tween's step, not the others'.
        try {
            t->Advance(t->IsIndependentUpdate() ? unscaled : scaled);
        } catch (...) {
            Engine::Debug::LogException(std::current_exception());
        }
        // This stands after the catch, so a tween that finished although its callback threw is
        // still killed. With auto-kill off, a finished tween stays active and listed.
        if (t->IsActive() && t->IsComplete() && t->AutoKill())
            t->Kill(false);
    }
    // Cleans the live list rather than the copy, so tweens made during the pass are kept. Erasing
    // waits until the loop is over and keeps the order of the rest.
    std::erase_if(state.tweens, [](const auto& t) { return !t->IsActive() || t->IsSequenced(); });
}

std::shared_ptr<::Tween::Tween> Virtual::DelayedCall(float delay, TweenCallback callback,
                                                     bool ignoreTimeScale) {
    auto s = Tweening::Sequence();
    // The interval must come before the callback, since each is appended at the sequence's end;
    // the other way round the callback would not wait. With a delay of 2 and ignoreTimeScale true,
    // the two seconds are counted in unscaled time.
    s->AppendInterval(delay);
    s->AppendCallback(std::move(callback));
    s->SetUpdate(ignoreTimeScale);
    return s;
}

} // namespace Tween
