#pragma once
// The one libcurl set-up of the process. Every HTTP user (engine web requests, the download
// client, the host relay) makes its transfers through a CurlEasy, so they share one policy:
//   - http and https only; a caller may widen that to ftp and ftps explicitly;
//   - TLS peers and host names are always verified;
//   - at most 10 redirects (a caller may lower that, 0 follows none), and never from a secure
//     scheme to a plain one (https to http, ftps to ftp), also when the chain went through
//     another hop first;
//   - header names must be tokens, and neither names nor values may hold CR, LF or NUL;
//   - curl_global_init runs once, before the first handle or multi handle.
//
// A CurlEasy belongs to one transfer and is used from one thread at a time (the thread that
// performs the transfer, or the thread that owns it before and after).

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace Engine::Networking {

struct CurlPolicy {
    // Also allows ftp:// and ftps:// URLs and redirects (a developer client asks for them).
    bool allowFtp = false;
    // Redirects followed at most; 0 follows none.
    long maxRedirects = 10;
};

class CurlEasy {
public:
    // Runs curl_global_init once for the whole process (opening libcurl, which the process loads
    // only when it is first used); safe from any thread. Run it on the thread that makes a client
    // or hands a transfer to a worker, never first on a worker the client starts: the TLS library
    // keeps per-thread state of the thread that set it up.
    static void GlobalInit();
    // Whether `url` starts with a scheme the policy allows (compared ignoring case).
    static bool IsAllowedUrl(std::string_view url, const CurlPolicy& policy = {});
    // Whether a header may be sent: a non-empty token as its name, no CR, LF or NUL in its value.
    static bool IsValidHeader(std::string_view name, std::string_view value);
    // Whether libcurl's URL parser reads `url` (a missing scheme guessed, as a transfer does); a
    // URL it refuses here would fail any transfer as malformed. True when libcurl cannot be
    // opened (the transfer then reports that).
    static bool IsWellFormedUrl(const std::string& url);

    // A new handle for `url` with the policy applied. `Handle()` is null when libcurl could not
    // make one. The URL's scheme is not checked here: callers refuse it first (IsAllowedUrl) with
    // their own error; a refused scheme still fails inside libcurl.
    explicit CurlEasy(const std::string& url, const CurlPolicy& policy = {});
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* Handle() const { return easy_; }
    // Adds a request header; ArgumentException when IsValidHeader refuses it (nothing is added).
    void AddHeader(const std::string& name, const std::string& value);
    // Adds a raw header line of the caller's own (such as "Expect:" to drop a default header).
    void AddRawHeader(const char* line);
    // Whether the transfer ended because a redirect would have left a secure scheme.
    bool DowngradeRefused() const { return downgradeRefused_; }
    // The text of a failed transfer: "Redirect from a secure to a plain connection refused" for a
    // refused downgrade, otherwise libcurl's own text with its detail.
    std::string FailureText(CURLcode code) const;

private:
    static int OnPrerequest(void* self, char*, char*, int, int);

    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    bool secureSeen_ = false;
    bool downgradeRefused_ = false;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

} // namespace Engine::Networking
