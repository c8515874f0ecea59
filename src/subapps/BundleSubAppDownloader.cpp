/*
 * Fetches a module's archives from their mirrors, unpacks them into its folder and records the
 * hashes, as coroutines that poll a running transfer. The base class owns the mirror loop, the
 * byte counters behind the progress figure and the ending of a run; the two derived classes decide
 * the order of the steps. A run lists its due files, loads one file's mirrors into _downFileUrls,
 * then awaits DownFileAsync, which adds the archive's path to _zipFiles for unpacking. Error and
 * EndWithSuccess deliver the result, and Stop() reaches a waiting coroutine through _cancellation.
 */
#include "subapps/BundleSubAppDownloader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "foundation/app/info/AppUtil.h"
#include "foundation/app/info/Info.h"
#include "foundation/logging/LogManager.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/BundleSubAppData.h"
#include "subapps/core/SubAppId.h"
#include "subapps/core/SubAppManageUtil.h"
#include "subapps/core/SubAppZip.h"

namespace Orbina::App {

namespace fs = std::filesystem;
using DownLoad::DL;

namespace {

// Created on first use, so no logger is requested during static initialisation.
const std::shared_ptr<Log::ILog>& SingleLog() {
    static const auto log = Log::LogManager::GetLogger("Orbina.App.BundleSubAppDownloaderSingle");
    return log;
}

const std::shared_ptr<Log::ILog>& BatchLog() {
    static const auto log = Log::LogManager::GetLogger("Orbina.App.BundleSubAppDownloader");
    return log;
}

bool HasWebScheme(const std::string& url) {
    auto starts = [&](std::string_view prefix) {
        if (url.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        }
        return true;
    };
    return starts("http://") || starts("https://");
}

// Whether `path` lies in (or is) `folder`, compared lexically after normalising both.
bool IsWithin(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return false;
    const fs::path p = fs::absolute(path).lexically_normal();
    const fs::path f = fs::absolute(folder).lexically_normal();
    // Whole components are compared, not characters, so "/data/mod10" is not taken to lie in
    // "/data/mod1". A path that runs out of components before the folder does is outside it.
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty())
            continue;
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return true;
}

// Rounds down, so 1 of 3 gives 33 and 99.6 stays 99 until the work is complete. Written as !(whole
// > 0), the test also turns NaN away, and a zero total gives 0 instead of a division by zero.
std::int32_t Percent(double part, double whole) {
    if (!(whole > 0))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::floor(part / whole * 100.0), 0.0, 100.0));
}

} // namespace

// Decides once whether this downloader may write at all. A refused one is still constructed, but
// creates no folder, and DueFiles() then returns nothing, so its run ends through the branch for
// an empty list.
BundleSubAppDownloaderBase::BundleSubAppDownloaderBase(std::string subAppId, std::string resRoot, bool single)
    : _resRoot(std::move(resRoot)), single_(single), subAppId_(std::move(subAppId)) {
    canWrite_ = SubAppSys::SubAppId::Check(subAppId_, "download") && !_resRoot.empty() &&
                !IsWithin(_resRoot, SubAppManageUtil::StreamingAssetDataPath());
    if (!canWrite_) {
        (single_ ? SingleLog() : BatchLog())
            ->Warn("Not downloading into " + _resRoot + ": not a module folder");
        return;
    }
    // This overload throws when the folder cannot be created, so the failure comes out of Create()
    // and not out of the run.
    fs::create_directories(_resRoot);
}

// Only releases the transfer. Calling Stop() here on a run that has not ended would reach
// shared_from_this() in Error, which throws once the last owner is gone.
BundleSubAppDownloaderBase::~BundleSubAppDownloaderBase() {
    if (_detail)
        _detail->Dispose();
}

float BundleSubAppDownloaderBase::Progress() const {
    const float p =
        (static_cast<float>(_downPercent) * 0.8f + static_cast<float>(_unzipPercent) * 0.2f) / 100.0f;
    return std::clamp(p, 0.0f, 1.0f);
}

