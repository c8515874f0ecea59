/*
 * Holds the reported screen settings in one process-wide record, with each accessor locking its
 * mutex for a single read or write. Values read by separate calls may therefore belong to
 * different updates, such as a width and height around a SetResolution.
 */
#include "platform/engine/Screen.h"

#include <mutex>
#include <optional>

namespace Engine {

namespace {

struct State {
    std::mutex mutex;
    int width = 1920;
    int height = 1080;
    float dpi = 160.0f;
    int sleepTimeout = SleepTimeout::SystemSetting;
    std::optional<Rect> safeArea;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool fullScreen = true;
};

State& S() {
    static State state;
    return state;
}

} // namespace

int Screen::Width() {
    std::lock_guard lock(S().mutex);
    return S().width;
}

int Screen::Height() {
    std::lock_guard lock(S().mutex);
    return S().height;
}

void Screen::SetResolution(int width, int height) {
    std::lock_guard lock(S().mutex);
    S().width = width < 1 ? 1 : width;
    S().height = height < 1 ? 1 : height;
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
    // No lock is taken here, because each call takes the non-recursive mutex itself. Another
    // thread may briefly see the new size with the old full-screen flag.
    SetResolution(width, height);
    SetFullScreen(fullScreen);
}

float Screen::Dpi() {
    std::lock_guard lock(S().mutex);
    return S().dpi;
}

void Screen::SetDpi(float dpi) {
    std::lock_guard lock(S().mutex);
    S().dpi = dpi;
}

int Screen::SleepTimeout() {
    std::lock_guard lock(S().mutex);
    return S().sleepTimeout;
}

void Screen::SetSleepTimeout(int value) {
    std::lock_guard lock(S().mutex);
    S().sleepTimeout = value;
}

Rect Screen::SafeArea() {
    std::lock_guard lock(S().mutex);
    if (S().safeArea) {
        return *S().safeArea;
    }
    // Worked out on each call, so after SetResolution(800, 600) it is 800 by 600. The fields are
    // read directly because Width() would lock the held mutex again.
    return Rect(0.0f, 0.0f, static_cast<float>(S().width), static_cast<float>(S().height));
}

void Screen::SetSafeArea(const Rect& area) {
    std::lock_guard lock(S().mutex);
    // Stored as given: it is not clipped to the screen and does not follow later size changes.
    S().safeArea = area;
}

void Screen::ResetSafeArea() {
    std::lock_guard lock(S().mutex);
    S().safeArea.reset();
}

ScreenOrientation Screen::Orientation() {
    std::lock_guard lock(S().mutex);
    return S().orientation;
}

void Screen::SetOrientation(ScreenOrientation orientation) {
    std::lock_guard lock(S().mutex);
    S().orientation = orientation;
}

bool Screen::FullScreen() {
    std::lock_guard lock(S().mutex);
    return S().fullScreen;
}

void Screen::SetFullScreen(bool value) {
    std::lock_guard lock(S().mutex);
    S().fullScreen = value;
}

} // namespace Engine
