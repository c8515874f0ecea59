/*
 * Adds whole-file and text reading, checked lookups and timing on top of ApkImpl, which holds the
 * index. Text goes from OpenRead into a TextReader that takes over the stream, and the whole-file
 * readers drain that reader before it is destroyed. A lookup miss becomes either false or an
 * EntryNotFoundException. The stopwatch durations are shared by the whole process under one mutex:
 * Dispose adds to them and Report empties them.
 */
#include "framework/package/TessaloomLoader.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Profiler.h"
#include "platform/runtime/Format.h"

namespace Orbina::StreamingAssets {

namespace {

struct StopwatchRecords {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::vector<float>>> byDescription; // in first-seen order
};

// Built on first use, so a stopwatch works even while other static objects are still being
// constructed; the language makes that first construction thread-safe.
StopwatchRecords& Records() {
    static StopwatchRecords records;
    return records;
}

} // namespace

// The flag is set only once the build has returned, so after an exception the next call tries
// again.
void TessaloomLoader::Initialize() {
    if (_initialized) {
        return;
    }
    ReInitialize();
    _initialized = true;
}

// Rebuilds on every call and leaves _initialized alone, so an Initialize that follows a direct
// call here can build the index a second time.
void TessaloomLoader::ReInitialize() {
    const auto start = std::chrono::steady_clock::now();
    const auto heapBefore = Engine::Profiler::ManagedHeapUsedSize();
    ApkImpl::Initialize(Engine::Application::DataPath(), std::string());
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A megabyte is 1,000,000 bytes here: a growth of 2,500,000 bytes is logged as 2.50 MB.
    const auto growth = static_cast<float>(
        static_cast<double>(Engine::Profiler::ManagedHeapUsedSize() - heapBefore) / 1000000.0);
    Engine::Debug::Log(Runtime::Format("TLM initialize time: {0} ms, mem usage: {1:F2} MB", elapsed, growth));
}

bool TessaloomLoader::FileExists(PathArg path) {
    ReadInfo info;
    return ApkImpl::TryGetInfo(path, info);
}

std::unique_ptr<TextReader> TessaloomLoader::OpenText(PathArg path) {
    // Should making the reader fail, the stream is released with the unique_ptr.
    return std::make_unique<TextReader>(OpenRead(path));
}

std::string TessaloomLoader::ReadAllText(PathArg path) {
    return OpenText(path)->ReadToEnd();
}

std::vector<std::string> TessaloomLoader::ReadAllLines(PathArg path) {
    auto reader = OpenText(path);
    std::vector<std::string> lines;
    // An empty line comes back as an optional holding an empty string, so only the end of the text
    // stops the loop.
    while (auto line = reader->ReadLine()) {
        lines.push_back(std::move(*line));
    }
    return lines;
}

TessaloomLoader::ReadInfo TessaloomLoader::GetInfoOrThrow(PathArg path) {
    ReadInfo info;
    if (!ApkImpl::TryGetInfo(path, info)) {
        ThrowFileNotFound(path);
    }
    return info;
}

void TessaloomLoader::ThrowFileNotFound(PathArg path) {
    // The view is copied so that the exception can outlive the caller's text; a null path is
    // reported as an empty name.
    throw EntryNotFoundException("File not found", path ? std::string(*path) : std::string());
}

TessaloomLoader::Stopwatch::Stopwatch(std::string desc)
    : _desc(std::move(desc)), _t(std::chrono::steady_clock::now()) {}

TessaloomLoader::Stopwatch::~Stopwatch() {
    if (!disposed_) {
        try {
            Dispose();
        } catch (...) {
            // a diagnostic never ends the program
        }
    }
}

void TessaloomLoader::Stopwatch::Dispose() {
    if (disposed_) {
        return;
    }
    // Set before the steps that can throw, so that the destructor does not time and record the
    // same span again.
    disposed_ = true;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _t).count();
    if (!_desc.empty()) {
        auto& records = Records();
        std::lock_guard lock(records.mutex);
        auto it = std::find_if(records.byDescription.begin(), records.byDescription.end(),
                               [this](const auto& entry) { return entry.first == _desc; });
        if (it == records.byDescription.end()) {
            records.byDescription.emplace_back(_desc, std::vector<float>());
            // Appending may move the vector's storage, which makes the old iterator unusable.
            it = std::prev(records.byDescription.end());
        }
        it->second.push_back(static_cast<float>(ms));
    }
    // Shorter spans are recorded but not logged: 0.4 ms shows up only in Report.
    if (ms >= 1.0) {
        Engine::Debug::Log(Runtime::Format("{0}({1}) ms", _desc.empty() ? std::string() : _desc + ": ", ms));
    }
}

void TessaloomLoader::Stopwatch::Report() {
    std::string text = "TLM Stopwatch Report:\n";
    {
        auto& records = Records();
        // Held from the first read to the clear, so that a duration added by another thread is not
        // wiped unreported. The log call waits until the lock is released.
        std::lock_guard lock(records.mutex);
        for (const auto& [desc, durations] : records.byDescription) {
            float total = 0;
            for (float d : durations) {
                total += d;
            }
            // Durations of 2 and 4 ms give total 6, average 3 and count 2.
            const float average = durations.empty() ? 0.0f : total / static_cast<float>(durations.size());
            Runtime::AppendFormat(text, "{0} | total: {1} | avg: {2} | count: {3}\n", desc, total, average,
                                  static_cast<int32_t>(durations.size()));
        }
        records.byDescription.clear();
    }
    Engine::Debug::Log(text);
}

} // namespace Orbina::StreamingAssets
