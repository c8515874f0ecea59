#pragma once
// Adapters that fit a scene designed for one resolution to the device's screen, once, when they
// are created. The first adapter of a run records the screen's size in Info::ScreenSize; every
// adapter then checks its scale against that recorded size.
//
// CameraScreenAdapter resizes an orthographic camera so that the design width stays visible on
// narrower screens, and shifts it so that the edge its anchor names stays in place.
// CanvasScreenAdapter makes a canvas scaler match the screen's width or its height by the
// screen's height-to-width ratio against its type's threshold.

#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace Orbina::Modules::Screen {

class BaseScreenAdapter : public Engine::Behaviour {
public:
    void Awake() override;

    virtual void OnAwake() {}
    // Sizes in pixels; a zero width or height is skipped with a warning.
    virtual void CheckScale(float width, float height) = 0;

protected:
    BaseScreenAdapter() = default;
    BaseScreenAdapter(const BaseScreenAdapter&) = default;
};

class CameraScreenAdapter : public BaseScreenAdapter {
public:
    // The UI root whose canvas scaler gives the design resolution; empty: the root canvas's object.
    Engine::Ref<Engine::GameObject> canvas;
    // The design resolution in pixels; (0, 0) takes the canvas scaler's reference resolution.
    Engine::Vector2 devScreen;
    // The edge that stays: x -1 left, 1 right; y -1 bottom, 1 top; 0 keeps the centre.
    Engine::Vector2 anchor{0.0f, -1.0f};

    CameraScreenAdapter() = default;
    CameraScreenAdapter(const CameraScreenAdapter&) = default;

    void CheckScale(float width, float height) override;
    void RemapReferences(const Engine::RemapTable& table) override { table.Remap(canvas); }

private:
    void AnchorCenter(float newSize, float oldSize);
};

enum class ScreenAdapterType { Adapter16x9 = 0, Adapter4x3 = 1 };

class CanvasScreenAdapter : public BaseScreenAdapter {
public:
    Engine::Ref<Engine::CanvasScaler> _canvasScaler;
    Screen::ScreenAdapterType ScreenAdapterType = Screen::ScreenAdapterType::Adapter16x9;
    float _scale = 0.57f;
    float _currentScale = 0.0f;

    CanvasScreenAdapter() = default;
    CanvasScreenAdapter(const CanvasScreenAdapter&) = default;

    void OnAwake() override;
    void CheckScale(float width, float height) override;
};

ORBINA_TYPE(ScreenAdapterType, "Orbina.Modules.Screen.ScreenAdapterType", "orbina_modules_screen") {
    ORBINA_ENUM_VALUE(Adapter16x9);
    ORBINA_ENUM_VALUE(Adapter4x3);
}
ORBINA_TYPE(BaseScreenAdapter, "Orbina.Modules.Screen.BaseScreenAdapter", "orbina_modules_screen") {
    t.Base<Engine::Object>();
    t.Abstract();
    ORBINA_METHOD(CheckScale);
}
ORBINA_TYPE(CameraScreenAdapter, "Orbina.Modules.Screen.CameraScreenAdapter", "orbina_modules_screen") {
    t.Base<BaseScreenAdapter>();
    ORBINA_FIELD(devScreen);
    ORBINA_FIELD(anchor);
}
ORBINA_TYPE(CanvasScreenAdapter, "Orbina.Modules.Screen.CanvasScreenAdapter", "orbina_modules_screen") {
    t.Base<BaseScreenAdapter>();
    ORBINA_FIELD(ScreenAdapterType);
}

} // namespace Orbina::Modules::Screen
