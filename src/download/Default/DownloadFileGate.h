#pragma once
// One writer per target path at a time. A downloader takes the gate of its target before it opens
// the files and keeps it while anything (its reading threads included) still holds the open
// output; a restarted download thus reopens the files only after the old readers have closed them,
// without the main thread ever blocking on a reader.

#include <memory>
#include <string>

#include "platform/runtime/Task.h"

namespace Orbina::DownLoad::Default {

class DownloadFileGate {
public:
    // Held while alive; releasing it (from any thread) lets the next waiter in.
    class Lease {
    public:
        explicit Lease(std::string key) : _key(std::move(key)) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        std::string _key;
    };

    // Completes once the gate of `path` is ours.
    static Runtime::Task<std::shared_ptr<Lease>> Acquire(const std::string& path);
};

// The open output of a download together with the gate of its target: the last holder closes the
// stream and then releases the gate.
template <class Stream>
struct OutputHold {
    OutputHold(std::shared_ptr<DownloadFileGate::Lease> lease, std::shared_ptr<Stream> stream)
        : Lease(std::move(lease)), Output(std::move(stream)) {}
    ~OutputHold() {
        if (Output) {
            Output->Dispose();
        }
    }
    OutputHold(const OutputHold&) = delete;
    OutputHold& operator=(const OutputHold&) = delete;

    std::shared_ptr<DownloadFileGate::Lease> Lease; // destroyed last
    std::shared_ptr<Stream> Output;
};

} // namespace Orbina::DownLoad::Default
