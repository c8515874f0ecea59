/*
 * Runs a Python FTP server as a child process for the life of one object. The constructor makes a
 * temporary folder, writes the script there, forks, and reads from a pipe the port the child
 * prints, which is also the sign that it listens. Tests put files straight into the root folder on
 * disk and read back the log the script appends to. Stop kills the child before it removes the
 * folder, both at destruction and after a failed start.
 */
#include "support/FtpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace Orbina::Testing {

namespace {

// Binding to port 0 lets the system choose the port. The print is flushed because stdout is a pipe
// and would hold the line back in its buffer. The log is opened and closed for each command, so it
// can be read while the server runs. A 20-byte short.bin is announced as "213 30".
constexpr const char* kScript = R"(import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
import logging
logging.disable(logging.CRITICAL)
root, user, password, log = sys.argv[1:5]

class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        with open(log, 'a') as f:
            f.write(cmd + ('' if cmd == 'PASS' or arg is None or arg == '' else ' ' + arg) + '\n')
        return super().pre_process_command(line, cmd, arg)

    def ftp_SIZE(self, path):
        if os.path.basename(path).startswith('short') and os.path.isfile(path):
            self.respond('213 %d' % (os.path.getsize(path) + 10))
            return
        return super().ftp_SIZE(path)

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm='elr')
Handler.authorizer = authorizer
server = FTPServer(('127.0.0.1', 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)";

} // namespace

FtpServer::FtpServer(std::string user, std::string password) {
    char pattern[] = "/tmp/orbina-ftp-XXXXXX";
    if (!::mkdtemp(pattern))
        throw std::runtime_error("ftp fixture: cannot make a temporary folder");
    prefix_ = pattern;
    std::filesystem::create_directories(Root());
    const std::string script = (prefix_ / "server.py").string();
    std::ofstream(script) << kScript;
    const std::string root = Root().string();
    const std::string log = (prefix_ / "commands.log").string();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("ftp fixture: no pipe");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before prctl took effect, no death signal would come; a changed
        // parent number shows that case.
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(out[1], 1);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 2);
        // Debian's interpreter, which has python3-pyftpdlib (another python3 may come first on PATH).
        ::execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), user.c_str(), password.c_str(),
                log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The server prints its port once it listens.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The 100 ms poll lets the deadline be checked while the child is silent. The line may come in
    // pieces; end of file, from a child that exited, ends the loop at once.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{out[0], POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[64];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
        // No destructor runs when a constructor throws, so the child and the folder are cleared
        // here.
        Stop();
        throw std::runtime_error("ftp fixture: the server did not start (is python3-pyftpdlib installed?)");
    }
}

FtpServer::~FtpServer() {
    Stop();
}

void FtpServer::Stop() {
    // kill with -1 would signal every process it may reach, hence the guard; the reset makes a
    // second call skip the child.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::error_code ec;
    std::filesystem::remove_all(prefix_, ec);
}

std::string FtpServer::Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(port_) + path;
}

void FtpServer::WriteFile(const std::string& relativePath, const std::string& bytes) const {
    const auto path = Root() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> FtpServer::Commands() const {
    std::vector<std::string> commands;
    // Before the first command there is no log, and the result is empty.
    std::ifstream in(prefix_ / "commands.log");
    for (std::string line; std::getline(in, line);)
        commands.push_back(line);
    return commands;
}

} // namespace Orbina::Testing
