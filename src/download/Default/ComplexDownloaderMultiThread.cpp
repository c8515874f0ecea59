#include "download/Default/ComplexDownloaderMultiThread.h"

#include <algorithm>

#include "download/Default/ChecksumVerifyRegistry.h"
#include "download/Default/ComplexDownloaderSingleThread.h"
#include "download/Default/DownloadActivity.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

void ComplexDownloaderMultiThread::ErrorRecord::Error(DL::ErrorType type, const std::string& message,
                                                      std::int32_t code) {
    {
        std::lock_guard lock(_lockObj);
        if (!exception) {
            exception = std::make_exception_ptr(DL::DownloadErrorException(type, message));
            if (type == DL::ErrorType::HttpError) {
                httpCode = code;
            }
        }
    }
    isDone.store(true);
}

// --- one connection

struct ComplexDownloaderMultiThread::DownloadThread::ThreadContext {
    std::size_t readSize = 0; // the most bytes taken from the body at a time (bufferSize)
    std::shared_ptr<Http::HttpBodyStream> responseStream;
    std::shared_ptr<Hold> fileStream;
    std::shared_ptr<DownloadTokens> tokens;
    std::shared_ptr<std::mutex> locker;
    std::shared_ptr<Shared> shared;
    std::int64_t pos = 0;
    std::int64_t end = 0; // one past the last byte this connection may write
};

ComplexDownloaderMultiThread::DownloadThread::DownloadThread(std::shared_ptr<Hold> fs,
                                                             std::shared_ptr<Http::HttpClient> http,
                                                             std::string url, std::int32_t threadIndex,
                                                             std::shared_ptr<DownloadTokens> tokens,
                                                             std::shared_ptr<std::mutex> locker,
                                                             bool sendIfRange)
    : _threadIndex(threadIndex), _fs(std::move(fs)), _http(std::move(http)), _url(std::move(url)),
      _locker(std::move(locker)), _tokens(std::move(tokens)), _sendIfRange(sendIfRange) {}

ComplexDownloaderMultiThread::DownloadThread::~DownloadThread() {
    Dispose();
    // The reader holds nothing of this object, so it never runs this destructor itself; once its
    // body is aborted it ends within one write.
    if (_reader.joinable()) {
        _reader.join();
    }
}

void ComplexDownloaderMultiThread::DownloadThread::Dispose() {
    _disposed = true;
    if (_resStream) {
        _resStream->Abort();
    }
    _resStream.reset();
    _res.reset();
    _fs.reset();
}

Runtime::Task<void> ComplexDownloaderMultiThread::DownloadThread::StartDownload() {
    DownloadActivity::Scope activity;
    if (!_fs) {
        throw Runtime::ObjectDisposedException("The connection has been disposed.");
    }
    auto self = shared_from_this();
    auto hold = _fs;
    MultiFileStream& fs = *hold->Output;
    const std::int64_t position = fs.GetSectionPosition(_threadIndex, false);
    const MFSPartData section = fs.GetSectionHeadData(_threadIndex);
    const std::int64_t last = section.Start() + section.Length() - 1;
    if (position > last) {
        co_return;
    }
    auto request = std::make_shared<Http::HttpRequestMessage>(Http::HttpMethod::Get, _url);
    const auto head = fs.HeadData();
    if (_sendIfRange && head && !head->ETag().empty()) {
        request->AddHeader("If-Range", head->ETag());
    }
    request->AddHeader("Range", "bytes=" + std::to_string(position) + "-" + std::to_string(last));

    auto tokens = _tokens;
    std::exception_ptr sendError;
    std::shared_ptr<Http::HttpResponseMessage> response;
    // Kept while a failure is looked at (see ComplexDownloadDetail's probe).
    Runtime::Task<std::shared_ptr<Http::HttpResponseMessage>> send;
    try {
        tokens->ThrowIfCancellationRequested();
        send = _http->SendAsync(request, tokens->TimeoutToken());
        response = co_await send;
        send = {};
    } catch (...) {
        sendError = std::current_exception();
    }
    request.reset();
    if (sendError) {
        try {
            std::rethrow_exception(sendError);
        } catch (const Runtime::OperationCanceledException&) {
            if (tokens->IsActivelyCancelled(Runtime::CancellationTokenOf(sendError))) {
                Report(DL::ErrorType::Cancelled, "下载被取消", 0);
            } else {
                Report(DL::ErrorType::Timeout, "请求超时", 0);
            }
            co_return;
        } catch (const Http::HttpRequestException& e) {
            Report(DL::ErrorType::NetworkError, "网络不稳定: " + e.Message(), 0);
            co_return;
        }
    }
    if (_disposed) {
        co_return;
    }
    _res = response;
    const std::int32_t status = response->StatusCode();
    const auto range = response->GetContentRange();
    if (status != 206 || !range || range->First != position || range->Last != last ||
        range->Total != (head ? head->Size() : -1)) {
        // Anything but exactly the bytes asked for would land in the wrong place.
        Report(DL::ErrorType::HttpError, "无法获取到目标资源", status);
        co_return;
    }
    std::shared_ptr<Http::HttpBodyStream> body;
    try {
        body = response->ReadBody();
    } catch (...) {
        _res.reset();
        Report(DL::ErrorType::NetworkError, "无法读取目标资源", 0);
        co_return;
    }
    _resStream = body;

    std::exception_ptr transferError;
    try {
        auto context = std::make_shared<ThreadContext>();
        context->readSize = static_cast<std::size_t>(std::max(bufferSize, 1));
        context->responseStream = body;
        context->fileStream = hold;
        context->tokens = tokens;
        context->locker = _locker;
        context->shared = _shared;
        context->pos = position;
        context->end = last + 1;
        tokens->ThrowIfCancellationRequested();
        tokens->ResetRequestTimeout(-1);
        _shared->readerAlive.store(true);
        _reader = std::thread(&DownloadThread::DownloadInRealThread, std::move(context));
    } catch (...) {
        _shared->readerAlive.store(false);
        transferError = std::current_exception();
    }
    auto shared = _shared;
    while (!transferError && shared->readerAlive.load()) {
        {
            auto pause = DownloadActivity::PollPause(tokens->OperatorToken());
            co_await pause;
        }
        try {
            tokens->ThrowIfCancellationRequested();
        } catch (...) {
            transferError = std::current_exception();
        }
    }
    if (transferError) {
        body->Abort();
        const auto mapped = detail::MapTransferError(transferError, *tokens, false);
        Report(mapped.type, mapped.message, 0);
    } else if (_reader.joinable()) {
        _reader.join(); // it has ended: its last step was clearing readerAlive
    }
    body->Close();
    body.reset();
    response.reset();
    if (!_disposed) {
        _resStream.reset();
        _res.reset();
    }
}

