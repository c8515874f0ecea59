/*
 * Routes static download calls to whichever manager objects are installed, and holds the state
 * they share. A download call first goes through Class(), which makes one start attempt per
 * process, then through CheckInit(), which decides between an empty result and forwarding to the
 * manager. The start-up action fills the services through SetInstance, which re-enters Class() on
 * the same thread. The options and exception types at the end need no manager, but building
 * options reads the shared time-out and so can trigger the start.
 */
#include "download/DL.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "foundation/scheduler/Bootstrapper.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad {

struct DL::State {
    std::shared_ptr<IDownloadStatistics> _statistics;
    std::shared_ptr<IDownloadManagerComplex> _complexDownloader;
    std::shared_ptr<IDownloadManagerSimple> _simpleDownloader;
    std::shared_ptr<IDownloadManagerQueue> _queueDownloader;
    bool _initialized = false;
    float defaultRequestTimeout = 30.0f;
    std::int32_t downloadBufferSize = 100000;
};

DL::State& DL::Fields() {
    // A function-local static is built on the first call, thread-safely, so the state is ready
    // even when another source file's static initialiser calls in early.
    static State state;
    return state;
}

DL::State& DL::Class() {
    // Once, whichever thread touches the class first; the others wait until it has been set up.
    // The start-up action touches the class again while it runs, on the same thread.
    static std::atomic<bool> setUp{false};
    static std::mutex setUpMutex;
    // Marks the thread that is running the start. Its nested calls, such as SetInstance, skip the
    // lock and go straight to Fields(); locking the non-recursive mutex again on that thread would
    // be undefined behaviour, typically a deadlock.
    static thread_local bool settingUp = false;
    if (!setUp.load(std::memory_order_acquire) && !settingUp) {
        std::lock_guard lock(setUpMutex);
        if (!setUp.load(std::memory_order_relaxed)) {
            settingUp = true;
            try {
                CheckInit();
            } catch (...) {
                settingUp = false;
                // A throwing start also counts as done: this caller gets the exception, later ones
                // pass straight through, and the download methods call CheckInit() again
                // themselves.
                setUp.store(true, std::memory_order_release);
                throw;
            }
            settingUp = false;
            setUp.store(true, std::memory_order_release);
        }
    }
    return Fields();
}

bool DL::CheckInit() {
    State& s = Fields();
    if (!App::Util::InitUtil::CheckInit(s._initialized, "DL")) {
        return false;
    }
    // The simple manager is left out of these checks, so a missing one shows only when Simple()
    // throws.
    App::Util::InitUtil::CheckNull(s._statistics, "DL", "_statistics");
    App::Util::InitUtil::CheckNull(s._complexDownloader, "DL", "_complexDownloader");
    App::Util::InitUtil::CheckNull(s._queueDownloader, "DL", "_queueDownloader");
    return s._initialized;
}

// Returns a reference into the shared state, so an assignment changes the value for later readers
// in the whole process, without a lock.
float& DL::defaultRequestTimeout() {
    return Class().defaultRequestTimeout;
}
std::int32_t& DL::downloadBufferSize() {
    return Class().downloadBufferSize;
}

std::shared_ptr<DL::IDownloadStatistics> DL::Statistics() {
    return Class()._statistics;
}
// Class() runs before the assignment, so a service set from outside as the first touch of the
// facade lands after the start attempt and replaces what that installed.
void DL::SetInstance(std::shared_ptr<IDownloadStatistics> statistics) {
    Class()._statistics = std::move(statistics);
}
void DL::SetInstance(std::shared_ptr<IDownloadManagerComplex> complexDownloader) {
    Class()._complexDownloader = std::move(complexDownloader);
}
void DL::SetInstance(std::shared_ptr<IDownloadManagerQueue> queueDownloader) {
    Class()._queueDownloader = std::move(queueDownloader);
}
void DL::SetInstance(std::shared_ptr<IDownloadManagerSimple> simpleDownloader) {
    Class()._simpleDownloader = std::move(simpleDownloader);
}

