#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests that need to see exactly what a client sent: it
// records every request (method, target, headers in order, body) and answers one request per
// connection, then closes it. Started on a free port by the constructor, stopped (its threads
// joined) by the destructor.
//
// Answers by path, unless the test installs its own handler:
//   /status/<code>   that status, body "status <code>"
//   /delay/<ms>/...  waits that long (cut short when the server stops), then echoes
//   /nolength        200 with a body and no Content-Length
//   /short           declares 100 bytes, sends 10 and closes
//   anything else    200, the request's body echoed back as text/plain

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Orbina::Testing {

struct EchoRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The last value of a header, names compared ignoring case.
    std::optional<std::string> Header(const std::string& name) const;
};

struct EchoResponse {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
};

class EchoServer {
public:
    using Handler = std::function<EchoResponse(const EchoRequest&)>;

    EchoServer();
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    // Answers every request from now on (on the server's threads).
    void SetHandler(Handler handler);

    std::vector<EchoRequest> Requests() const;
    // Waits up to `seconds` for `count` recorded requests; the requests seen by then.
    std::vector<EchoRequest> WaitForRequests(std::size_t count, double seconds = 10) const;

private:
    void Accept();
    void Serve(int fd);
    bool Sleep(int milliseconds);

    int listen_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<EchoRequest> requests_;
    Handler handler_;
    std::list<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace Orbina::Testing
