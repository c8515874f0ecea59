/*
 * Runs a real nginx as a child process for one object and reads its access log back. The
 * constructor prepares a temporary prefix and calls TryStart with up to eight ports; each attempt
 * writes a new configuration, forks nginx and waits until it is seen to hold its ports. The log
 * format written into that configuration is the one AccessLog splits again, so the two must change
 * together. Stop ends the child before the prefix is removed.
 */
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Orbina::Testing {

namespace {

// Binding to port 0 makes the system pick a free port, and getsockname tells which. The socket is
// closed before nginx starts, so the port is only likely to be free later. A failed bind gives 0,
// which the constructor counts as a lost attempt.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

// Shows only that something accepts on the port, not who; TryStart therefore compares the pid file
// as well.
bool CanConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// The process number in a pid file; -1 when there is none yet.
pid_t ReadPid(const std::filesystem::path& file) {
    std::ifstream in(file);
    long pid = -1;
    // This also fails on a file that exists but is still empty, so a pid file caught before its
    // number is written counts as not there yet.
    if (!(in >> pid)) {
        return -1;
    }
    return static_cast<pid_t>(pid);
}

// nginx writes '"' and other bytes of header values as \xHH.
std::string Field(const std::string& value) {
    // nginx logs a missing header as a lone dash.
    if (value == "-") {
        return {};
    }
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An escape is four characters long: i jumps three here and the loop adds the fourth, so
        // \x22 becomes one quote. The bound keeps the last digit inside the text: with size 4 and
        // i = 0, 3 < 4 holds and the escape is decoded.
        if (value[i] == '\\' && i + 3 < value.size() + 0 && value[i + 1] == 'x') {
            text += static_cast<char>(std::stoi(value.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            text += value[i];
        }
    }
    return text;
}

} // namespace

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    // For an empty file this insertion sets failbit on content, but str() still gives the empty
    // text.
    content << in.rdbuf();
    return content.str();
}

NginxServer::NginxServer() : NginxServer(Options{}) {}

NginxServer::NginxServer(Options options) : options_(options) {
    char pattern[] = "/tmp/orbina-nginx-XXXXXX";
    if (!::mkdtemp(pattern)) {
        throw std::runtime_error("nginx fixture: cannot make a temporary prefix");
    }
    prefix_ = pattern;
    std::filesystem::create_directories(FilesDir());
    std::filesystem::create_directories(prefix_ / "temp");
    if (options_.webdav) {
        std::filesystem::create_directories(DavDir());
        // The {PLAIN} prefix tells nginx that the password follows unhashed.
        std::ofstream(prefix_ / "htpasswd") << options_.davUser << ":{PLAIN}" << options_.davPassword << "\n";
    }
    if (options_.tls) {
        // The address is given as a subjectAltName because TLS clients match an IP address against
        // that entry. The command goes through a shell, hence the quotes around the paths.
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + prefix_.string() +
                                    "/key.pem' -out '" + CertFile().string() +
                                    "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
                                    ">/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::error_code ec;
            std::filesystem::remove_all(prefix_, ec);
            throw std::runtime_error("nginx fixture: cannot make a certificate");
        }
    }
    // The wanted port is tried on attempt 0 only; later attempts ask the system for one. A failed
    // TryStart leaves no child running, so the next can write over the configuration.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int port = attempt == 0 && options_.firstPort != 0 ? options_.firstPort : FreePort();
        if (port != 0 && TryStart(port)) {
            port_ = port;
            return;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(prefix_, ec);
    throw std::runtime_error("nginx fixture: nginx did not start");
}

NginxServer::~NginxServer() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(prefix_, ec);
}

