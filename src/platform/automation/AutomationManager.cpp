/*
 * Receives text commands over TCP on a server thread and raises them as events on the main thread.
 * Awake starts the Server, whose Run loop polls the sockets, cuts the input into lines and queues
 * a Delivery for each command or warning. Update empties that queue and raises or logs what it
 * finds. The queue is the meeting point of the two threads and is guarded by the mutex. OnDestroy
 * drops the Server, whose destructor wakes the thread and joins it.
 */
#include "platform/automation/AutomationManager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/runtime/Json.h"

namespace Automation {

namespace {

struct Command {
    std::string group;
    std::string button;
    std::string arg;
};

// What the server thread hands to the main thread: a command, or a warning to log there.
struct Delivery {
    bool isCommand = false;
    Command command;
    std::string warning;
};

// A missing or null member gives an empty string; a failure in AsString is left to HandleLine's
// catch, which drops the whole command.
std::string Member(const Runtime::Json::Value& object, std::string_view key) {
    const Runtime::Json::Value* value = object.Find(key);
    if (!value || value->IsNull())
        return {};
    return value->AsString(key);
}

// One connection; pending holds the bytes received after the last newline, until the rest of their
// line arrives.
struct Client {
    int fd = -1;
    std::string pending;
};

} // namespace

struct AutomationManager::Server {
    int listenFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::uint16_t port = 0;
    std::thread thread;
    std::mutex mutex;
    std::deque<Delivery> queue;

    ~Server() { Stop(); }

    bool Start(const std::string& address, std::uint16_t wantedPort, std::string& error) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(wantedPort);
        // inet_pton returns 1 only for a valid numeric address, so a host name such as localhost
        // ends here.
        if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
            error = "not a numeric IPv4 address: \"" + address + "\"";
            return false;
        }
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd < 0) {
            error = std::strerror(errno);
            return false;
        }
        // Lets a restarted server bind the port while connections of the previous one linger in
        // TIME_WAIT.
        const int yes = 1;
        ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listenFd, 4) != 0) {
            error = std::strerror(errno);
            CloseFd(listenFd);
            return false;
        }
        // Reads the address back because a wanted port of 0 is replaced by the system's choice at
        // bind.
        socklen_t len = sizeof addr;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        // Run polls without a timeout, so Stop needs this pipe to wake it.
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            error = std::strerror(errno);
            CloseFd(listenFd);
            return false;
        }
        wakeRead = pipeFds[0];
        wakeWrite = pipeFds[1];
        // Started last, since Run reads the descriptors without a lock and they must be set by
        // then.
        thread = std::thread([this] { Run(); });
        return true;
    }

    // The order matters: wake the thread, join it, and only then close the descriptors it polls. A
    // second call, or one after a failed Start, finds no joinable thread and descriptors of -1,
    // and does nothing more.
    void Stop() {
        if (thread.joinable()) {
            const char byte = 1;
            while (::write(wakeWrite, &byte, 1) < 0 && errno == EINTR) {
            }
            thread.join();
        }
        CloseFd(listenFd);
        CloseFd(wakeRead);
        CloseFd(wakeWrite);
        port = 0;
    }

    static void CloseFd(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    void Deliver(Delivery delivery) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(delivery));
    }

    void Warn(std::string text) { Deliver(Delivery{false, {}, "Automation server: " + std::move(text)}); }

    // Runs on the server thread, where an escaping exception would end the process, so a bad line
    // becomes a queued warning instead.
    void HandleLine(std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            return;
        try {
            const Runtime::Json::Value value = Runtime::Json::Parse(line);
            // The result is not used; the call is there to reject JSON that is not an object.
            value.AsObject("command");
            Deliver(Delivery{
                true, Command{Member(value, "group"), Member(value, "button"), Member(value, "arg")}, {}});
        } catch (const std::exception& e) {
            Warn(std::string("command dropped: ") + e.what());
        }
    }

    // False when the connection ends.
    bool ReadFrom(Client& client) {
        // One read for each poll result is enough: poll reports the socket again while bytes
        // remain in it.
        char buffer[4096];
        const ssize_t n = ::read(client.fd, buffer, sizeof buffer);
        if (n < 0)
            return errno == EINTR || errno == EAGAIN;
        if (n == 0)
            return false;
        client.pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        // With "a\nb\nc" pending, this handles "a" and "b" and leaves start at 4, so the erase
        // below keeps "c". The lines are views into pending, which is why it is trimmed only after
        // the loop.
        for (std::size_t nl; (nl = client.pending.find('\n', start)) != std::string::npos; start = nl + 1)
            HandleLine(std::string_view(client.pending).substr(start, nl - start));
        client.pending.erase(0, start);
        // Only an unfinished line is left here, so this bounds what a client can make the server
        // store without sending a newline.
        if (client.pending.size() > kMaxLineBytes) {
            Warn("a command line longer than " + std::to_string(kMaxLineBytes) + " bytes; connection closed");
            return false;
        }
        return true;
    }

    void Run() {
        std::vector<Client> clients;
        while (true) {
            // Rebuilt each round: slot 0 is the wake pipe, slot 1 the listener, and client i sits
            // in slot i + 2.
            std::vector<pollfd> fds{{wakeRead, POLLIN, 0}, {listenFd, POLLIN, 0}};
            for (const Client& c : clients)
                fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                Warn(std::string("poll failed: ") + std::strerror(errno));
                break;
            }
            if (fds[0].revents != 0)
                break;
            // Clients first: their indices in fds follow the list as it was polled.
            std::vector<Client> kept;
            for (std::size_t i = 0; i < clients.size(); ++i) {
                Client& client = clients[i];
                const short events = fds[i + 2].revents;
                // Hang-ups and errors count as events too; the read then reports the end of the
                // connection.
                if (events != 0 && !ReadFrom(client)) {
                    ::close(client.fd);
                    continue;
                }
                kept.push_back(std::move(client));
            }
            clients = std::move(kept);
            if (fds[1].revents & POLLIN) {
                // One connection is accepted each round; others wait in the backlog, and poll
                // returns at once for them.
                const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // A connection over the limit is accepted and then closed, as leaving it
                    // waiting would keep the listener readable and the loop spinning.
                    if (static_cast<int>(clients.size()) >= kMaxConnections) {
                        ::close(fd);
                        Warn("too many connections; one refused");
                    } else {
                        clients.push_back(Client{fd, {}});
                    }
                }
            }
        }
        for (Client& client : clients)
            ::close(client.fd);
    }
};

