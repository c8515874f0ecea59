#pragma once
// The device's cameras and the user's permissions, scripted: the headless device has the cameras
// of a settable list (by default a back camera "Back Camera" and a front camera "Front Camera",
// 640 x 480), each showing a test pattern of eight vertical colour bars (white, yellow, cyan, green,
// magenta, red, blue, black from left to right) while it plays. Permission requests are answered by
// settable answers (granted by default) at the end of the frame in which they were asked.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Texture.h"

namespace Engine {

enum class UserAuthorization { WebCam = 1, Microphone = 2 };

struct WebCamDevice {
    std::string name;
    bool isFrontFacing = false;
};

// What a scripted camera is like.
struct ScriptedCamera {
    std::string name;
    bool isFrontFacing = false;
    int width = 640;
    int height = 480;
    // Degrees the picture must turn to stand upright, and whether it comes upside down.
    int rotationAngle = 0;
    bool verticallyMirrored = false;
};

class WebCamTexture : public Texture {
public:
    WebCamTexture();
    WebCamTexture(std::string deviceName, int requestedWidth, int requestedHeight, int requestedFPS);

    static std::vector<WebCamDevice> devices();
    // Replaces the device's camera list (tests and host settings).
    static void SetScriptedCameras(std::vector<ScriptedCamera> cameras);

    std::string deviceName;
    int requestedWidth = 0;
    int requestedHeight = 0;
    float requestedFPS = 0.0f;

    // Starts the camera: the texture takes the camera's size and shows its picture. A name that no
    // camera has is logged as an error and nothing plays.
    void Play();
    void Pause() { playing_ = false; }
    void Stop();
    bool isPlaying() const { return playing_; }
    int videoRotationAngle() const;
    bool videoVerticallyMirrored() const;
    // Whether a new picture arrived this frame (every frame while playing).
    bool didUpdateThisFrame() const { return playing_; }

private:
    const ScriptedCamera* Find() const;
    bool playing_ = false;
};

class UserAuthorizations {
public:
    UserAuthorizations() = delete;

    static bool Has(UserAuthorization mode);
    // Asks the user; done at the end of the frame, the permission then being what the answer for
    // that kind says. Asking again once granted finishes at once.
    static std::shared_ptr<AsyncOperation> Request(UserAuthorization mode);
    // The user's answer to later requests of that kind (true: granted).
    static void SetAnswer(UserAuthorization mode, bool grant);
    // Grants or withdraws at once, without a request.
    static void SetGranted(UserAuthorization mode, bool granted);
    // How many requests of that kind were made.
    static int RequestCount(UserAuthorization mode);
};

ORBINA_TYPE(UserAuthorization, "Vireo.UserAuthorization", "Vireo.CoreModule") {
    ORBINA_ENUM_VALUE(WebCam);
    ORBINA_ENUM_VALUE(Microphone);
}
ORBINA_TYPE(WebCamDevice, "Vireo.WebCamDevice", "Vireo.CoreModule") {
    ORBINA_FIELD(name);
    ORBINA_FIELD(isFrontFacing);
}
ORBINA_TYPE(WebCamTexture, "Vireo.WebCamTexture", "Vireo.CoreModule") {
    t.Base<Texture>();
    t.Constructor<std::string, int, int, int>();
    t.Property<&WebCamTexture::devices>("devices");
    ORBINA_FIELD(deviceName);
    ORBINA_METHOD(Play);
    ORBINA_METHOD(Pause);
    ORBINA_METHOD(Stop);
    t.Property<&WebCamTexture::isPlaying>("isPlaying");
    t.Property<&WebCamTexture::videoRotationAngle>("videoRotationAngle");
    t.Property<&WebCamTexture::videoVerticallyMirrored>("videoVerticallyMirrored");
    t.Property<&WebCamTexture::didUpdateThisFrame>("didUpdateThisFrame");
}

} // namespace Engine
