#pragma once
// The multi-connection downloader: one ranged GET per section of a MultiFileStream, each body read
// on a thread of its own, watched from the caller's context every 100 ms; at the end the parts are
// joined into the target with the checksum computed on the way.
//
// Each connection writes only into its own section, and only the bytes its Content-Range promised.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/DL.h"
#include "download/Default/DownloadFileGate.h"
#include "download/Default/IComplexDownloader.h"
#include "download/Default/MultiFileStream.h"
#include "download/Http/HttpClient.h"

namespace Orbina::DownLoad::Default {

class ComplexDownloaderMultiThread : public IComplexDownloader,
                                     public std::enable_shared_from_this<ComplexDownloaderMultiThread> {
public:
    using Hold = OutputHold<MultiFileStream>;

    // The first recorded error of a transfer, shared with its connections.
    struct ErrorRecord {
        std::mutex _lockObj;
        std::exception_ptr exception;
        std::int32_t httpCode = -1;
        std::atomic<bool> isDone{true};
        bool HasError() {
            std::lock_guard lock(_lockObj);
            return exception != nullptr;
        }
        void Error(DL::ErrorType type, const std::string& message, std::int32_t code);
    };

    class DownloadThread : public std::enable_shared_from_this<DownloadThread> {
    public:
        using ErrorAction = std::function<void(DL::ErrorType, const std::string&, std::int32_t)>;

        DownloadThread(std::shared_ptr<Hold> fs, std::shared_ptr<Http::HttpClient> http, std::string url,
                       std::int32_t threadIndex, std::shared_ptr<DownloadTokens> tokens,
                       std::shared_ptr<std::mutex> locker, bool sendIfRange);
        ~DownloadThread();
        DownloadThread(const DownloadThread&) = delete;
        DownloadThread& operator=(const DownloadThread&) = delete;

        // Bytes written since the last call, taken and reset in one step.
        std::int32_t LastRead() { return _shared->lastRead.exchange(0); }
        Runtime::Task<void> StartDownload();
        // Releases the HTTP objects and aborts the reading thread.
        void Dispose();

        ErrorAction errorAction;
        std::int32_t bufferSize = 100000;

    private:
        struct Shared {
            std::atomic<std::int32_t> lastRead{0};
            std::atomic<bool> readerAlive{false};
        };
        struct ThreadContext;
        static void DownloadInRealThread(std::shared_ptr<ThreadContext> context);
        void Report(DL::ErrorType type, const std::string& message, std::int32_t code) {
            if (errorAction) {
                errorAction(type, message, code);
            }
        }

        std::int32_t _threadIndex;
        std::shared_ptr<Hold> _fs;
        std::shared_ptr<Http::HttpClient> _http;
        std::string _url;
        std::shared_ptr<std::mutex> _locker;
        std::shared_ptr<DownloadTokens> _tokens;
        bool _sendIfRange;
        std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
        std::shared_ptr<Http::HttpResponseMessage> _res;
        std::shared_ptr<Http::HttpBodyStream> _resStream;
        std::thread _reader; // joined when it has ended, or after an abort when this object goes
        bool _disposed = false;
    };

    ComplexDownloaderMultiThread(std::string url, std::string destPath,
                                 std::shared_ptr<DL::ComplexDownloadOptions> options,
                                 std::shared_ptr<Http::HttpClient> http, bool sendIfRange = true);
    ~ComplexDownloaderMultiThread() override;

    Runtime::Task<void> Start(std::string eTag, std::int64_t contentLength,
                              std::shared_ptr<DownloadTokens> tokens) override;
    void Stop() override;
    Runtime::Task<void> TryFinishDownload() override;
    float Progress() const override;
    bool IsDone() const override { return _record->isDone.load(); }
    std::exception_ptr Exception() const override;
    std::int32_t HttpCode() const override;
    std::int32_t BufferSize() const override { return _bufferSize; }
    void SetBufferSize(std::int32_t size) override { _bufferSize = size; }

private:
    void Error(DL::ErrorType type, const std::string& message, std::int32_t code) {
        _record->Error(type, message, code);
    }
    void DisposeThreads();

    std::string _url;
    std::string _destPath;
    std::shared_ptr<DL::ComplexDownloadOptions> _options;
    std::shared_ptr<Http::HttpClient> _http;
    bool _sendIfRange;
    std::shared_ptr<ErrorRecord> _record = std::make_shared<ErrorRecord>();
    std::shared_ptr<Hold> _fileStream;
    std::vector<std::shared_ptr<DownloadThread>> _threads;
    std::shared_ptr<DownloadTokens> _tokens;
    bool _finishing = false;
    std::int32_t _bufferSize;
};

} // namespace Orbina::DownLoad::Default
