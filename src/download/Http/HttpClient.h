#pragma once
// The HTTP client of the download engine, over libcurl: HEAD and GET with request headers, sending
// that completes once the response headers have arrived, the body read as a stream afterwards,
// and cancellation of a request in flight.
//
// Each request runs its transfer on a thread of its own, owned by the client: the client joins
// the threads of ended transfers as it sends, and aborts and joins every one when it is closed
// or destroyed. The body reaches the reader through a bounded buffer, so a slow reader slows the
// transfer down instead of filling memory.
//
// Threads: an HttpClient may send from any thread, but it must not be destroyed or closed on a
// thread that runs one of its own completions inline. A response's headers are written by the
// transfer thread before the send completes and only read afterwards; a body is read by one
// thread at a time, and Abort is safe from any thread.
//
// The client's limit (100 seconds by default) bounds the connection, the request and the response
// headers only; once the headers are in, the body has no overall limit (a download watches its
// body with a time-out of its own).
//
// Transfers follow the process's one libcurl policy (Engine::Networking::CurlEasy): http and https
// only, TLS peers and host names verified, at most 10 redirects and never from https to http,
// header names and values holding CR, LF or NUL refused.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/Cancellation.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Task.h"

namespace Orbina::DownLoad::Http {

// The transport failed (no connection, a broken exchange, a refused redirect...).
class HttpRequestException : public Runtime::Exception {
public:
    using Runtime::Exception::Exception;
    const char* TypeName() const override { return ORBINA_RUNTIME_TYPE_NAME(HttpRequestException); }
};

enum class HttpMethod { Head, Get, Post };

class HttpRequestMessage {
public:
    HttpRequestMessage(HttpMethod method, std::string url) : _method(method), _url(std::move(url)) {}

    HttpMethod Method() const { return _method; }
    const std::string& Url() const { return _url; }
    // An ArgumentException for an empty name, a name with characters outside a header token, or a
    // name or value holding CR, LF or NUL.
    void AddHeader(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& Headers() const { return _headers; }
    // The body of a POST, sent as these bytes with this content type (none: no Content-Type header).
    void SetContent(std::string bytes, std::optional<std::string> contentType);
    const std::string& Content() const { return _content; }
    const std::optional<std::string>& ContentType() const { return _contentType; }

private:
    HttpMethod _method;
    std::string _url;
    std::vector<std::pair<std::string, std::string>> _headers;
    std::string _content;
    std::optional<std::string> _contentType;
};

class HttpBodyStream;

// Bytes `First` to `Last` of a representation of `Total` bytes (-1 when the server gave "*").
struct ContentRange {
    std::int64_t First;
    std::int64_t Last;
    std::int64_t Total;
};

class HttpResponseMessage {
public:
    struct Transfer;
    explicit HttpResponseMessage(std::shared_ptr<Transfer> transfer);
    // Aborts the transfer when nobody took the body.
    ~HttpResponseMessage();
    HttpResponseMessage(const HttpResponseMessage&) = delete;
    HttpResponseMessage& operator=(const HttpResponseMessage&) = delete;

    std::int32_t StatusCode() const;
    // The last value of a header (names compared ignoring case), and every value of it.
    std::optional<std::string> Header(const std::string& name) const;
    std::vector<std::string> HeaderValues(const std::string& name) const;
    // Content-Length, when present and a number.
    std::optional<std::int64_t> ContentLength() const;
    // The ETag exactly as sent (a weak tag keeps its "W/").
    std::optional<std::string> ETag() const;
    // Accept-Ranges values, split at commas and trimmed.
    std::vector<std::string> AcceptRanges() const;
    std::optional<ContentRange> GetContentRange() const;

    // The body; a second call returns the same stream.
    std::shared_ptr<HttpBodyStream> ReadBody();
    // Ends the transfer; a read blocked on the body wakes with an OperationCanceledException.
    // Safe from any thread.
    void Abort();

private:
    std::shared_ptr<Transfer> _transfer;
    std::shared_ptr<HttpBodyStream> _body;
};

class HttpBodyStream {
public:
    explicit HttpBodyStream(std::shared_ptr<HttpResponseMessage::Transfer> transfer);
    ~HttpBodyStream();
    HttpBodyStream(const HttpBodyStream&) = delete;
    HttpBodyStream& operator=(const HttpBodyStream&) = delete;

    // Blocks until some bytes are there: their number (up to `count`), or 0 at the end of the body.
    // A broken transfer is an IOException, an aborted one an OperationCanceledException.
    std::int32_t Read(std::uint8_t* buffer, std::int32_t count);
    // The next bytes of the body where they lie in the receive buffer, at most `count`, without
    // copying them out; empty at the end of the body. Blocks and fails like Read. The bytes stay
    // valid, and keep their room in the buffer, until Release gives that room back; views are
    // released oldest first, from any thread. Read is refused while views are out. The transfer
    // goes on only once its next delivery (up to 256 KiB) fits into the buffer, so a reader must
    // not wait for later bytes while its views fill the buffer to within that much.
    std::span<const std::uint8_t> Acquire(std::int32_t count);
    // Gives back the room of the oldest `count` bytes handed out by Acquire.
    void Release(std::size_t count);
    // Safe from any thread.
    void Abort();
    void Close() { Abort(); }

private:
    std::shared_ptr<HttpResponseMessage::Transfer> _transfer;
};

class HttpClient {
public:
    static constexpr std::int64_t DefaultTimeoutMilliseconds = 100000;

    HttpClient();
    // Aborts the transfers still running and joins their threads.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Aborts the running transfers and joins their threads; later sends fail with
    // ObjectDisposedException.
    void Close();

    std::int64_t TimeoutMilliseconds() const { return _timeoutMs; }
    void SetTimeoutMilliseconds(std::int64_t milliseconds) { _timeoutMs = milliseconds; }

    // Completes with the response once its headers have arrived. Fails with HttpRequestException
    // for a transport failure, with OperationCanceledByTokenException carrying `token` when it is
    // cancelled, with TaskCanceledException when the client's limit ran out before the headers,
    // and with NotSupportedException for a URL that is not http or https.
    Runtime::Task<std::shared_ptr<HttpResponseMessage>> SendAsync(std::shared_ptr<HttpRequestMessage> request,
                                                                  Runtime::CancellationToken token = {});

private:
    struct Workers;
    std::unique_ptr<Workers> _workers;
    std::int64_t _timeoutMs = DefaultTimeoutMilliseconds;
};

} // namespace Orbina::DownLoad::Http
