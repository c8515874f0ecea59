#pragma once
// A camera: its place and turn are its object's transform; it looks along the transform's forward
// axis (+z) with +y up. Orthographic cameras show orthographicSize world units from the centre to
// the top edge; perspective ones a vertical field of view in degrees. It renders into its target
// texture, or into the screen without one, inside its viewport rectangle (fractions of the target).
//
// Every frame, in the rendering phase, the engine renders each enabled camera on an active object,
// lowest depth first. A render clears by the clear flags, then draws the renderers on the layers of
// the culling mask (bit `layer & 31`) and the UI canvases the camera shows, then hands the image to
// the camera's image handlers. After every camera the canvases laid over the screen are drawn.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Ray.h"
#include "platform/engine/RenderTexture.h"

namespace Engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
public:
    Camera() = default;
    // A copy has the settings, not the image handlers.
    Camera(const Camera& other);

    // The first enabled camera tagged "MainCamera" on an active object, or null.
    static Ref<Camera> main();
    // Enabled cameras on active objects, in render order (lowest depth first).
    static std::vector<Ref<Camera>> allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

    bool orthographic = true;
    float orthographicSize = 5.0f;
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    // The skybox clears to this colour too: there is no sky in a headless engine.
    Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    // Layers drawn: bit n for layer n; -1 is every layer.
    int cullingMask = -1;
    // Viewport in fractions of the target: (0, 0, 1, 1) is all of it.
    Engine::Rect rect{0.0f, 0.0f, 1.0f, 1.0f};
    std::shared_ptr<RenderTexture> targetTexture;

    // Width over height of the viewport, unless set (ResetAspect goes back to that).
    float aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_.reset(); }
    // The viewport in pixels of the target.
    Engine::Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }

    // World to camera space (camera space looks down -z, as projections expect).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().Inverse(); }
    Matrix4x4 projectionMatrix() const;

    // Screen pixels (z: the distance in front of the camera) to a world point, and back.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // Viewport fractions (0..1 over the viewport) to world points and back.
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // The ray from the camera through the screen point (from the near plane).
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    // Renders now, into the target texture or the screen.
    void Render();

    // Called after every render with a copy of the rendered image and the image to show (the
    // target, holding that image); image handlers draw into the destination. Returns an id.
    using ImageHandler = std::function<void(const std::shared_ptr<RenderTexture>& source,
                                            const std::shared_ptr<RenderTexture>& destination)>;
    int AddImageHandler(ImageHandler handler);
    void RemoveImageHandler(int id);

    // Renders every camera as the frame's rendering phase does.
    static void RenderAll();

    void OnEnable() override;
    void OnDisable() override;

private:
    std::optional<float> aspect_;
    std::vector<std::pair<int, ImageHandler>> imageHandlers_;
    int nextHandlerId_ = 1;
};

inline std::shared_ptr<Camera> MainCameraForScripts() {
    return Camera::main().Lock();
}

ORBINA_TYPE(CameraClearFlags, "Vireo.CameraClearFlags", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(Skybox);
    ORBINA_ENUM_VALUE(SolidColor);
    ORBINA_ENUM_VALUE(Depth);
    ORBINA_ENUM_VALUE(Nothing);
}
ORBINA_TYPE(Camera, "Vireo.Camera", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Property<&MainCameraForScripts>("main", Runtime::MemberFlags::Static);
    ORBINA_FIELD(orthographic);
    ORBINA_FIELD(orthographicSize);
    ORBINA_FIELD(fieldOfView);
    ORBINA_FIELD(nearClipPlane);
    ORBINA_FIELD(farClipPlane);
    ORBINA_FIELD(depth);
    ORBINA_FIELD(clearFlags);
    ORBINA_FIELD(backgroundColor);
    ORBINA_FIELD(cullingMask);
    ORBINA_FIELD(rect);
    ORBINA_FIELD(targetTexture);
    t.Property<&Camera::aspect, &Camera::SetAspect>("aspect");
    t.Property<&Camera::pixelRect>("pixelRect");
    t.Property<&Camera::pixelWidth>("pixelWidth");
    t.Property<&Camera::pixelHeight>("pixelHeight");
    ORBINA_METHOD(ScreenToWorldPoint);
    ORBINA_METHOD(WorldToScreenPoint);
    ORBINA_METHOD(ViewportToWorldPoint);
    ORBINA_METHOD(WorldToViewportPoint);
    ORBINA_METHOD(ScreenPointToRay);
    ORBINA_METHOD(ViewportPointToRay);
    ORBINA_METHOD(ResetAspect);
    ORBINA_METHOD(Render);
}

} // namespace Engine
