/*
 * Turns calls that pass a tween or sequence as the first argument into calls on that object's own
 * members. Most functions go through detail::Checked, which gives a reference or throws, and then
 * forward the remaining arguments. The setup functions hand back the pointer the member returns,
 * so a caller can feed one result into the next call. The two registration blocks at the end
 * publish the functions to scripts, and a function added to a class needs an entry there as well
 * to be registered.
 */
#pragma once
// The tween functions in the static form scripts may call them in, the tween first:
// TweenExtensions controls and asks a tween, TweenSettingsExtensions sets it up (and builds
// sequences). Each does what the tween's member of the same name does. A null tween is a
// Runtime::ArgumentNullException, except that killing it does nothing and it is never active.

#include <memory>
#include <string>

#include "platform/runtime/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace Tween {

namespace detail {
// Serves both Tween and Sequence, since T is deduced from the pointer. The pointer is taken by
// reference and no share is added, so the result is good only while the caller's pointer keeps the
// object alive. The functions here use it at once within a single expression.
template <class T>
T& Checked(const std::shared_ptr<T>& t) {
    if (!t)
        throw Runtime::ArgumentNullException("t");
    return *t;
}
} // namespace detail

class TweenExtensions {
public:
    TweenExtensions() = delete;

    // Tests the pointer itself instead of using Checked, so cleanup code can pass a tween that was
    // never made.
    static void Kill(const std::shared_ptr<Tween>& t, bool complete = false) {
        if (t)
            t->Kill(complete);
    }
    static void Pause(const std::shared_ptr<Tween>& t) { detail::Checked(t).Pause(); }
    static void Play(const std::shared_ptr<Tween>& t) { detail::Checked(t).Play(); }
    static void Complete(const std::shared_ptr<Tween>& t) { detail::Checked(t).Complete(); }
    // The && stops at a null pointer, so the member is not called and the answer is false.
    // IsPlaying and IsComplete throw for the same input, so ask this first when the tween may be
    // null.
    static bool IsActive(const std::shared_ptr<Tween>& t) { return t && t->IsActive(); }
    static bool IsPlaying(const std::shared_ptr<Tween>& t) { return detail::Checked(t).IsPlaying(); }
    static bool IsComplete(const std::shared_ptr<Tween>& t) { return detail::Checked(t).IsComplete(); }
    static float Duration(const std::shared_ptr<Tween>& t, bool includeLoops = true) {
        return detail::Checked(t).Duration(includeLoops);
    }
    static float Delay(const std::shared_ptr<Tween>& t) { return detail::Checked(t).Delay(); }
    static int Loops(const std::shared_ptr<Tween>& t) { return detail::Checked(t).Loops(); }
};

class TweenSettingsExtensions {
public:
    TweenSettingsExtensions() = delete;

    using TweenPtr = std::shared_ptr<Tween>;
    using SequencePtr = std::shared_ptr<Sequence>;

    static TweenPtr SetEase(const TweenPtr& t, Ease ease) { return detail::Checked(t).SetEase(ease); }
    // The function is taken by value and moved on, which spares a second copy of whatever it
    // captured. The callbacks and the string id below are passed the same way.
    static TweenPtr SetEase(const TweenPtr& t, EaseFunction ease) {
        return detail::Checked(t).SetEase(std::move(ease));
    }
    static TweenPtr SetDelay(const TweenPtr& t, float seconds) {
        return detail::Checked(t).SetDelay(seconds);
    }
    static TweenPtr SetLoops(const TweenPtr& t, int loops, LoopType loopType) {
        return detail::Checked(t).SetLoops(loops, loopType);
    }
    static TweenPtr SetLoops(const TweenPtr& t, int loops) { return detail::Checked(t).SetLoops(loops); }
    static TweenPtr OnComplete(const TweenPtr& t, TweenCallback action) {
        return detail::Checked(t).OnComplete(std::move(action));
    }
    static TweenPtr SetId(const TweenPtr& t, std::string id) {
        return detail::Checked(t).SetId(std::move(id));
    }
    static TweenPtr SetId(const TweenPtr& t, int id) { return detail::Checked(t).SetId(id); }
    static TweenPtr SetAutoKill(const TweenPtr& t, bool autoKillOnCompletion) {
        return detail::Checked(t).SetAutoKill(autoKillOnCompletion);
    }
    static TweenPtr SetUpdate(const TweenPtr& t, bool isIndependentUpdate) {
        return detail::Checked(t).SetUpdate(isIndependentUpdate);
    }
    // Only the tween is tested here; params goes to the member as given, null included.
    static TweenPtr SetParams(const TweenPtr& t, const std::shared_ptr<TweenParams>& params) {
        return detail::Checked(t).SetParams(params);
    }

