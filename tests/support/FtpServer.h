#pragma once
// A real FTP server on 127.0.0.1 for one test (python3-pyftpdlib): a free port of its own, one
// login, a temporary root folder, and a log of every command the server received (PASS without
// its argument). Stopped, and its folder removed, when the object goes.
//
// A file whose name begins with "short" is announced by SIZE as 10 bytes longer than it is.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Orbina::Testing {

class FtpServer {
public:
    FtpServer(std::string user, std::string password);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int Port() const { return port_; }
    // "ftp://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    // The folder the login sees as "/".
    std::filesystem::path Root() const { return prefix_ / "root"; }
    // Writes a file of these bytes below Root() (folders made as needed).
    void WriteFile(const std::string& relativePath, const std::string& bytes) const;
    // The commands received so far, in order ("USER dev", "PASS", "NLST /x/", ...).
    std::vector<std::string> Commands() const;

private:
    void Stop();

    std::filesystem::path prefix_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace Orbina::Testing