namespace {
template <class P>
const P& Required(const P& service) {
    // A service missing after a successful start: the call fails on it.
    if (!service) {
        throw Runtime::NullReferenceException("No object: the reference is null.");
    }
    return service;
}
} // namespace

std::shared_ptr<DL::IDownloadManagerSimple> DL::Simple() {
    return Required(Fields()._simpleDownloader);
}

std::int64_t DL::GetSize(const std::string& url) {
    Class();
    if (!CheckInit()) {
        // 0 also stands for a module that is not started, so it does not prove the resource is
        // empty.
        return 0;
    }
    return Simple()->GetSize(url);
}

Runtime::Task<std::int64_t> DL::GetSizeAsync(const std::string& url) {
    Class();
    if (!CheckInit()) {
        return {};
    }
    return Simple()->GetSizeAsync(url);
}

DL::ByteArray DL::GetBytes(const std::string& url) {
    Class();
    if (!CheckInit()) {
        return std::nullopt;
    }
    return Simple()->DownloadBytes(url);
}

std::optional<std::string> DL::GetString(const std::string& url) {
    Class();
    if (!CheckInit()) {
        return std::nullopt;
    }
    auto bytes = Simple()->DownloadBytes(url);
    if (!bytes) {
        return std::nullopt;
    }
    // The bytes are copied one for one with no decoding or byte order mark removal; an empty body
    // gives "" while a missing one stays nullopt.
    return std::string(bytes->begin(), bytes->end());
}

Runtime::Task<std::shared_ptr<DL::IDownloadDetailResult>> DL::GetUrlAsync(const std::string& url) {
    Class();
    if (!CheckInit()) {
        co_return nullptr;
    }
    // The local shared_ptr keeps the manager alive across the suspension, even if SetInstance
    // replaces it meanwhile.
    auto simple = Simple();
    co_return co_await simple->DownloadBytesAsync(url);
}

std::shared_ptr<Engine::CustomYieldInstruction>
DL::GetUrlCoroutine(const std::string& url, std::shared_ptr<IDownloadDetailResult>& detail) {
    Class();
    if (!CheckInit()) {
        detail = nullptr;
        return nullptr;
    }
    return Simple()->DownloadBytesCoroutine(url, detail);
}

std::shared_ptr<DL::IDownloadDetailResult> DL::GetUrlDetail(const std::string& url) {
    Class();
    if (!CheckInit()) {
        return nullptr;
    }
    return Simple()->DownloadBytesDetail(url);
}

std::shared_ptr<DL::IDownloadDetail> DL::DownloadFile(const std::string& url, const std::string& destPath,
                                                      std::shared_ptr<ComplexDownloadOptions> options) {
    Class();
    if (!CheckInit()) {
        return nullptr;
    }
    return Required(Fields()._complexDownloader)->DownloadComplex(url, destPath, std::move(options));
}

std::shared_ptr<DL::IDownloadQueue> DL::QueueFiles(QueueItemArray items, const std::string& defaultDirectory,
                                                   std::shared_ptr<ComplexDownloadOptions> defaultOptions) {
    Class();
    if (!CheckInit()) {
        return nullptr;
    }
    return Required(Fields()._queueDownloader)
        ->Queue(std::move(items), defaultDirectory, std::move(defaultOptions));
}

std::shared_ptr<DL::IDownloadQueue> DL::QueueFiles(std::span<const std::shared_ptr<QueueItem>> items,
                                                   const std::string& defaultDirectory,
                                                   std::shared_ptr<ComplexDownloadOptions> defaultOptions) {
    Class();
    if (!CheckInit()) {
        return nullptr;
    }
    // Copies the pointers, not the entries: the new array and the caller's sequence share the same
    // QueueItem objects.
    auto array = std::make_shared<std::vector<std::shared_ptr<QueueItem>>>(items.begin(), items.end());
    return QueueFiles(std::move(array), defaultDirectory, std::move(defaultOptions));
}

