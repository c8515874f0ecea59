/*
 * Serialises work on one target path through a process-wide map with an entry for each path in
 * use. Acquire creates the entry or queues behind it, and the lease's destructor passes the gate
 * to the longest waiter or erases the entry. One mutex guards the map and its queues.
 */
#include "download/Default/DownloadFileGate.h"

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/runtime/TaskCompletionSource.h"

namespace Orbina::DownLoad::Default {

namespace {
struct Gate {
    bool held = false;
    std::deque<Runtime::TaskCompletionSource<std::shared_ptr<DownloadFileGate::Lease>>> waiters;
};
std::mutex& GatesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::string, Gate>& Gates() {
    static std::map<std::string, Gate> gates;
    return gates;
}
// Two spellings of one file, such as "a/../b" and "b", must share a gate; when resolving fails,
// the raw text is the key.
std::string KeyOf(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : absolute.string();
}
} // namespace

DownloadFileGate::Lease::~Lease() {
    Runtime::TaskCompletionSource<std::shared_ptr<Lease>> next;
    bool handOver = false;
    {
        std::lock_guard lock(GatesMutex());
        auto& gates = Gates();
        auto it = gates.find(_key);
        if (it == gates.end()) {
            return;
        }
        if (it->second.waiters.empty()) {
            gates.erase(it);
            return;
        }
        // The entry stays held during a handover, so an Acquire arriving now queues instead of
        // slipping in.
        next = it->second.waiters.front();
        it->second.waiters.pop_front();
        handOver = true;
    }
    if (handOver) {
        // Completed outside the lock: a continuation resumed inline may call Acquire or drop its
        // lease, and the mutex is not recursive.
        next.TrySetResult(std::make_shared<Lease>(_key));
    }
}

Runtime::Task<std::shared_ptr<DownloadFileGate::Lease>> DownloadFileGate::Acquire(const std::string& path) {
    const std::string key = KeyOf(path);
    std::lock_guard lock(GatesMutex());
    auto& gate = Gates()[key];
    if (!gate.held) {
        gate.held = true;
        return Runtime::Task<std::shared_ptr<Lease>>::FromResult(std::make_shared<Lease>(key));
    }
    Runtime::TaskCompletionSource<std::shared_ptr<Lease>> waiter;
    gate.waiters.push_back(waiter);
    return waiter.Task();
}

} // namespace Orbina::DownLoad::Default
