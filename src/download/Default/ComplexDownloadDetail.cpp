/*
 * Drives a download from a HEAD probe to a finished file. Start launches the coroutine Run, which
 * reads range support, length and entity tag from the probe, attaches a matching downloader and
 * polls it until the transfer ends. The token object doubles as the identity of a run: Stop clears
 * _tokens and Restart installs another, and Run compares its own copy with the member after its
 * waits. Job state and the attached downloader both feed the status getters, and Done lets the end
 * be reported only once until Start rearms it.
 */
#include "download/Default/ComplexDownloadDetail.h"

#include <algorithm>
#include <random>

#include "download/Default/ComplexDownloaderMultiThread.h"
#include "download/Default/ComplexDownloaderSingleThread.h"
#include "download/Default/DownloadActivity.h"
#include "download/Default/MFSPartHelper.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MainThread.h"

namespace Orbina::DownLoad::Default {

namespace {
// A quoted GUID (32 lower-case hexadecimal digits): the tag of an entity the server gave none.
std::string InventedTag() {
    // One generator per thread, so jobs running on different threads need no lock around it.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string tag = "\"";
    for (int i = 0; i < 2; ++i) {
        std::uint64_t bits = random();
        // Each digit uses four bits, so one 64-bit value yields 16 digits and two passes yield 32.
        for (int d = 0; d < 16; ++d) {
            tag += digits[bits & 0xF];
            bits >>= 4;
        }
    }
    tag += "\"";
    return tag;
}
} // namespace

const std::shared_ptr<Http::HttpClient>& ComplexDownloadDetail::_http() {
    static const std::shared_ptr<Http::HttpClient> client = std::make_shared<Http::HttpClient>();
    return client;
}

ComplexDownloadDetail::ComplexDownloadDetail(std::string url, std::string destPath,
                                             std::shared_ptr<DL::ComplexDownloadOptions> options)
    : _options(std::move(options)), _url(std::move(url)), _destPath(std::move(destPath)),
      _mainThreadOnly(Runtime::MainThread::IsMainThread()) {
    if (!_options) {
        throw Runtime::ArgumentNullException("options");
    }
}

ComplexDownloadDetail::~ComplexDownloadDetail() {
    if (auto downloader = Downloader()) {
        downloader->Dispose();
    }
    // Tokens passed in by a caller may serve other work, so only those the job made itself are
    // disposed.
    if (_tokens && !_outerTokens) {
        _tokens->Dispose();
    }
}

bool ComplexDownloadDetail::IsDone() const {
    if (_isDone.load()) {
        return true;
    }
    auto downloader = Downloader();
    return downloader && downloader->IsDone();
}

// The job's own failure wins over the downloader's, so a cancellation recorded by Stop is not
// hidden by a transfer error.
std::exception_ptr ComplexDownloadDetail::Exception() const {
    if (_exception) {
        return _exception;
    }
    auto downloader = Downloader();
    return downloader ? downloader->Exception() : nullptr;
}

std::int32_t ComplexDownloadDetail::HttpCode() const {
    auto downloader = Downloader();
    // Without an attached downloader this gives the status of the last rejected probe, or 0 if
    // none was rejected.
    return downloader ? downloader->HttpCode() : _httpCode;
}

float ComplexDownloadDetail::Progress() const {
    if (IsDone()) {
        // A finished job reports exactly 1 or 0, whatever fraction the transfer had reached.
        return Exception() ? 0.0f : 1.0f;
    }
    auto downloader = Downloader();
    if (_tokens && !_tokens->IsCancellationRequested() && downloader) {
        return downloader->Progress();
    }
    return 0.0f;
}

void ComplexDownloadDetail::SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete) {
    CheckThread();
    _onProgress = std::move(onProgress);
    _onComplete = std::move(onComplete);
}

Runtime::Task<void> ComplexDownloadDetail::Start() {
    return Start(std::make_shared<DownloadTokens>(), false);
}

