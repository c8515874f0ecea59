// The nginx fixture the download tests run against, on a port that another process took between
// the moment it was found free and nginx's start.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/NginxServer.h"

namespace Orbina::Testing {
namespace {

// The whole answer to one HTTP/1.0 GET on loopback.
std::string Get(int port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[512];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

TEST(NginxFixture, APortAnotherServerTookIsNotMistakenForItsOwn) {
    // The other server accepts connections and never answers: requests sent to it would hang.
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(other, 16), 0);
    socklen_t length = sizeof addr;
    ::getsockname(other, reinterpret_cast<sockaddr*>(&addr), &length);
    const int taken = ntohs(addr.sin_port);

    NginxServer::Options options;
    options.firstPort = taken;
    NginxServer server(options);
    ::close(other);
    ASSERT_NE(server.Port(), taken);
    server.WriteFile("a.bin", 10, 7);
    const std::string answer = Get(server.Port(), "/files/a.bin");
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
}

} // namespace
} // namespace Orbina::Testing
