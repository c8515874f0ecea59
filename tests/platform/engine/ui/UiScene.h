#pragma once
// Small builders for UI test scenes: an event system, an overlay canvas with images at screen
// rectangles, a main camera with a 2D ray-caster and box colliders in world units.

#include <string>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Collider2D.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Raycasters.h"
#include "platform/engine/ui/RectTransform.h"

namespace UiScene {

inline Engine::Ref<Engine::EventSystem> MakeEventSystem() {
    auto go = Engine::GameObject::Create("EventSystem");
    return go.Lock()->AddComponent<Engine::EventSystem>();
}

inline Engine::Ref<Engine::GameObject> MakeCanvas(int sortingOrder = 0) {
    auto go = Engine::GameObject::Create("Canvas");
    auto canvas = go.Lock()->AddComponent<Engine::Canvas>();
    canvas.Lock()->sortingOrder = sortingOrder;
    go.Lock()->AddComponent<Engine::RectTransform>();
    go.Lock()->AddComponent<Engine::GraphicRaycaster>();
    return go;
}

// An image centred at (x, y) screen pixels of size w by h under `parent`.
template <class G = Engine::Image>
Engine::Ref<Engine::GameObject> MakeImage(const Engine::Ref<Engine::GameObject>& parent,
                                          const std::string& name, float x, float y, float w, float h) {
    auto go = Engine::GameObject::Create(name);
    auto p = go.Lock();
    p->Transform().Lock()->SetParent(parent.Lock()->Transform(), false);
    p->Transform().Lock()->SetPosition(Engine::Vector3(x, y, 0.0f));
    auto rect = p->AddComponent<Engine::RectTransform>();
    rect.Lock()->sizeDelta = Engine::Vector2(w, h);
    p->AddComponent<G>();
    return go;
}

// A main camera at z -10 showing 5 units up from the centre, with a 2D ray-caster.
inline Engine::Ref<Engine::Camera> MakeCamera() {
    Engine::Screen::SetResolution(800, 600);
    auto go = Engine::GameObject::Create("Main Camera");
    go.Lock()->SetTag("MainCamera");
    go.Lock()->Transform().Lock()->SetPosition(Engine::Vector3(0.0f, 0.0f, -10.0f));
    auto camera = go.Lock()->AddComponent<Engine::Camera>();
    go.Lock()->AddComponent<Engine::Physics2DRaycaster>();
    return camera;
}

inline Engine::Ref<Engine::GameObject> MakeBox(const std::string& name, float x, float y, float z, float w,
                                               float h) {
    auto go = Engine::GameObject::Create(name);
    go.Lock()->Transform().Lock()->SetPosition(Engine::Vector3(x, y, z));
    go.Lock()->AddComponent<Engine::BoxCollider2D>().Lock()->size = Engine::Vector2(w, h);
    return go;
}

} // namespace UiScene
