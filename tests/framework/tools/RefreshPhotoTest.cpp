// The saved picture handed to the media scanner, over the desktop host and over the Java host in a
// real Java VM, from one set of cases.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/tools/CaptureTools.h"
#include "platform/engine/Application.h"
#include "platform/host/DesktopHost.h"
#include "platform/host/HostCallText.h"
#include "platform/java/Bridge.h"
#include "platform/java/JavaObject.h"
#include "platform/java/JniTestSupport.h"
#include "platform/java/jni/JniBackend.h"
#include "support/EngineHarness.h"

namespace {

using Orbina::Framework::Tools::ScreenshotTool;
using Runtime::Boxed;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs each case once per backend, chosen by the parameter: "Jni" calls into a real VM and reads
// JavaHostRecord, anything else uses a recording DesktopHost. ScannerCalls and FailScans hide the
// difference, so the cases hold no expectations of their own for either host's call log.
class RefreshPhotoTest : public Orbina::Testing::EngineTest,
                         public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // Off Android RefreshPhoto makes no scanner call, so the platform is set before every
        // case.
        Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
        if (IsJni()) {
            Java::Bridge::SetBackend(JavaTests::TestJvm());
            JavaTests::JavaHostRecord::Start();
        } else {
            host = Host::DesktopHost::Create();
            // Recording is on before the host is installed, so no call made through it is missed.
            host->SetRecording(true);
            host->Install();
        }
    }
    void TearDown() override {
        if (IsJni())
            JavaTests::JavaHostRecord::Reset();
        // Done for both backends, so that the next case does not start with this one's VM.
        Java::Bridge::SetBackend(nullptr);
    }
    static bool IsJni() { return std::string_view(GetParam()) == "Jni"; }

    // The media scanner's calls, as "Class.member(arguments)".
    std::vector<std::string> ScannerCalls() const {
        std::vector<std::string> calls;
        if (IsJni())
            calls = JavaTests::JavaHostRecord::Calls();
        else
            for (const Host::HostCall& call : host->Calls())
                calls.push_back(HostTests::CallText(call));
        // Keeps only calls that begin with the scanner's class name; others, such as those that
        // may fetch the activity, would upset the exact lists below.
        std::erase_if(
            calls, [](const std::string& c) { return !c.starts_with(ScreenshotTool::kMediaScannerClass); });
        return calls;
    }
    void FailScans() const {
        if (IsJni())
            JavaTests::JavaHostRecord::FailCall("scanFile");
        else
            host->FailCall("scanFile");
    }

    // Stays null in the "Jni" runs; use it only where IsJni() is false.
    std::shared_ptr<Host::DesktopHost> host;
};

INSTANTIATE_TEST_SUITE_P(Backends, RefreshPhotoTest, ::testing::Values("Desktop", "Jni"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(RefreshPhotoTest, TheFileIsHandedToTheMediaScannerWithTheActivity) {
    ScreenshotTool::RefreshPhoto("/sdcard/DCIM/shot 1.jpg");
    EXPECT_THAT(ScannerCalls(),
                ElementsAre("android.media.MediaScannerConnection.<init>(android.app.Activity, null)",
                            "android.media.MediaScannerConnection.scanFile(android.app.Activity, "
                            "[/sdcard/DCIM/shot 1.jpg], null, null)"));
}

TEST_P(RefreshPhotoTest, OffAndroidNothingIsAsked) {
    for (auto platform : {Engine::RuntimePlatform::LinuxPlayer, Engine::RuntimePlatform::WindowsEditor}) {
        // Replaces the Android platform set by SetUp.
        Engine::Application::SetPlatform(platform);
        ScreenshotTool::RefreshPhoto("/tmp/shot.jpg");
    }
    EXPECT_THAT(ScannerCalls(), IsEmpty());
}

TEST_P(RefreshPhotoTest, AFailedScanReachesTheCallerWithTheReferencesReleased) {
    // Only scanFile fails; the scanner has been constructed by then, so there are references to
    // release on the way out.
    FailScans();
    // Kept as a callable because it runs more than once: first for the message, then again for the
    // count of references.
    const auto refresh = [] {
        ScreenshotTool::RefreshPhoto("/sdcard/DCIM/shot.jpg");
    };
    EXPECT_THAT(refresh, testing::ThrowsMessage<Java::JavaException>(
                             testing::StrEq("java.lang.RuntimeException: scanFile failed")));
    if (IsJni()) {
        // The VM's global references are back where they were after a failure like the first.
        const int before = JavaTests::CountRoots(JVMTI_HEAP_REFERENCE_JNI_GLOBAL);
        EXPECT_THROW(refresh(), Java::JavaException);
        EXPECT_EQ(JavaTests::CountRoots(JVMTI_HEAP_REFERENCE_JNI_GLOBAL), before);
    }
}

} // namespace