    // From here on the first argument is a sequence, and the sequence pointer comes back, so
    // Append can be followed by Join without a cast. Checked tests s alone; the tween being added
    // is passed to the sequence as it is.
    static SequencePtr Append(const SequencePtr& s, const TweenPtr& t) {
        return detail::Checked(s).Append(t);
    }
    static SequencePtr Join(const SequencePtr& s, const TweenPtr& t) { return detail::Checked(s).Join(t); }
    static SequencePtr Insert(const SequencePtr& s, float atPosition, const TweenPtr& t) {
        return detail::Checked(s).Insert(atPosition, t);
    }
    static SequencePtr AppendInterval(const SequencePtr& s, float interval) {
        return detail::Checked(s).AppendInterval(interval);
    }
    static SequencePtr AppendCallback(const SequencePtr& s, TweenCallback callback) {
        return detail::Checked(s).AppendCallback(std::move(callback));
    }
    static SequencePtr InsertCallback(const SequencePtr& s, float atPosition, TweenCallback callback) {
        return detail::Checked(s).InsertCallback(atPosition, std::move(callback));
    }
};

ORBINA_TYPE(TweenExtensions, "Tween.TweenExtensions", "Glidex") {
    using X = TweenExtensions;
    // A default argument is not part of a function pointer's type, so it is stated again for the
    // registry. Keep it equal to the one in the declaration, or Kill(t) would mean different
    // things in C++ and in scripts.
    t.Method<&X::Kill>("Kill").Defaults({false});
    t.Method<&X::Pause>("Pause");
    t.Method<&X::Play>("Play");
    t.Method<&X::Complete>("Complete");
    t.Method<&X::IsActive>("IsActive");
    t.Method<&X::IsPlaying>("IsPlaying");
    t.Method<&X::IsComplete>("IsComplete");
    t.Method<&X::Duration>("Duration").Defaults({true});
    t.Method<&X::Delay>("Delay");
    t.Method<&X::Loops>("Loops");
}

ORBINA_TYPE(TweenSettingsExtensions, "Tween.TweenSettingsExtensions", "Glidex") {
    using X = TweenSettingsExtensions;
    using P = X::TweenPtr;
    // SetEase has two overloads, so its bare address is ambiguous as a template argument and the
    // cast picks one. The cast must match the declared parameters exactly, and each overload needs
    // an entry of its own under the shared name.
    t.Method<static_cast<P (*)(const P&, Ease)>(&X::SetEase)>("SetEase");
    t.Method<static_cast<P (*)(const P&, EaseFunction)>(&X::SetEase)>("SetEase");
    t.Method<&X::SetDelay>("SetDelay");
    t.Method<static_cast<P (*)(const P&, int, LoopType)>(&X::SetLoops)>("SetLoops");
    t.Method<static_cast<P (*)(const P&, int)>(&X::SetLoops)>("SetLoops");
    t.Method<&X::OnComplete>("OnComplete");
    t.Method<static_cast<P (*)(const P&, std::string)>(&X::SetId)>("SetId");
    t.Method<static_cast<P (*)(const P&, int)>(&X::SetId)>("SetId");
    t.Method<&X::SetAutoKill>("SetAutoKill");
    t.Method<&X::SetUpdate>("SetUpdate");
    t.Method<&X::SetParams>("SetParams");
    // The sequence functions have one overload each, so the plain address is enough. Giving one of
    // them a second overload would stop its line from compiling until a cast is added, as for
    // SetLoops and SetId above.
    t.Method<&X::Append>("Append");
    t.Method<&X::Join>("Join");
    t.Method<&X::Insert>("Insert");
    t.Method<&X::AppendInterval>("AppendInterval");
    t.Method<&X::AppendCallback>("AppendCallback");
    t.Method<&X::InsertCallback>("InsertCallback");
}

} // namespace Tween
