#pragma once
// The desktop host's relay of the maker's server requests: each request is sent over HTTP(S) with
// libcurl on the relay's own thread, one after the other, and its outcome handed back as the reply
// envelope the system reads from SERVER_DATA_EXCHANGE_CALLBACK.
//
// Envelopes: a server answer that is a JSON object is passed on as it is (the server's own
// {"resultCode", "resultMessage", "data"} or {"status", "message", "data"}); any other JSON value
// becomes {"status": 1, "message": "", "data": value}; an HTTP status other than 2xx gives
// {"status": <that status>, "message": "HTTP <status>"}; a transport failure or an answer that is
// not JSON gives {"status": 999, "message": <what went wrong>}.
//
// Only http and https are allowed, TLS peers and hosts are verified, redirects are not followed.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Host {

class ServerRelay {
public:
    struct Request {
        std::string method; // "get" or "post"
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body; // JSON text sent with a POST
        std::string callbackKey;
    };
    // Called on the relay's thread with the request's callback key and the envelope's JSON text.
    using Done = std::function<void(const std::string& callbackKey, const std::string& envelope)>;

    ServerRelay(int timeoutSeconds, Done done);
    // Waits for the request being sent; queued ones are dropped.
    ~ServerRelay();
    ServerRelay(const ServerRelay&) = delete;
    ServerRelay& operator=(const ServerRelay&) = delete;

    void Enqueue(Request request);

    // Sends one request and waits for it: the envelope's JSON text.
    static std::string Perform(const Request& request, int timeoutSeconds);

private:
    void Run();

    int timeoutSeconds_;
    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace Host
