#pragma once
// The package downloaders of one sub-app: fetch each archive from its mirrors (the download module
// checks its MD5), unpack it into the module folder and record its hash in "app.version.json".
//
//   BundleSubAppDownloaderSingle  the live path: per file download, unzip, record; reports each
//                                 step and watches the network.
//   BundleSubAppDownloader        the batch twin: every download, then every unzip, then one
//                                 record.
//
// Downloaders are shared-owned (make them with Create) and serve one run, which ends exactly once:
// by success or through Error. Main thread only; the waits resume there.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/DL.h"
#include "platform/runtime/Cancellation.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Task.h"
#include "subapps/BundleSubAppDataModel.h"
#include "subapps/core/ISubAppDownloadDetail.h"

namespace Orbina::App {

class BundleSubAppDownloaderBase : public SubAppSys::ISubAppDownloadDetail,
                                   public std::enable_shared_from_this<BundleSubAppDownloaderBase> {
public:
    using FileEntry = std::shared_ptr<BundleSubAppDataModel::KeyResourceModel>;

    ~BundleSubAppDownloaderBase() override;

    std::string SubAppId() const override { return subAppId_; }
    float Progress() const override;
    // The unzip share of Progress, 0 to 100: the part of the run's archives unpacked so far.
    std::int32_t UnzipPercent() const { return _unzipPercent; }
    std::exception_ptr Exception() const override { return exception_; }
    void SetException(std::exception_ptr e) { exception_ = std::move(e); }
    bool IsDone() const override { return isDone_; }
    void SetIsDone(bool v) { isDone_ = v; }
    void Stop() override;
    void SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete) override;
    void AddComplete(CompleteHandler handler) override { complete_.Add(std::move(handler)); }
    void RemoveComplete(const CompleteHandler& handler) override { complete_.Remove(handler); }
    void Dispose() override;

    // Ends the run as failed unless it has ended already; a later failure only replaces
    // Exception.
    void Error(std::exception_ptr exception);
    void Error(const std::string& message);

    virtual Runtime::Task<> StartDownload() = 0;

    static bool IsDirectory(const std::string& path);

    // Where an archive fetched from that URL is kept: the download folder, the module id, the
    // URL path's last segment. Empty when that segment cannot be a file name.
    static std::string ArchivePath(const std::string& subAppId, const std::string& url);

protected:
    BundleSubAppDownloaderBase(std::string subAppId, std::string resRoot, bool single);

    // Downloads the current file from the mirrors left in _downFileUrls; false once the run has
    // ended through Error (or was stopped).
    Runtime::Task<bool> DownFileAsync(FileEntry entry);
    // Waits about 100 ms; false once the run is stopped. A stop ends the wait at once, so a stopped
    // run leaves no routine suspended on a frame that may never come, holding its downloader.
    Runtime::Task<bool> Pause();
    // The id names one plain folder and the root lies outside the installed package.
    bool CanWrite() const { return canWrite_; }
    std::vector<FileEntry> DueFiles() const;
    void EndWithSuccess();
    void ReportProgress();

    std::string _resRoot;
    std::int64_t _totalSize = 0;
    std::int64_t _lastSize = 0;
    std::int64_t _receiveSize = 0;
    std::int64_t _finishedSize = 0;
    std::int32_t _downPercent = 0;
    std::int32_t _unzipPercent = 0;
    Runtime::CancellationTokenSource _cancellation;
    ProgressCallback _onProgress;
    CompleteCallback _onComplete;
    std::vector<std::string> _zipFiles;
    std::deque<std::string> _downFileUrls;
    std::deque<FileEntry> _downFileInfos;
    // The running transfer, disposed when the run is stopped.
    std::shared_ptr<DownLoad::DL::IDownloadDetail> _detail;

private:
    bool ShouldStopForNetwork();
    void SetDownPercent();

    const bool single_;
    std::string subAppId_;
    bool canWrite_ = false;
    bool isDone_ = false;
    std::exception_ptr exception_;
    Runtime::Event<> complete_;

protected:
    std::int32_t lastIntertStatus_ = 0;
};

class BundleSubAppDownloaderSingle final : public BundleSubAppDownloaderBase {
public:
    using StepCallback = std::function<void(const std::string& key)>;

    static std::shared_ptr<BundleSubAppDownloaderSingle> Create(std::string subAppId, std::string resRoot);

    using BundleSubAppDownloaderBase::SetCallbacks;
    void SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete, StepCallback onStartStep,
                      StepCallback onCompleteStep);
    void Dispose() override;

    std::int32_t LastIntertStatus() const { return lastIntertStatus_; }
    void SetLastIntertStatus(std::int32_t v) { lastIntertStatus_ = v; }
    // 0 no network, 1 mobile data, 2 Wi-Fi.
    static std::int32_t GetIntertStatus();
    void UpdateIntertStatus() { lastIntertStatus_ = GetIntertStatus(); }
    bool IsChangeInternet() const { return lastIntertStatus_ == 2 && GetIntertStatus() == 1; }

    Runtime::Task<> StartDownload() override;
    // Records one file's hash; false (logged) when the record could not be written.
    bool SaveMD5(const std::string& resRoot, const std::string& key, const std::string& hash,
                 bool isDownloadDone);
    // Unpacks one archive into dir and deletes it; false (logged) on failure, the archive kept.
    // `failure` receives the reason.
    static bool UnzipFile(const std::string& filePath, const std::string& dir,
                          std::exception_ptr* failure = nullptr);

private:
    using BundleSubAppDownloaderBase::BundleSubAppDownloaderBase;

    StepCallback _onStartStep;
    StepCallback _onCompleteStep;
    std::exception_ptr lastFailure_;
};

class BundleSubAppDownloader final : public BundleSubAppDownloaderBase {
public:
    static std::shared_ptr<BundleSubAppDownloader> Create(std::string subAppId, std::string resRoot);

    Runtime::Task<> StartDownload() override;
    Runtime::Task<bool> UnzipFiles(std::string resRoot);
    bool SaveAllMD5();
    std::int64_t GetDownLoadFilesSize(const std::string& subAppId) const;

private:
    using BundleSubAppDownloaderBase::BundleSubAppDownloaderBase;
};

} // namespace Orbina::App