void ComplexDownloaderMultiThread::DownloadThread::DownloadInRealThread(
    std::shared_ptr<ThreadContext> context) {
    DownloadActivity::Scope activity;
    auto& c = *context;
    try {
        auto& body = *c.responseStream;
        while (c.pos < c.end) {
            const auto want = static_cast<std::int32_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(c.readSize), c.end - c.pos));
            // Written from where the bytes arrived; the connections write their sections side by
            // side, and the write lock only keeps the counts and the time-out in step.
            const auto view = body.Acquire(want);
            if (view.empty()) {
                break;
            }
            const auto n = static_cast<std::int32_t>(view.size());
            struct Release {
                Http::HttpBodyStream& body;
                std::size_t n;
                ~Release() { body.Release(n); }
            } release{body, view.size()};
            c.fileStream->Output->Write(c.pos, view, 0, n);
            std::lock_guard lock(*c.locker);
            c.shared->lastRead.fetch_add(n);
            c.pos += n;
            c.tokens->ResetRequestTimeout(-1);
        }
    } catch (...) {
        // The shortfall is found when the download is finished.
    }
    auto shared = c.shared;
    c.responseStream.reset();
    c.fileStream.reset();
    context.reset();
    shared->readerAlive.store(false);
}

// --- the downloader

ComplexDownloaderMultiThread::ComplexDownloaderMultiThread(
    std::string url, std::string destPath, std::shared_ptr<DL::ComplexDownloadOptions> options,
    std::shared_ptr<Http::HttpClient> http, bool sendIfRange)
    : _url(std::move(url)), _destPath(std::move(destPath)), _options(std::move(options)),
      _http(std::move(http)), _sendIfRange(sendIfRange), _bufferSize(DL::downloadBufferSize()) {}

ComplexDownloaderMultiThread::~ComplexDownloaderMultiThread() {
    DisposeThreads();
}

std::exception_ptr ComplexDownloaderMultiThread::Exception() const {
    std::lock_guard lock(_record->_lockObj);
    return _record->exception;
}

std::int32_t ComplexDownloaderMultiThread::HttpCode() const {
    std::lock_guard lock(_record->_lockObj);
    return _record->httpCode;
}

void ComplexDownloaderMultiThread::DisposeThreads() {
    for (auto& thread : _threads) {
        thread->Dispose();
    }
}

