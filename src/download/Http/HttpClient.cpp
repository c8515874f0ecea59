/*
 * Runs each HTTP request on a thread of its own with its own libcurl multi handle, and passes the
 * body to the reader through a bounded ring buffer. SendAsync prepares a Transfer and starts Run;
 * libcurl's callbacks run on that thread. The first final header block publishes the response,
 * which completes the send's task through the pool. From then on OnBody fills the ring and the
 * body stream empties it, both under the transfer's mutex, so a slow reader holds the download
 * back. Aborting sets one flag and wakes both sides, whoever asks for it.
 */
#include "download/Http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/engine/networking/CurlEasy.h"
#include "platform/runtime/TaskCompletionSource.h"
#include "platform/runtime/ThreadPool.h"

namespace Orbina::DownLoad::Http {

namespace {

// Allocated in full for each transfer, this bounds how far the network may run ahead of the
// reader; it holds 16 of the receive buffers below.
constexpr std::size_t kBodyBufferBytes = 4 * 1024 * 1024;
// A long because curl_easy_setopt is variadic and reads this option as one.
constexpr long kCurlBufferBytes = 256 * 1024;

std::string Lower(std::string text) {
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// `prefix` must be given in lower case, as only the text is lowered.
bool StartsWithIgnoreCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && Lower(text.substr(0, n)) == prefix;
}

} // namespace

void HttpRequestMessage::AddHeader(const std::string& name, const std::string& value) {
    using Engine::Networking::CurlEasy;
    // The name is tested alone first, so that the exception can tell which argument is wrong.
    if (!CurlEasy::IsValidHeader(name, "")) {
        throw Runtime::ArgumentException("The header name is not valid.", "name");
    }
    if (!CurlEasy::IsValidHeader(name, value)) {
        throw Runtime::ArgumentException("The header value must not hold CR, LF or NUL.", "value");
    }
    _headers.emplace_back(name, value);
}

// Checks before it changes anything, so a refused type leaves the earlier content in place. A null
// type is allowed and makes SendAsync send no Content-Type.
void HttpRequestMessage::SetContent(std::string bytes, std::optional<std::string> contentType) {
    if (contentType && !Engine::Networking::CurlEasy::IsValidHeader("Content-Type", *contentType)) {
        throw Runtime::ArgumentException("The content type must not hold CR, LF or NUL.", "contentType");
    }
    _content = std::move(bytes);
    _contentType = std::move(contentType);
}

// Shared by the transfer thread, the response and the body stream; the last of them to let go
// frees the libcurl handles. The token's callback holds only a weak reference.
struct HttpResponseMessage::Transfer : std::enable_shared_from_this<HttpResponseMessage::Transfer> {
    explicit Transfer(const std::string& url) : curl(url), easy(curl.Handle()) {}

    Engine::Networking::CurlEasy curl;
    // Taken from `curl` in the constructor, so `curl` must stay declared before it.
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    bool followRedirects = true;

    // Written by the transfer thread until the headers are published, read-only afterwards.
    std::vector<std::pair<std::string, std::string>> headers;
    bool sawLocation = false;
    std::int32_t status = 0;
    // Set once the headers are final, while `published` is set by whichever outcome, response or
    // error, completes the send first.
    std::atomic<bool> headersDone{false};
    std::atomic<bool> published{false};
    std::atomic<bool> aborted{false};
    Runtime::TaskCompletionSource<std::shared_ptr<HttpResponseMessage>> completion;
    Runtime::CancellationTokenRegistration registration;
    std::mutex registrationMutex;

    // The body between the transfer thread and the reader.
    std::mutex mutex;
    std::condition_variable canRead;
    std::condition_variable canWrite;
    // Sized once before the thread starts and not resized afterwards, since views point into it.
    // From `head` on, taken modulo the size, come `lent` bytes held by the reader, then `used` -
    // `lent` bytes ready to read, then free room; so `lent` <= `used` <= size.
    std::vector<std::uint8_t> ring;
    std::size_t head = 0; // the oldest byte still in the buffer
    std::size_t used = 0; // bytes in the buffer, those handed out by Acquire included
    std::size_t lent = 0; // bytes handed out by Acquire and not yet released
    // The room the transfer thread waits for (0: it is not waiting). It waits for room for its
    // whole delivery, not for any free byte, so that a reader giving back small views wakes it
    // once per delivery instead of once per view.
    std::size_t writerNeeds = 0;
    bool finished = false;
    CURLcode result = CURLE_OK;
    std::string failure;

