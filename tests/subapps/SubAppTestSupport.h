#pragma once
// Shared pieces of the sub-app tests: the engine with the desktop host recording its calls, an
// installed package holding the configuration and the built-in module "Main", and the server's
// sub-app list stored as the host preference.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "download/DownloadTestSupport.h"
#include "foundation/app/info/AppConfig.h"
#include "foundation/app/info/Info.h"
#include "foundation/json/OBJson.h"
#include "framework/package/PackageFixture.h"
#include "platform/engine/Application.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/BoxedDictionary.h"
#include "subapps/BundleServerInfo.h"
#include "subapps/BundleSubAppData.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppManageUtil.h"

namespace Orbina::App::Testing {

namespace fs = std::filesystem;
using StreamingAssets::Testing::FileSpec;

// The host's reply envelope around a data text.
inline std::string Envelope(int status, const std::string& data) {
    Runtime::BoxedDictionary map;
    map.Set("status", Runtime::Boxed(status));
    map.Set("message", Runtime::Boxed(""));
    map.Set("data", Runtime::Boxed(data));
    return OBJson::Serialize(Runtime::Boxed::NewDictionary(std::move(map)));
}

// One archive of a sub-app as the server lists it.
struct ServerFile {
    std::string key; // "base", "code", a language code or "seg:<code>" for a segment
    std::string md5;
    std::int64_t size = 0;
    std::vector<std::string> urls;
};

// The JSON of one sub-app entry of the server's reply.
inline std::string SubAppEntry(const std::string& id, const std::string& version,
                               const std::string& lowestMain, const std::vector<ServerFile>& files,
                               const std::string& funInfo = "null", const std::string& dimension = "2") {
    auto urls = [](const ServerFile& f) {
        std::string out = "[";
        for (std::size_t i = 0; i < f.urls.size(); ++i)
            out += (i ? "," : "") + std::string(R"({"fileUrl":")") + f.urls[i] + "\"}";
        return out + "]";
    };
    ServerFile base, code;
    std::string langs, segments;
    for (const auto& f : files) {
        const std::string item = R"("fileMD5":")" + f.md5 + R"(","fileSize":)" + std::to_string(f.size) +
                                 R"(,"fileUrlData":)" + urls(f) + "}";
        if (f.key == "base")
            base = f;
        else if (f.key == "code")
            code = f;
        else if (f.key.rfind("seg:", 0) == 0)
            segments += (segments.empty() ? "" : ",") + std::string(R"({"ancillaryCode":")") +
                        f.key.substr(4) + "\"," + item;
        else
            langs += (langs.empty() ? "" : ",") + std::string(R"({"lang":")") + f.key + "\"," + item;
    }
    return R"({"packageIdent":")" + id + R"(","packageScence":"Scene/)" + id + R"(","name":"N)" + id +
           R"(","coverUrl":"http://127.0.0.1/c.png","subPackageFileInfo":{"subPackageVerCode":")" + version +
           R"(","minGEVerCode":")" + lowestMain + R"(","dimensionID":")" + dimension + R"(","fileMD5":")" +
           base.md5 + R"(","fileSize":)" + std::to_string(base.size) + R"(,"fileUrlData":)" + urls(base) +
           R"(,"codeFileMD5":")" + code.md5 + R"(","codeFileSize":)" + std::to_string(code.size) +
           R"(,"codeFileUrlData":)" + urls(code) + R"(},"subPackageLangFileData":[)" + langs +
           R"(],"subPackageAncillaryFileData":[)" + segments + R"(],"subPackageFunInfo":)" + funInfo + "}";
}

inline std::string Reply(const std::vector<std::string>& entries) {
    std::string out = R"({"packageName":"hub","subPackageData":[)";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += (i ? "," : "") + entries[i];
    return out + "]}";
}

// The server's reply data mapped and stored as a request would store it.
inline void StoreServerList(const std::string& replyData) {
    const auto json = OBJson::Deserialize(replyData);
    BundleServerInfo info;
    ServerResponse response;
    response.Result = json;
    BundleSubAppData::SaveServerData(info.UnpackServerData(response));
    BundleSubAppData::Reset();
}

// Installs the desktop host (recording) and a package with the configuration and "Main" at
// `mainVersion`; registers "Main" as the built-in module read from the package.
class SubAppFixture {
public:
    void SetUpSubApps(Orbina::Testing::EngineHarness& engine, const std::string& mainVersion = "2.1.0") {
        host = Host::DesktopHost::Create();
        host->SetRecording(true);
        host->Install();
        Info::NetState = "WIFI";
        Info::Lang = "en";
        std::vector<FileSpec> files{
            {"assets/V2dApp/Config/application.properties.txt", "application.project_name=hub\n"},
            {"assets/V2dApp/Main/entries.json", "[]"},
            {"assets/V2dApp/Main/catalog_ab.json", "{}"},
            {"assets/V2dApp/Main/app.version.json", R"({"VersionCode":")" + mainVersion + "\"}"}};
        const fs::path apk = engine.PackagePath() / "base.apk";
        StreamingAssets::Testing::ZipWithCommand(apk, files);
        Engine::Application::SetDataPath(apk.string());
        StreamingAssets::TessaloomLoader::ReInitialize();
        // The configuration is the process's: read from this package.
        AppConfig::ReSet();
        SubAppManageUtil::CheckInit();
        auto main = std::make_shared<BuildInModule>();
        main->SubappID = "Main";
        main->FolderName = "V2dApp/Main";
        BuildInModulesCtrl::buildInModules = {main};
        BundleSubAppData::Reset();
        SubAppServerHooks::Reset();
    }
    void TearDownSubApps() {
        SubAppServerHooks::Reset();
        Java::Bridge::SetBackend(nullptr);
    }

    std::shared_ptr<Host::DesktopHost> host;
};

} // namespace Orbina::App::Testing