void BundleSubAppDownloaderBase::SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete) {
    _onProgress = std::move(onProgress);
    _onComplete = std::move(onComplete);
}

// Stopping a run that has already ended raises no second completion, but still leaves the
// cancellation as Exception().
void BundleSubAppDownloaderBase::Stop() {
    // The completion callback may drop the caller's last reference.
    const auto keep = weak_from_this().lock();
    // The run ends as cancelled first: a routine waiting on the cancellation resumes inside Cancel()
    // and finds the run ended, so what it records then only replaces Exception.
    Error(std::make_exception_ptr(DL::DownloadErrorException(DL::ErrorType::Cancelled, "下载被主动取消")));
    if (!_cancellation.IsCancellationRequested())
        _cancellation.Cancel();
    // The transfer goes with the run, so a stopped run leaves no download behind.
    if (auto detail = std::exchange(_detail, nullptr))
        detail->Dispose();
}

// Stops while the callbacks are still set, so a run in progress still reports its failure to
// onComplete. Clearing them afterwards releases whatever they captured.
void BundleSubAppDownloaderBase::Dispose() {
    Stop();
    _onProgress = nullptr;
    _onComplete = nullptr;
}

// Exception is set first and isDone_ before any handler runs, so a handler sees the final state,
// and one that calls Stop() comes back here and returns at the check instead of completing twice.
void BundleSubAppDownloaderBase::Error(std::exception_ptr exception) {
    exception_ = std::move(exception);
    if (isDone_)
        return;
    isDone_ = true;
    // A handler may release the last outside reference; this one keeps the object alive until the
    // callback below has returned.
    auto keep = shared_from_this();
    complete_.Raise();
    // Calls a copy, because the callback may call Dispose() or SetCallbacks(), which would
    // overwrite the std::function while it is running.
    if (auto onComplete = _onComplete)
        onComplete(false);
}

void BundleSubAppDownloaderBase::Error(const std::string& message) {
    Error(std::make_exception_ptr(Runtime::Exception(message)));
}

// Does not test isDone_, so callers must check the cancellation first or a stopped run would
// complete twice. The percentages are forced to 100 because the counters need not get there: files
// that all report size 0 leave _downPercent at 0.
void BundleSubAppDownloaderBase::EndWithSuccess() {
    _downPercent = 100;
    _unzipPercent = 100;
    isDone_ = true;
    auto keep = shared_from_this();
    complete_.Raise();
    if (auto onComplete = _onComplete)
        onComplete(true);
}

void BundleSubAppDownloaderBase::ReportProgress() {
    if (auto onProgress = _onProgress)
        onProgress(Progress());
}

