#pragma once
// The single-connection downloader: one GET whose body a dedicated thread reads into a
// NormalDownloadStream, resuming from the bytes present when the server serves ranges.
//
// The reading thread shares the open output with the downloader; whichever lets go last closes
// it, so Stop never closes a file under a writing thread. Stop also aborts the transfer, and a
// later downloader of the same target opens the files only after the old reader is gone.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "download/DL.h"
#include "download/Default/DownloadFileGate.h"
#include "download/Default/IComplexDownloader.h"
#include "download/Default/NormalDownloadStream.h"
#include "download/Http/HttpClient.h"

namespace Orbina::DownLoad::Default {

class ComplexDownloaderSingleThread : public IComplexDownloader,
                                      public std::enable_shared_from_this<ComplexDownloaderSingleThread> {
public:
    // `sendIfRange` false: the entity tag is not the server's own (it sent none), so it is never
    // offered in If-Range.
    ComplexDownloaderSingleThread(std::string url, std::string destPath,
                                  std::shared_ptr<DL::ComplexDownloadOptions> options, bool resumable,
                                  std::shared_ptr<Http::HttpClient> http, bool sendIfRange = true);
    ~ComplexDownloaderSingleThread() override;

    Runtime::Task<void> Start(std::string eTag, std::int64_t contentLength,
                              std::shared_ptr<DownloadTokens> tokens) override;
    void Stop() override;
    Runtime::Task<void> TryFinishDownload() override;
    float Progress() const override;
    bool IsDone() const override { return _isDone.load(); }
    std::exception_ptr Exception() const override { return _exception; }
    std::int32_t HttpCode() const override { return _httpCode; }
    std::int32_t BufferSize() const override { return _bufferSize; }
    void SetBufferSize(std::int32_t size) override { _bufferSize = size; }

private:
    using Hold = OutputHold<NormalDownloadStream>;
    struct Shared {
        std::atomic<std::int64_t> downloadedBytes{0};
        std::atomic<bool> readerAlive{false};
    };
    struct ThreadContext;
    static void DownloadInRealThread(std::shared_ptr<ThreadContext> context);

    void Error(DL::ErrorType type, const std::string& message);
    void CheckStopped() const;

    bool _resumable;
    bool _sendIfRange;
    std::string _url;
    std::string _destPath;
    std::shared_ptr<Http::HttpClient> _http;
    std::shared_ptr<DL::ComplexDownloadOptions> _options;
    std::shared_ptr<Hold> _fileStream;
    std::shared_ptr<DownloadTokens> _tokens;
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    std::shared_ptr<Http::HttpBodyStream> _body;
    std::thread _reader; // joined when it has ended, or after an abort when this object goes
    std::exception_ptr _exception;
    std::int32_t _httpCode = -1;
    std::atomic<bool> _isDone{true};
    std::int32_t _bufferSize;
    bool _finishing = false;
};

// Shared by both downloaders.
namespace detail {
bool IsBlank(const std::optional<std::string>& text);
// The verifier's text against the expected checksum: ordinal, ignoring case; null only equals null.
bool ChecksumMatches(const std::optional<std::string>& computed, const std::optional<std::string>& expected);
// The failure of a transfer as a connection reports it.
struct MappedError {
    DL::ErrorType type;
    std::string message;
};
MappedError MapTransferError(const std::exception_ptr& error, const DownloadTokens& tokens,
                             bool singleConnection);
} // namespace detail

} // namespace Orbina::DownLoad::Default
