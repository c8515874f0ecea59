#pragma once
// The injected input of the headless engine: the touches of this frame, the mouse (whose position
// follows touch 0 on touch screens), mouse buttons and keys. Tests and the host set it; it stays as
// set until changed.

#include <vector>

#include "platform/engine/EngineTypes.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
enum class TouchType { Direct = 0, Indirect = 1, Stylus = 2 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
};

class Input {
public:
    Input() = delete;

    static bool TouchSupported();
    static void SetTouchSupported(bool supported);

    static int TouchCount();
    // Throws Runtime::ArgumentOutOfRangeException outside 0..TouchCount()-1.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& Touches();
    // The touches of the coming frames; the mouse position moves to touch 0 when there is one.
    static void SetTouches(std::vector<Touch> touches);

    static Vector3 MousePosition();
    static void SetMousePosition(const Vector3& position);
    // Buttons 0 (left) to 2; others read as up.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static void SetMouseButton(int button, bool held, bool pressedThisFrame = false,
                               bool releasedThisFrame = false);

    static bool GetKey(int key);
    static bool GetKeyDown(int key);
    static bool GetKeyUp(int key);
    static void SetKey(int key, bool held, bool pressedThisFrame = false, bool releasedThisFrame = false);

    // Back to no touches, no buttons or keys, the mouse at the origin and touch support on.
    static void Reset();
};

ORBINA_TYPE(TouchPhase, "Vireo.TouchPhase", "Vireo.InputModule") {
    ORBINA_ENUM_VALUE(Began);
    ORBINA_ENUM_VALUE(Moved);
    ORBINA_ENUM_VALUE(Stationary);
    ORBINA_ENUM_VALUE(Ended);
    ORBINA_ENUM_VALUE(Canceled);
}

ORBINA_TYPE(TouchType, "Vireo.TouchType", "Vireo.InputModule") {
    ORBINA_ENUM_VALUE(Direct);
    ORBINA_ENUM_VALUE(Indirect);
    ORBINA_ENUM_VALUE(Stylus);
}

} // namespace Engine
