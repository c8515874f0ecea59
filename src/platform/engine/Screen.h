#pragma once
// The screen as the headless engine reports it: 1920x1080 pixels by default (never 0), settable
// by the host and by tests. The safe area follows the full screen until one is set, and again
// after ResetSafeArea(). Thread-safe.

#include "platform/engine/Rect.h"

namespace Engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// Values for Screen::SleepTimeout besides a number of seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class Screen {
public:
    static int Width();
    static int Height();
    // Sizes below 1 are taken as 1, so that nothing divides by a zero screen.
    static void SetResolution(int width, int height);
    static void SetResolution(int width, int height, bool fullScreen);
    static float Dpi();
    static void SetDpi(float dpi);

    // Seconds without input before the device dims, or NeverSleep / SystemSetting (the default).
    static int SleepTimeout();
    static void SetSleepTimeout(int value);

    // The area clear of notches and rounded corners, in pixels.
    static Rect SafeArea();
    static void SetSafeArea(const Rect& area);
    static void ResetSafeArea();

    // LandscapeLeft by default.
    static ScreenOrientation Orientation();
    static void SetOrientation(ScreenOrientation orientation);

    // True by default.
    static bool FullScreen();
    static void SetFullScreen(bool value);
};

} // namespace Engine
