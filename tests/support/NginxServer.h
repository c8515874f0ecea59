#pragma once
// A real nginx on 127.0.0.1 for one test: its own free port, its own temporary prefix with the
// configuration, pid file, error log, access log and a folder of files to serve, stopped (and the
// prefix removed) when the object goes.
//
// Locations over the same files folder:
//   /files/     ranges and strong ETags          /slow/      the same, rate-limited
//   /stall/     sends a little, then trickles     /noranges/  no byte ranges (max_ranges 0)
//   /noetag/    no ETag                           /slownoetag/ no ETag, rate-limited
//   /liar/      claims ranges, answers 200 to them
//   /longtag/   ranges and a strong ETag of 302 bytes (quotes included)
//   /error404/  always 404                        /error500/  always 500
//   /hops/N     N redirects (N = 0..12), then "arrived"
//   /tohttps/   a redirect to /tohttp/ on the TLS server (with the tls option)
// With the tls option a second server on its own port speaks TLS with a self-signed certificate
// for 127.0.0.1 (CertFile()): /files/ as above, /tohttp/ a redirect to /files/ over plain http.
// With the webdav option, /dav/ is a WebDAV share of DavDir() (PUT, DELETE, MKCOL, PROPFIND) behind
// Basic authentication with the options' login, and around it:
//   /davmoved/<name>  a 301 to /dav/<name>/ (absolute)    /davrelative/<name>  the same, relative
//   /davelsewhere/    a 302 to /dav/ on 127.0.0.2           /davloop/<s>  a 302 to /davloop/<s>x, forever
//   /davpost/         FilesDir() answering POST too, behind the same login
// The access log records each request's method, URI, status, Range, If-Range, body bytes,
// Authorization and Depth.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orbina::Testing {

struct AccessEntry {
    std::string method;
    std::string uri;
    int status = 0;
    std::string range;   // empty when none was sent
    std::string ifRange; // empty when none was sent
    std::int64_t bytes = 0;
    std::string authorization; // empty when none was sent
    std::string depth;         // empty when none was sent
};

class NginxServer {
public:
    struct Options {
        // 0: one process (killed with the test process); more: a master with that many workers.
        int workers = 0;
        // Bytes per second of /slow/.
        std::int64_t slowRate = 256 * 1024;
        // Bytes /stall/ sends at full speed before it trickles one byte per second.
        std::int64_t stallAfter = 64 * 1024;
        // Also serve TLS on a port of its own.
        bool tls = false;
        // Also serve the WebDAV share /dav/, with this login.
        bool webdav = false;
        std::string davUser = "dev";
        std::string davPassword = "Pw0123456789abcd";
        // The port tried first (0: a free one); another is chosen when it cannot be had.
        int firstPort = 0;
    };

    NginxServer();
    explicit NginxServer(Options options);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    // "https://127.0.0.1:TLSPORT" + path (with the tls option).
    std::string TlsUrl(const std::string& path) const;
    // The self-signed certificate of the TLS server, to be trusted by a test's own client.
    std::filesystem::path CertFile() const { return prefix_ / "cert.pem"; }
    const std::filesystem::path& Prefix() const { return prefix_; }
    // The folder every location serves.
    std::filesystem::path FilesDir() const { return prefix_ / "files"; }
    // The folder behind /dav/ (with the webdav option).
    std::filesystem::path DavDir() const { return prefix_ / "dav"; }
    // Writes a file of `size` bytes (a fixed pseudo-random pattern from `seed`) into FilesDir().
    std::filesystem::path WriteFile(const std::string& name, std::int64_t size, std::uint32_t seed = 1) const;

    std::vector<AccessEntry> AccessLog() const;
    std::vector<AccessEntry> AccessLog(const std::string& method) const;
    void ClearAccessLog() const;

private:
    bool TryStart(int port);
    void Stop();

    Options options_;
    std::filesystem::path prefix_;
    int port_ = 0;
    int tlsPort_ = 0;
    pid_t pid_ = -1;
};

// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

} // namespace Orbina::Testing