    ~Transfer() {
        // The easy handle leaves the multi handle before either goes; `curl` itself is destroyed
        // after this body.
        if (multi && easy) {
            curl_multi_remove_handle(multi, easy);
        }
        if (multi) {
            curl_multi_cleanup(multi);
        }
    }

    void Abort() {
        // The empty lock that follows is needed: a waiter that has tested the flag but is not yet
        // asleep still holds the mutex. Passing through it puts the notifications after that
        // waiter has gone to sleep, so they are not lost.
        aborted.store(true);
        { std::lock_guard lock(mutex); }
        canRead.notify_all();
        canWrite.notify_all();
        if (multi) {
            // Ends a curl_multi_poll in progress; without it, Run would see the flag only when the
            // poll runs out.
            curl_multi_wakeup(multi);
        }
    }

    void DropRegistration() {
        std::lock_guard lock(registrationMutex);
        registration.Dispose();
    }

    // Hands the response to the sender.
    void PublishResponse() {
        if (published.exchange(true)) {
            return;
        }
        // The completed task holds the response and the response holds this transfer: the
        // transfer lets go of the task, so the pair is freed once the sender drops it.
        auto response = std::make_shared<HttpResponseMessage>(shared_from_this());
        const auto give = [response](auto& done) {
            done.TrySetResult(response);
        };
        Complete(give, give);
    }

    // An error that comes after the response was published is dropped here; the body's reader
    // learns of it through `result` and `failure`.
    void PublishError(std::exception_ptr error) {
        if (published.exchange(true)) {
            return;
        }
        // The error is moved all the way into the task, never copied.
        Complete([error = std::move(error)](auto& done) mutable { done.TrySetException(std::move(error)); },
                 [](auto& done) {
                     done.TrySetException(
                         std::make_exception_ptr(HttpRequestException("The process is ending.")));
                 });
    }

    // Completes the send from the pool, so that a continuation running inline never runs inside a
    // libcurl callback. The pool job takes the completion source out of the transfer itself: the
    // transfer thread keeps no reference to the task, so the task (and an error in it) is never
    // released here while its consumer still reads it. `ending` completes it on this thread once
    // the pool has shut down (the process is ending).
    template <class Job, class Ending>
    void Complete(Job complete, Ending ending) {
        // The token's callback is dropped before the send completes, so the token covers only the
        // wait for the headers. The body is stopped through Abort.
        DropRegistration();
        auto self = shared_from_this();
        try {
            Runtime::ThreadPool::Instance().Post([self, complete = std::move(complete)]() mutable {
                auto done = std::exchange(self->completion, {});
                complete(done);
            });
        } catch (const Runtime::Exception&) {
            auto done = std::exchange(completion, {});
            ending(done);
        }
    }

    std::string FailureText(CURLcode code) const { return curl.FailureText(code); }

