/*
 * Simulates cameras and permission prompts from two process-wide tables that callers can change
 * and that have no lock. Play finds a camera by name and paints its test picture once; the
 * rotation and mirroring queries search the list again at each call, so a changed list affects a
 * texture already playing. A permission request is counted, then answered by a callback posted to
 * the current Player, or inline when there is none.
 */
#include "platform/engine/DeviceCamera.h"

#include <map>

#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"

namespace Engine {
namespace {

std::vector<ScriptedCamera>& Cameras() {
    static std::vector<ScriptedCamera> cameras = {
        ScriptedCamera{"Back Camera", false, 640, 480, 0, false},
        ScriptedCamera{"Front Camera", true, 640, 480, 0, false},
    };
    return cameras;
}

// A kind not seen before gets these defaults from the map's operator[], so it starts out refused,
// and its first request is granted unless SetAnswer said otherwise.
struct Permission {
    bool granted = false;
    bool answer = true;
    int requests = 0;
};

std::map<UserAuthorization, Permission>& Permissions() {
    static std::map<UserAuthorization, Permission> permissions;
    return permissions;
}

class PermissionRequest : public AsyncOperation {
public:
    void Finish() { SetDone(); }
};

} // namespace

WebCamTexture::WebCamTexture() : Texture(0, 0) {}

WebCamTexture::WebCamTexture(std::string deviceName_, int requestedWidth_, int requestedHeight_,
                             int requestedFPS_)
    : Texture(0, 0), deviceName(std::move(deviceName_)), requestedWidth(requestedWidth_),
      requestedHeight(requestedHeight_), requestedFPS(static_cast<float>(requestedFPS_)) {}

std::vector<WebCamDevice> WebCamTexture::devices() {
    std::vector<WebCamDevice> list;
    for (const auto& c : Cameras()) {
        list.push_back(WebCamDevice{c.name, c.isFrontFacing});
    }
    return list;
}

void WebCamTexture::SetScriptedCameras(std::vector<ScriptedCamera> cameras) {
    Cameras() = std::move(cameras);
}

// The pointer leads into the shared list and dangles once SetScriptedCameras replaces it, so look
// it up again instead of keeping it. An empty deviceName picks the first camera; among equal names
// the first wins.
const ScriptedCamera* WebCamTexture::Find() const {
    const auto& cameras = Cameras();
    if (deviceName.empty()) {
        return cameras.empty() ? nullptr : &cameras.front();
    }
    for (const auto& c : cameras) {
        if (c.name == deviceName) {
            return &c;
        }
    }
    return nullptr;
}

void WebCamTexture::Play() {
    const ScriptedCamera* camera = Find();
    if (camera == nullptr) {
        Debug::LogError("Cannot start the camera \"" + deviceName +
                        "\": the device has no camera of that name.");
        return;
    }
    // Must come before the painting, whose loops and offsets use the new size.
    Reset(camera->width, camera->height);
    static const Color32 bars[8] = {Color32(255, 255, 255, 255), Color32(255, 255, 0, 255),
                                    Color32(0, 255, 255, 255),   Color32(0, 255, 0, 255),
                                    Color32(255, 0, 255, 255),   Color32(255, 0, 0, 255),
                                    Color32(0, 0, 255, 255),     Color32(0, 0, 0, 255)};
    auto& pixels = MutablePixels();
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            // Integer division splits the width into eight bars: at width 640, x = 79 gives 632 /
            // 640 = 0, x = 80 gives 1 and x = 639 gives 7. As x stays below Width(), the index
            // never reaches 8.
            const Color32& c = bars[x * 8 / Width()];
            std::uint8_t* p = pixels.data() + Offset(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    playing_ = true;
}

void WebCamTexture::Stop() {
    // Only the flag changes; the painted picture stays in the texture.
    playing_ = false;
}

int WebCamTexture::videoRotationAngle() const {
    const ScriptedCamera* camera = Find();
    return playing_ && camera ? camera->rotationAngle : 0;
}

bool WebCamTexture::videoVerticallyMirrored() const {
    const ScriptedCamera* camera = Find();
    return playing_ && camera && camera->verticallyMirrored;
}

bool UserAuthorizations::Has(UserAuthorization mode) {
    return Permissions()[mode].granted;
}

std::shared_ptr<AsyncOperation> UserAuthorizations::Request(UserAuthorization mode) {
    auto operation = std::make_shared<PermissionRequest>();
    Permission& permission = Permissions()[mode];
    // Counted before the early return, so requests for a permission already granted are included.
    ++permission.requests;
    if (permission.granted) {
        operation->Finish();
        return operation;
    }
    // Holding the operation by shared pointer keeps it alive until the answer runs, even if the
    // caller drops it. The answer is read when this runs, so a SetAnswer made in between still
    // counts.
    auto answer = [mode, operation] {
        Permission& p = Permissions()[mode];
        // A grant made through SetGranted while the request was waiting survives a refusing
        // answer.
        p.granted = p.granted || p.answer;
        operation->Finish();
    };
    if (Player* player = Player::Current()) {
        player->Context().Post(answer);
    } else {
        // Without a Player there is no context to post to, so the operation is already done when
        // it is returned.
        answer();
    }
    return operation;
}

void UserAuthorizations::SetAnswer(UserAuthorization mode, bool grant) {
    // Leaves a permission already granted as it is; use SetGranted to withdraw one.
    Permissions()[mode].answer = grant;
}

void UserAuthorizations::SetGranted(UserAuthorization mode, bool granted) {
    Permissions()[mode].granted = granted;
}

int UserAuthorizations::RequestCount(UserAuthorization mode) {
    return Permissions()[mode].requests;
}

} // namespace Engine