Runtime::Task<void> ComplexDownloaderMultiThread::Start(std::string eTag, std::int64_t contentLength,
                                                        std::shared_ptr<DownloadTokens> tokens) {
    DownloadActivity::Scope activity;
    auto self = shared_from_this();
    _tokens = tokens;
    _record->isDone.store(false);

    auto lease = co_await DownloadFileGate::Acquire(_destPath);
    tokens->ThrowIfCancellationRequested();
    const std::string destPath = _destPath;
    const std::optional<std::string> checksumType = _options->ChecksumType();
    auto head = std::make_shared<MFSHeadData>(_options->ThreadCount(), contentLength, eTag);
    const std::int32_t bufferSize = _bufferSize;
    auto open = [destPath, head, checksumType, bufferSize] {
        auto stream = std::make_shared<MultiFileStream>(destPath, head, true);
        stream->SetChecksumVerifier(ChecksumVerifyRegistry::GetVerifier(checksumType));
        // The sections are joined and hashed while they arrive, so little is left for the end.
        const std::int64_t block = std::int64_t{bufferSize} * stream->SectionCount();
        stream->BeginExport(static_cast<std::int32_t>(std::clamp<std::int64_t>(block, 1, 4 << 20)));
        return stream;
    };
    std::shared_ptr<MultiFileStream> stream;
    std::exception_ptr openError;
    try {
        stream = co_await Runtime::Task<>::Run(open);
    } catch (const Runtime::IOException&) {
        openError = std::current_exception();
    }
    if (openError) {
        Error(DL::ErrorType::StorageIOError, Runtime::ExceptionMessage(openError), -1);
        co_return;
    }
    _fileStream = std::make_shared<Hold>(std::move(lease), stream);
    if (tokens->IsDisposed() || tokens->IsCancellationRequested()) {
        _fileStream.reset();
        tokens->ThrowIfCancellationRequested();
    }

    const std::int32_t count = stream->HeadData()->ThreadCount();
    auto locker = std::make_shared<std::mutex>();
    std::vector<Runtime::Task<void>> tasks;
    for (std::int32_t i = 0; i < count; ++i) {
        auto thread =
            std::make_shared<DownloadThread>(_fileStream, _http, _url, i, _tokens, locker, _sendIfRange);
        thread->bufferSize = _bufferSize;
        std::weak_ptr<ErrorRecord> record = _record;
        thread->errorAction = [record](DL::ErrorType type, const std::string& message, std::int32_t code) {
            if (auto r = record.lock()) {
                r->Error(type, message, code);
            }
        };
        _threads.push_back(thread);
        tasks.push_back(thread->StartDownload());
    }

    for (;;) {
        if (_record->HasError()) {
            break;
        }
        std::int64_t sum = 0;
        for (auto& thread : _threads) {
            sum += thread->LastRead();
        }
        if (sum > 0) {
            if (auto statistics = DL::Statistics()) {
                statistics->OnDataTraffic().Raise(
                    static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX)));
            }
        }
        bool all = true;
        bool broken = false;
        for (auto& task : tasks) {
            if (task.IsCanceled() || task.IsFaulted()) {
                (void)task.Exception();
                broken = true;
            }
            all = all && task.IsCompleted();
        }
        if (broken) {
            Error(DL::ErrorType::InternalError, "下载任务被意外中止", -1);
            co_return;
        }
        if (all) {
            break;
        }
        {
            auto pause = DownloadActivity::PollPause(tokens->OperatorToken());
            co_await pause;
        }
    }
    DisposeThreads();
}

Runtime::Task<void> ComplexDownloaderMultiThread::TryFinishDownload() {
    DownloadActivity::Scope activity;
    auto self = shared_from_this();
    if (!_fileStream) {
        if (!_record->HasError()) {
            Error(DL::ErrorType::InternalError, "下载的文件不完整", -1);
        }
        co_return;
    }
    _finishing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_finishing};
    _tokens->ThrowIfCancellationRequested();
    auto hold = _fileStream;
    auto stream = hold->Output;
    bool complete = true;
    for (std::int32_t i = 0; i < stream->SectionCount(); ++i) {
        if (stream->GetSectionPosition(i, true) < stream->GetSectionHeadData(i).Length()) {
            complete = false;
        }
    }
    if (!complete) {
        Error(DL::ErrorType::InternalError, "下载的文件不完整", -1);
    } else {
        const std::int32_t bufferSize = _bufferSize * stream->HeadData()->ThreadCount();
        auto tokens = _tokens;
        auto exportWork = [stream, bufferSize, tokens] {
            // A stop before the export begins cancels it.
            tokens->OperatorToken().ThrowIfCancellationRequested();
            return stream->ExportToDisk(true, true, bufferSize);
        };
        std::optional<std::string> text = co_await Runtime::Task<>::Run(exportWork);
        _fileStream.reset();
        hold.reset();
        if (!detail::IsBlank(_options->ChecksumType()) &&
            !detail::ChecksumMatches(text, _options->Checksum())) {
            Error(DL::ErrorType::ChecksumMismatch, "校验码验证失败", -1);
        }
    }
    _record->isDone.store(true);
}

float ComplexDownloaderMultiThread::Progress() const {
    if (_finishing) {
        return 1.0f;
    }
    if (!_fileStream) {
        return 0.0f;
    }
    auto& stream = *_fileStream->Output;
    const auto head = stream.HeadData();
    if (!head || head->Size() <= 0) {
        return 0.0f;
    }
    double sum = 0;
    try {
        for (std::int32_t i = 0; i < stream.SectionCount(); ++i) {
            sum += static_cast<double>(stream.GetSectionPosition(i, true));
        }
    } catch (const Runtime::Exception&) {
        return 0.0f;
    }
    return static_cast<float>(sum / static_cast<double>(head->Size()));
}

void ComplexDownloaderMultiThread::Stop() {
    _record->isDone.store(true);
    if (_tokens) {
        _tokens->Cancel();
    }
    DisposeThreads();
    // Closed now, or by the last reading thread as it leaves.
    _fileStream.reset();
    _finishing = false;
}

} // namespace Orbina::DownLoad::Default
