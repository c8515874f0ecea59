#pragma once
// Shared pieces of the download manager and module switch tests: a real nginx serving the
// archives of two sub-apps, the recording desktop host answering the network type, the free
// storage and the parents' check, the installed bundle manager, and a Lua machine whose script
// records every report of the manager.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/app/AppHooks.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "hostbridge/native/NativeUtility.h"
#include "modules/subappsys/SubAppDownloadManager.h"
#include "platform/host/DesktopHost.h"
#include "platform/lua/LuaEnv.h"
#include "subapps/BundleSubAppManager.h"
#include "subapps/SubAppTestSupport.h"
#include "subapps/core/SubAppSystem.h"

namespace SubAppSysTests {

using namespace Orbina::App;
using namespace Orbina::App::Testing;
using Orbina::Modules::SubAppSys::SubAppDownloadManager;
using Orbina::StreamingAssets::Testing::ZipWithCommand;

// Records every report as "<id> <action> <errorCode> <success>", one progress report for a run
// of them, in the global `reports`.
inline constexpr const char* kRecorder = R"(
    Manager = CS.Orbina.Modules.SubAppSys.SubAppDownloadManager.Instance
    reports = {}
    Manager:RegisterCallback(function(id, state)
        local line = id .. ' ' .. state.actionId .. ' ' .. state.errorCode .. ' ' .. tostring(state.success)
        if state.actionId == 2 and reports[#reports] == line then return end
        reports[#reports + 1] = line
    end)
)";

class ManagerFixture : public Orbina::DownLoad::Testing::DownloadTest, public SubAppFixture {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        SetUpSubApps(Engine());
        UseHost(HostSettings());
        Orbina::SubAppSys::SubAppSystem::Configure([](Orbina::SubAppSys::SubAppSystem::IOCShell& shell) {
            shell.subAppManager = std::make_shared<BundleSubAppManager>();
        });
        // The network type is asked of the host each time.
        Info::NetState = "";
        AppHooks hooks;
        hooks.GetDebug = [] {
            return false;
        };
        hooks.GetAppConfig = [] {
            return Orbina::Modules::Native::NativeUtility::GetAppConfig();
        };
        hooks.GetNetworkType = [] {
            return Orbina::Modules::Native::NativeUtility::GetNetworkType();
        };
        AppHooks::Install(std::move(hooks));
        lua = std::make_unique<Lua::LuaEnv>();
        lua->DoString(kRecorder);
    }
    void TearDown() override {
        if (auto manager = SubAppDownloadManager::Instance())
            manager->StopDownload("");
        lua.reset();
        SubAppDownloadManager::Release();
        AppHooks::Reset();
        TearDownSubApps();
        DownloadTest::TearDown();
    }

    // The desktop host's settings for the test (a host cannot be replaced once it has been used).
    virtual std::string HostSettings() const { return "{}"; }
    // A recording host with these settings in place of the fixture's.
    void UseHost(const std::string& settings) {
        host = Host::DesktopHost::Create(Host::HostSettings::Parse(settings));
        host->SetRecording(true);
        host->Install();
        (void)NativePluginEventHandler::Instance();
    }
    void SetNetwork(const std::string& type) { host->SetReply("util/getNetworkType", Envelope(1, type)); }
    void SetFreeBytes(const std::string& bytes) {
        host->SetReply("util/getSDAvailableSizeByte", Envelope(1, bytes));
    }

    // The base and code archives of a sub-app, served by nginx; the list of both sub-apps stored
    // as the server's answer.
    std::vector<ServerFile> Archives(const std::string& id) {
        std::vector<ServerFile> files;
        for (const auto& [key, entries] : std::vector<std::pair<std::string, std::vector<FileSpec>>>{
                 {"base",
                  {{"entries.json", R"([{"label":"l","resKey":"Assets/)" + id + R"(/Entry.scene"}])"},
                   {"catalog_ab.json", "{}"},
                   {"res/panel.ab", std::string(40000, 'p')}}},
                 {"code", {{"Lua/" + id + ".lua.bytes", "return 1"}}},
                 {"en", {{"res/en/voice.ab", std::string(5000, 'v')}}}}) {
            const std::string name = id + "_" + key + ".zip";
            const fs::path path = Server().FilesDir() / name;
            ZipWithCommand(path, entries);
            files.push_back({key,
                             Orbina::DownLoad::Testing::Md5Hex(Orbina::Testing::ReadFileBytes(path)),
                             static_cast<std::int64_t>(fs::file_size(path)),
                             {Server().Url("/files/" + name)}});
        }
        return files;
    }
    void ServeList(const std::vector<std::string>& ids) {
        std::vector<std::string> entries;
        for (const auto& id : ids)
            entries.push_back(SubAppEntry(id, "1.0.0", "2.0.0", Archives(id)));
        StoreServerList(Reply(entries));
    }

    std::shared_ptr<SubAppDownloadManager> Manager() { return SubAppDownloadManager::Instance(); }
    std::vector<std::string> Reports() {
        auto r = lua->DoString("return table.concat(reports, ';')");
        std::vector<std::string> out;
        std::string all = r.at(0).ToString();
        for (std::size_t start = 0; !all.empty();) {
            const auto cut = all.find(';', start);
            out.push_back(all.substr(start, cut - start));
            if (cut == std::string::npos)
                break;
            start = cut + 1;
        }
        return out;
    }
    bool Reported(const std::string& line) {
        const auto r = Reports();
        return std::find(r.begin(), r.end(), line) != r.end();
    }
    // The commands of a path, each as its query text, in order.
    std::vector<std::string> Queries(const std::string& path) const {
        std::vector<std::string> out;
        for (const auto& c : host->Commands())
            if (c.path == path)
                out.push_back(c.query);
        return out;
    }
    bool HasLog(std::string_view text) const { return engine().HasLog(text); }
    bool HasLog(std::string_view text, Engine::LogType type) const { return engine().HasLog(text, type); }
    void ClearLog() { Engine().ClearLog(); }
    fs::path Root(const std::string& id) { return Engine().PersistentPath() / "V2dApp" / id; }

    std::unique_ptr<Lua::LuaEnv> lua;

private:
    const Orbina::Testing::EngineHarness& engine() const {
        return const_cast<ManagerFixture*>(this)->Engine();
    }
};

} // namespace SubAppSysTests
