#pragma once
// The engine of one test with an empty installed package (so the app configuration loads and can
// be given keys) and the desktop host, recording, whose replies a test scripts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/app/info/AppConfig.h"
#include "foundation/json/OBJson.h"
#include "framework/package/PackageFixture.h"
#include "framework/package/TessaloomLoader.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"

namespace LocalizationTests {

class LocalizationTest : public Orbina::StreamingAssets::Testing::PackageTest {
protected:
    void SetUp() override {
        Orbina::StreamingAssets::Testing::ZipWithCommand(Base(), {{"AndroidManifest.xml", "<manifest/>"}});
        Index();
        Orbina::StreamingAssets::TessaloomLoader::ReInitialize();
        Orbina::App::AppConfig::ReSet();
        host = Host::DesktopHost::Create(Host::HostSettings::Parse("{}"));
        host->SetRecording(true);
        host->Install();
    }
    void TearDown() override { Java::Bridge::SetBackend(nullptr); }

    // Answers `path` with this status and data text.
    void Reply(const std::string& path, const std::string& data, int status = 1) {
        Runtime::BoxedDictionary map;
        map.Set("status", Runtime::Boxed(status));
        map.Set("message", Runtime::Boxed(""));
        map.Set("data", Runtime::Boxed(data));
        host->SetReply(path, Orbina::OBJson::Serialize(Runtime::Boxed::NewDictionary(std::move(map))));
    }
    // How many commands to the host's path were sent.
    int Sent(const std::string& path) const {
        int n = 0;
        for (const auto& url : host->Urls())
            n += url.find(path) != std::string::npos ? 1 : 0;
        return n;
    }

    std::shared_ptr<Host::DesktopHost> host;
};

} // namespace LocalizationTests
