/*
 * Keeps one shared reference to the console, filled by the first Init and handed out by Current.
 */
#include "platform/console/DebugConsole.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Console {

namespace {

Engine::Ref<DebugConsole>& Running() {
    static Engine::Ref<DebugConsole> console;
    return console;
}

} // namespace

void DebugConsole::Init() {
    if (Running())
        return;
    auto object = Engine::GameObject::Create(kObjectName);
    // Filling the reference is what makes a later Init return at the check above.
    Running() = object->AddComponent<DebugConsole>();
    Engine::Object::DontDestroyOnLoad(object);
}

Engine::Ref<DebugConsole> DebugConsole::Current() {
    return Running();
}

} // namespace Console
