#pragma once
// Shared pieces of the host bridge tests: a fixture that runs the engine with the desktop host, the
// Java host in a Java VM, or without any host, and a bridge backend that hides some of the host's
// classes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"
#include "support/EngineHarness.h"

namespace HostBridgeTests {

// The desktop host's classes less the hidden ones, as a host without them would offer.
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
        host = Host::DesktopHost::Create(Host::HostSettings::Parse(settings));
        host->SetRecording(true);
        host->Install();
        Java::Bridge::SetBackend(std::make_shared<HidingBackend>(host->MakeBackend(), std::move(hidden)));
    }
    // Installs the Java host of the test process's Java VM, recording, with its own defaults (it
    // reads no settings). The record and scripts below then read and steer it.
    void StartJavaHost();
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
    static std::string Envelope(int status, const std::string& data);

    std::shared_ptr<Host::DesktopHost> host;
    bool onJavaHost = false;
};

// A suite whose cases run over both hosts: the desktop host in process ("Desktop") and the Java host
// in a Java VM ("Jni"). Instantiate it with ORBINA_ON_BOTH_HOSTS.
class BothHostsTest : public HostBridgeTest, public ::testing::WithParamInterface<const char*> {
protected:
    bool IsJni() const { return std::string_view(GetParam()) == "Jni"; }
    // The host of the case's backend with its defaults.
    void StartEitherHost() {
        if (IsJni())
            StartJavaHost();
        else
            StartHost();
    }
};

#define ORBINA_ON_BOTH_HOSTS(Suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Hosts, Suite, ::testing::Values("Desktop", "Jni"),                              \
                             [](const auto& info) { return std::string(info.param); })

} // namespace HostBridgeTests
