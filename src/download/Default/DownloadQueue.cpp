/*
 * Drives a list of downloads from one coroutine: it creates the folder, probes sizes for the
 * weighting, then starts one job at a time and polls it. Run, Stop and the progress code share
 * _currentIndex, where -1 means not fetching yet or stopped. Endings go through Done, whose flag
 * lets the completion event and callback fire once per run. Start creates the tokens and never
 * clears them, so a queue that has begun its run cannot be started again.
 */
#include "download/Default/DownloadQueue.h"

#include <cmath>
#include <filesystem>
#include <numeric>
#include <utility>

#include "download/Default/ComplexDownloadDetail.h"
#include "download/Default/HttpDownloader.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/PathComponent.h"
#include "platform/runtime/Text.h"

namespace Orbina::DownLoad::Default {

namespace {

constexpr const char* kCancelled = "下载被取消";

bool IsNullOrWhiteSpace(const std::optional<std::string>& text) {
    return !text || Runtime::Text::IsNullOrWhiteSpace(*text);
}

// The entry's own file name, else the part of its URL after the last "/".
std::string FileNameOf(const DL::QueueItem& item) {
    if (!IsNullOrWhiteSpace(item.FileName)) {
        return *item.FileName;
    }
    const std::string& url = item.Url();
    const auto slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

} // namespace

DownloadQueue::DownloadQueue(DL::QueueItemArray items, std::string destDirectory,
                             std::shared_ptr<DL::ComplexDownloadOptions> defaultOptions)
    : _destDir(std::move(destDirectory)),
      _defaultOptions(defaultOptions ? std::move(defaultOptions)
                                     : std::make_shared<DL::ComplexDownloadOptions>()),
      _items(items ? std::move(items) : std::make_shared<std::vector<std::shared_ptr<DL::QueueItem>>>()) {}

DownloadQueue::~DownloadQueue() {
    if (_tokens) {
        _tokens->Dispose();
    }
}

std::int32_t DownloadQueue::HttpCode() const {
    return _currentDetail ? _currentDetail->HttpCode() : 0;
}

void DownloadQueue::SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete) {
    _onProgress = std::move(onProgress);
    _onComplete = std::move(onComplete);
}

// Stop comes first so that a queue still running reports its cancellation to the callbacks before
// they are cleared.
void DownloadQueue::Dispose() {
    Stop();
    _onProgress = nullptr;
    _onComplete = nullptr;
}

void DownloadQueue::Stop() {
    if (_tokens) {
        _tokens->Dispose();
    }
    // Completion handlers run inside this call, while CurrentIndex and CurrentDetail still show
    // the interrupted entry.
    Error(DL::ErrorType::Cancelled, "下载被主动取消");
    if (auto job = std::dynamic_pointer_cast<ComplexDownloadDetail>(_currentDetail)) {
        job->Dispose();
    }
    // Run's polling loop reads -1 as a stop, and UpdateProgress reports nothing from here on.
    _currentIndex = -1;
}

void DownloadQueue::Done() {
    if (_isDone.exchange(true)) {
        return;
    }
    _complete.Raise();
    // Called through a copy, because the callback may itself call SetCallbacks or Dispose and
    // replace the member.
    auto onComplete = _onComplete;
    if (onComplete) {
        onComplete(_exception == nullptr);
    }
}

void DownloadQueue::Error(DL::ErrorType type, const std::string& message) {
    // Set before Done, which derives the callback's success flag from it. A later Error still
    // replaces the stored exception but notifies nobody again.
    _exception = std::make_exception_ptr(DL::DownloadErrorException(type, message));
    Done();
}

// With sizes {100, 300}, index 1 and p 0.5 the result is (100 + 150) / 400 = 0.625. Without sizes,
// count 4, index 2 and p 0.5 give 0.25 * 0.5 + 0.25 * 2 = 0.625. The sizes must not sum to zero,
// nor may count be zero.
float DownloadQueue::WeightedProgress(const std::vector<std::int64_t>* bytes, std::int32_t count,
                                      std::int32_t index, float p) {
    if (bytes) {
        double before = 0;
        for (std::int32_t i = 0; i < index && i < static_cast<std::int32_t>(bytes->size()); ++i) {
            before += static_cast<double>((*bytes)[i]);
        }
        const float current = index < static_cast<std::int32_t>(bytes->size())
                                  ? std::floor(static_cast<float>((*bytes)[index]) * p)
                                  : 0.0f;
        const std::int64_t total = std::accumulate(bytes->begin(), bytes->end(), std::int64_t{0});
        return static_cast<float>((before + current) / static_cast<double>(total));
    }
    const float share = 1.0f / static_cast<float>(count);
    return share * p + share * static_cast<float>(index);
}

void DownloadQueue::UpdateProgress(float p) {
    if (_currentIndex == -1) {
        return;
    }
    _progress = WeightedProgress(_bytes ? &*_bytes : nullptr, static_cast<std::int32_t>(_items->size()),
                                 _currentIndex, p);
    auto onProgress = _onProgress;
    if (onProgress) {
        onProgress(_progress);
    }
}

Runtime::Task<void> DownloadQueue::Start() {
    if (_currentIndex >= 0 || _tokens) {
        return Runtime::Task<>::CompletedTask();
    }
    // An empty queue completes successfully within this call, with no tokens and progress still 0.
    if (_items->empty()) {
        Done();
        return Runtime::Task<>::CompletedTask();
    }
    _tokens = std::make_shared<DownloadTokens>();
    return Run(shared_from_this(), _tokens);
}

// Holding `self` by value keeps the queue alive across suspensions, even if the caller drops it.
Runtime::Task<void> DownloadQueue::Run(std::shared_ptr<DownloadQueue> self,
                                       std::shared_ptr<DownloadTokens> tokens) {
    // A reference to the same vector that Items() hands out, with the count read once: the list
    // must not change while the run lasts.
    const auto& items = *self->_items;
    const auto count = static_cast<std::int32_t>(items.size());
    // Ends the run with `failure` as the queue's error (a cancellation as "下载被取消").
    auto fail = [&](const std::exception_ptr& failure) {
        if (Runtime::IsOperationCanceled(failure)) {
            self->Error(DL::ErrorType::Cancelled, kCancelled);
        } else {
            Engine::Debug::LogException(failure);
            self->Error(DL::ErrorType::InternalError, Runtime::ExceptionMessage(failure));
        }
    };

    self->_isDone.store(false);
    try {
        std::filesystem::create_directories(self->_destDir);
    } catch (...) {
        fail(std::current_exception());
        tokens->Dispose();
        co_return;
    }
    self->_bytes.emplace(items.size(), 0);

    // Size probes, in order, up to the first entry whose size is unknown.
    for (std::int32_t i = 0; i < count; ++i) {
        if (tokens->IsDisposed() || tokens->IsCancellationRequested()) {
            self->Error(DL::ErrorType::Cancelled, kCancelled);
            tokens->Dispose();
            co_return;
        }
        std::int64_t size = 0;
        std::exception_ptr failure;
        try {
            auto probe = HttpDownloader::HeadSizeAsync(items[i]->Url(), tokens->TimeoutToken());
            size = co_await probe;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A cancelled probe has two meanings: the queue was stopped, or the probe's time ran
            // out. Only the token inside the exception tells them apart, hence the rethrow; a
            // cancellation carrying no token counts as a timeout.
            if (Runtime::IsOperationCanceled(failure)) {
                bool fromQueue = false;
                try {
                    std::rethrow_exception(failure);
                } catch (const Runtime::OperationCanceledByTokenException& e) {
                    fromQueue = tokens->IsActivelyCancelled(e.Token());
                } catch (...) {
                }
                if (fromQueue) {
                    self->Error(DL::ErrorType::Cancelled, kCancelled);
                } else {
                    self->Error(DL::ErrorType::Timeout, "请求超时");
                }
            } else {
                fail(failure);
            }
            tokens->Dispose();
            co_return;
        }
        if (size > 0) {
            (*self->_bytes)[i] = size;
        } else {
            // One unknown size makes the sum meaningless, so sizes already found are dropped too
            // and all entries weigh the same.
            self->_bytes.reset();
            break;
        }
    }

    // This overwrites the -1 left by a Stop during the probes, so the token checks below have to
    // catch that case.
    self->_currentIndex = 0;
    while (self->_currentIndex < count) {
        if (self->_currentIndex == -1 || tokens->IsDisposed() || tokens->IsCancellationRequested()) {
            self->Error(DL::ErrorType::Cancelled, kCancelled);
            break;
        }
        const DL::QueueItem& item = *items[self->_currentIndex];
        const std::string fileName = FileNameOf(item);
        if (!Runtime::IsPlainPathComponent(fileName)) {
            self->Error(DL::ErrorType::InternalError,
                        "The file name '" + fileName + "' of entry " + std::to_string(self->_currentIndex) +
                            " is not one plain name inside the queue's folder.");
            break;
        }
        std::shared_ptr<DL::ComplexDownloadOptions> options = self->_defaultOptions;
        // An entry's own options replace the defaults as a whole, with no merging of single
        // values, and the job gets its own copy. Entries without options share the default object.
        if (const auto& own = item.Options) {
            options = std::make_shared<DL::ComplexDownloadOptions>(own->ChecksumType(), own->Checksum(),
                                                                   own->Resumable(), own->ThreadCount());
        }
        const std::string target = (std::filesystem::path(self->_destDir) / fileName).string();
        auto job = std::make_shared<ComplexDownloadDetail>(item.Url(), target, options);
        self->_currentDetail = job;

        auto child = tokens->GetChild();
        std::exception_ptr failure;
        try {
            auto run = job->Start(child);
            // Polled rather than awaited, so that progress is sampled and a stop is noticed while
            // the job is still running.
            while (run.SharedState() && !run.IsCompleted()) {
                child->ThrowIfCancellationRequested();
                if (self->_currentIndex == -1) {
                    throw Runtime::OperationCanceledException("Operation cancelled.");
                }
                self->UpdateProgress(job->IsDone() ? 1.0f : job->Progress());
                auto pause = Runtime::Task<>::Delay(100);
                co_await pause;
            }
            // A stop that came while the job wound down is noticed here as well.
            if (self->_currentIndex == -1) {
                throw Runtime::OperationCanceledException("Operation cancelled.");
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Released on success and failure alike, since the next entry gets a new child.
        child->Dispose();
        if (failure) {
            fail(failure);
            // Nothing of an ended queue may go on writing into its folder.
            job->Dispose();
            break;
        }
        // The job's error is kept as it is, with its own type, and the remaining entries are not
        // fetched.
        if (auto error = job->Exception()) {
            self->_exception = error;
            self->Done();
            break;
        }
        job->Dispose();
        ++self->_currentIndex;
    }
    // Announces success when the loop ran through; after a break the completion was already raised
    // and this does nothing.
    self->Done();
    tokens->Dispose();
}

std::shared_ptr<DL::IDownloadQueue>
DownloadManagerQueue::Queue(DL::QueueItemArray items, const std::string& defaultDir,
                            std::shared_ptr<DL::ComplexDownloadOptions> defaultOptions) {
    auto queue = std::make_shared<DownloadQueue>(std::move(items), defaultDir, std::move(defaultOptions));
    // Started before the caller has the queue, so an empty one is already done on return and
    // handlers added afterwards are not called for it; IsDone tells.
    auto run = queue->Start();
    // The captured copy of the task lets the handler read its exception after this function has
    // returned.
    run.OnCompleted([run] {
        if (auto failure = run.Exception()) {
            Engine::Debug::LogException(failure);
        }
    });
    return queue;
}

} // namespace Orbina::DownLoad::Default
