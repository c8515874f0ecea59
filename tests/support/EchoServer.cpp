/*
 * Runs the server on one accepting thread plus one thread per connection, which reads a request,
 * records it and then answers. One mutex guards the stop flag, the recorded requests, the handler
 * and the list of connection threads. The condition variable serves both tests waiting for
 * requests and delayed answers that must end when the server stops. As recording comes before
 * answering, a client that has its answer will find its request in Requests().
 */
#include "support/EchoServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace Orbina::Testing {

namespace {

std::string Lower(std::string text) {
    // tolower is undefined for negative values, and a plain char may be signed, so the characters
    // pass through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    // For " 12 \r" begin is 1 and the last kept character is at 2, so the length is 2 - 1 + 1 = 2
    // and "12" remains.
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

void SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from what was sent.
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
        // whole test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The length is taken from the body itself, so a handler cannot declare a wrong one. That is why
// /nolength and /short send raw text instead.
std::string Answer(const EchoResponse& response) {
    std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    text += "Content-Type: " + response.contentType + "\r\n";
    text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n";
    return text + response.body;
}

} // namespace

std::optional<std::string> EchoRequest::Header(const std::string& name) const {
    std::optional<std::string> found;
    for (const auto& [key, value] : headers) {
        // There is no early exit, so a repeated header replaces the earlier find: "X: 1" then "x:
        // 2" gives "2".
        if (Lower(key) == Lower(name)) {
            found = value;
        }
    }
    return found;
}

EchoServer::EchoServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) {
        throw std::runtime_error("echo server: no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    // The socket is closed by hand on failure, because a constructor that throws does not get its
    // destructor run.
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listen_, 64) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(listen_);
        throw std::runtime_error("echo server: cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    // Started last, since the thread uses listen_ at once.
    acceptor_ = std::thread([this] { Accept(); });
}

EchoServer::~EchoServer() {
    {
        // Setting the flag under the lock keeps a Sleep that has just checked it from missing the
        // wake-up below.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    ::shutdown(listen_, SHUT_RDWR);
    // Joined before the socket is closed, so the thread does not poll a closed descriptor. It is
    // also the only one adding to connections_, so the list is final afterwards.
    acceptor_.join();
    ::close(listen_);
    // The threads are moved out and joined without the lock: Serve takes the same mutex, and
    // joining while holding it would deadlock.
    std::list<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& thread : connections) {
        thread.join();
    }
}

std::string EchoServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void EchoServer::SetHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<EchoRequest> EchoServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// The count is checked before waiting, so requests already recorded return at once. On a timeout
// the result is shorter than count, which the caller has to check.
std::vector<EchoRequest> EchoServer::WaitForRequests(std::size_t count, double seconds) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                      [&] { return requests_.size() >= count; });
    return requests_;
}

bool EchoServer::Sleep(int milliseconds) {
    std::unique_lock lock(mutex_);
    // wait_for returns the value of stopping_, so the result is true when the full time passed and
    // false when the server is stopping. A wake-up for a new request only rechecks the flag and
    // waits on.
    return !changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return stopping_; });
}

void EchoServer::Accept() {
    for (;;) {
        pollfd wait{listen_, POLLIN, 0};
        // The 100 ms limit brings the loop back to the stop flag even when no client connects.
        const int ready = ::poll(&wait, 1, 100);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        if (ready <= 0) {
            continue;
        }
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard lock(mutex_);
        // From here the descriptor belongs to the new thread; Serve closes it.
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void EchoServer::Serve(int fd) {
    // Limits each recv to 5 seconds, so a silent client cannot hold up the join in the destructor
    // forever.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    std::string data;
    char buffer[16 * 1024];
    std::size_t headerEnd = std::string::npos;
    // The headers may arrive in pieces. Searching all the data again also finds a blank line split
    // between two reads.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    EchoRequest request;
    const std::string head = data.substr(0, headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const auto space1 = first.find(' ');
    const auto space2 = first.find(' ', space1 + 1);
    request.method = first.substr(0, space1);
    // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so the target is the 7 - 4 - 1 = 2
    // characters from 5: "/a".
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
    std::size_t length = 0;
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        // lineEnd is at the line break that ends the previous line, so 2 skips it. The last header
        // has no break after it in head; npos then ends the loop.
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
        if (Lower(line.substr(0, colon)) == "content-length") {
            length = std::stoul(Trim(line.substr(colon + 1)));
        }
    }
    // Skips the 4 characters of the blank line. The start of the body may have come in with the
    // headers.
    request.body = data.substr(headerEnd + 4);
    // Without a Content-Length, length stays 0 and nothing more is read. If the client stops
    // early, the shorter body is recorded.
    while (request.body.size() < length) {
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            break;
        }
        request.body.append(buffer, static_cast<std::size_t>(n));
    }
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // Copied so that it runs without the lock: a handler may then call Requests() itself, and
        // a slow one does not block other connections.
        handler = handler_;
    }
    changed_.notify_all();

    const std::string& path = request.target;
    if (handler) {
        SendAll(fd, Answer(handler(request)));
    } else if (path.rfind("/status/", 0) == 0) {
        const int status = std::stoi(path.substr(8));
        SendAll(fd, Answer({status, "text/plain", "status " + std::to_string(status)}));
    } else if (path.rfind("/delay/", 0) == 0) {
        // stoi stops at the first character that is no digit, so "/delay/250/x" waits 250 ms. If
        // the server stops meanwhile, the connection closes without an answer.
        if (Sleep(std::stoi(path.substr(7)))) {
            SendAll(fd, Answer({200, "text/plain", request.body}));
        }
    } else if (path.rfind("/nolength", 0) == 0) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nno length here");
    } else if (path.rfind("/short", 0) == 0) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789");
    } else {
        SendAll(fd, Answer({200, "text/plain", request.body}));
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

} // namespace Orbina::Testing
