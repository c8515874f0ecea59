#pragma once
// One file download job: probes the URL with HEAD, decides whether the server serves byte ranges,
// picks the single- or multi-connection downloader (or refuses the options), polls it every
// 100 ms on the caller's context while reporting progress, lets it finish the file, maps every
// failure to a DL::ErrorType and reports the end once per run. It can be stopped and restarted.
//
// Jobs live in shared_ptr (Start needs it). A run started before a Stop or a Restart notices at its
// next step: after a Stop it ends as cancelled, after a Restart it ends quietly, never touching the
// new run.
//
// Threads: a job made on the main thread is driven from it: Start, Restart, RestartAsync, Stop,
// Dispose and SetCallbacks raise InvalidOperationException from any other thread, and the run and
// the callbacks continue there too. IsDone, Progress, Exception and HttpCode may be read from any
// thread (the attached downloader is an atomic pointer, the end an atomic flag), and the Complete
// handlers may be added and removed from any thread.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "download/DL.h"
#include "download/Default/DownloadTokens.h"
#include "download/Default/IComplexDownloader.h"
#include "download/Http/HttpClient.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Task.h"

namespace Orbina::DownLoad::Default {

class ComplexDownloadDetail : public DL::IDownloadDetail,
                              public std::enable_shared_from_this<ComplexDownloadDetail> {
public:
    // A null `options` is an ArgumentNullException.
    ComplexDownloadDetail(std::string url, std::string destPath,
                          std::shared_ptr<DL::ComplexDownloadOptions> options);
    ~ComplexDownloadDetail() override;

    // The client every job and downloader shares.
    static const std::shared_ptr<Http::HttpClient>& _http();

    void AddComplete(Handler handler) override { _complete.Add(std::move(handler)); }
    void RemoveComplete(const Handler& handler) override { _complete.Remove(handler); }
    bool IsDone() const override;

    float Progress() const override;
    std::exception_ptr Exception() const override;
    std::int32_t HttpCode() const override;
    void Stop() override;
    void SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete) override;
    void Dispose() override;

    // The run's task; an empty task (null) when a run's tokens are still set.
    Runtime::Task<void> Start();
    Runtime::Task<void> Start(std::shared_ptr<DownloadTokens> tokens);
    void Restart();
    void Restart(std::shared_ptr<DownloadTokens> tokens);
    Runtime::Task<void> RestartAsync();
    Runtime::Task<void> RestartAsync(std::shared_ptr<DownloadTokens> tokens);

protected:
    virtual Runtime::Task<void> Start(std::shared_ptr<DownloadTokens> tokens, bool outerTokens);
    void Restart(std::shared_ptr<DownloadTokens> tokens, bool outerTokens);
    void Error(DL::ErrorType type, const std::string& message);
    void Done();

private:
    static Runtime::Task<void> Run(std::shared_ptr<ComplexDownloadDetail> self,
                                   std::shared_ptr<DownloadTokens> tokens);
    void CheckStopped() const;
    // The driving members of a job made on the main thread are main-thread-only.
    void CheckThread() const;
    bool Stopped() const { return !_tokens || _isDone.load(); }
    // Step 14 of a run: a cancellation ends it as Cancelled, anything else is logged and kept.
    void Fail(const std::exception_ptr& failure);
    void Detach(const std::shared_ptr<IComplexDownloader>& downloader);
    std::shared_ptr<IComplexDownloader> Downloader() const { return _downloader.load(); }

    std::shared_ptr<DL::ComplexDownloadOptions> _options;
    std::string _url;
    std::string _destPath;
    std::atomic<std::shared_ptr<IComplexDownloader>> _downloader;
    std::int32_t _httpCode = 0;
    std::exception_ptr _exception;
    std::atomic<bool> _isDone{false};
    std::atomic<bool> _starting{false}; // while Start runs the new run up to its first wait
    Runtime::Task<void> _downloadTask;
    std::shared_ptr<DownloadTokens> _tokens;
    bool _outerTokens = false;
    ProgressCallback _onProgress;
    CompleteCallback _onComplete;
    Runtime::Event<> _complete;
    bool _mainThreadOnly;
};

class DownloadManagerComplex : public DL::IDownloadManagerComplex {
public:
    // A new job for the three values, already started.
    std::shared_ptr<DL::IDownloadDetail>
    DownloadComplex(const std::string& url, const std::string& destPath,
                    std::shared_ptr<DL::ComplexDownloadOptions> options) override;
};

} // namespace Orbina::DownLoad::Default