    // Called by libcurl once for each header line. Returning anything but the full size would make
    // libcurl fail the transfer, so ignored lines return it too.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t total = size * count;
        if (self->headersDone.load()) {
            return total; // trailers
        }
        const std::string line(data, total);
        // A status line opens a new block: what an interim response or a followed redirect sent
        // before is forgotten, and only the final block's headers remain.
        if (line.rfind("HTTP/", 0) == 0) {
            self->headers.clear();
            self->sawLocation = false;
            return total;
        }
        if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &code);
            // A 302 with Location is skipped while redirects are followed, because another
            // response comes after it. A 304 without Location is final and gets published, and
            // interim codes below 200 are passed over.
            const bool redirect = code >= 300 && code < 400 && self->sawLocation && self->followRedirects;
            if (code >= 200 && !redirect) {
                self->status = static_cast<std::int32_t>(code);
                self->headersDone.store(true);
                self->PublishResponse();
            }
            return total;
        }
        // Only the first colon separates, so a value may hold more of them: "Host: a:80" gives
        // "Host" and "a:80".
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = Trim(line.substr(0, colon));
            std::string value = Trim(line.substr(colon + 1));
            if (Lower(name) == "location") {
                self->sawLocation = true;
            }
            self->headers.emplace_back(std::move(name), std::move(value));
        }
        return total;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t total = size * count;
        // Body bytes with no final header block before them: the response is published now, or
        // nobody would come to empty the ring.
        if (!self->headersDone.load()) {
            long code = 0;
            curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &code);
            self->status = static_cast<std::int32_t>(code);
            self->headersDone.store(true);
            self->PublishResponse();
        }
        std::unique_lock lock(self->mutex);
        const size_t capacity = self->ring.size();
        size_t offset = 0;
        while (offset < total) {
            // Capped at the capacity, as a delivery larger than the ring could otherwise never be
            // met. With 10000 bytes free, a delivery of 16384 waits until 16384 are free.
            const size_t need = std::min(total - offset, capacity);
            self->writerNeeds = need;
            self->canWrite.wait(lock, [&] { return self->aborted.load() || capacity - self->used >= need; });
            self->writerNeeds = 0;
            if (self->aborted.load()) {
                // Returning less than was delivered makes libcurl end the transfer.
                return 0;
            }
            // With a capacity of 10, `head` 7 and `used` 1, a delivery of 5 starts at 8 and has
            // room for 2 before the end; the next round starts at 0 and copies the other 3.
            const size_t tail = (self->head + self->used) % capacity;
            const size_t room = std::min(capacity - self->used, capacity - tail);
            const size_t chunk = std::min(total - offset, room);
            // The room past the last byte is this thread's alone (readers and releases only touch
            // bytes already counted in `used`), so the copy runs without the lock.
            lock.unlock();
            std::memcpy(self->ring.data() + tail, data + offset, chunk);
            lock.lock();
            // Counted only after the copy, so the reader does not see room that is not filled yet.
            self->used += chunk;
            offset += chunk;
            self->canRead.notify_one();
        }
        return total;
    }

    // Under the lock, after room was given back: whether the transfer thread can go on now.
    bool WriterCanGo() const { return writerNeeds != 0 && ring.size() - used >= writerNeeds; }

    // Drives the transfer to its end, then settles the send if no callback did and leaves the
    // outcome for the body's reader.
    void Run(std::int64_t timeoutMs, Runtime::CancellationToken token) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        curl_multi_add_handle(multi, easy);
        bool done = false;
        bool timedOut = false;
        CURLcode code = CURLE_OK;
        while (!done) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    done = true;
                    code = message->data.result;
                }
            }
            if (done || aborted.load()) {
                break;
            }
            // The timeout ends with the headers; once the response is published, the body may take
            // as long as it needs.
            if (!published.load() && std::chrono::steady_clock::now() >= deadline) {
                timedOut = true;
                break;
            }
            // The limit of 200 ms makes the loop look at the deadline again even when the network
            // is silent.
            curl_multi_poll(multi, nullptr, 0, 200, nullptr);
        }
        if (!published.load()) {
            // The transfer ended well without a callback publishing it, so the response goes out
            // with the code libcurl holds.
            if (done && code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                this->status = static_cast<std::int32_t>(status);
                headersDone.store(true);
                PublishResponse();
            } else if (timedOut) {
                PublishError(std::make_exception_ptr(Runtime::TaskCanceledException(
                    "The request was canceled due to the configured HttpClient.Timeout of " +
                    std::to_string(timeoutMs / 1000) + " seconds elapsing.")));
            } else if (aborted.load()) {
                // Tells a cancelled token from the other aborts, such as closing the client, so
                // the sender gets an exception that carries its token.
                if (token.IsCancellationRequested()) {
                    PublishError(std::make_exception_ptr(
                        Runtime::OperationCanceledByTokenException("Operation cancelled.", token)));
                } else {
                    PublishError(std::make_exception_ptr(Runtime::TaskCanceledException("Task cancelled.")));
                }
            } else {
                PublishError(std::make_exception_ptr(HttpRequestException(FailureText(code))));
            }
        }
        {
            // Set under the lock so that a reader between its test and its sleep does not miss the
            // end. Bytes still in the ring stay readable, and an abort outranks whatever code
            // libcurl gave.
            std::lock_guard lock(mutex);
            finished = true;
            result = aborted.load() ? CURLE_ABORTED_BY_CALLBACK : code;
            if (result != CURLE_OK) {
                failure = FailureText(result);
            }
        }
        canRead.notify_all();
    }
};

HttpResponseMessage::HttpResponseMessage(std::shared_ptr<Transfer> transfer)
    : _transfer(std::move(transfer)) {}

HttpResponseMessage::~HttpResponseMessage() {
    // A response dropped before its body was asked for stops the transfer. Once a body stream
    // exists, it may outlive the response, and its own destructor does this instead.
    if (!_body && _transfer) {
        _transfer->Abort();
    }
}

