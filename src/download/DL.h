#pragma once
// The download module's one static facade, with the vocabulary every part of the module and its
// callers share: the options of one download, queue entries, the error kinds and their exception,
// the contracts of a running download and the four installable managers.
//
// Every facade call first makes sure the module has been started through the start-up action
// registered under "DL", and returns an empty result while it cannot be started. The first touch
// of the facade (any member, even defaultRequestTimeout()) sets the class up and tries the start.
//
// Threads: the set-up runs exactly once even when several threads touch the facade first at the
// same time (the others wait for it). The services and the two class fields are written by the
// start-up action or on the main thread before downloads run, and only read afterwards, from any
// thread.

#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/scheduler/IYieldableAndAwaitable.h"
#include "platform/engine/Coroutine.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Task.h"

namespace Orbina::DownLoad {

class DL {
public:
    DL() = delete;

    // --- vocabulary

    class ComplexDownloadOptions;
    class QueueItem;
    enum class ErrorType : std::int32_t {
        Cancelled = 0,
        Timeout = 1,
        HttpError = 2,
        NetworkError = 3,
        StorageIOError = 4,
        ChecksumMismatch = 5,
        InternalError = 6,
        OptionNotSupported = 7,
        DataEmpty = 8,
    };
    class DownloadErrorException;
    class IDownloadDetail;
    class IDownloadDetailResult;
    class IDownloadQueue;
    class IDownloadStatistics;
    class IDownloadManagerComplex;
    class IDownloadManagerQueue;
    class IDownloadManagerSimple;

    using QueueItemArray = std::shared_ptr<std::vector<std::shared_ptr<QueueItem>>>;
    using ByteArray = std::optional<std::vector<std::uint8_t>>;

    // --- class fields

    // The request time-out of downloads in seconds (30 at start); other modules overwrite it.
    static float& defaultRequestTimeout();
    // The read buffer each connection downloader takes when it is made (100000 bytes).
    static std::int32_t& downloadBufferSize();

    // --- services

    static std::shared_ptr<IDownloadStatistics> Statistics();
    static void SetInstance(std::shared_ptr<IDownloadStatistics> statistics);
    static void SetInstance(std::shared_ptr<IDownloadManagerComplex> complexDownloader);
    static void SetInstance(std::shared_ptr<IDownloadManagerQueue> queueDownloader);
    static void SetInstance(std::shared_ptr<IDownloadManagerSimple> simpleDownloader);

    // --- in-memory downloads (through the simple manager)

    static std::int64_t GetSize(const std::string& url);
    static Runtime::Task<std::int64_t> GetSizeAsync(const std::string& url);
    static ByteArray GetBytes(const std::string& url);
    static std::optional<std::string> GetString(const std::string& url);
    static Runtime::Task<std::shared_ptr<IDownloadDetailResult>> GetUrlAsync(const std::string& url);
    static std::shared_ptr<Engine::CustomYieldInstruction>
    GetUrlCoroutine(const std::string& url, std::shared_ptr<IDownloadDetailResult>& detail);
    static std::shared_ptr<IDownloadDetailResult> GetUrlDetail(const std::string& url);

    // --- file downloads and queues

    static std::shared_ptr<IDownloadDetail> DownloadFile(const std::string& url, const std::string& destPath,
                                                         std::shared_ptr<ComplexDownloadOptions> options);
    static std::shared_ptr<IDownloadQueue> QueueFiles(QueueItemArray items,
                                                      const std::string& defaultDirectory,
                                                      std::shared_ptr<ComplexDownloadOptions> defaultOptions);
    // Any sequence: copied into a new array first.
    static std::shared_ptr<IDownloadQueue> QueueFiles(std::span<const std::shared_ptr<QueueItem>> items,
                                                      const std::string& defaultDirectory,
                                                      std::shared_ptr<ComplexDownloadOptions> defaultOptions);
    static Runtime::Task<std::shared_ptr<IDownloadQueue>>
    QueueFilesAsync(std::span<const std::shared_ptr<QueueItem>> items, const std::string& defaultDirectory,
                    std::shared_ptr<ComplexDownloadOptions> defaultOptions);
    static std::shared_ptr<Engine::CustomYieldInstruction>
    QueueFilesCoroutine(std::span<const std::shared_ptr<QueueItem>> items,
                        const std::string& defaultDirectory, std::shared_ptr<IDownloadQueue>& queue,
                        std::shared_ptr<ComplexDownloadOptions> defaultOptions);

private:
    struct State;
    // The class fields, set up on first use (which also makes one start attempt).
    static State& Class();
    static State& Fields();
    static bool CheckInit();
    static std::shared_ptr<IDownloadManagerSimple> Simple();
};

// The name of an error kind ("Timeout", ...).
const char* ToString(DL::ErrorType type);

class DL::ComplexDownloadOptions {
public:
    ComplexDownloadOptions();
    ComplexDownloadOptions(std::optional<std::string> checksumType, std::optional<std::string> checksum,
                           bool resumable, std::int32_t threadCount);
    explicit ComplexDownloadOptions(bool resumable);
    explicit ComplexDownloadOptions(std::int32_t threadCount);

