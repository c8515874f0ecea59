#pragma once
// Shared pieces of the host bridge tests: a fixture that runs the engine with the desktop host, the
// Java host in a Java VM, or without any host, and a bridge backend that hides some of the host's
// classes (over either host).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hostbridge/analytics/DataStatisticsUtilities.h"
#include "platform/host/DesktopHost.h"
#include "platform/host/JavaHost.h"
#include "platform/java/Bridge.h"
#include "support/EngineHarness.h"

namespace HostBridgeTests {

// A backend's classes less the hidden ones, as a host without them would offer.
class HidingBackend final : public Java::Backend {
public:
    HidingBackend(std::shared_ptr<Java::Backend> inner, std::set<std::string, std::less<>> hidden)
        : inner_(std::move(inner)), hidden_(std::move(hidden)) {}
    std::string Name() const override { return "hiding"; }
    std::shared_ptr<Java::ClassPeer> FindClass(std::string_view className) override {
        if (hidden_.contains(className))
            return nullptr;
        return inner_->FindClass(className);
    }

private:
    std::shared_ptr<Java::Backend> inner_;
    std::set<std::string, std::less<>> hidden_;
};

class HostBridgeTest : public Orbina::Testing::EngineTest {
protected:
    // Installs a desktop host with these settings (JSON text). Call before the first host call.
    void StartHost(const char* settings = "{}") {
        host = Host::DesktopHost::Create(Host::HostSettings::Parse(settings));
        host->SetRecording(true);
        host->Install();
    }
    // Installs a desktop host whose classes of these names are missing.
    void StartHostWithout(std::set<std::string, std::less<>> hidden, const char* settings = "{}") {
        StartHost(settings);
        Java::Bridge::SetBackend(std::make_shared<HidingBackend>(host->MakeBackend(), std::move(hidden)));
    }
    // Installs the Java host of the test process's Java VM, recording, with these settings (the
    // desktop host's keys and defaults) and its callbacks counted in the harness's frames. The record
    // and scripts below then read and steer it.
    void StartJavaHost(const char* settings = "{}");
    // The Java host with its classes of these names missing: over JNI a class the VM does not offer
    // is the bridge's missing class.
    void StartJavaHostWithout(std::set<std::string, std::less<>> hidden, const char* settings = "{}");
    void TearDown() override;

    // The record and the scripts of whichever host is installed.
    std::vector<std::string> Urls() const;
    // The last URL the host received ("" when none).
    std::string LastUrl() const {
        auto urls = Urls();
        return urls.empty() ? std::string() : urls.back();
    }
    // The text after the first "?" of the last URL ("" when none).
    std::string LastQuery() const;
    // Each command as "<channel> <url>", the channel being "openProtocol" (the platform class) or
    // "sendMessage" (the engine message class).
    std::vector<std::string> Channels() const;
    // Each host method call as "Class.member(arguments)", in order.
    std::vector<std::string> Calls() const;
    void ClearRecord();
    // Answers `path` with this whole reply text (none: a null reply).
    void SetReply(const std::string& path, std::optional<std::string> reply);
    // Answers `path` with status 1 and this data text.
    void ReplyData(const std::string& path, const std::string& data, int status = 1) {
        SetReply(path, Envelope(status, data));
    }
    // Makes every call of that host method raise "java.lang.RuntimeException: <member> failed".
    void FailCall(const std::string& member);
    // Has the host send `method` to the engine's callback object after `frames` frames (0: at once).
    void ScheduleCallback(const std::string& method, const std::optional<std::string>& argument, int frames);
    // The host's shared preference stored now under `key`.
    std::optional<std::string> SharedPreference(const std::string& key) const;
    static std::string Envelope(int status, const std::string& data);

    std::shared_ptr<Host::DesktopHost> host;
    std::unique_ptr<Host::JavaHost> javaHost;
    bool onJavaHost = false;

private:
    // The analytics switches and on-screen list as the case found them.
    struct Analytics {
        using Utilities = Orbina::Framework::Utilities::DataStatisticsUtilities;
        bool umeng = Utilities::ENABLED_DS_UMENG;
        bool experience = Utilities::ENABLED_EI_EXPERIENCE;
        bool adbLog = Utilities::ENABLE_ADB_LOG;
        int maxTips = Utilities::MAX_EXPERICE_TIP_COUNT;
        Engine::Ref<Engine::GameObject> tip = Utilities::ExpericeTip;
    } analytics_;
};

// A suite whose cases run over both hosts: the desktop host in process ("Desktop") and the Java host
// in a Java VM ("Jni"). Instantiate it with ORBINA_ON_BOTH_HOSTS.
class BothHostsTest : public HostBridgeTest, public ::testing::WithParamInterface<const char*> {
protected:
    bool IsJni() const { return std::string_view(GetParam()) == "Jni"; }
    // The host of the case's backend with these settings.
    void StartEitherHost(const char* settings = "{}") {
        if (IsJni())
            StartJavaHost(settings);
        else
            StartHost(settings);
    }
    // The host of the case's backend without the classes of these names.
    void StartEitherHostWithout(std::set<std::string, std::less<>> hidden, const char* settings = "{}") {
        if (IsJni())
            StartJavaHostWithout(std::move(hidden), settings);
        else
            StartHostWithout(std::move(hidden), settings);
    }
    // No host: in process the bridge's "none" backend; over JNI a Java VM that offers none of the
    // host's classes.
    void StartNoHost();
};

#define ORBINA_ON_BOTH_HOSTS(Suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Hosts, Suite, ::testing::Values("Desktop", "Jni"),                              \
                             [](const auto& info) { return std::string(info.param); })

} // namespace HostBridgeTests
