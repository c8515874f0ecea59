#pragma once
// Two small services for game scripts that fetch things from servers outside the sub-app download
// path: ServerFileDownload downloads single files by URL into a cache folder and tells a Lua
// function when each ends; ServerInfoData sends one GET to the maker's server through the host
// and hands the reply's data to a Lua function as JSON text. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/singletons/Singleton.h"
#include "platform/runtime/TaskType.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Addressable::AsyncLoader {
class ResourceWebRequester;
}

namespace Orbina::Modules::SubAppSys {

// One file download, running or finished.
class DownloadItem {
public:
    using Requester = Addressable::AsyncLoader::ResourceWebRequester;

    DownloadItem() = default;
    DownloadItem(std::string url, std::shared_ptr<Requester> request);
    // A download refused before it started, with the reason as its error.
    static std::shared_ptr<DownloadItem> Refused(std::string url, std::string reason);

    // The URL being downloaded.
    std::string key;
    // The file was received and written.
    bool success = false;

    // The request's error text; null while there is none.
    std::optional<std::string> errorCode() const;
    // 0 to 1.
    float progress() const;
    bool isDone() const;

    // The download ended: the item keeps its outcome and lets go of the requester, which goes
    // back to its pool and may serve another download while a script still holds this item.
    void Finish();

private:
    friend class ServerFileDownload;
    std::shared_ptr<Requester> request_;
    std::optional<std::string> error_;
    bool ended_ = false;
};

class ServerFileDownload : public Framework::Base::Singleton::Singleton<ServerFileDownload>,
                           public std::enable_shared_from_this<ServerFileDownload> {
public:
    using Callback = std::function<void(const std::string& url, const std::shared_ptr<DownloadItem>& item)>;

    // Called with (URL, item) whenever a download ends or is asked for again while it runs.
    Callback LuaCallBack;
    // The downloads in progress, in the order they started.
    std::vector<std::shared_ptr<DownloadItem>> DownloadItems;

    void RegisterCallback(Callback callback);
    void LogoutCallback();
    // The engine's temporary-cache folder with "ServerFiles_v2d".
    static std::string SavePath();
    // `str` is not empty and matches the regular expression.
    static bool IsMatch(const std::string& expression, const std::string& str);
    // A web address by the pattern scheme://host.with.dots/path (ASCII word characters).
    static bool IsURL(const std::string& str);
    // Whether the cached file of that URL or file name exists; false for a name that is not one
    // plain file name.
    bool IsExist(const std::string& url) const;
    // The cache path of that URL (its last path segment) or file name; "" when the name is not
    // one plain file name, which no download ever writes.
    std::string GetFilePath(const std::string& fileName) const;
    // The last path segment of a URL, without its query and trailing "/".
    static std::string GetUrlSuffix(const std::string& url);
    // True when no download of `url` is in progress.
    bool GetDownloadStatus(const std::string& url) const;
    std::shared_ptr<DownloadItem> GetDownloadItems(const std::string& url) const;
    // Downloads `url` into the cache under `fileName` (or the URL's own name when empty). A name
    // that is not one plain file name fails the download; the callback is still called.
    void DownloadWebResource(const std::string& url, const std::string& fileName);
    void Dispose() override;
    // The MD5 of the text's UTF-8 bytes as 32 lower-case hex digits; null for null.
    static std::optional<std::string> GetStringMD5(const std::optional<std::string>& value);

private:
    void Call(const std::string& url, const std::shared_ptr<DownloadItem>& item);
};

// The outcome of one server request.
class ServerResult {
public:
    bool Success = false;
    std::string Result;
};

class ServerInfoData {
public:
    ServerInfoData() = delete;
    using Callback = std::function<void(bool success, const std::string& result)>;

    // RequestForSuccess, then the callback with its outcome; the outcome's Success.
    static Runtime::Task<bool> RequestAsync(std::string url, std::optional<std::string> info,
                                            Callback callback);
    // A GET of `url` with the members of the JSON object `info` as its query, carried by the host.
    static Runtime::Task<std::shared_ptr<ServerResult>> RequestForSuccess(std::string url,
                                                                          std::optional<std::string> info);
};

ORBINA_TYPE(DownloadItem, "Orbina.Modules.SubAppSys.DownloadItem", "orbina_modules_subappsys") {
    ORBINA_FIELD(key);
    ORBINA_FIELD(success);
    ORBINA_GETTER(errorCode);
    ORBINA_GETTER(progress);
    ORBINA_GETTER(isDone);
}
ORBINA_TYPE(ServerFileDownload, "Orbina.Modules.SubAppSys.ServerFileDownload", "orbina_modules_subappsys") {
    t.Property<&ServerFileDownload::Instance>("Instance");
    ORBINA_FIELD(LuaCallBack);
    ORBINA_FIELD(DownloadItems);
    ORBINA_METHOD(RegisterCallback);
    ORBINA_METHOD(LogoutCallback);
    t.Property<&ServerFileDownload::SavePath>("SavePath");
    ORBINA_METHOD(IsMatch);
    ORBINA_METHOD(IsExist);
    ORBINA_METHOD(GetFilePath);
    ORBINA_METHOD(GetDownloadStatus);
    ORBINA_METHOD(GetDownloadItems);
    ORBINA_METHOD(DownloadWebResource);
    ORBINA_METHOD(Dispose);
    ORBINA_METHOD(GetStringMD5);
}
ORBINA_TYPE(ServerResult, "Orbina.Modules.SubAppSys.ServerResult", "orbina_modules_subappsys") {
    ORBINA_FIELD(Success);
    ORBINA_FIELD(Result);
}
ORBINA_TYPE(ServerInfoData, "Orbina.Modules.SubAppSys.ServerInfoData", "orbina_modules_subappsys") {
    ORBINA_METHOD(RequestAsync);
}

} // namespace Orbina::Modules::SubAppSys
