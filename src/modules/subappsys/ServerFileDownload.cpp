/*
 * Downloads single files into a cache folder and sends one-off server requests for scripts.
 * DownloadWebResource starts a Fetch routine unless the URL is already running; the routine lists
 * an item, waits for the requester, writes the file, and then reports through the registered
 * callback. DownloadItems holds only running downloads, so it doubles as the guard against
 * fetching a URL twice. The server request half keeps no state: it turns JSON text into a query,
 * awaits the reply and hands back an outcome object.
 */
#include "modules/subappsys/ServerFileDownload.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "foundation/singletons/CoroutineTool.h"
#include "foundation/util/StringExtensions.h"
#include "framework/resources/AysncLoaderManger.h"
#include "framework/resources/ResourceWebRequester.h"
#include "net/Request.h"
#include "platform/engine/Application.h"
#include "platform/engine/Coroutine.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/PathComponent.h"

namespace Orbina::Modules::SubAppSys {

namespace fs = std::filesystem;
using Addressable::AsyncLoader::AysncLoaderManger;

namespace {

const std::shared_ptr<Log::ILog>& FileLog() {
    static const auto log = Log::LogManager::GetLogger("Orbina.Modules.SubAppSys.ServerFileDownload");
    return log;
}

const std::shared_ptr<Log::ILog>& InfoLog() {
    static const auto log = Log::LogManager::GetLogger("Orbina.Modules.SubAppSys.ServerInfoData");
    return log;
}

// The download routine of one URL, on the component singleton that runs routines.
Engine::Coroutine Fetch(std::shared_ptr<ServerFileDownload> self, std::string url, std::string fileName) {
    // The target is settled before any request is made, so a refused name costs no traffic and
    // never enters DownloadItems; the script learns of it from an item that already carries its
    // error.
    const std::string target = self->GetFilePath(fileName.empty() ? url : fileName);
    if (target.empty()) {
        // Only a plain file name may be written below the cache folder.
        FileLog()->Warn("Not a plain file name, nothing downloaded: " + (fileName.empty() ? url : fileName));
        auto refused = DownloadItem::Refused(url, "not a plain file name");
        if (self->LuaCallBack)
            self->LuaCallBack(url, refused);
        co_return;
    }
    FileLog()->Debug("StartDownload : " + url);
    auto request = AysncLoaderManger::Instance()->DownloadWebResourceAsync(url);
    auto item = std::make_shared<DownloadItem>(url, request);
    // Listed before the first wait, so that a second request for the same URL finds this item
    // instead of starting another download.
    self->DownloadItems.push_back(item);
    // Named first: a capturing lambda made inside the yield would be destroyed twice, and the
    // requester it holds released once too often (see Engine::Coroutine).
    Engine::WaitUntil done([request] { return request->IsDone(); });
    co_yield std::move(done);
    if (request->error().empty()) {
        try {
            fs::create_directories(fs::path(target).parent_path());
            // success is set only after the write returned. If writing fails the request itself
            // has no error, so errorCode stays null and success alone tells the script that there
            // is no file.
            Runtime::WriteFileAtomically(target, request->bytes());
            FileLog()->Debug("SavePath : " + target);
            item->success = true;
        } catch (const std::exception& e) {
            FileLog()->Error("Could not write " + target, e);
        }
    }
    // The order matters: the outcome is copied out of the request first, then the item leaves the
    // list, and only then is the script called. From inside the callback the URL counts as free
    // and can be asked for again. The request is disposed last, when the item no longer points to
    // it.
    item->Finish();
    std::erase(self->DownloadItems, item);
    // A copy is called, so the script may register or remove the callback while it runs.
    if (const auto callback = self->LuaCallBack)
        callback(url, item);
    request->Dispose();
}

} // namespace

DownloadItem::DownloadItem(std::string url, std::shared_ptr<Requester> request)
    : key(std::move(url)), request_(std::move(request)) {}

std::shared_ptr<DownloadItem> DownloadItem::Refused(std::string url, std::string reason) {
    // Without a request but with an error, the item reports isDone as true and progress as 0.
    auto item = std::make_shared<DownloadItem>(std::move(url), nullptr);
    item->error_ = std::move(reason);
    return item;
}

void DownloadItem::Finish() {
    // errorCode still needs the request here, so it must be read before request_ is cleared.
    error_ = errorCode();
    ended_ = true;
    request_ = nullptr;
}

std::optional<std::string> DownloadItem::errorCode() const {
    // A stored error wins over the request. After Finish there is no request left, so the stored
    // value is the answer even when it is null.
    if (error_ || !request_)
        return error_;
    std::string error = request_->error();
    return error.empty() ? std::nullopt : std::optional<std::string>(std::move(error));
}

float DownloadItem::progress() const {
    // A finished download shows 1 even if it failed; success tells the two apart.
    if (ended_)
        return 1.0f;
    return request_ ? request_->Progress() : 0.0f;
}

bool DownloadItem::isDone() const {
    return request_ ? request_->IsDone() : true;
}

void ServerFileDownload::RegisterCallback(Callback callback) {
    LuaCallBack = std::move(callback);
}

void ServerFileDownload::LogoutCallback() {
    LuaCallBack = nullptr;
}

std::string ServerFileDownload::SavePath() {
    return (fs::path(Engine::Application::TemporaryCachePath()) / "ServerFiles_v2d").string();
}

bool ServerFileDownload::IsMatch(const std::string& expression, const std::string& str) {
    if (str.empty())
        return false;
    // The expression may match anywhere in the text unless it is anchored: "b" matches "abc". A
    // malformed expression throws std::regex_error.
    return std::regex_search(str, std::regex(expression));
}

bool ServerFileDownload::IsURL(const std::string& str) {
    // Word characters are ASCII letters, digits and "_".
    static const std::string pattern =
        R"(^(https?|ftp|file|ws)://([A-Za-z0-9_\-]+\.)+[A-Za-z0-9_\-]+(/[A-Za-z0-9_\- ./?%&=]*)?$)";
    return IsMatch(pattern, str);
}

std::string ServerFileDownload::GetUrlSuffix(const std::string& url) {
    // The query goes first, since it may hold a "/" itself. "a/b/pic.png?v=2" gives "pic.png",
    // "a/b/" gives "b", and text without a slash is returned whole, because npos + 1 is 0.
    std::string path = url.substr(0, url.find_first_of("?#"));
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path.substr(path.find_last_of('/') + 1);
}

std::string ServerFileDownload::GetFilePath(const std::string& fileName) const {
    // Only the last segment of a URL counts, so two URLs that end in the same name share one
    // cached file unless they are given different file names.
    const std::string name = IsURL(fileName) ? GetUrlSuffix(fileName) : fileName;
    if (!Runtime::IsPlainPathComponent(name))
        return "";
    return (fs::path(SavePath()) / name).string();
}

bool ServerFileDownload::IsExist(const std::string& url) const {
    const std::string path = GetFilePath(url);
    // The error code overload makes an unreadable path count as absent instead of throwing.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::shared_ptr<DownloadItem> ServerFileDownload::GetDownloadItems(const std::string& url) const {
    for (const auto& item : DownloadItems)
        if (item && item->key == url)
            return item;
    return nullptr;
}

bool ServerFileDownload::GetDownloadStatus(const std::string& url) const {
    return GetDownloadItems(url) == nullptr;
}

void ServerFileDownload::DownloadWebResource(const std::string& url, const std::string& fileName) {
    // A repeated request gets the running item at once; its own file name is not used.
    if (const auto running = GetDownloadItems(url)) {
        if (const auto callback = LuaCallBack)
            callback(url, running);
        return;
    }
    auto tool = Framework::Base::Tools::CoroutineTool::Instance().Lock();
    // The routine holds a shared pointer to this object, which therefore outlives the download.
    tool->StartCoroutine(Fetch(shared_from_this(), url, fileName));
}

void ServerFileDownload::Dispose() {
    // Routines already under way are not stopped: they still write their file, but find no
    // callback to call unless one is registered again.
    LuaCallBack = nullptr;
    DownloadItems.clear();
}

std::optional<std::string> ServerFileDownload::GetStringMD5(const std::optional<std::string>& value) {
    if (!value)
        return std::nullopt;
    return StringExtensions::ToMD5(std::string_view(*value), false);
}

Runtime::Task<std::shared_ptr<ServerResult>>
ServerInfoData::RequestForSuccess(std::string url, std::optional<std::string> info) {
    // The outcome object exists from the start, so each return hands back a real object; Success
    // false with an empty Result stands for any failure.
    auto result = std::make_shared<ServerResult>();
    if (url.empty() || !info)
        co_return result;
    std::optional<OBJsonObject> json;
    try {
        json = OBJson::Deserialize(*info);
        // Text that yields no JSON value is thrown as an error, to share the logging below with
        // parser failures.
        if (!json)
            throw Runtime::FormatException("Not a JSON text: " + *info);
    } catch (const std::exception& e) {
        InfoLog()->Error("序列化json失败");
        InfoLog()->Error(Runtime::ExceptionText(e));
        co_return result;
    }
    Net::Request::StringMap query;
    // JSON that is not an object gives an empty query, and a member without a string form is sent
    // with an empty value.
    if (const auto members = json->AsDictionary())
        for (const auto& [key, value] : *members)
            query.Set(key, value.AsString().value_or(""));
    auto request = Net::Request::OBServerGetAsync(url, query, std::nullopt, 10.0f);
    // A task without shared state cannot be awaited, so it counts as a failure.
    if (!request.SharedState())
        co_return result;
    const auto response = co_await request;
    if (!response || response->Exception())
        co_return result;
    result->Success = true;
    const auto data = response->Result();
    // A reply without data is still a success, with the JSON text "null".
    result->Result = data ? data->ToString() : "null";
    co_return result;
}

Runtime::Task<bool> ServerInfoData::RequestAsync(std::string url, std::optional<std::string> info,
                                                 Callback callback) {
    auto request = RequestForSuccess(std::move(url), std::move(info));
    const auto result = co_await request;
    // The callback runs on failure too, and before the task completes for an awaiting caller.
    if (callback)
        callback(result->Success, result->Result);
    co_return result->Success;
}

} // namespace Orbina::Modules::SubAppSys
