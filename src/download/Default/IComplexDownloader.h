#pragma once
// The contract of a connection downloader driven by the download job.
//
//  1. The job makes it and calls Start at once with the entity tag, the length from the probe and
//     the run's tokens.
//  2. While Start's task runs, the job reads Progress every 100 ms.
//  3. When Start's task has ended (in any state), the job reads Exception; when it is null, it
//     awaits TryFinishDownload and reads Exception again: null then means success.
//  4. Stop (and Dispose, which is Stop) ends the transfer.
//
// Threads: every member is called on the job's thread (the main thread for a job started from
// it), where the downloader's own runs continue too. Only its reading threads run elsewhere; they
// share nothing with it but atomics, the output stream (whose writes are locked or single-writer)
// and the tokens (safe from any thread). IsDone, Progress and Exception may also be read from any
// thread (atomics, or a lock over the error).

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "download/Default/DownloadTokens.h"
#include "platform/runtime/Task.h"

namespace Orbina::DownLoad::Default {

class IComplexDownloader {
public:
    virtual ~IComplexDownloader() = default;
    virtual Runtime::Task<void> Start(std::string eTag, std::int64_t contentLength,
                                      std::shared_ptr<DownloadTokens> tokens) = 0;
    virtual void Stop() = 0;
    virtual Runtime::Task<void> TryFinishDownload() = 0;
    virtual float Progress() const = 0;
    virtual bool IsDone() const = 0;
    virtual std::exception_ptr Exception() const = 0;
    virtual std::int32_t HttpCode() const = 0;
    virtual std::int32_t BufferSize() const = 0;
    virtual void SetBufferSize(std::int32_t size) = 0;
    virtual void Dispose() { Stop(); }
};

} // namespace Orbina::DownLoad::Default