Runtime::Task<void> ComplexDownloadDetail::Start(std::shared_ptr<DownloadTokens> tokens) {
    return Start(std::move(tokens), true);
}

Runtime::Task<void> ComplexDownloadDetail::Start(std::shared_ptr<DownloadTokens> tokens, bool outerTokens) {
    CheckThread();
    // A run that ends by itself leaves _tokens set, so another Start does nothing until Stop
    // clears them. Restart calls Stop first for this reason.
    if (_tokens) {
        return {};
    }
    if (!tokens) {
        throw Runtime::ArgumentNullException("tokens");
    }
    _outerTokens = outerTokens;
    _tokens = tokens;
    _isDone.store(false);
    _exception = nullptr;
    // Run executes synchronously up to its first real wait. The flag lets it notice that it is
    // still inside this call and put off reporting the end.
    _starting.store(true);
    auto run = Run(shared_from_this(), std::move(tokens));
    _starting.store(false);
    return run;
}

void ComplexDownloadDetail::Restart() {
    auto tokens = std::make_shared<DownloadTokens>();
    Restart(std::move(tokens), false);
}

void ComplexDownloadDetail::Restart(std::shared_ptr<DownloadTokens> tokens) {
    Restart(std::move(tokens), true);
}

void ComplexDownloadDetail::Restart(std::shared_ptr<DownloadTokens> tokens, bool outerTokens) {
    CheckThread();
    // If the job has not ended yet, this reports it as cancelled, so completion handlers can run
    // before the new run starts.
    Stop();
    auto task = Start(std::move(tokens), outerTokens);
    _downloadTask = task;
}

Runtime::Task<void> ComplexDownloadDetail::RestartAsync() {
    // Holds the job for as long as this coroutine is suspended, even if the caller drops its
    // reference.
    auto self = shared_from_this();
    Restart();
    // A copy, because a later Restart or Stop replaces the member while this one is being awaited.
    auto task = _downloadTask;
    // The task is empty if a completion handler called by Stop had already started a run, since
    // Start then returns without making another.
    if (task.SharedState()) {
        co_await task;
    }
}

Runtime::Task<void> ComplexDownloadDetail::RestartAsync(std::shared_ptr<DownloadTokens> tokens) {
    auto self = shared_from_this();
    Restart(std::move(tokens));
    auto task = _downloadTask;
    if (task.SharedState()) {
        co_await task;
    }
}

void ComplexDownloadDetail::Dispose() {
    CheckThread();
    Stop();
    _onProgress = nullptr;
    _onComplete = nullptr;
}

void ComplexDownloadDetail::Stop() {
    CheckThread();
    if (_tokens) {
        _tokens->Cancel();
        if (!_outerTokens) {
            _tokens->Dispose();
        }
    }
    // Cleared before the end is reported, so Run sees the stop at its next check and a handler may
    // start the job again.
    _tokens = nullptr;
    Error(DL::ErrorType::Cancelled, "下载被主动取消");
    _downloadTask = {};
    Detach(Downloader());
}

void ComplexDownloadDetail::Error(DL::ErrorType type, const std::string& message) {
    // Stored before Done, because the completion callback derives its success argument from
    // Exception.
    _exception = std::make_exception_ptr(DL::DownloadErrorException(type, message));
    Done();
}

void ComplexDownloadDetail::Done() {
    // The exchange lets just one caller through, so Stop and the tail of Run can both call Done
    // and the end is still raised once.
    if (_isDone.exchange(true)) {
        return;
    }
    _complete.Raise();
    // The copy keeps the callable alive if the callback replaces or clears the callbacks while it
    // runs.
    auto onComplete = _onComplete;
    if (onComplete) {
        onComplete(Exception() == nullptr);
    }
}

void ComplexDownloadDetail::CheckThread() const {
    if (_mainThreadOnly && !Runtime::MainThread::IsMainThread()) {
        throw Runtime::InvalidOperationException("A download job made on the main thread is driven from it.");
    }
}

