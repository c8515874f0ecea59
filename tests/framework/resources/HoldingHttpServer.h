/*
 * Accepts connections on one thread and serves each on a thread of its own, while the test steers
 * the held answers from outside. Held requests wait on a condition variable for permits in
 * `released_`; the mutex guards the permits, the waiting count and the stop flag. Destruction sets
 * the stop flag, lets all held requests through, and joins the acceptor before the connections.
 */
#pragma once
// A small HTTP/1.1 server on loopback for the web request tests: "/ok" answers "hello", "/hold"
// answers "held" only once the test lets it go (ReleaseHeld), anything else is a 404. Each
// connection gets one answer and is closed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ResourcesTesting {

class HoldingHttpServer {
public:
    HoldingHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname then reads back for Url.
        addr.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        ::listen(listener_, 64);
        socklen_t len = sizeof(addr);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, when the socket already listens and the port is known.
        acceptor_ = std::thread([this] { Accept(); });
    }

    ~HoldingHttpServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            // More permits than there could be waiting requests, so no connection thread stays
            // blocked and the joins below can end.
            released_ = 1 << 30;
        }
        changed_.notify_all();
        // Only the acceptor adds to `connections_`, so it has to end before the list is walked.
        acceptor_.join();
        for (auto& t : connections_) {
            t.join();
        }
        ::close(listener_);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Requests that have arrived (their request line read).
    int Received() const { return received_.load(); }
    // "/hold" requests waiting for their answer.
    int Held() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return heldNow_;
    }
    // Lets `count` more held requests be answered.
    void ReleaseHeld(int count) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ += count;
        }
        // Wakes all waiters, but each takes one permit: with one permit and three waiting, one
        // answers and two go back to sleep. Permits given early are kept for later requests.
        changed_.notify_all();
    }

private:
    void Accept() {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_) {
                    return;
                }
            }
            pollfd p{listener_, POLLIN, 0};
            // The short timeout brings the loop back to the stop flag; blocking in accept would
            // hang the destructor's join.
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                connections_.emplace_back([this, client] { Serve(client); });
            }
        }
    }

    void Serve(int client) {
        std::string request;
        char buffer[4096];
        // A request may arrive in pieces, so it reads on until the blank line that ends the
        // headers.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) {
                ::close(client);
                return;
            }
            const auto n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                ::close(client);
                return;
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // In "GET /ok HTTP/1.1" the spaces are at 3 and 7, which gives the 3 characters from 4:
        // "/ok".
        const auto first = request.find(' ');
        const auto second = request.find(' ', first + 1);
        const std::string path = request.substr(first + 1, second - first - 1);
        ++received_;
        std::string status = "200 OK";
        std::string body;
        if (path == "/ok") {
            body = "hello";
        } else if (path == "/hold") {
            std::unique_lock<std::mutex> lock(mutex_);
            ++heldNow_;
            // Waiting gives up the mutex, so Held and ReleaseHeld can run meanwhile.
            changed_.wait(lock, [this] { return released_ > 0; });
            --released_;
            --heldNow_;
            body = "held";
        } else {
            status = "404 Not Found";
            body = "missing";
        }
        const std::string response = "HTTP/1.1 " + status +
                                     "\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body;
        ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
        ::close(client);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    int released_ = 0;
    int heldNow_ = 0;
    // Atomic because connection threads raise it without taking the mutex.
    std::atomic<int> received_{0};
};

} // namespace ResourcesTesting