bool NginxServer::TryStart(int port) {
    const std::string p = prefix_.string();
    const std::string files = FilesDir().string();
    std::ostringstream conf;
    // With master_process off the child serves requests itself, and ending that one process ends
    // the server.
    if (options_.workers > 0) {
        conf << "master_process on;\nworker_processes " << options_.workers << ";\n";
        // A master started as root would otherwise give its workers an unprivileged user, who
        // could not enter the prefix, since mkdtemp makes it for its owner alone.
        if (::geteuid() == 0) {
            conf << "user root root;\n";
        }
    } else {
        conf << "master_process off;\n";
    }
    if (options_.webdav) {
        // nginx accepts load_module only in the main context and ahead of the events block.
        conf << "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n";
    }
    // With daemon off, nginx stays the direct child whose number fork returned, which waitpid and
    // the pid file check rely on. The temp paths lie in the prefix so that no system folder has to
    // be writable. In /liar/, max_ranges 0 makes nginx ignore Range while the added header still
    // claims support.
    conf << "daemon off;\npid " << p << "/nginx.pid;\nerror_log " << p << "/error.log warn;\n"
         << "events { worker_connections 512; }\n"
         << "http {\n"
         << "  log_format dl '$request|$uri|$status|$http_range|$http_if_range|$body_bytes_sent|"
         << "$http_authorization|$http_depth';\n"
         << "  access_log " << p << "/access.log dl;\n"
         << "  client_body_temp_path " << p << "/temp/body;\n  proxy_temp_path " << p << "/temp/proxy;\n"
         << "  fastcgi_temp_path " << p << "/temp/fastcgi;\n  uwsgi_temp_path " << p << "/temp/uwsgi;\n"
         << "  scgi_temp_path " << p << "/temp/scgi;\n"
         << "  default_type application/octet-stream;\n  sendfile on;\n  keepalive_timeout 5;\n"
         << "  server {\n    listen 127.0.0.1:" << port << ";\n    server_name localhost;\n"
         << "    location /files/ { alias " << files << "/; }\n"
         << "    location /slow/ { alias " << files << "/; limit_rate " << options_.slowRate << "; }\n"
         << "    location /stall/ { alias " << files
         << "/; sendfile off; output_buffers 1 1k; limit_rate_after " << options_.stallAfter
         << "; limit_rate 1; }\n"
         << "    location /noranges/ { alias " << files << "/; max_ranges 0; }\n"
         << "    location /noetag/ { alias " << files << "/; etag off; }\n"
         << "    location /slownoetag/ { alias " << files << "/; etag off; limit_rate " << options_.slowRate
         << "; }\n"
         << "    location /liar/ { alias " << files << "/; max_ranges 0; add_header Accept-Ranges bytes; }\n"
         << "    location /longtag/ { alias " << files << "/; etag off; add_header ETag '\""
         << std::string(300, 't') << "\"'; }\n"
         << "    location /error404/ { return 404; }\n"
         << "    location /error500/ { return 500; }\n"
         << "    location = /hops/0 { default_type text/plain; return 200 \"arrived\"; }\n";
    // Each hop points to the one below: /hops/3 leads to 2, 1 and 0, three redirects before the
    // 200.
    for (int hop = 1; hop <= 12; ++hop) {
        conf << "    location = /hops/" << hop << " { return 302 /hops/" << hop - 1 << "; }\n";
    }
    if (options_.webdav) {
        // With root, unlike alias, the location stays part of the path, so /dav/x is the file x in
        // DavDir(). In /davpost/, nginx refuses a POST to a static file with 405, and error_page
        // turns that into the file itself with status 200.
        conf << "    location /dav/ { root " << p
             << "; dav_methods PUT DELETE MKCOL; dav_ext_methods PROPFIND OPTIONS;"
             << " client_max_body_size 0; auth_basic dav; auth_basic_user_file " << p << "/htpasswd; }\n"
             << "    location ~ ^/davmoved/(.*)$ { return 301 /dav/$1/; }\n"
             << "    location ~ ^/davrelative/(.*)$ { absolute_redirect off; return 301 /dav/$1/; }\n"
             << "    location /davelsewhere/ { return 302 http://127.0.0.2:" << port << "/dav/; }\n"
             << "    location ~ ^/davloop/(.*)$ { return 302 /davloop/$1x; }\n"
             << "    location /davpost/ { alias " << files << "/; error_page 405 =200 $uri; auth_basic dav;"
             << " auth_basic_user_file " << p << "/htpasswd; }\n";
    }
    if (options_.tls) {
        // Chosen anew in each attempt, so a clash on the TLS port is also cured by trying again.
        // The two redirects chain: /tohttps/a goes to /tohttp/a over TLS and from there to
        // /files/a over plain http.
        tlsPort_ = FreePort();
        conf << "    location /tohttps/ { rewrite ^/tohttps/(.*)$ https://127.0.0.1:" << tlsPort_
             << "/tohttp/$1 redirect; }\n"
             << "  }\n  server {\n    listen 127.0.0.1:" << tlsPort_ << " ssl;\n    server_name localhost;\n"
             << "    ssl_certificate " << CertFile().string() << ";\n    ssl_certificate_key " << p
             << "/key.pem;\n"
             << "    location /files/ { alias " << files << "/; }\n"
             << "    location /tohttp/ { rewrite ^/tohttp/(.*)$ http://127.0.0.1:" << port
             << "/files/$1 redirect; }\n";
    }
    // Closes the server block opened last, plain or TLS, and then http.
    conf << "  }\n}\n";
    const std::string confPath = p + "/nginx.conf";
    {
        // The inner block closes the stream, so the whole file is on disk before nginx reads it.
        std::ofstream out(confPath);
        out << conf.str();
    }
    // Also passed with -e, so that messages from before the configuration is read land in the
    // prefix too.
    const std::string errorLog = p + "/error.log";
    const std::filesystem::path pidFile = prefix_ / "nginx.pid";
    std::error_code ec;
    // A pid file left by an earlier attempt must not be taken for this one's. On the first attempt
    // there is none, which is no error.
    std::filesystem::remove(pidFile, ec);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // Only for the single process: SIGKILL gives a master no chance to stop its workers, which
        // would live on without it.
        if (options_.workers == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) {
                ::_exit(1);
            }
        }
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execlp("nginx", "nginx", "-p", p.c_str(), "-c", confPath.c_str(), "-e", errorLog.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG looks without blocking. A child that has exited is reaped here, and pid_ is
        // reset so that Stop does not signal a number the system may give to another process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false; // the port was taken meanwhile, or the configuration failed
        }
        // The port was free when it was chosen, but another process may have taken it since (nginx
        // then fails to bind, retries for a while and exits). nginx writes its pid file only once it
        // holds its ports: before that, whatever accepts there is someone else's server.
        if (ReadPid(pidFile) == pid_ && CanConnect(port) && (!options_.tls || CanConnect(tlsPort_))) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still running but not ready after ten seconds: the child is ended so that the next attempt
    // starts without it.
    Stop();
    return false;
}