void ComplexDownloadDetail::CheckStopped() const {
    if (!_tokens) {
        throw Runtime::OperationCanceledException("Operation cancelled.");
    }
    _tokens->ThrowIfCancellationRequested();
}

// A cancellation goes through Error and so ends the job here; any other failure is only recorded,
// and the caller must still call Done.
void ComplexDownloadDetail::Fail(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Runtime::OperationCanceledException&) {
        Error(DL::ErrorType::Cancelled, "下载任务被主动或被动取消");
        return;
    } catch (...) {
    }
    Engine::Debug::LogException(failure);
    _exception = failure;
}

void ComplexDownloadDetail::Detach(const std::shared_ptr<IComplexDownloader>& downloader) {
    if (!downloader) {
        return;
    }
    downloader->Dispose();
    auto expected = downloader;
    // Clears the pointer only if it still holds this downloader, so an old run cannot detach the
    // one a newer run has stored.
    _downloader.compare_exchange_strong(expected, nullptr);
}

// Static with self taken by value: the coroutine frame then owns a reference, and the job outlives
// a caller that drops it during the download.
Runtime::Task<void> ComplexDownloadDetail::Run(std::shared_ptr<ComplexDownloadDetail> self,
                                               std::shared_ptr<DownloadTokens> tokens) {
    DownloadActivity::Scope activity;
    // Another run owns the job once a Restart put other tokens in force.
    auto superseded = [&] {
        // Null tokens mean a stop rather than a replacement, so the two cases stay apart: a
        // stopped run ends as cancelled, a replaced one silently.
        return self->_tokens && self->_tokens != tokens;
    };
    auto stopped = [&] {
        return !self->_tokens;
    };

    // 1. Probe. Only the client's own limit bounds it: nothing has armed the time-out yet.
    std::shared_ptr<Http::HttpResponseMessage> probe;
    std::exception_ptr failure;
    // Kept while a failure is looked at: the failure is shared with the transfer's side, whose
    // last reference must not go while this side still reads it.
    Runtime::Task<std::shared_ptr<Http::HttpResponseMessage>> send;
    try {
        auto request = std::make_shared<Http::HttpRequestMessage>(Http::HttpMethod::Head, self->_url);
        send = _http()->SendAsync(request, tokens->TimeoutToken());
        probe = co_await send;
        send = {}; // the answer stays in `probe` only
    } catch (...) {
        failure = std::current_exception();
    }
    if (self->_starting.load()) {
        // Still inside Start: the probe was refused or answered before the run ever waited. The
        // job ends on a later frame all the same, so callbacks set after Start see the end.
        co_await Runtime::Task<>::Delay(1);
    }
    if (superseded()) {
        co_return;
    }
    if (stopped()) {
        // Stopped while the probe was out: the stop ended the job, whatever the probe brought.
        failure = std::make_exception_ptr(Runtime::OperationCanceledException("Operation cancelled."));
    }
    if (failure) {
        bool transport = false;
        try {
            std::rethrow_exception(failure);
        } catch (const Http::HttpRequestException&) {
            transport = true;
        } catch (...) {
        }
        // Only an HttpRequestException is reported as a network error. Everything else goes
        // through Fail, which separates cancellations from unexpected failures.
        if (transport) {
            self->Error(DL::ErrorType::NetworkError, Runtime::ExceptionMessage(failure));
        } else {
            self->Fail(failure);
            self->Done();
        }
        co_return;
    }
    const std::int32_t status = probe->StatusCode();
    if (status < 200 || status > 299) {
        // Kept on the job because no downloader is attached yet to answer HttpCode.
        self->_httpCode = status;
        self->Error(DL::ErrorType::HttpError, "无法从服务器获取到正确的资源");
        co_return;
    }
    const auto ranges = probe->AcceptRanges();
    const auto length = probe->ContentLength();
    // Both the bytes unit and a known positive length are required: a server that accepts ranges
    // but sends no length counts as having no range support.
    const bool rangeSupport =
        std::find(ranges.begin(), ranges.end(), "bytes") != ranges.end() && length && *length > 0;
    const std::int64_t contentLength = length.value_or(-1);
    std::string eTag;
    bool serverTag = false;
    if (auto tag = probe->ETag()) {
        eTag = *tag;
        // Drops the weak marker, so W/"abc" is passed on as "abc" with its quotes.
        if (eTag.rfind("W/", 0) == 0) {
            eTag.erase(0, 2);
        }
        serverTag = true;
    } else {
        eTag = InventedTag();
    }
    probe.reset();

    const auto& options = *self->_options;
    if (serverTag && rangeSupport && options.ThreadCount() >= 2 &&
        eTag.size() > MFSPartHelper::MaxETagBytes) {
        // The part files cannot hold a longer tag: the download goes on as if the server had sent
        // none (no If-Range, and a later run starts over instead of resuming).
        eTag = InventedTag();
        serverTag = false;
    }
    // Without ranges only a plain download remains possible: not resumable and with a thread count
    // below 2. That case falls through to the single-thread downloader.
    if (!rangeSupport && (options.Resumable() || options.ThreadCount() >= 2)) {
        self->Error(DL::ErrorType::OptionNotSupported, "服务端不支持断点续传和多线程下载功能");
        co_return;
    }

    std::shared_ptr<IComplexDownloader> downloader;
    if (rangeSupport && options.ThreadCount() >= 2) {
        downloader = std::make_shared<ComplexDownloaderMultiThread>(self->_url, self->_destPath,
                                                                    self->_options, _http(), serverTag);
    } else {
        downloader = std::make_shared<ComplexDownloaderSingleThread>(
            self->_url, self->_destPath, self->_options, rangeSupport, _http(), serverTag);
    }
    // Attached before it starts, so progress and status can be read from the first poll on.
    self->_downloader.store(downloader);

    bool quiet = false;
    try {
        auto startTask = downloader->Start(eTag, contentLength, tokens);
        while (!startTask.IsCompleted()) {
            {
                auto pause = DownloadActivity::PollPause(tokens->OperatorToken());
                co_await pause;
            }
            // Tested before CheckStopped, which looks at the job's current tokens: after a Restart
            // those belong to the new run and would not end this one.
            if (superseded()) {
                quiet = true;
                break;
            }
            self->CheckStopped();
            // Copied so that the callback may replace or clear itself while it is running.
            auto onProgress = self->_onProgress;
            if (onProgress) {
                onProgress(self->Progress());
            }
        }
        if (startTask.IsCompleted()) {
            (void)startTask.Exception(); // the contract looks at the downloader, not at this task
        }
        if (!quiet) {
            // The downloader's own error comes first, because it says why the transfer ended; a
            // stop is considered only when there is none.
            if (auto error = downloader->Exception()) {
                self->_exception = error;
                self->Done();
            } else if (self->Stopped()) {
                throw Runtime::OperationCanceledException("Operation cancelled.");
            } else {
                co_await downloader->TryFinishDownload();
                // The job may have been stopped or restarted during the wait above, so both checks
                // are repeated before the result is used.
                if (superseded()) {
                    quiet = true;
                } else {
                    self->CheckStopped();
                    if (auto finishError = downloader->Exception()) {
                        self->_exception = finishError;
                        self->Done();
                    }
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A replaced run disposes of just its own downloader and leaves the job's exception, callbacks
    // and done flag to the run that took over.
    if (quiet || superseded()) {
        downloader->Dispose();
        co_return;
    }
    if (failure) {
        self->Fail(failure);
    }
    self->Detach(downloader);
    // This is the call that reports success. Where a path above has already ended the job, the
    // done flag turns it into a no-op.
    self->Done();
}

std::shared_ptr<DL::IDownloadDetail>
DownloadManagerComplex::DownloadComplex(const std::string& url, const std::string& destPath,
                                        std::shared_ptr<DL::ComplexDownloadOptions> options) {
    auto job = std::make_shared<ComplexDownloadDetail>(url, destPath, std::move(options));
    (void)job->Start();
    return job;
}

} // namespace Orbina::DownLoad::Default