    const std::optional<std::string>& ChecksumType() const { return _checksumType; }
    const std::optional<std::string>& Checksum() const { return _checksum; }
    bool Resumable() const { return _resumable; }
    std::int32_t ThreadCount() const { return _threadCount; }
    float RequestTimeout() const { return _requestTimeout; }
    void SetRequestTimeout(float seconds) { _requestTimeout = seconds; }

    void EnableResumable() { _resumable = true; }
    void EnableMultiThread(std::int32_t threadCount);

private:
    std::optional<std::string> _checksumType;
    std::optional<std::string> _checksum;
    bool _resumable = false;
    std::int32_t _threadCount = 1;
    float _requestTimeout;
};

class DL::QueueItem {
public:
    // A URL converts implicitly into an entry with only Url set.
    QueueItem(std::string url) : _url(std::move(url)) {} // NOLINT(google-explicit-constructor)
    QueueItem(const char* url) : _url(url ? url : "") {} // NOLINT(google-explicit-constructor)

    const std::string& Url() const { return _url; }
    std::optional<std::string> FileName;
    std::optional<std::string> DestDirectory;
    std::shared_ptr<ComplexDownloadOptions> Options;

private:
    std::string _url;
};

// Message text "[{0}] {1}": the kind's name in square brackets, one blank, the given message.
class DL::DownloadErrorException : public Runtime::Exception {
public:
    DownloadErrorException(DL::ErrorType errType, const std::string& message,
                           std::exception_ptr inner = nullptr);
    DL::ErrorType ErrorType() const { return _errorType; }
    const char* TypeName() const override { return "Orbina.DownLoad.DL+DownloadErrorException"; }

private:
    DL::ErrorType _errorType;
};

// A running download: awaitable (co_await) and waitable once per frame (Yield); Dispose stops it
// and drops its callbacks.
class DL::IDownloadDetail : public App::Util::IYieldableAndAwaitable {
public:
    using ProgressCallback = std::function<void(float)>;
    using CompleteCallback = std::function<void(bool)>;

    virtual float Progress() const = 0;
    virtual std::exception_ptr Exception() const = 0;
    virtual std::int32_t HttpCode() const = 0;
    virtual void Stop() = 0;
    virtual void SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete) = 0;
    virtual void Dispose() = 0;
};

// A download whose content is held in memory: ResultRaw holds a byte array
// (std::vector<std::uint8_t>), a text (std::string), or another kind of content; empty is null.
class DL::IDownloadDetailResult : public DL::IDownloadDetail {
public:
    virtual std::any ResultRaw() const = 0;
};

class DL::IDownloadQueue : public DL::IDownloadDetail {
public:
    virtual QueueItemArray Items() const = 0;
    virtual std::int32_t CurrentIndex() const = 0;
    virtual std::shared_ptr<IDownloadDetail> CurrentDetail() const = 0;
};

class DL::IDownloadStatistics {
public:
    virtual ~IDownloadStatistics() = default;
    virtual Runtime::Event<std::int32_t>& OnDataTraffic() = 0;
};

class DL::IDownloadManagerComplex {
public:
    virtual ~IDownloadManagerComplex() = default;
    virtual std::shared_ptr<IDownloadDetail>
    DownloadComplex(const std::string& url, const std::string& destPath,
                    std::shared_ptr<ComplexDownloadOptions> options) = 0;
};

class DL::IDownloadManagerQueue {
public:
    virtual ~IDownloadManagerQueue() = default;
    virtual std::shared_ptr<IDownloadQueue> Queue(QueueItemArray items, const std::string& defaultDir,
                                                  std::shared_ptr<ComplexDownloadOptions> defaultOptions) = 0;
};

class DL::IDownloadManagerSimple {
public:
    virtual ~IDownloadManagerSimple() = default;
    virtual std::int64_t GetSize(const std::string& url) = 0;
    virtual Runtime::Task<std::int64_t> GetSizeAsync(const std::string& url) = 0;
    virtual ByteArray DownloadBytes(const std::string& url) = 0;
    virtual Runtime::Task<std::shared_ptr<IDownloadDetailResult>>
    DownloadBytesAsync(const std::string& url) = 0;
    virtual std::shared_ptr<IDownloadDetailResult> DownloadBytesDetail(const std::string& url) = 0;
    virtual std::shared_ptr<Engine::CustomYieldInstruction>
    DownloadBytesCoroutine(const std::string& url, std::shared_ptr<IDownloadDetailResult>& detail) = 0;
    virtual std::shared_ptr<IDownloadDetailResult> DownloadAudioClip(const std::string& url) = 0;
};

} // namespace Orbina::DownLoad
