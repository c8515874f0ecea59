/*
 * Runs handlers at a chosen time of an animation clip. Adding a handler builds a name from clip,
 * time and argument; a name already in eventsMap only gains the handler, while a new one also puts
 * a marker on the clip. When that marker fires, OnAnimEvent finds the event through the name the
 * marker carries and invokes it. New events need the animator, which Awake fetches, because the
 * clip is searched among its clips.
 */
#include "modules/animation/AnimEventListener.h"

#include <charconv>

#include "modules/animation/AnimatorExtension.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Format.h"

namespace Orbina::Modules::Animators {

namespace {

// The shortest text that reads back as the same float.
std::string TimeText(float time) {
    char buffer[32];
    // Without a format argument to_chars picks the shorter of fixed and scientific notation,
    // whatever the locale: 0.5f gives "0.5" and 100000.0f gives "1e+05".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, time);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

} // namespace

// --- AnimEvent -------------------------------------------------------------------------------------

AnimEventListener::AnimEvent::AnimEvent(Runtime::Boxed arg, ObjectDelegate callback) : arg0(std::move(arg)) {
    m_objectEvent.Add(std::move(callback));
}

AnimEventListener::AnimEvent::AnimEvent(VoidDelegate callback) {
    m_voidEvent.Add(std::move(callback));
}

void AnimEventListener::AnimEvent::RemoveAllListeners() {
    m_objectEvent.Clear();
    m_voidEvent.Clear();
}

void AnimEventListener::AnimEvent::Invoke() const {
    // Both chains can be filled, as AddEvent1 and AddEvent2 with a null argument share a name; the
    // handlers without argument then stay silent.
    if (!m_objectEvent.Empty()) {
        m_objectEvent.Raise(arg0);
        return;
    }
    m_voidEvent.Raise();
}

// --- AnimEventListener -----------------------------------------------------------------------------

std::shared_ptr<AnimEventListener>
AnimEventListener::Get(const std::shared_ptr<Engine::GameObject>& gameObject) {
    if (!gameObject || gameObject->IsDestroyed()) {
        return nullptr;
    }
    if (auto listener = gameObject->GetComponent<AnimEventListener>().Lock()) {
        return listener;
    }
    return gameObject->AddComponent<AnimEventListener>().Lock();
}

void AnimEventListener::Awake() {
    animator = GetComponent<Engine::Animator>();
}

void AnimEventListener::OnDestroy() {
    ClearEventsMap();
}

// An id is the argument's position in arguments_ plus one. Entries stay even when their events are
// removed, because a shifted position would give an argument another one's event name. From an
// empty list, the first argument gets "1", a different one "2", and a value equal to the first "1"
// again.
std::string AnimEventListener::ArgumentId(const Runtime::Boxed& arg0) {
    if (arg0.IsNull()) {
        return "0";
    }
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        if (arguments_[i] == arg0) {
            return std::to_string(i + 1);
        }
    }
    arguments_.push_back(arg0);
    return std::to_string(arguments_.size());
}

std::string AnimEventListener::GetAnimEventName(const std::string& animName, float time,
                                                const Runtime::Boxed& arg0) {
    // Clip "run" at 0.5 gives "run_0.5_0" without an argument and "run_0.5_1" with the argument
    // numbered 1.
    return animName + "_" + TimeText(time) + "_" + ArgumentId(arg0);
}

bool AnimEventListener::AddEvent1(const std::string& animName, float time, VoidDelegate callback) {
    const std::string name = GetAnimEventName(animName, time);
    if (auto* existing = eventsMap.Find(name)) {
        (*existing)->AddListener(std::move(callback));
        return true;
    }
    auto event = std::make_shared<AnimEvent>(std::move(callback));
    event->animName = animName;
    event->animEventname = name;
    return Attach(event, time);
}

bool AnimEventListener::AddEvent2(const std::string& animName, float time, ObjectDelegate callback,
                                  Runtime::Boxed arg0) {
    // The name is built before arg0 is moved into the new event, since a moved-from arg0 could no
    // longer be relied on to identify the argument.
    const std::string name = GetAnimEventName(animName, time, arg0);
    if (auto* existing = eventsMap.Find(name)) {
        (*existing)->AddListener(std::move(callback));
        return true;
    }
    auto event = std::make_shared<AnimEvent>(std::move(arg0), std::move(callback));
    event->animName = animName;
    event->animEventname = name;
    return Attach(event, time);
}

bool AnimEventListener::Attach(const std::shared_ptr<AnimEvent>& event, float time) {
    event->time = time;
    auto animatorNow = animator.Lock();
    std::shared_ptr<Engine::AnimationClip> clip;
    if (animatorNow) {
        for (const auto& candidate : AnimatorExtension::GetClips(animatorNow)) {
            if (candidate && candidate->Name() == event->animName) {
                clip = candidate;
                break;
            }
        }
    }
    // Also reached when there is no animator. Nothing has been stored in eventsMap yet, so a
    // failed add leaves no event behind and a later try searches the clips again.
    if (!clip || clip->IsDestroyed()) {
        auto owner = GameObject().Lock();
        Engine::Debug::LogWarning(Runtime::Format("not found animation clip #{0}# on GameObject #{1}#",
                                                  event->animName, owner ? owner->Name() : std::string()));
        return false;
    }
    auto marker = std::make_shared<Engine::AnimationEvent>();
    marker->time = time;
    marker->functionName = "OnAnimEvent";
    marker->stringParameter = event->animEventname;
    eventsMap.Set(event->animEventname, event);
    clip->AddEvent(marker);
    return true;
}

void AnimEventListener::RemoveEvent(const std::string& animName) {
    // Names are collected first, so that eventsMap is not changed while the loop walks it.
    std::vector<std::string> names;
    for (const auto& [name, event] : eventsMap) {
        if (event->animName == animName) {
            names.push_back(name);
        }
    }
    for (const auto& name : names) {
        (*eventsMap.Find(name))->RemoveAllListeners();
        eventsMap.Remove(name);
    }
}

void AnimEventListener::RemoveEvent(const std::string& animName, float time) {
    std::vector<std::string> names;
    for (const auto& [name, event] : eventsMap) {
        // The event keeps the float it was added with, so the same value matches exactly; a
        // recomputed time that differs in its last bit does not.
        if (event->animName == animName && event->time == time) {
            names.push_back(name);
        }
    }
    for (const auto& name : names) {
        (*eventsMap.Find(name))->RemoveAllListeners();
        eventsMap.Remove(name);
    }
}

void AnimEventListener::OnAnimEvent(const std::shared_ptr<Engine::AnimationEvent>& marker) {
    if (!marker) {
        return;
    }
    if (auto* event = eventsMap.Find(marker->stringParameter)) {
        auto keep = *event; // a handler may remove the event
        keep->Invoke();
    }
}

// The events remain in eventsMap, so a later add under the same name reuses the event and its
// marker instead of attaching a second one.
void AnimEventListener::ClearEventsMap() {
    for (const auto& [name, event] : eventsMap) {
        event->RemoveAllListeners();
    }
}

void AnimEventListener::Print() const {
    for (const auto& [name, event] : eventsMap) {
        Engine::Debug::Log(Runtime::Format("eventName:{0}", name));
    }
}

} // namespace Orbina::Modules::Animators
