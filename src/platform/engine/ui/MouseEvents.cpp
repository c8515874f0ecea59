/*
 * Turns the left mouse button and the pointer's position into IMouseHandler messages for objects
 * with 2D colliders. EnsureHooked registers Send as an input-phase hook of the current Player.
 * Each Send looks up the object under the mouse once, then deals with the button before the hover
 * change. The pressed and hovered objects are carried from one pass to the next in a single static
 * State, and Tell drops a message whose target no longer locks.
 */
#include "platform/engine/ui/MouseEvents.h"

#include <memory>

#include "platform/engine/Collider.h"
#include "platform/engine/Messages.h"
#include "platform/engine/Player.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Collider2D.h"
#include "platform/engine/ui/Input.h"

namespace Engine {

namespace {

struct State {
    Player* hookedPlayer = nullptr;
    Ref<GameObject> hovered;
    Ref<GameObject> pressed;
};

State& Current() {
    static State state;
    return state;
}

// Owned by the hook's lambda, so the state is wiped when the last copy of that hook is destroyed.
// Without this, hookedPlayer could still hold the address of a dead player.
struct HookToken {
    ~HookToken() { Current() = State(); }
};

// The object of the nearest enabled 2D collider under the mouse, or null.
std::shared_ptr<GameObject> UnderMouse() {
    const auto camera = Camera::main().Lock();
    const auto cameraTransform = camera ? camera->Transform().Lock() : nullptr;
    if (!cameraTransform)
        return nullptr;
    const Vector3 mouse = Input::MousePosition();
    const Vector3 world = camera->ScreenToWorldPoint(Vector3(mouse.x, mouse.y, 0.0f));
    std::shared_ptr<GameObject> best;
    float bestDistance = 0.0f;
    for (const auto& ref : Object::FindObjectsOfType<Collider2D>()) {
        const auto c = ref.Lock();
        if (!c || !c->IsActiveAndEnabled() || !c->OverlapPoint(Vector2(world.x, world.y)))
            continue;
        const float distance = c->Transform().Lock()->Position().z - cameraTransform->Position().z;
        // The strict comparison keeps the collider found first when two are equally far.
        if (!best || distance < bestDistance) {
            best = c->GameObject().Lock();
            bestDistance = distance;
        }
    }
    return best;
}

void Tell(const Ref<GameObject>& target, void (IMouseHandler::*message)()) {
    if (auto go = target.Lock())
        Messages::Send<IMouseHandler>(*go, [message](IMouseHandler& h) { (h.*message)(); });
}

} // namespace

void MouseEvents::EnsureHooked() {
    auto* player = Player::Current();
    auto& state = Current();
    if (!player || player == state.hookedPlayer)
        return;
    state = State();
    state.hookedPlayer = player;
    auto token = std::make_shared<HookToken>();
    player->AddPhaseHook(Phase::Input, [token] { Send(); });
}

void MouseEvents::Send() {
    auto& state = Current();
    const Ref<GameObject> hit(UnderMouse());
    if (Input::GetMouseButtonDown(0)) {
        state.pressed = hit;
        Tell(hit, &IMouseHandler::OnMouseDown);
    } else if (Input::GetMouseButtonUp(0)) {
        // The press is cleared before any handler runs; the local copy still names the target for
        // both messages.
        const Ref<GameObject> pressed = state.pressed;
        state.pressed = nullptr;
        Tell(pressed, &IMouseHandler::OnMouseUp);
        if (pressed && pressed == hit)
            Tell(pressed, &IMouseHandler::OnMouseUpAsButton);
    } else if (Input::GetMouseButton(0)) {
        Tell(state.pressed, &IMouseHandler::OnMouseDrag);
    }
    if (!(hit == state.hovered)) {
        // Moving from A to B sends exit to A, then enter and over to B, all in one pass.
        const Ref<GameObject> left = state.hovered;
        state.hovered = hit;
        Tell(left, &IMouseHandler::OnMouseExit);
        Tell(hit, &IMouseHandler::OnMouseEnter);
    }
    Tell(state.hovered, &IMouseHandler::OnMouseOver);
}

} // namespace Engine