Runtime::Task<std::shared_ptr<DL::IDownloadQueue>>
DL::QueueFilesAsync(std::span<const std::shared_ptr<QueueItem>> items, const std::string& defaultDirectory,
                    std::shared_ptr<ComplexDownloadOptions> defaultOptions) {
    Class();
    if (!CheckInit()) {
        co_return nullptr;
    }
    // Copied before the first suspension: the caller's span may not outlive it.
    auto queue = QueueFiles(items, defaultDirectory, std::move(defaultOptions));
    // QueueFiles checks the start again and may return null, which must not be awaited.
    if (queue) {
        co_await App::Util::GetAwaiter(queue);
    }
    co_return queue;
}

std::shared_ptr<Engine::CustomYieldInstruction>
DL::QueueFilesCoroutine(std::span<const std::shared_ptr<QueueItem>> items,
                        const std::string& defaultDirectory, std::shared_ptr<IDownloadQueue>& queue,
                        std::shared_ptr<ComplexDownloadOptions> defaultOptions) {
    Class();
    if (!CheckInit()) {
        queue = nullptr;
        return nullptr;
    }
    // Set before the wait begins, so the caller can follow the queue's progress between frames.
    queue = QueueFiles(items, defaultDirectory, std::move(defaultOptions));
    return App::Util::Yield(queue);
}

const char* ToString(DL::ErrorType type) {
    switch (type) {
    case DL::ErrorType::Cancelled:
        return "Cancelled";
    case DL::ErrorType::Timeout:
        return "Timeout";
    case DL::ErrorType::HttpError:
        return "HttpError";
    case DL::ErrorType::NetworkError:
        return "NetworkError";
    case DL::ErrorType::StorageIOError:
        return "StorageIOError";
    case DL::ErrorType::ChecksumMismatch:
        return "ChecksumMismatch";
    case DL::ErrorType::InternalError:
        return "InternalError";
    case DL::ErrorType::OptionNotSupported:
        return "OptionNotSupported";
    case DL::ErrorType::DataEmpty:
        return "DataEmpty";
    }
    return "Unknown";
}

// Timeout with the message "no reply" reads "[Timeout] no reply". The base is built before
// _errorType, so the text must come from the parameter.
DL::DownloadErrorException::DownloadErrorException(DL::ErrorType errType, const std::string& message,
                                                   std::exception_ptr inner)
    : Runtime::Exception(std::string("[") + DownLoad::ToString(errType) + "] " + message, std::move(inner)),
      _errorType(errType) {}

// The time-out is copied at construction: options made while the default is 30 keep 30 after it is
// changed to 10.
DL::ComplexDownloadOptions::ComplexDownloadOptions() : _requestTimeout(DL::defaultRequestTimeout()) {}

// Takes both values as given, so false with 4 threads stays non-resumable, unlike
// EnableMultiThread(4).
DL::ComplexDownloadOptions::ComplexDownloadOptions(std::optional<std::string> checksumType,
                                                   std::optional<std::string> checksum, bool resumable,
                                                   std::int32_t threadCount)
    : ComplexDownloadOptions() {
    _checksumType = std::move(checksumType);
    _checksum = std::move(checksum);
    _resumable = resumable;
    _threadCount = threadCount;
}

DL::ComplexDownloadOptions::ComplexDownloadOptions(bool resumable)
    : ComplexDownloadOptions(std::nullopt, std::nullopt, resumable, 1) {}

// Turns resuming on for any count, 1 included.
DL::ComplexDownloadOptions::ComplexDownloadOptions(std::int32_t threadCount)
    : ComplexDownloadOptions(std::nullopt, std::nullopt, true, threadCount) {}

void DL::ComplexDownloadOptions::EnableMultiThread(std::int32_t threadCount) {
    _threadCount = threadCount;
    // Only ever switches resuming on: after EnableMultiThread(4), a call with 1 sets the count
    // back to 1 and leaves _resumable true.
    if (threadCount > 1) {
        _resumable = true;
    }
}

} // namespace Orbina::DownLoad
