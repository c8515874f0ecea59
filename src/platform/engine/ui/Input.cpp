/*
 * Stores injected input in one process-wide state object and answers queries from it. Setters
 * overwrite the state and getters only read it; no step here advances a frame or takes a lock.
 * Whoever feeds the input must therefore also take back the per-frame flags.
 */
#include "platform/engine/ui/Input.h"

#include <array>
#include <string>
#include <unordered_map>

#include "platform/runtime/Exceptions.h"

namespace Engine {
namespace {

// The flags are independent and reading does not clear them: after SetMouseButton(0, true, true),
// button 0 reads as down in every frame until it is set again.
struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
};

struct InputState {
    bool touchSupported = true;
    std::vector<Touch> touches;
    Vector3 mouse;
    std::array<ButtonState, 3> buttons{};
    std::unordered_map<int, ButtonState> keys;
};

InputState& State() {
    static InputState state;
    return state;
}

ButtonState Button(int button) {
    return button >= 0 && button < 3 ? State().buttons[static_cast<std::size_t>(button)] : ButtonState{};
}

// Uses find rather than the index operator, so asking about an unknown key does not add an entry.
ButtonState Key(int key) {
    auto it = State().keys.find(key);
    return it == State().keys.end() ? ButtonState{} : it->second;
}

} // namespace

bool Input::TouchSupported() {
    return State().touchSupported;
}
void Input::SetTouchSupported(bool supported) {
    State().touchSupported = supported;
}

int Input::TouchCount() {
    return static_cast<int>(State().touches.size());
}

Touch Input::GetTouch(int index) {
    // The negative test must come before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= TouchCount()) {
        throw Runtime::ArgumentOutOfRangeException("Index out of bounds: " + std::to_string(index));
    }
    return State().touches[static_cast<std::size_t>(index)];
}

// Refers to the stored list itself, so SetTouches and Reset change what the caller sees and
// invalidate references to its elements.
const std::vector<Touch>& Input::Touches() {
    return State().touches;
}

void Input::SetTouches(std::vector<Touch> touches) {
    State().touches = std::move(touches);
    // An empty list leaves the mouse where it was: after a touch at (40, 25) is lifted, the mouse
    // still reads (40, 25, 0).
    if (!State().touches.empty()) {
        const Vector2 p = State().touches.front().position;
        State().mouse = Vector3(p.x, p.y, 0.0f);
    }
}

Vector3 Input::MousePosition() {
    return State().mouse;
}
void Input::SetMousePosition(const Vector3& position) {
    State().mouse = position;
}

bool Input::GetMouseButton(int button) {
    return Button(button).held;
}
bool Input::GetMouseButtonDown(int button) {
    return Button(button).down;
}
bool Input::GetMouseButtonUp(int button) {
    return Button(button).up;
}

void Input::SetMouseButton(int button, bool held, bool pressedThisFrame, bool releasedThisFrame) {
    // Other button numbers are ignored without an error.
    if (button >= 0 && button < 3) {
        State().buttons[static_cast<std::size_t>(button)] = {held, pressedThisFrame, releasedThisFrame};
    }
}

bool Input::GetKey(int key) {
    return Key(key).held;
}
bool Input::GetKeyDown(int key) {
    return Key(key).down;
}
bool Input::GetKeyUp(int key) {
    return Key(key).up;
}

void Input::SetKey(int key, bool held, bool pressedThisFrame, bool releasedThisFrame) {
    State().keys[key] = {held, pressedThisFrame, releasedThisFrame};
}

void Input::Reset() {
    State() = InputState{};
}

} // namespace Engine
