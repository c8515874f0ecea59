#pragma once
// Plain fetches over HTTP: a whole-body GET and a HEAD size probe, each blocking and asynchronous.
// They share one client of their own (redirects followed, each request limited to 100 seconds),
// apart from the download jobs' client.
//
// A GET keeps the bytes as they arrive, never more than a declared Content-Length, so a server
// cannot make it allocate what it merely claims; a body that ends before its declared length is a
// failure (null), as a cut-short download is.

#include <cstdint>
#include <memory>
#include <string>

#include "download/DL.h"
#include "download/Http/HttpClient.h"
#include "platform/runtime/Cancellation.h"
#include "platform/runtime/Task.h"

namespace Orbina::DownLoad::Default {

class HttpDownloader {
public:
    HttpDownloader() = delete;

    static const std::shared_ptr<Http::HttpClient>& Http();

    // The body on a 200 answer with a declared length; null for any other answer or failure
    // (logged).
    static DL::ByteArray Get(const std::string& url);
    static Runtime::Task<DL::ByteArray> GetAsync(std::string url);
    // On a pool task, not started when `token` is already cancelled; the token does not abort a
    // request under way. Any status outside 200 to 299 or failure gives null (logged).
    static Runtime::Task<DL::ByteArray> GetAsync(std::string url, Runtime::CancellationToken token);

    // Content-Length of a 200 answer; -1 otherwise and on any failure.
    static std::int64_t HeadSize(const std::string& url);
    // Bounded by DL::defaultRequestTimeout() seconds.
    static Runtime::Task<std::int64_t> HeadSizeAsync(std::string url);
    // 0 for a status of 400 or more or an answer without a length. Failures end the task.
    static Runtime::Task<std::int64_t> HeadSizeAsync(std::string url, Runtime::CancellationToken token);
};

} // namespace Orbina::DownLoad::Default