// SIGTERM lets nginx shut down by itself, a master taking its workers along; SIGKILL follows only
// after five seconds. Both ways reap the child and reset pid_, so a second call returns at once.
void NginxServer::Stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string NginxServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string NginxServer::TlsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(tlsPort_) + path;
}

// The standard fixes the sequence mt19937 gives for a seed, so equal seeds and sizes give equal
// bytes everywhere. Chunks of at most 1 MiB keep large files out of memory: 2.5 MiB is written as
// 1, 1 and 0.5. Size 0 leaves an empty file. No folders are made, so one named in name must exist.
std::filesystem::path NginxServer::WriteFile(const std::string& name, std::int64_t size,
                                             std::uint32_t seed) const {
    const auto path = FilesDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937 random(seed);
    std::string chunk;
    std::int64_t left = size;
    while (left > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 20));
        chunk.resize(n);
        for (auto& c : chunk) {
            c = static_cast<char>(random() & 0xFF);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= static_cast<std::int64_t>(n);
    }
    return path;
}

// nginx writes a line when a request ends, so an entry may appear shortly after the client has its
// answer.
std::vector<AccessEntry> NginxServer::AccessLog() const {
    std::vector<AccessEntry> entries;
    std::ifstream in(prefix_ / "access.log");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        // Empty parts are kept, so a part's index is its place in the log format. The last part
        // has no bar after it and ends the loop.
        for (;;) {
            const auto bar = line.find('|', start);
            parts.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) {
                break;
            }
            start = bar + 1;
        }
        // A bar inside a logged value gives more than eight parts, and a line still being written
        // may give fewer; both are left out.
        if (parts.size() != 8) {
            continue;
        }
        AccessEntry entry;
        // The request line as the client sent it: an internal redirect does not change its method.
        entry.method = parts[0].substr(0, parts[0].find(' '));
        // nginx's $uri is the decoded path without the query string.
        entry.uri = parts[1];
        entry.status = std::atoi(parts[2].c_str());
        entry.range = Field(parts[3]);
        entry.ifRange = Field(parts[4]);
        entry.bytes = std::atoll(parts[5].c_str());
        entry.authorization = Field(parts[6]);
        entry.depth = Field(parts[7]);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<AccessEntry> NginxServer::AccessLog(const std::string& method) const {
    std::vector<AccessEntry> entries;
    for (auto& entry : AccessLog()) {
        if (entry.method == method) {
            entries.push_back(entry);
        }
    }
    return entries;
}

void NginxServer::ClearAccessLog() const {
    // Emptied in place, not deleted: nginx keeps the file open and would go on writing to a
    // deleted one unseen. It opens logs for appending, so the next entry lands at the new start.
    std::ofstream(prefix_ / "access.log", std::ios::trunc);
}

} // namespace Orbina::Testing