AutomationManager::AutomationManager() = default;

// Defined here because destroying server_ needs the complete Server type, which the header only
// declares.
AutomationManager::~AutomationManager() = default;

bool AutomationManager::IsListening() const {
    return server_ && server_->port != 0;
}

std::uint16_t AutomationManager::BoundPort() const {
    return server_ ? server_->port : 0;
}

void AutomationManager::Awake() {
    auto server = std::make_unique<Server>();
    std::string error;
    if (!server->Start(AutomationSettings::Address, AutomationSettings::Port, error)) {
        Engine::Debug::LogError("Automation server: cannot listen on " + AutomationSettings::Address + ":" +
                                std::to_string(AutomationSettings::Port) + ": " + error);
        return;
    }
    // Stored only after a successful start, so a null server_ means that nothing listens.
    server_ = std::move(server);
}

void AutomationManager::Update() {
    if (!server_)
        return;
    std::deque<Delivery> ready;
    {
        // The swap keeps the lock short: handlers run without it, and the server thread can go on
        // queueing meanwhile.
        std::lock_guard lock(server_->mutex);
        ready.swap(server_->queue);
    }
    for (const Delivery& delivery : ready) {
        if (!delivery.isCommand) {
            Engine::Debug::LogWarning(delivery.warning);
            continue;
        }
        // A handler that fails costs its command only; the later ones still arrive.
        try {
            OnCommandReceived.Raise(delivery.command.group, delivery.command.button, delivery.command.arg);
        } catch (const std::exception& e) {
            Engine::Debug::LogException(e);
        }
    }
}

void AutomationManager::OnDestroy() {
    // Deliveries still in the queue are discarded with the server.
    server_.reset();
}

} // namespace Automation