// Looks only at the trailing separator and never at the disk, so an existing folder written
// without one gives false.
bool BundleSubAppDownloaderBase::IsDirectory(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

std::string BundleSubAppDownloaderBase::ArchivePath(const std::string& subAppId, const std::string& url) {
    // The query and fragment go first, so a slash inside them cannot pass for the last path
    // separator: "/pkg/a.zip?from=/x/y" must give "a.zip", not "y".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto scheme = path.find("://");
    if (scheme != std::string::npos) {
        const auto slash = path.find('/', scheme + 3);
        // An address with nothing after the host gives an empty path, which keeps the host name
        // from being used as the file name.
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    // Without any slash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!SubAppSys::SubAppId::IsSafe(subAppId) || !SubAppSys::SubAppId::IsSafe(name))
        return "";
    return SubAppManageUtil::DownloadPath() + "/" + subAppId + "/" + name;
}

std::vector<BundleSubAppDownloaderBase::FileEntry> BundleSubAppDownloaderBase::DueFiles() const {
    if (!canWrite_)
        return {};
    return BundleSubAppData::WillDownloadFiles(subAppId_, _resRoot);
}

// Only the single run watches the network. It stops when the connection is lost or falls from
// Wi-Fi to mobile data; a run begun on mobile data (1, still 1) goes on, as does one that moves up
// to Wi-Fi.
bool BundleSubAppDownloaderBase::ShouldStopForNetwork() {
    if (!single_)
        return false;
    const std::int32_t now = BundleSubAppDownloaderSingle::GetIntertStatus();
    return now == 0 || (lastIntertStatus_ == 2 && now == 1);
}

// Taking the larger value keeps the figure from falling when a new mirror starts over. With a
// total of 1000 and a first mirror that failed at 400, the second begins at 0 but the percentage
// stays at 40 until it passes 400.
void BundleSubAppDownloaderBase::SetDownPercent() {
    _downPercent =
        Percent(static_cast<double>(std::max(_receiveSize, _lastSize)), static_cast<double>(_totalSize));
}

// Turns the cancellation exception into a return value, so callers leave by an ordinary co_return.
// Other exceptions pass through.
Runtime::Task<bool> BundleSubAppDownloaderBase::Pause() {
    bool stopped = false;
    try {
        co_await Runtime::Task<>::Delay(100, _cancellation.Token());
    } catch (const Runtime::OperationCanceledException&) {
        stopped = true;
    }
    co_return !stopped;
}

// The caller fills _downFileUrls first. The front mirror stays in the list while it is tried and
// is removed only on failure. Success adds one path to _zipFiles and the file's size to
// _finishedSize.
Runtime::Task<bool> BundleSubAppDownloaderBase::DownFileAsync(FileEntry entry) {
    // Keeps the downloader alive across the waits below, even if its owner lets go meanwhile.
    auto self = shared_from_this();
    const auto& log = single_ ? SingleLog() : BatchLog();
    while (!_downFileUrls.empty()) {
        // A copy, since pop_front() destroys the element while the error message still needs its
        // text.
        const std::string url = _downFileUrls.front();
        std::string archive = ArchivePath(subAppId_, url);
        if (!HasWebScheme(url) || archive.empty()) {
            // Only web mirrors are fetched; another address counts as a failed mirror.
            log->Warn("down url: " + url + " is not an http or https archive address");
            _downFileUrls.pop_front();
            if (_downFileUrls.empty()) {
                Error(std::make_exception_ptr(
                    Runtime::ArgumentException("Not an http or https archive address: " + url)));
                co_return false;
            }
            continue;
        }
        // Holds whatever is thrown during the attempt, including by the progress callback. Such a
        // throw ends the run; only a failure reported by the transfer itself moves on to the next
        // mirror.
        std::exception_ptr failure;
        try {
            // Two archives of one run with the same file name keep apart.
            for (int n = 1; std::find(_zipFiles.begin(), _zipFiles.end(), archive) != _zipFiles.end(); ++n)
                archive = ArchivePath(subAppId_, url) + "." + std::to_string(n);
            auto options = std::make_shared<DL::ComplexDownloadOptions>("md5", entry->FileHash(), false, 1);
            options->SetRequestTimeout(10.0f);
            // Kept in a member, not a local, so that Stop() and the destructor can dispose the
            // transfer while this coroutine is suspended.
            _detail = DL::DownloadFile(url, archive, options);
            if (single_)
                log->Debug("down url: " + url + "  " + archive);
            else
                log->Info("down url: " + url + "  " + archive);
            if (!_detail)
                throw Runtime::NullReferenceException("The download module is not started");
            // Stopped (Stop() has ended the run): the failure only replaces Exception.
            auto stopped = [this]() {
                if (auto detail = std::exchange(_detail, nullptr))
                    detail->Dispose();
                Error("下载被取消");
                return false;
            };
            while (true) {
                if (!co_await Pause())
                    co_return stopped();
                if (ShouldStopForNetwork()) {
                    if (auto detail = std::exchange(_detail, nullptr))
                        detail->Dispose();
                    Error(std::make_exception_ptr(
                        DL::DownloadErrorException(DL::ErrorType::NetworkError, "网络被改变")));
                    co_return false;
                }
                if (_cancellation.IsCancellationRequested() || !_detail)
                    co_return stopped();
                // A failed transfer's progress is not read, so _receiveSize keeps the last good
                // value, which becomes _lastSize below.
                if (!_detail->Exception()) {
                    // Turns the transfer's fraction into bytes: with 600 finished and a file of
                    // 400 at 0.5, _receiveSize is 800. A negative size counts as 0, as it does in
                    // _totalSize.
                    const double share = std::clamp(static_cast<double>(_detail->Progress()), 0.0, 1.0) *
                                         static_cast<double>(std::max<std::int64_t>(entry->FileSize(), 0));
                    _receiveSize = _finishedSize + static_cast<std::int64_t>(std::floor(share));
                    SetDownPercent();
                }
                // Reported before the done check, so the last poll of a transfer reaches the
                // callback too.
                ReportProgress();
                // The progress callback may have stopped the run, and the transfer with it.
                if (_cancellation.IsCancellationRequested() || !_detail)
                    co_return stopped();
                if (!_detail->IsDone())
                    continue;
                // Taken out of the member, so a Stop() called by a handler of Error below finds no
                // transfer to dispose.
                const auto detail = std::exchange(_detail, nullptr);
                if (!detail->Exception()) {
                    // Listing the path also reserves it: in a batch run, a later archive that is
                    // also named "a.zip" is saved as "a.zip.1".
                    _zipFiles.push_back(archive);
                    // Adds the full size whatever fraction was last seen, so the next file counts
                    // from an exact base.
                    _finishedSize += std::max<std::int64_t>(entry->FileSize(), 0);
                    co_return true;
                }
                log->WarnFormat("down url: {0} {1}", url, Runtime::ExceptionText(detail->Exception()));
                log->WarnFormat("{0}", detail->HttpCode());
                _lastSize = _receiveSize;
                _downFileUrls.pop_front();
                // Failures of earlier mirrors are only logged; the last mirror's failure becomes
                // the run's Exception. Otherwise the break returns to the outer loop, which tries
                // the new front mirror.
                if (_downFileUrls.empty()) {
                    Error(detail->Exception());
                    co_return false;
                }
                break;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            log->Warn(Runtime::ExceptionText(failure));
            Error(failure);
            co_return false;
        }
    }
    // Reached only when called with an empty mirror list. The run is not ended here, which is why
    // both StartDownload versions check for that before the call.
    co_return false;
}

// ---------------------------------------------------------------- single

std::shared_ptr<BundleSubAppDownloaderSingle> BundleSubAppDownloaderSingle::Create(std::string subAppId,
                                                                                   std::string resRoot) {
    // Uses new because the inherited constructor is protected and make_shared could not call it.
    // The final true selects the single run's log and its network watch.
    return std::shared_ptr<BundleSubAppDownloaderSingle>(
        new BundleSubAppDownloaderSingle(std::move(subAppId), std::move(resRoot), true));
}

void BundleSubAppDownloaderSingle::SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete,
                                                StepCallback onStartStep, StepCallback onCompleteStep) {
    BundleSubAppDownloaderBase::SetCallbacks(std::move(onProgress), std::move(onComplete));
    _onStartStep = std::move(onStartStep);
    _onCompleteStep = std::move(onCompleteStep);
}

// The base goes first, since it may still end the run and call onComplete.
void BundleSubAppDownloaderSingle::Dispose() {
    BundleSubAppDownloaderBase::Dispose();
    _onCompleteStep = nullptr;
}

std::int32_t BundleSubAppDownloaderSingle::GetIntertStatus() {
    if (!AppUtil::IsNetEnabled())
        return 0;
    return AppUtil::IsWifiEnabled() ? 2 : 1;
}

// Each file is downloaded, unpacked and recorded before the next begins, so a run broken off
// midway keeps the records of the files already finished.
Runtime::Task<> BundleSubAppDownloaderSingle::StartDownload() {
    auto self = shared_from_this();
    _totalSize = _lastSize = _receiveSize = _finishedSize = 0;
    _downPercent = _unzipPercent = 0;
    _downFileInfos.clear();
    // Sets the baseline that ShouldStopForNetwork compares with, so it must come before the first
    // download. It overwrites a value given through SetLastIntertStatus.
    UpdateIntertStatus();
    DL::defaultRequestTimeout() = 10.0f;
    auto due = DueFiles();
    _downFileInfos.assign(due.begin(), due.end());
    const bool baseDue = std::any_of(_downFileInfos.begin(), _downFileInfos.end(),
                                     [](const FileEntry& e) { return e->Key() == "base"; });
    // A due "base" archive replaces the whole module, so the old folder is removed first. Failing
    // to clear it is only logged, and the run goes on.
    if (baseDue) {
        std::error_code ec;
        fs::remove_all(_resRoot, ec);
        if (ec)
            SingleLog()->Warn("Could not clear " + _resRoot + ": " + ec.message());
        // The first list was drawn up against the folder as it was. When base was its only entry,
        // the list is requested again for the cleared folder; the total below must therefore be
        // summed after this.
        if (_downFileInfos.size() <= 1) {
            due = DueFiles();
            _downFileInfos.assign(due.begin(), due.end());
        }
    }
    for (const auto& e : _downFileInfos)
        _totalSize += std::max<std::int64_t>(e->FileSize(), 0);
    // Taken before the loop removes entries, because the unzip percentage is measured against the
    // full number of files.
    const auto count = static_cast<double>(_downFileInfos.size());
    if (_downFileInfos.empty()) {
        // After a stop during the wait this only replaces Exception.
        co_await Pause();
        Error(std::make_exception_ptr(DL::DownloadErrorException(DL::ErrorType::DataEmpty, "没有下载内容")));
        co_return;
    }
    while (!_downFileInfos.empty()) {
        // A stopped run starts no further file.
        if (_cancellation.IsCancellationRequested())
            co_return;
        const FileEntry entry = _downFileInfos.front();
        const std::string key = entry->Key().value_or("");
        _downFileUrls.clear();
        if (entry->DownloadUrls())
            _downFileUrls.assign(entry->DownloadUrls()->begin(), entry->DownloadUrls()->end());
        // Emptied for each file, so that front() after the download is this file's archive.
        _zipFiles.clear();
        if (auto onStart = _onStartStep)
            onStart(key);
        // Writes the record with the done flag off before the folder changes, so a run broken off
        // during the unzip does not leave it marked complete. A failed write here is only logged;
        // the write after unpacking decides.
        SaveMD5(_resRoot, key, "", false);
        if (_downFileUrls.empty()) {
            Error(std::make_exception_ptr(DL::DownloadErrorException(
                DL::ErrorType::DataEmpty, "The archive \"" + key + "\" has no download address")));
            co_return;
        }
        if (!co_await DownFileAsync(entry))
            co_return;
        if (!UnzipFile(_zipFiles.front(), _resRoot, &lastFailure_)) {
            Error(lastFailure_);
            co_return;
        }
        // The current entry is still in the queue, hence the + 1: for the second of 4 files, 3
        // remain, and 4 - 3 + 1 = 2 gives 50.
        _unzipPercent = Percent(count - static_cast<double>(_downFileInfos.size()) + 1.0, count);
        // The done flag is set only with the last entry. The entry must leave the queue after this
        // call, or size() == 1 would be true one file too early.
        if (!SaveMD5(_resRoot, key, entry->FileHash().value_or(""), _downFileInfos.size() == 1)) {
            Error(lastFailure_);
            co_return;
        }
        _downFileInfos.pop_front();
        if (auto onComplete = _onCompleteStep)
            onComplete(key);
    }
    // The step callback of the last file may have stopped the run, and EndWithSuccess would then
    // complete it again.
    if (_cancellation.IsCancellationRequested())
        co_return;
    EndWithSuccess();
    DL::defaultRequestTimeout() = 5.0f;
}

// Reads the record, changes one key and writes it back, so the hashes of other files survive. The
// reason for a failure goes to lastFailure_; the caller decides whether it ends the run.
bool BundleSubAppDownloaderSingle::SaveMD5(const std::string& resRoot, const std::string& key,
                                           const std::string& hash, bool isDownloadDone) {
    try {
        if (!CanWrite() || resRoot != _resRoot)
            throw Runtime::InvalidOperationException("Not a module folder of this download: " + resRoot);
        auto record = SubAppManageUtil::ReadDataOrWarn(resRoot);
        if (!record)
            record = std::make_shared<BundlesSubAppDataCache>();
        // The version fields describe the module as a whole and are taken from the server record
        // only along with base; other keys leave them as they were.
        if (key == "base") {
            const auto server = BundleSubAppData::GetSubAppData(SubAppId());
            if (!server)
                throw Runtime::NullReferenceException("No server record of " + SubAppId());
            record->SetDimensionID(server->DimensionID());
            record->SetVersionCode(server->VersionCode());
            record->SetLowestMainVersion(server->LowestMainVersion());
            if (server->DimensionID() == "1" && server->DefaultResource())
                record->SetRevision(server->DefaultResource()->FileHash());
        }
        record->SetMD5(key, hash);
        record->IsDownloadDone = isDownloadDone ? 1 : 0;
        SubAppManageUtil::SaveData(resRoot, *record);
        return true;
    } catch (const std::exception& e) {
        lastFailure_ = std::current_exception();
        SingleLog()->Warn("The record of " + resRoot + " was not written", e);
        return false;
    }
}

// The archive is deleted only after a full extraction. A failed deletion also throws, so it
// returns false although the files are already in place.
bool BundleSubAppDownloaderSingle::UnzipFile(const std::string& filePath, const std::string& dir,
                                             std::exception_ptr* failure) {
    try {
        SingleLog()->Debug("unzip file: " + filePath);
        fs::create_directories(dir);
        SubAppSys::SubAppZip::ExtractAll(filePath, dir);
        fs::remove(filePath);
        return true;
    } catch (const std::exception& e) {
        if (failure)
            *failure = std::current_exception();
        SingleLog()->Warn("unzip failed: " + filePath, e);
        return false;
    }
}

// ---------------------------------------------------------------- batch

std::shared_ptr<BundleSubAppDownloader> BundleSubAppDownloader::Create(std::string subAppId,
                                                                       std::string resRoot) {
    return std::shared_ptr<BundleSubAppDownloader>(
        new BundleSubAppDownloader(std::move(subAppId), std::move(resRoot), false));
}

// Nothing is unpacked until every archive has arrived, so a failed download leaves the module
// folder's contents and record unchanged.
Runtime::Task<> BundleSubAppDownloader::StartDownload() {
    auto self = shared_from_this();
    _totalSize = _lastSize = _receiveSize = _finishedSize = 0;
    _downPercent = _unzipPercent = 0;
    // Cleared once per run and not per file, because UnzipFiles later works through the archives
    // of all files.
    _zipFiles.clear();
    _downFileInfos.clear();
    DL::defaultRequestTimeout() = 10.0f;
    const auto due = DueFiles();
    _downFileInfos.assign(due.begin(), due.end());
    for (const auto& e : _downFileInfos)
        _totalSize += std::max<std::int64_t>(e->FileSize(), 0);
    if (_downFileInfos.empty()) {
        // After a stop during the wait this only replaces Exception.
        co_await Pause();
        Error("没有可以下载的内容");
        co_return;
    }
    while (!_downFileInfos.empty()) {
        if (_cancellation.IsCancellationRequested())
            co_return;
        const FileEntry entry = _downFileInfos.front();
        _downFileUrls.clear();
        if (entry->DownloadUrls())
            _downFileUrls.assign(entry->DownloadUrls()->begin(), entry->DownloadUrls()->end());
        if (_downFileUrls.empty()) {
            Error(std::make_exception_ptr(DL::DownloadErrorException(
                DL::ErrorType::DataEmpty,
                "The archive \"" + entry->Key().value_or("") + "\" has no download address")));
            co_return;
        }
        if (!co_await DownFileAsync(entry))
            co_return;
        _downFileInfos.pop_front();
    }
    if (!co_await UnzipFiles(_resRoot))
        co_return;
    // The progress callback after the last unzip may have stopped the run while UnzipFiles still
    // returned true. Without this check the record would be written and the run completed a second
    // time.
    if (_cancellation.IsCancellationRequested())
        co_return;
    // The record comes last because it marks the module as complete. SaveAllMD5 calls Error
    // itself, so a plain return is enough.
    if (!SaveAllMD5())
        co_return;
    EndWithSuccess();
    DL::defaultRequestTimeout() = 10.0f;
}

// Takes the folder by value, since a reference could dangle while the coroutine is suspended.
Runtime::Task<bool> BundleSubAppDownloader::UnzipFiles(std::string resRoot) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    for (std::size_t i = 0; i < _zipFiles.size(); ++i) {
        // A stop takes effect between archives, not within one, because extraction is a
        // synchronous call. No Error is needed here: Stop() has already ended the run.
        if (!co_await Pause() || _cancellation.IsCancellationRequested())
            co_return false;
        const std::string archive = _zipFiles[i];
        try {
            if (!CanWrite() || resRoot != _resRoot)
                throw Runtime::InvalidOperationException("Not a module folder of this download: " + resRoot);
            BatchLog()->Info("unzip file: " + archive);
            SubAppSys::SubAppZip::ExtractAll(archive, resRoot, [&resRoot](const std::string& name) {
                BatchLog()->Info("targetPath: " + resRoot + "/" + name);
            });
            fs::remove(archive);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Error(failure);
            BatchLog()->Warn("unzip failed: " + archive + ": " + Runtime::ExceptionText(failure));
            co_return false;
        }
        // Counts archives, not bytes: after the first of 3 the value is 33.
        _unzipPercent = Percent(static_cast<double>(i + 1), static_cast<double>(_zipFiles.size()));
        ReportProgress();
    }
    co_return true;
}

// Builds a new record instead of updating the old one. It lists every file the server names for
// the current language, not just those fetched in this run, so keys the server no longer names
// drop out.
bool BundleSubAppDownloader::SaveAllMD5() {
    try {
        const auto server = BundleSubAppData::GetSubAppData(SubAppId());
        if (!server)
            throw Runtime::NullReferenceException("No server record of " + SubAppId());
        BundlesSubAppDataCache record;
        record.IsDownloadDone = 1;
        record.SetVersionCode(server->VersionCode());
        record.SetLowestMainVersion(server->LowestMainVersion());
        auto hashes = std::make_shared<BundlesSubAppDataCache::KeyHashList>();
        for (const auto& file : server->GetDownloadFiles(Info::Lang, false)) {
            auto pair = std::make_shared<BundlesSubAppDataCache::KeyHash>();
            pair->SetKey(file->Key());
            pair->SetFileHash(file->FileHash());
            hashes->push_back(pair);
        }
        record.SetKeyHashs(hashes);
        SubAppManageUtil::SaveData(_resRoot, record);
        return true;
    } catch (const std::exception& e) {
        Error(std::current_exception());
        BatchLog()->Warn("The record of " + _resRoot + " was not written", e);
        return false;
    }
}

// Asks for the due files anew on each call, so it works before a run starts and is independent of
// the run's own queue and _totalSize.
std::int64_t BundleSubAppDownloader::GetDownLoadFilesSize(const std::string&) const {
    std::int64_t total = 0;
    for (const auto& file : BundleSubAppData::WillDownloadFiles(SubAppId(), _resRoot))
        total += std::max<std::int64_t>(file->FileSize(), 0);
    return total;
}

} // namespace Orbina::App
