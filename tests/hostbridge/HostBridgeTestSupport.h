#pragma once
// Shared pieces of the host bridge tests: a fixture that runs the engine with the desktop host
// (or without any host), and a bridge backend that hides some of the host's classes.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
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
    void TearDown() override { Java::Bridge::SetBackend(nullptr); }

    std::vector<std::string> Urls() const { return host->Urls(); }
    // The last URL the host received ("" when none).
    std::string LastUrl() const {
        auto urls = host->Urls();
        return urls.empty() ? std::string() : urls.back();
    }
    // Answers `path` with status 1 and this data text.
    void ReplyData(const std::string& path, const std::string& data, int status = 1) {
        host->SetReply(path, Envelope(status, data));
    }
    static std::string Envelope(int status, const std::string& data);

    std::shared_ptr<Host::DesktopHost> host;
};

} // namespace HostBridgeTests
