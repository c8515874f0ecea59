#pragma once
// Named events on clips: each event is a marker at a clip time whose handler, "OnAnimEvent",
// looks the event up by the marker's text (the event's name) and runs its handlers. An event has
// one argument object, a chain of handlers taking it and a chain taking nothing; when the first
// chain has handlers only it runs.
//
// Event names are the clip name, "_", the time in its shortest round-trip text, "_" and the
// argument's id: the listener numbers each distinct argument (equal values, or the same object)
// from 1 in the order it first sees them, and "no argument" is 0. So the events without argument
// at one clip and time share one name, and distinct arguments make distinct events.
//
// Markers stay on their clips when events are removed (they then find no event and do nothing)
// and when the listener goes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/animation/AnimationEvent.h"
#include "platform/engine/animation/Animator.h"
#include "platform/runtime/BoxedDictionary.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Animators {

using VoidDelegate = Runtime::Delegate<void()>;
using ObjectDelegate = Runtime::Delegate<void(Runtime::Boxed)>;

class AnimEventListener : public Engine::Behaviour {
public:
    class AnimEvent {
    public:
        Runtime::Boxed arg0;
        std::string animName;
        std::string animEventname;
        // The clip time the event was made for, so that events are removed by clip and time.
        float time = 0.0f;

        AnimEvent(Runtime::Boxed arg, ObjectDelegate callback);
        explicit AnimEvent(VoidDelegate callback);

        void AddListener(ObjectDelegate callback) { m_objectEvent.Add(std::move(callback)); }
        void RemoveListener(const ObjectDelegate& callback) { m_objectEvent.Remove(callback); }
        void AddListener(VoidDelegate callback) { m_voidEvent.Add(std::move(callback)); }
        void RemoveListener(const VoidDelegate& callback) { m_voidEvent.Remove(callback); }
        void RemoveAllListeners();
        // The argument handlers with arg0 when there are any, else the handlers without argument.
        void Invoke() const;

        bool HasObjectListeners() const { return !m_objectEvent.Empty(); }
        bool HasVoidListeners() const { return !m_voidEvent.Empty(); }

    private:
        Runtime::Event<Runtime::Boxed> m_objectEvent;
        Runtime::Event<> m_voidEvent;
    };

    Engine::Ref<Engine::Animator> animator;
    Runtime::OrderedDictionary<std::string, std::shared_ptr<AnimEvent>> eventsMap;

    AnimEventListener() = default;
    // A copy starts with no events.
    AnimEventListener(const AnimEventListener& other) : Behaviour(other) {}

    // The object's listener, added when missing; null for a null object.
    static std::shared_ptr<AnimEventListener> Get(const std::shared_ptr<Engine::GameObject>& gameObject);

    // An event without argument: an existing name gets the handler, else a new event and its
    // marker on the clip. False, with a warning, when the animator has no clip of that name.
    bool AddEvent1(const std::string& animName, float time, VoidDelegate callback);
    // The same with an argument.
    bool AddEvent2(const std::string& animName, float time, ObjectDelegate callback, Runtime::Boxed arg0);
    // Every event of the clip.
    void RemoveEvent(const std::string& animName);
    // The events of the clip at that time (exactly).
    void RemoveEvent(const std::string& animName, float time);
    std::string GetAnimEventName(const std::string& animName, float time,
                                 const Runtime::Boxed& arg0 = Runtime::Boxed());
    // The handler of the "OnAnimEvent" markers.
    void OnAnimEvent(const std::shared_ptr<Engine::AnimationEvent>& marker);
    // Empties every event's handlers; the names stay.
    void ClearEventsMap();
    // "eventName:<name>" for each event, one line each, to the engine log.
    void Print() const;

    void Awake() override;
    void OnDestroy() override;

private:
    bool Attach(const std::shared_ptr<AnimEvent>& event, float time);
    std::string ArgumentId(const Runtime::Boxed& arg0);

    std::vector<Runtime::Boxed> arguments_;
};

ORBINA_TYPE(AnimEventListener::AnimEvent, "Orbina.Modules.Animators.AnimEventListener+AnimEvent",
            "orbina_modules_animation") {
    using E = AnimEventListener::AnimEvent;
    t.Constructor<Runtime::Boxed, ObjectDelegate>();
    t.Constructor<VoidDelegate>();
    ORBINA_FIELD(arg0);
    ORBINA_FIELD(animName);
    ORBINA_FIELD(animEventname);
    t.Method<static_cast<void (E::*)(ObjectDelegate)>(&E::AddListener)>("AddListener");
    t.Method<static_cast<void (E::*)(VoidDelegate)>(&E::AddListener)>("AddListener");
    t.Method<static_cast<void (E::*)(const ObjectDelegate&)>(&E::RemoveListener)>("RemoveListener");
    t.Method<static_cast<void (E::*)(const VoidDelegate&)>(&E::RemoveListener)>("RemoveListener");
    ORBINA_METHOD(RemoveAllListeners);
    ORBINA_METHOD(Invoke);
}

ORBINA_TYPE(AnimEventListener, "Orbina.Modules.Animators.AnimEventListener", "orbina_modules_animation") {
    using L = AnimEventListener;
    t.Base<Engine::Object>();
    t.Method<&L::Get>("Get");
    ORBINA_METHOD(AddEvent1);
    ORBINA_METHOD(AddEvent2);
    t.Method<static_cast<void (L::*)(const std::string&)>(&L::RemoveEvent)>("RemoveEvent");
    t.Method<static_cast<void (L::*)(const std::string&, float)>(&L::RemoveEvent)>("RemoveEvent");
    t.Method<&L::GetAnimEventName>("GetAnimEventName").Defaults({Runtime::Boxed()});
    ORBINA_METHOD(OnAnimEvent);
    ORBINA_METHOD(ClearEventsMap);
    ORBINA_METHOD(Print);
}

} // namespace Orbina::Modules::Animators
