#include "download/Default/ComplexDownloaderSingleThread.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "download/Default/ChecksumVerifyRegistry.h"
#include "download/Default/DownloadActivity.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

namespace detail {

bool IsBlank(const std::optional<std::string>& text) {
    return !text ||
           std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

bool ChecksumMatches(const std::optional<std::string>& computed, const std::optional<std::string>& expected) {
    if (!computed || !expected) {
        return !computed && !expected;
    }
    return computed->size() == expected->size() &&
           std::equal(computed->begin(), computed->end(), expected->begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

MappedError MapTransferError(const std::exception_ptr& error, const DownloadTokens& tokens,
                             bool singleConnection) {
    try {
        std::rethrow_exception(error);
    } catch (const Runtime::OperationCanceledException&) {
        if (tokens.IsActivelyCancelled(Runtime::CancellationTokenOf(error))) {
            return {DL::ErrorType::Cancelled, "下载被取消"};
        }
        return {DL::ErrorType::Timeout, "请求超时"};
    } catch (const Runtime::ObjectDisposedException& e) {
        if (singleConnection) {
            return {DL::ErrorType::Cancelled, "当前下载任务被主动或被动取消 :" + e.ToString()};
        }
        return {DL::ErrorType::Cancelled, "当前下载任务被主动或被动取消"};
    } catch (const Runtime::IOException& e) {
        return {DL::ErrorType::StorageIOError, e.Message()};
    } catch (const Runtime::Exception& e) {
        return {DL::ErrorType::InternalError, e.Message()};
    } catch (const std::exception& e) {
        return {DL::ErrorType::InternalError, e.what()};
    } catch (...) {
        return {DL::ErrorType::InternalError, "Unknown error"};
    }
}

} // namespace detail

struct ComplexDownloaderSingleThread::ThreadContext {
    std::size_t readSize = 0; // the most bytes taken from the body at a time (BufferSize)
    std::shared_ptr<Http::HttpBodyStream> responseStream;
    std::shared_ptr<Hold> fileStream;
    std::shared_ptr<DownloadTokens> tokens;
    std::shared_ptr<Shared> shared;
    std::shared_ptr<DL::IDownloadStatistics> statistics;
    std::int64_t limit = -1; // bytes the response may still write; -1 unbounded
};

ComplexDownloaderSingleThread::ComplexDownloaderSingleThread(
    std::string url, std::string destPath, std::shared_ptr<DL::ComplexDownloadOptions> options,
    bool resumable, std::shared_ptr<Http::HttpClient> http, bool sendIfRange)
    : _resumable(resumable), _sendIfRange(sendIfRange), _url(std::move(url)), _destPath(std::move(destPath)),
      _http(std::move(http)), _options(std::move(options)), _bufferSize(DL::downloadBufferSize()) {}

ComplexDownloaderSingleThread::~ComplexDownloaderSingleThread() {
    if (_body) {
        _body->Abort();
    }
    // The reader holds nothing of this object, so it never runs this destructor itself; once its
    // body is aborted it ends within one write.
    if (_reader.joinable()) {
        _reader.join();
    }
}

void ComplexDownloaderSingleThread::Error(DL::ErrorType type, const std::string& message) {
    _exception = std::make_exception_ptr(DL::DownloadErrorException(type, message));
    _isDone.store(true);
}

void ComplexDownloaderSingleThread::CheckStopped() const {
    if (!_tokens) {
        throw Runtime::OperationCanceledException("Operation cancelled.");
    }
    _tokens->ThrowIfCancellationRequested();
}

Runtime::Task<void> ComplexDownloaderSingleThread::Start(std::string eTag, std::int64_t contentLength,
                                                         std::shared_ptr<DownloadTokens> tokens) {
    DownloadActivity::Scope activity;
    auto self = shared_from_this();
    _tokens = tokens;
    _isDone.store(false);

    // Earlier readers of this target close their files first.
    auto lease = co_await DownloadFileGate::Acquire(_destPath);
    CheckStopped();
    if (!_resumable) {
        std::error_code ec;
        if (std::filesystem::exists(_destPath, ec) && !std::filesystem::remove(_destPath, ec) && ec) {
            throw Runtime::IOException("Could not delete '" + _destPath + "': " + ec.message());
        }
    }
    CheckStopped();

    // Opening may read a large partial file into the verifier: off the main thread.
    const std::string destPath = _destPath;
    const std::optional<std::string> checksumType = _options->ChecksumType();
    auto open = [destPath, eTag, contentLength, checksumType] {
        auto stream = std::make_shared<NormalDownloadStream>(destPath, eTag, contentLength);
        stream->SetChecksumVerifier(ChecksumVerifyRegistry::GetVerifier(checksumType));
        return stream;
    };
    std::shared_ptr<NormalDownloadStream> stream;
    std::exception_ptr openError;
    try {
        stream = co_await Runtime::Task<>::Run(open);
    } catch (const Runtime::IOException&) {
        openError = std::current_exception();
    }
    if (openError) {
        Error(DL::ErrorType::StorageIOError, Runtime::ExceptionMessage(openError));
        co_return;
    }
    _fileStream = std::make_shared<Hold>(std::move(lease), stream);
    if (_tokens->IsDisposed() || _isDone.load()) {
        // Stopped while the files were opened.
        _fileStream.reset();
        CheckStopped();
    }
    std::int64_t present = stream->Length();
    _shared->downloadedBytes.store(present);

    // A complete file needs no request.
    if (_resumable && contentLength >= 0 && present == contentLength) {
        co_return;
    }

    auto request = std::make_shared<Http::HttpRequestMessage>(Http::HttpMethod::Get, _url);
    if (_resumable) {
        if (_sendIfRange && !eTag.empty()) {
            request->AddHeader("If-Range", eTag);
        }
        request->AddHeader("Range",
                           "bytes=" + std::to_string(present) + "-" + std::to_string(contentLength - 1));
    }
    CheckStopped();
    std::shared_ptr<Http::HttpResponseMessage> response;
    std::exception_ptr sendError;
    // Kept while a failure is looked at (see ComplexDownloadDetail's probe).
    Runtime::Task<std::shared_ptr<Http::HttpResponseMessage>> send;
    try {
        send = _http->SendAsync(request, _tokens->TimeoutToken());
        response = co_await send;
        send = {};
    } catch (const Http::HttpRequestException&) {
        sendError = std::current_exception();
    }
    request.reset();
    if (sendError) {
        Error(DL::ErrorType::NetworkError, "网络不稳定: " + Runtime::ExceptionMessage(sendError));
        co_return;
    }
    CheckStopped();
    const std::int32_t status = response->StatusCode();
    if (status != 200 && status != 206) {
        _httpCode = status;
        Error(DL::ErrorType::HttpError, "无法获取到目标资源");
        co_return;
    }
    std::int64_t limit = -1;
    if (status == 206) {
        // The bytes must be the ones asked for, or they would land at the wrong place.
        const auto range = response->GetContentRange();
        if (!_resumable || !range || range->First != present || range->Last != contentLength - 1 ||
            range->Total != contentLength) {
            _httpCode = status;
            Error(DL::ErrorType::HttpError, "无法获取到目标资源");
            co_return;
        }
        limit = range->Last - range->First + 1;
    } else {
        if (_resumable) {
            // The whole entity instead of the rest: start the file over from its first byte.
            std::string newTag = response->ETag().value_or(eTag);
            if (newTag.rfind("W/", 0) == 0) {
                newTag.erase(0, 2);
            }
            const std::int64_t newLength = response->ContentLength().value_or(-1);
            stream->Restart(newTag, newLength);
            stream->SetChecksumVerifier(ChecksumVerifyRegistry::GetVerifier(checksumType));
            _shared->downloadedBytes.store(0);
        }
        limit = response->ContentLength().value_or(-1);
    }

    std::shared_ptr<Http::HttpBodyStream> body;
    try {
        body = response->ReadBody();
    } catch (...) {
        response.reset();
        Error(DL::ErrorType::NetworkError, "无法读取目标资源");
        co_return;
    }
    _body = body;
    CheckStopped();

    auto context = std::make_shared<ThreadContext>();
    context->readSize = static_cast<std::size_t>(std::max(_bufferSize, 1));
    context->responseStream = body;
    context->fileStream = _fileStream;
    context->tokens = _tokens;
    context->shared = _shared;
    context->statistics = DL::Statistics();
    context->limit = limit;
    std::exception_ptr transferError;
    try {
        _tokens->ResetRequestTimeout(-1);
        _shared->readerAlive.store(true);
        _reader = std::thread(&ComplexDownloaderSingleThread::DownloadInRealThread, context);
    } catch (...) {
        _shared->readerAlive.store(false);
        transferError = std::current_exception();
    }
    context.reset();
    while (!transferError && _shared->readerAlive.load()) {
        {
            auto pause = DownloadActivity::PollPause(tokens->OperatorToken());
            co_await pause;
        }
        try {
            CheckStopped();
        } catch (...) {
            transferError = std::current_exception();
        }
    }
    if (transferError) {
        body->Abort();
        const auto mapped = detail::MapTransferError(transferError, *tokens, true);
        Error(mapped.type, mapped.message);
    } else if (_reader.joinable()) {
        _reader.join(); // it has ended: its last step was clearing readerAlive
    }
    _body.reset();
    body.reset();
    response.reset();
}

void ComplexDownloaderSingleThread::DownloadInRealThread(std::shared_ptr<ThreadContext> context) {
    DownloadActivity::Scope activity;
    auto& c = *context;
    std::int64_t written = 0;
    try {
        auto body = c.responseStream;
        for (;;) {
            auto want = static_cast<std::int64_t>(c.readSize);
            if (c.limit >= 0) {
                want = std::min(want, c.limit - written);
                if (want <= 0) {
                    break;
                }
            }
            // The bytes are written and hashed where they arrived; their room in the receive
            // buffer comes back once the checksum thread is done with them.
            const auto view = body->Acquire(static_cast<std::int32_t>(want));
            const auto n = static_cast<std::int32_t>(view.size());
            if (n <= 0) {
                break;
            }
            if (c.tokens->IsDisposed() || c.tokens->IsCancellationRequested()) {
                body->Release(view.size());
                break;
            }
            c.fileStream->Output->WriteShared(view,
                                              [body, n] { body->Release(static_cast<std::size_t>(n)); });
            written += n;
            c.shared->downloadedBytes.fetch_add(n);
            if (c.statistics) {
                c.statistics->OnDataTraffic().Raise(n);
            }
            c.tokens->ResetRequestTimeout(-1);
        }
    } catch (...) {
        // The shortfall is found when the download is finished.
    }
    auto shared = c.shared;
    c.responseStream.reset();
    c.fileStream.reset(); // closes the output when the downloader has let go of it
    context.reset();
    shared->readerAlive.store(false);
}

Runtime::Task<void> ComplexDownloaderSingleThread::TryFinishDownload() {
    DownloadActivity::Scope activity;
    auto self = shared_from_this();
    _finishing = true;
    if (!_fileStream || _shared->readerAlive.load()) {
        if (!_exception) {
            Error(DL::ErrorType::InternalError, "下载的文件不完整");
        }
        co_return;
    }
    auto hold = _fileStream;
    auto stream = hold->Output;
    if (stream->Length() != stream->Head().Size()) {
        Error(DL::ErrorType::InternalError, "下载的文件不完整");
    } else {
        auto finish = [stream] {
            return stream->Finish();
        };
        std::optional<std::string> text = co_await Runtime::Task<>::Run(finish);
        _fileStream.reset();
        hold.reset();
        if (!detail::IsBlank(_options->ChecksumType()) &&
            !detail::ChecksumMatches(text, _options->Checksum())) {
            Error(DL::ErrorType::ChecksumMismatch, "校验码验证失败");
        }
    }
    _isDone.store(true);
}

float ComplexDownloaderSingleThread::Progress() const {
    if (_finishing) {
        return 1.0f;
    }
    if (!_fileStream) {
        return 0.0f;
    }
    const std::int64_t size = _fileStream->Output->Head().Size();
    if (size <= 0) {
        return 0.0f;
    }
    return static_cast<float>(static_cast<double>(_shared->downloadedBytes.load()) /
                              static_cast<double>(size));
}

void ComplexDownloaderSingleThread::Stop() {
    if (_tokens) {
        _tokens->Cancel();
    }
    _isDone.store(true);
    if (_body) {
        _body->Abort();
    }
    // Closed now, or by the reading thread as it leaves.
    _fileStream.reset();
    _finishing = false;
}

} // namespace Orbina::DownLoad::Default