std::int32_t HttpResponseMessage::StatusCode() const {
    return _transfer->status;
}

std::optional<std::string> HttpResponseMessage::Header(const std::string& name) const {
    const std::string wanted = Lower(name);
    std::optional<std::string> found;
    for (const auto& [key, value] : _transfer->headers) {
        if (Lower(key) == wanted) {
            // No early exit: when a header occurs more than once, the last value counts.
            found = value;
        }
    }
    return found;
}

std::vector<std::string> HttpResponseMessage::HeaderValues(const std::string& name) const {
    const std::string wanted = Lower(name);
    std::vector<std::string> values;
    for (const auto& [key, value] : _transfer->headers) {
        if (Lower(key) == wanted) {
            values.push_back(value);
        }
    }
    return values;
}

std::optional<std::int64_t> HttpResponseMessage::ContentLength() const {
    auto text = Header("Content-Length");
    // Digits only, so a sign, a blank or a list gives null; a number too large for stoll throws
    // and ends as null as well.
    if (!text || text->empty() || !std::all_of(text->begin(), text->end(), ::isdigit)) {
        return std::nullopt;
    }
    try {
        return std::stoll(*text);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> HttpResponseMessage::ETag() const {
    return Header("ETag");
}

std::vector<std::string> HttpResponseMessage::AcceptRanges() const {
    std::vector<std::string> values;
    for (const auto& header : HeaderValues("Accept-Ranges")) {
        std::size_t start = 0;
        // The last item has no comma, so the end of the text stands in for one and the loop then
        // stops. "bytes, ,none" gives "bytes" and "none".
        while (start <= header.size()) {
            auto comma = header.find(',', start);
            if (comma == std::string::npos) {
                comma = header.size();
            }
            auto item = Trim(header.substr(start, comma - start));
            if (!item.empty()) {
                values.push_back(item);
            }
            start = comma + 1;
        }
    }
    return values;
}

std::optional<ContentRange> HttpResponseMessage::GetContentRange() const {
    auto text = Header("Content-Range");
    if (!text || !StartsWithIgnoreCase(*text, "bytes ")) {
        return std::nullopt;
    }
    const std::string rangeText = Trim(text->substr(6));
    const auto dash = rangeText.find('-');
    const auto slash = rangeText.find('/');
    if (dash == std::string::npos || slash == std::string::npos || dash > slash) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        const std::string first = rangeText.substr(0, dash);
        const std::string last = rangeText.substr(dash + 1, slash - dash - 1);
        const std::string total = rangeText.substr(slash + 1);
        ContentRange range{std::stoll(first, &used), 0, -1};
        // stoll stops quietly at the first character that is no digit, so comparing the length
        // used turns down text such as "12x".
        if (used != first.size()) {
            return std::nullopt;
        }
        range.Last = std::stoll(last, &used);
        if (used != last.size()) {
            return std::nullopt;
        }
        if (total != "*") {
            range.Total = std::stoll(total, &used);
            if (used != total.size()) {
                return std::nullopt;
            }
        }
        return range;
    } catch (...) {
        return std::nullopt;
    }
}

// Every call gives the same stream, so its holders share one reading position.
std::shared_ptr<HttpBodyStream> HttpResponseMessage::ReadBody() {
    if (!_body) {
        _body = std::make_shared<HttpBodyStream>(_transfer);
    }
    return _body;
}

void HttpResponseMessage::Abort() {
    _transfer->Abort();
}

HttpBodyStream::HttpBodyStream(std::shared_ptr<HttpResponseMessage::Transfer> transfer)
    : _transfer(std::move(transfer)) {}

HttpBodyStream::~HttpBodyStream() {
    _transfer->Abort();
}

// Waits for the first byte, not for `count` of them, and returns what is there; 0 marks the end
// when `count` is positive.
std::int32_t HttpBodyStream::Read(std::uint8_t* buffer, std::int32_t count) {
    auto& t = *_transfer;
    std::unique_lock lock(t.mutex);
    // Reading moves `head` and frees the bytes behind it, which would let the transfer thread
    // overwrite views still in use.
    if (t.lent != 0) {
        throw Runtime::InvalidOperationException("The body cannot be read while views of it are out.");
    }
    t.canRead.wait(lock, [&] { return t.aborted.load() || t.used > 0 || t.finished; });
    if (t.aborted.load()) {
        throw Runtime::OperationCanceledException("Operation cancelled.");
    }
    // Bytes that arrived before a failure are delivered first; the error comes on the call that
    // finds the ring empty. An abort, by contrast, discards them.
    if (t.used > 0) {
        const std::size_t capacity = t.ring.size();
        std::size_t copied = 0;
        const auto want = static_cast<std::size_t>(std::max(count, 0));
        while (copied < want && t.used > 0) {
            // Data that wraps round takes two rounds: with a capacity of 10, `head` 8 and `used`
            // 5, first 2 bytes from 8, then 3 from 0.
            const std::size_t chunk = std::min({want - copied, t.used, capacity - t.head});
            std::memcpy(buffer + copied, t.ring.data() + t.head, chunk);
            t.head = (t.head + chunk) % capacity;
            t.used -= chunk;
            copied += chunk;
        }
        if (t.WriterCanGo()) {
            t.canWrite.notify_one();
        }
        return static_cast<std::int32_t>(copied);
    }
    if (t.result != CURLE_OK) {
        throw Runtime::IOException(t.failure);
    }
    return 0;
}

// Lends a view into the ring instead of copying. The bytes stay counted in `used` until Release,
// so they are not overwritten, and several views may be out at once.
std::span<const std::uint8_t> HttpBodyStream::Acquire(std::int32_t count) {
    auto& t = *_transfer;
    std::unique_lock lock(t.mutex);
    t.canRead.wait(lock, [&] { return t.aborted.load() || t.used > t.lent || t.finished; });
    if (t.aborted.load()) {
        throw Runtime::OperationCanceledException("Operation cancelled.");
    }
    if (t.used > t.lent) {
        const std::size_t capacity = t.ring.size();
        const std::size_t from = (t.head + t.lent) % capacity;
        // A view cannot wrap, so it may be shorter than asked. With a capacity of 10, `head` 7,
        // `used` 6 and `lent` 1, it covers the 2 bytes from 8; the next call gives 3 from 0.
        const std::size_t chunk =
            std::min({static_cast<std::size_t>(std::max(count, 0)), t.used - t.lent, capacity - from});
        t.lent += chunk;
        return {t.ring.data() + from, chunk};
    }
    if (t.result != CURLE_OK) {
        throw Runtime::IOException(t.failure);
    }
    return {};
}

// Gives back the oldest lent bytes first, so views must be released in the order they were
// acquired. A count above what is lent is cut down to it.
void HttpBodyStream::Release(std::size_t count) {
    auto& t = *_transfer;
    bool wake = false;
    {
        std::lock_guard lock(t.mutex);
        count = std::min(count, t.lent);
        t.head = (t.head + count) % t.ring.size();
        t.lent -= count;
        t.used -= count;
        wake = t.WriterCanGo();
    }
    if (wake) {
        // Notified after the lock is gone, so the woken thread does not run straight into it.
        t.canWrite.notify_one();
    }
}

void HttpBodyStream::Abort() {
    _transfer->Abort();
}

// The transfer threads of one client. Each thread marks its entry ended as it leaves; ended
// threads are joined by the next send, and every thread is joined when the client goes.
struct HttpClient::Workers {
    struct Worker {
        std::thread thread;
        std::weak_ptr<HttpResponseMessage::Transfer> transfer;
        bool ended = false;
    };
    std::mutex mutex;
    // A list because each thread keeps a reference to its entry, which must not move when others
    // are added or erased.
    std::list<Worker> running;
    bool closed = false;

    // The ended threads, out of the list (under `mutex`).
    std::vector<std::thread> TakeEnded() {
        // Handed back rather than joined here, so that the caller can wait without holding the
        // lock.
        std::vector<std::thread> ended;
        for (auto it = running.begin(); it != running.end();) {
            if (it->ended) {
                ended.push_back(std::move(it->thread));
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        return ended;
    }
};

HttpClient::HttpClient() : _workers(std::make_unique<Workers>()) {
    Engine::Networking::CurlEasy::GlobalInit();
    // The pool completes the sends; touched first, it outlives a client kept until process exit.
    (void)Runtime::ThreadPool::Instance();
}

HttpClient::~HttpClient() {
    Close();
}

void HttpClient::Close() {
    std::list<Workers::Worker> all;
    {
        std::lock_guard lock(_workers->mutex);
        _workers->closed = true;
        // Swapping lists keeps the entries where they are, so threads can still mark them. The
        // joins below must run without the lock, as each leaving thread takes it.
        all.swap(_workers->running);
    }
    // All are aborted before the first join, so the threads wind down side by side and not one
    // after another.
    for (auto& worker : all) {
        if (auto transfer = worker.transfer.lock()) {
            transfer->Abort();
        }
    }
    for (auto& worker : all) {
        worker.thread.join();
    }
}

Runtime::Task<std::shared_ptr<HttpResponseMessage>>
HttpClient::SendAsync(std::shared_ptr<HttpRequestMessage> request, Runtime::CancellationToken token) {
    using Engine::Networking::CurlEasy;
    // A null request throws at once, while the other refusals below arrive through the returned
    // task.
    if (!request) {
        throw Runtime::ArgumentNullException("request");
    }
    const std::string& url = request->Url();
    if (!CurlEasy::IsAllowedUrl(url)) {
        return Runtime::Task<std::shared_ptr<HttpResponseMessage>>::FromException(std::make_exception_ptr(
            Runtime::NotSupportedException("Only http and https URLs are supported: '" + url + "'.")));
    }
    auto transfer = std::make_shared<HttpResponseMessage::Transfer>(url);
    transfer->multi = curl_multi_init();
    if (!transfer->easy || !transfer->multi) {
        return Runtime::Task<std::shared_ptr<HttpResponseMessage>>::FromException(
            std::make_exception_ptr(HttpRequestException("The HTTP transfer could not be set up.")));
    }
    transfer->ring.resize(kBodyBufferBytes);
    CURL* easy = transfer->easy;
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kCurlBufferBytes);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_timeoutMs));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpResponseMessage::Transfer::OnHeader);
    // A raw pointer is enough: the transfer thread holds a shared reference for as long as Run
    // makes callbacks.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpResponseMessage::Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    if (request->Method() == HttpMethod::Head) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request->Method() == HttpMethod::Post) {
        const std::string& content = request->Content();
        // The size must be set before the data, because libcurl copies the body at the next call
        // and would otherwise measure it as a C string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, content.data());
        // libcurl would name a form type for a body without one.
        const auto& type = request->ContentType();
        transfer->curl.AddRawHeader(type ? ("Content-Type: " + *type).c_str() : "Content-Type:");
    }
    for (const auto& [name, value] : request->Headers()) {
        transfer->curl.AddHeader(name, value);
    }
    // No Expect: 100-continue, no body encodings: ranges count raw bytes.
    transfer->curl.AddRawHeader("Expect:");

    // Taken before the thread starts, since completing the send moves `completion` out of the
    // transfer.
    auto task = transfer->completion.Task();
    if (token.CanBeCanceled()) {
        std::weak_ptr<HttpResponseMessage::Transfer> weak = transfer;
        auto registration = token.Register([weak] {
            if (auto t = weak.lock()) {
                t->Abort();
            }
        });
        // Stored before the thread exists, so it is in place when Complete drops it.
        std::lock_guard lock(transfer->registrationMutex);
        transfer->registration = std::move(registration);
    }
    const std::int64_t timeoutMs = _timeoutMs;
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(_workers->mutex);
        // Tested under the lock that also guards the insertion, so no worker can slip in after
        // Close has emptied the list.
        if (_workers->closed) {
            transfer->Abort();
            return Runtime::Task<std::shared_ptr<HttpResponseMessage>>::FromException(std::make_exception_ptr(
                Runtime::ObjectDisposedException("The HTTP client has been closed.")));
        }
        ended = _workers->TakeEnded();
        auto& worker = _workers->running.emplace_back();
        worker.transfer = transfer;
        auto* workers = _workers.get();
        // The entry outlives its thread: the client joins it before the list goes.
        worker.thread = std::thread([transfer, timeoutMs, token, workers, &worker]() mutable {
            try {
                transfer->Run(timeoutMs, token);
            } catch (...) {
                // Nothing may leave a transfer thread; the waiting sides see it aborted.
                transfer->Abort();
            }
            // Let go before the lock is taken, so if this was the last reference, the libcurl
            // cleanup runs outside it and before the entry counts as ended.
            transfer.reset();
            std::lock_guard lock(workers->mutex);
            worker.ended = true;
        });
    }
    // These threads have already marked themselves ended, so each join waits only for their last
    // few steps.
    for (auto& thread : ended) {
        thread.join();
    }
    return task;
}

} // namespace Orbina::DownLoad::Http
