/*
 * Runs a WebDAV client over libcurl, along with FTP listing and background FTP downloads. Each
 * HTTP call builds a Request, which Send hands to a worker; Perform carries it out there, and an
 * Exchange comes back to the coroutine, which turns it into a Result. Uploads create the
 * collections on the target path before they send files, and deletes follow redirects by hand so
 * that the login stays on one origin. FTP downloads run on threads of their own, held by a single
 * owner that joins them when the process ends. The two stored logins are shared state behind one
 * mutex and are read as copies, so changing a login does not affect work that already took its
 * copy.
 */
#include "devtools/webdav/WebDavClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "net/Default/UriEscape.h"
#include "platform/engine/Debug.h"
#include "platform/engine/networking/CurlEasy.h"
#include "platform/runtime/Base64.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MainThread.h"

namespace Orbina::DevTools {

namespace {

namespace fs = std::filesystem;
using Engine::Networking::CurlEasy;
using Engine::Networking::CurlPolicy;
using Result = WebDavClient::Result;

// Text bodies (listings, fetched text, error pages) are read up to this size; a longer one fails.
constexpr std::size_t kMaxTextBytes = 16 * 1024 * 1024;

// Holds the two logins, which are independent of each other: ftp serves the FTP listing and FTP
// downloads, download serves the POST requests built by DownloadPost. The WebDAV calls that take a
// user and password use neither. Touch both fields with the mutex held.
struct Settings {
    std::mutex mutex;
    std::optional<WebDavClient::Credential> ftp;
    std::optional<WebDavClient::Credential> download;
};

// Built on first use, which the language makes thread-safe, so a call made during another file's
// static initialisation still finds a constructed mutex.
Settings& TheSettings() {
    static Settings settings;
    return settings;
}

// Returns a copy made under the lock. A reference would let the caller read the strings while
// SetCredential replaces them on another thread.
std::optional<WebDavClient::Credential> FtpCredential() {
    std::lock_guard lock(TheSettings().mutex);
    return TheSettings().ftp;
}

std::optional<WebDavClient::Credential> DownloadCredential() {
    std::lock_guard lock(TheSettings().mutex);
    return TheSettings().download;
}

// The URL as it may be logged: without a user part ("scheme://user:pw@host" loses "user:pw@").
std::string ForLog(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const auto hostStart = scheme + 3;
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    const auto at = url.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
    if (at == std::string::npos || at < hostStart)
        return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool IsHttpUrl(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool IsFtpUrl(std::string_view url) {
    return StartsWithNoCase(url, "ftp://") || StartsWithNoCase(url, "ftps://");
}

// A parsed URL (libcurl's parser), for the parts the client reads and rewrites.
class Url {
public:
    Url() : handle_(curl_url()) {}
    ~Url() { curl_url_cleanup(handle_); }
    // The object owns its libcurl handle, and a copy would release the same handle a second time.
    Url(const Url&) = delete;
    Url& operator=(const Url&) = delete;

    // Returns false when libcurl cannot parse the text. Callers that take URLs from outside have
    // to check this before they use the parts.
    bool Set(const std::string& url) {
        return curl_url_set(handle_, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    }
    // Resolves a reference (absolute, or relative to the URL set before).
    bool Resolve(const std::string& reference) {
        return curl_url_set(handle_, CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    }
    bool SetPath(const std::string& path) {
        return curl_url_set(handle_, CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK;
    }
    void ClearQueryAndFragment() {
        // A null value removes the part from the URL altogether.
        curl_url_set(handle_, CURLUPART_QUERY, nullptr, 0);
        curl_url_set(handle_, CURLUPART_FRAGMENT, nullptr, 0);
    }
    // Gives an empty string both for a part that is absent and for a failure. With no flags the
    // percent escapes stay as written, which lets MakeCol cut up a path and put it back without
    // escaping it twice. libcurl allocates the text, so it is copied and then released with
    // curl_free.
    std::string Get(CURLUPart part, unsigned flags = 0) const {
        char* text = nullptr;
        if (curl_url_get(handle_, part, &text, flags) != CURLUE_OK || !text)
            return {};
        std::string out = text;
        curl_free(text);
        return out;
    }
    std::string Text() const { return Get(CURLUPART_URL); }
    // Scheme, host and port (the scheme's default when none is given), for same-origin checks.
    std::string Origin() const {
        std::string scheme = Get(CURLUPART_SCHEME);
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string host = Get(CURLUPART_HOST);
        for (char& c : host)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return scheme + "://" + host + ":" + Get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    }

private:
    CURLU* handle_;
};

// Fails the task for a target URL that cannot be parsed or is not http or https.
void RequireHttpUrl(const std::string& url, const char* argument) {
    Url parsed;
    if (!IsHttpUrl(url) || !parsed.Set(url))
        throw Runtime::FormatException(std::string(argument) + ": not an http or https URL: \"" +
                                       ForLog(url) + "\"");
}

// The URL with its last path segment removed ("http://h/a/b/c" -> "http://h/a/b/").
std::string ParentUrl(const std::string& url) {
    Url parsed;
    parsed.Set(url);
    std::string path = parsed.Get(CURLUPART_PATH);
    // Keeps everything up to and including the last slash, so a path that already ends with one
    // stays as it is. UploadFileAsync therefore appends the file name before it calls this.
    const auto slash = path.rfind('/');
    path = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
    parsed.SetPath(path);
    parsed.ClearQueryAndFragment(); // they belonged to the segment that was removed
    return parsed.Text();
}

// One request's description and outcome.
struct Request {
    // Discard has to stay the first enumerator: requests are built with positional braces, and the
    // empty braces given for body value-initialise it to zero. The same positional form means that
    // a new field placed between existing ones would shift the later initialisers.
    enum class Body { Discard, Text, File };
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // A local file streamed as the request body.
    std::string uploadFile;
    Body body = Body::Discard;
    // For Body::File: written (created or truncated) only when the status is 2xx.
    std::string bodyFile;
};

// Keeps two kinds of trouble apart. Failed() covers a broken transfer or a local file error, while
// an answer such as 404 is a completed exchange that the caller judges by its status.
struct Exchange {
    // Stays 0 when no response arrived. It can be a 2xx together with an error, when the transfer
    // broke after the headers, and DownloadFile relies on that combination.
    long status = 0;
    std::optional<std::string> location;
    std::string text;
    // The transport failure, or a local one (opening a file, a body too long); empty when none.
    std::string error;
    bool Failed() const { return !error.empty(); }
};

// Links libcurl's callbacks to the request being served. It lives on Perform's stack, which is
// long enough because curl_easy_perform does not return until the last callback has run.
struct TransferState {
    const Request* request = nullptr;
    CURL* easy = nullptr;
    Exchange* exchange = nullptr;
    int uploadFd = -1;
    int outFd = -1;
    bool outFailed = false;
    // A callback can only tell libcurl to stop, not why. The reason is kept here, and Perform
    // prefers it to libcurl's own message.
    std::string localError;
};

// Feeds the upload from the open descriptor. A short read is fine, and a read of 0 bytes tells
// libcurl that the body has ended. A read interrupted by a signal is repeated rather than treated
// as a failure.
std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* data) {
    auto* state = static_cast<TransferState*>(data);
    while (true) {
        const ssize_t n = ::read(state->uploadFd, buffer, size * count);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            state->localError = "reading \"" + state->request->uploadFile + "\": " + std::strerror(errno);
            return CURL_READFUNC_ABORT;
        }
    }
}

// Receives the response body in chunks and routes each by the request's body kind. Returning a
// number other than the chunk's size makes libcurl abort the transfer, which is how the failures
// below stop it. A discarded body, or a non-2xx answer to a file request, is reported as consumed
// so that the exchange still completes and its status can be judged.
std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    const std::size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &status);
    const Request& request = *state->request;
    if (request.body == Request::Body::Text) {
        // Checked before appending, so the text never grows past the limit: with 16777000 bytes
        // held, a chunk of 216 brings it to exactly 16777216 and is accepted, while one of 217
        // fails the request.
        if (state->exchange->text.size() + bytes > kMaxTextBytes) {
            state->localError = "the response is longer than " + std::to_string(kMaxTextBytes) + " bytes";
            return 0;
        }
        state->exchange->text.append(data, bytes);
        return bytes;
    }
    if (request.body == Request::Body::File && status >= 200 && status <= 299) {
        // The file is opened at the first chunk of a 2xx body, not before the request. An error
        // answer thus leaves an existing file at that path untouched, and later chunks go on with
        // the same descriptor. O_NOFOLLOW makes the open fail when the last path component is a
        // symbolic link.
        if (state->outFd < 0) {
            state->outFd =
                ::open(request.bodyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (state->outFd < 0) {
                state->localError = "cannot write \"" + request.bodyFile + "\": " + std::strerror(errno);
                return 0;
            }
        }
        std::size_t done = 0;
        // write may take fewer bytes than it was offered, so the loop goes on from where it
        // stopped. For a chunk of 100 of which 60 were taken, the next call offers the remaining
        // 40.
        while (done < bytes) {
            const ssize_t n = ::write(state->outFd, data + done, bytes - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                state->localError = "writing \"" + request.bodyFile + "\": " + std::strerror(errno);
                state->outFailed = true;
                return 0;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    return bytes;
}

// Runs one HTTP request to its end (blocking).
Exchange Perform(const Request& request) {
    Exchange exchange;
    CurlPolicy policy;
    // Redirects are handed back as ordinary answers. DeleteAsync depends on this to compare
    // origins before the Authorization header goes out again.
    policy.maxRedirects = 0;
    CurlEasy curl(request.url, policy);
    CURL* easy = curl.Handle();
    if (!easy) {
        exchange.error = "libcurl could not make a handle";
        return exchange;
    }
    TransferState state;
    state.request = &request;
    state.easy = easy;
    state.exchange = &exchange;
    try {
        // A header that cannot be added becomes this exchange's error, so callers have one place
        // to look for request failures.
        for (const auto& [name, value] : request.headers)
            curl.AddHeader(name, value);
    } catch (const std::exception& e) {
        exchange.error = e.what();
        return exchange;
    }
    // Limits the whole request, body included, and not just a pause in it. A large file has to be
    // through within this time.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(WebDavClient::RequestTimeoutMilliseconds));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    if (!request.uploadFile.empty()) {
        state.uploadFd = ::open(request.uploadFile.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (state.uploadFd < 0 || ::fstat(state.uploadFd, &st) != 0) {
            // The message is built before the descriptor is closed, because close may overwrite
            // errno.
            exchange.error = "cannot open \"" + request.uploadFile + "\": " + std::strerror(errno);
            if (state.uploadFd >= 0)
                ::close(state.uploadFd);
            return exchange;
        }
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &OnRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, &state);
        // The size comes from the descriptor that is already open, so it belongs to the same file
        // that OnRead reads even if the path is replaced in the meantime.
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    }
    // A POST goes out with an explicitly empty body; the zero size keeps libcurl from looking for
    // data elsewhere. A PUT with a file needs no method override because CURLOPT_UPLOAD already
    // selects PUT. The remaining methods, such as PROPFIND, MKCOL and DELETE, replace the verb of
    // a request that sends no body.
    if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
    } else if (request.method != "PUT" || request.uploadFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    const CURLcode code = curl_easy_perform(easy);
    if (state.uploadFd >= 0)
        ::close(state.uploadFd);
    // Some file systems report a failed write only at close, so its result counts as a write error
    // unless an earlier one is already known. outFd keeps its old number after the close, and the
    // check for an empty body further down uses it as the sign that a file was made.
    if (state.outFd >= 0 && ::close(state.outFd) != 0 && state.localError.empty())
        state.localError = "writing \"" + request.bodyFile + "\": " + std::strerror(errno);
    // Read even after a failure, so the caller can tell a body that broke off from a connection
    // that never got an answer.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &exchange.status);
    // The local reason goes first: when a callback aborts, libcurl's code says merely that reading
    // or writing failed, without the path or the system's message.
    if (!state.localError.empty()) {
        exchange.error = state.localError;
    } else if (code != CURLE_OK) {
        exchange.error = curl.FailureText(code);
    }
    // The header's memory belongs to the handle, which is released when this function returns, so
    // the value is copied into the exchange.
    curl_header* header = nullptr;
    if (curl_easy_header(easy, "Location", 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header)
        exchange.location = header->value;
    // A 2xx answer with an empty body still makes its file.
    if (!exchange.Failed() && request.body == Request::Body::File && state.outFd < 0 &&
        exchange.status >= 200 && exchange.status <= 299) {
        const int fd =
            ::open(request.bodyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            exchange.error = "cannot write \"" + request.bodyFile + "\": " + std::strerror(errno);
        else
            ::close(fd);
    }
    return exchange;
}

// Runs the request on a worker; the awaiting coroutine resumes on its own context. libcurl's
// global set-up runs here first, on the caller's thread: done on a worker it would leave that
// worker's TLS library state behind (the worker never ends before the process does).
Runtime::Task<Exchange> Send(Request request) {
    // Must come before the work is handed over.
    CurlEasy::GlobalInit();
    auto work = [request = std::move(request)] {
        return Perform(request);
    };
    co_return co_await Runtime::Task<>::Run(work);
}

// Depth "0" asks about the resource itself, "1" also about its direct members. The body is
// discarded by default, which is enough for the callers that just want the status; GetFileFromUrl
// switches it to text.
Request PropFind(const std::string& url, const std::string& auth, const char* depth) {
    Request request{
        WebDavClient::HttpMethodPropFind, url, {{"Authorization", auth}, {"Depth", depth}}, {}, {}, {}};
    return request;
}

void LogError(const std::string& text) {
    Engine::Debug::LogError("WebDavClient: " + text);
}

std::string StatusFailure(long status) {
    return "the server answered " + std::to_string(status) + " " + WebDavClient::StatusName(status);
}

} // namespace

void WebDavClient::SetCredential(std::optional<Credential> credential) {
    std::lock_guard lock(TheSettings().mutex);
    TheSettings().ftp = std::move(credential);
}

void WebDavClient::SetDownloadCredential(std::optional<Credential> credential) {
    std::lock_guard lock(TheSettings().mutex);
    TheSettings().download = std::move(credential);
}

std::optional<WebDavClient::Credential> WebDavClient::CurrentCredential() {
    return FtpCredential();
}

std::optional<WebDavClient::Credential> WebDavClient::CurrentDownloadCredential() {
    return DownloadCredential();
}

// Builds the value of a Basic Authorization header: user "a" and password "b" give "a:b" and so
// "Basic YTpi". A user name containing a colon cannot be represented, since the receiver splits at
// the first one.
std::string WebDavClient::GetAuth(const std::string& user, const std::string& password) {
    return "Basic " + Runtime::ToBase64String(user + ":" + password);
}

std::string WebDavClient::StatusName(long status) {
    static const std::map<long, const char*> names = {
        {100, "Continue"},
        {101, "SwitchingProtocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "NonAuthoritativeInformation"},
        {204, "NoContent"},
        {205, "ResetContent"},
        {206, "PartialContent"},
        {207, "MultiStatus"},
        {208, "AlreadyReported"},
        {300, "MultipleChoices"},
        {301, "MovedPermanently"},
        {302, "Found"},
        {303, "SeeOther"},
        {304, "NotModified"},
        {305, "UseProxy"},
        {307, "TemporaryRedirect"},
        {308, "PermanentRedirect"},
        {400, "BadRequest"},
        {401, "Unauthorized"},
        {402, "PaymentRequired"},
        {403, "Forbidden"},
        {404, "NotFound"},
        {405, "MethodNotAllowed"},
        {406, "NotAcceptable"},
        {407, "ProxyAuthenticationRequired"},
        {408, "RequestTimeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "LengthRequired"},
        {412, "PreconditionFailed"},
        {413, "ContentTooLarge"},
        {414, "URITooLong"},
        {415, "UnsupportedMediaType"},
        {416, "RangeNotSatisfiable"},
        {417, "ExpectationFailed"},
        {421, "MisdirectedRequest"},
        {422, "UnprocessableContent"},
        {423, "Locked"},
        {424, "FailedDependency"},
        {426, "UpgradeRequired"},
        {428, "PreconditionRequired"},
        {429, "TooManyRequests"},
        {431, "RequestHeaderFieldsTooLarge"},
        {451, "UnavailableForLegalReasons"},
        {500, "InternalServerError"},
        {501, "NotImplemented"},
        {502, "BadGateway"},
        {503, "ServiceUnavailable"},
        {504, "GatewayTimeout"},
        {505, "HTTPVersionNotSupported"},
        {507, "InsufficientStorage"},
        {508, "LoopDetected"},
        {511, "NetworkAuthenticationRequired"},
    };
    // A status without an entry is given as its number, so 418 yields "418" and the caller always
    // has some text to show.
    const auto it = names.find(status);
    return it != names.end() ? it->second : std::to_string(status);
}

Runtime::Task<bool> WebDavClient::MakeCol(std::string url, std::string auth, bool recursive) {
    if (recursive) {
        Url parsed;
        if (!parsed.Set(url)) {
            LogError("MakeCol: cannot parse \"" + ForLog(url) + "\"");
            co_return false;
        }
        const std::string path = parsed.Get(CURLUPART_PATH);
        std::vector<std::string> parts;
        // Splits the path at slashes and drops empty parts, so doubled and trailing slashes do no
        // harm. For "/a/b" the slash at 0 gives nothing, the one at 2 gives "a", and the end at 4
        // gives "b"; start is then 5 and the loop ends. A bare "/" has no parts, so the recursive
        // call succeeds without sending a request.
        for (std::size_t start = 0; start <= path.size();) {
            std::size_t slash = path.find('/', start);
            if (slash == std::string::npos)
                slash = path.size();
            if (slash > start)
                parts.push_back(path.substr(start, slash - start));
            start = slash + 1;
        }
        std::string prefix = "/";
        for (const std::string& part : parts) {
            // The parts are still percent-escaped from Get and are put back unchanged. The prefix
            // grows by one level per round, and the trailing slash marks each URL as a collection.
            prefix += part + "/";
            parsed.SetPath(prefix);
            parsed.ClearQueryAndFragment();
            if (!co_await MakeCol(parsed.Text(), auth, false))
                co_return false;
        }
        co_return true;
    }
    // Looks before creating, because MKCOL on a collection that exists is answered with an error.
    // Only a 404 leads to MKCOL; other statuses from 400 up, such as 401, end the attempt.
    const Exchange found = co_await Send(PropFind(url, auth, "0"));
    if (found.Failed()) {
        LogError("MakeCol " + ForLog(url) + ": " + found.error);
        co_return false;
    }
    if (found.status == 404) {
        Request request{HttpMethodMkCol, url, {{"Authorization", auth}}, {}, {}, {}};
        const Exchange made = co_await Send(std::move(request));
        if (made.Failed()) {
            LogError("MakeCol " + ForLog(url) + ": " + made.error);
            co_return false;
        }
        if (made.status < 400)
            co_return true;
        LogError("MakeCol " + ForLog(url) + ": " + StatusName(made.status));
        co_return false;
    }
    if (found.status < 400)
        co_return true;
    LogError("MakeCol " + ForLog(url) + ": " + StatusName(found.status));
    co_return false;
}

// A missing file or an unusable URL is thrown as an exception, whereas trouble with the server
// comes back as a failed Result. The local checks come first, so bad arguments cause no network
// traffic.
Runtime::Task<Result> WebDavClient::UploadFileAsync(std::string path, std::string targetUrl, std::string user,
                                                    std::string password) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw Runtime::FileNotFoundException("Could not find the file \"" + path + "\"");
    RequireHttpUrl(targetUrl, "targetUrl");
    if (targetUrl.ends_with('/'))
        targetUrl += Net::Default::EscapeDataString(fs::path(path).filename().string());
    const std::string auth = GetAuth(user, password);
    if (!co_await MakeCol(ParentUrl(targetUrl), auth, true))
        co_return Result::Failed("无法创建路径：" + targetUrl);
    co_return co_await UploadFileInternalAsync(std::move(path), std::move(targetUrl), auth);
}

// Sends one PUT and expects the parent collection to exist already; UploadFileAsync and the
// directory walk both see to that. targetUrl is copied into the request because the log message
// may need it afterwards.
Runtime::Task<Result> WebDavClient::UploadFileInternalAsync(std::string file, std::string targetUrl,
                                                            std::string auth) {
    Request request{"PUT", targetUrl, {{"Authorization", auth}}, file, {}, {}};
    const Exchange put = co_await Send(std::move(request));
    if (put.Failed()) {
        LogError("upload of " + file + " to " + ForLog(targetUrl) + ": " + put.error);
        co_return Result::Failed(put.error);
    }
    if (put.status < 400)
        co_return Result::Succeed();
    co_return Result::Failed(StatusName(put.status));
}

Runtime::Task<Result> WebDavClient::UploadDirectoryAsync(std::string path, std::string targetUrl,
                                                         std::vector<std::string> excludePatterns,
                                                         std::string user, std::string password) {
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        throw Runtime::DirectoryNotFoundException("Could not find the folder \"" + path + "\"");
    RequireHttpUrl(targetUrl, "targetUrl");
    // The patterns are compiled before the first request, so an invalid one fails the call while
    // nothing has changed on the server.
    std::vector<std::regex> patterns;
    for (const std::string& pattern : excludePatterns) {
        try {
            patterns.emplace_back(pattern, std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            throw Runtime::ArgumentException("excludePatterns: invalid pattern \"" + pattern +
                                             "\": " + e.what());
        }
    }
    // The folder's names are appended to the collection's URL, so it must end with "/" (else
    // "/dav" and "a.txt" would make "/dava.txt").
    if (!targetUrl.ends_with('/'))
        targetUrl += '/';
    if (!path.ends_with('/') && !path.ends_with('\\'))
        targetUrl += Net::Default::EscapeDataString(fs::path(path).filename().string()) + "/";
    const std::string auth = GetAuth(user, password);
    // Creates the whole chain down to the top folder's collection. The walk can then create each
    // subfolder with a single non-recursive call.
    if (!co_await MakeCol(targetUrl, auth, true))
        co_return Result::Failed("无法创建路径：" + targetUrl);
    co_return co_await UploadDirectoryInternalAsync(std::move(path), std::move(targetUrl),
                                                    std::move(patterns), auth, RecursiveDepth);
}

// Uploads one folder level: its files first, then each subfolder through a call to itself.
// targetUrl must end with "/" and its collection must exist. The first failure ends the whole
// walk, and what was uploaded before it stays on the server.
Runtime::Task<Result> WebDavClient::UploadDirectoryInternalAsync(std::string path, std::string targetUrl,
                                                                 std::vector<std::regex> patterns,
                                                                 std::string auth, int depth) {
    // depth counts down from RecursiveDepth, and the top folder uses up the first level. If the
    // limit were 2, the top folder would run with 2 and its subfolders with 1, and a folder below
    // those would fail with 0. As is_directory follows symbolic links, this also ends a link that
    // leads back to a folder above it.
    if (depth <= 0)
        co_return Result::Failed("文件夹深度超过上限$" + std::to_string(RecursiveDepth) + "层！");
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    std::error_code ec;
    // The folder is listed completely before anything is sent, so a listing that fails ends the
    // call before this level has uploaded a file. Entries that are neither folders nor regular
    // files, such as sockets, are left out.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            folders.push_back(it->path());
        else if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    if (ec)
        throw Runtime::IOException("Cannot read the folder \"" + path + "\": " + ec.message());
    for (const fs::path& file : files) {
        const std::string full = file.string();
        bool excluded = false;
        // The pattern may match anywhere in the local path, not just in the file name, so one that
        // matches a folder's name skips the files beneath it. Folders themselves are not tested:
        // their collections are created even when every file in them is excluded.
        for (const std::regex& pattern : patterns)
            excluded = excluded || std::regex_search(full, pattern);
        if (excluded)
            continue;
        Result uploaded = co_await UploadFileInternalAsync(
            full, targetUrl + Net::Default::EscapeDataString(file.filename().string()), auth);
        if (!uploaded.Success())
            co_return uploaded;
    }
    for (const fs::path& folder : folders) {
        // The trailing slash is required because the next level appends its names directly to this
        // URL.
        const std::string url = targetUrl + Net::Default::EscapeDataString(folder.filename().string()) + "/";
        if (!co_await MakeCol(url, auth, false))
            co_return Result::Failed("无法创建路径：" + targetUrl);
        Result uploaded =
            co_await UploadDirectoryInternalAsync(folder.string(), url, patterns, auth, depth - 1);
        if (!uploaded.Success())
            co_return uploaded;
    }
    co_return Result::Succeed();
}

Runtime::Task<Result> WebDavClient::DeleteAsync(std::string url, std::string user, std::string password) {
    RequireHttpUrl(url, "url");
    // The integer third argument selects the overload that counts redirects, starting from none
    // followed.
    co_return co_await DeleteAsync(std::move(url), GetAuth(user, password), 0);
}

// Asks for the target's status first and sends the DELETE once a PROPFIND is answered with 2xx, so
// redirects are resolved before anything is removed. A target that is already absent (404) counts
// as deleted, which makes repeating a delete harmless.
Runtime::Task<Result> WebDavClient::DeleteAsync(std::string url, std::string auth, int redirects) {
    const Exchange found = co_await Send(PropFind(url, auth, "0"));
    if (found.Failed()) {
        LogError("delete " + ForLog(url) + ": " + found.error);
        co_return Result::Failed(found.error);
    }
    const long status = found.status;
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        std::string failure;
        Url from;
        Url to;
        // The checks run from cheapest to last and stop at the first that applies. from and to are
        // parsed inside the third condition, so the origin comparison after it relies on both
        // having been set. redirects is the number already followed: the limit itself may be
        // reached, and one more redirect fails.
        if (redirects >= kMaxDeleteRedirects) {
            failure = "more than " + std::to_string(kMaxDeleteRedirects) + " redirects";
        } else if (!found.location || found.location->empty()) {
            failure = "a redirect without a Location";
        } else if (!from.Set(url) || !to.Set(url) || !to.Resolve(*found.location)) {
            failure = "a redirect to an unreadable Location";
        } else if (to.Origin() != from.Origin()) {
            // The next call sends the same Authorization header, so the login must not travel to
            // another host or port, or from https down to http.
            failure = "a redirect to another scheme, host or port refused";
        }
        if (!failure.empty()) {
            LogError("delete " + ForLog(url) + ": " + failure);
            co_return Result::Failed(failure);
        }
        co_return co_await DeleteAsync(to.Text(), auth, redirects + 1);
    }
    if (status == 404)
        co_return Result::Succeed();
    if (status >= 200 && status <= 299)
        co_return co_await DeleteInternalAsync(std::move(url), std::move(auth));
    co_return Result::Failed(StatusName(status));
}

// Expects a URL that DeleteAsync has already resolved. A redirect in answer to the DELETE itself
// is not followed and is reported as a failure under its status name.
Runtime::Task<Result> WebDavClient::DeleteInternalAsync(std::string url, std::string auth) {
    Request request{"DELETE", url, {{"Authorization", auth}}, {}, {}, {}};
    const Exchange deleted = co_await Send(std::move(request));
    if (deleted.Failed()) {
        LogError("delete " + ForLog(url) + ": " + deleted.error);
        co_return Result::Failed(deleted.error);
    }
    if (deleted.status >= 200 && deleted.status <= 299)
        co_return Result::Succeed();
    co_return Result::Failed(StatusName(deleted.status));
}

Runtime::Task<Result> WebDavClient::GetFileFromUrl(std::string url, std::string user, std::string password) {
    RequireHttpUrl(url, "url");
    Engine::Debug::Log("GetFileFromUrl start:" + ForLog(url));
    // Depth "1" lists the collection with its direct members. The text goes to the log; the
    // returned Result tells just whether the listing succeeded. A WebDAV server normally answers
    // with 207, and a plain 200 is accepted as well.
    Request request = PropFind(url, GetAuth(user, password), "1");
    request.body = Request::Body::Text;
    const Exchange listed = co_await Send(std::move(request));
    if (listed.Failed()) {
        LogError("GetFileFromUrl " + ForLog(url) + ": " + listed.error);
        co_return Result::Failed(listed.error);
    }
    if (listed.status != 200 && listed.status != 207)
        co_return Result::Failed(std::to_string(listed.status));
    Engine::Debug::Log("GetFileFromUrl:" + listed.text);
    co_return Result::Succeed();
}

namespace {

// A POST with the download login and "Depth: 1".
Request DownloadPost(const std::string& url) {
    Request request{"POST", url, {{"Depth", "1"}}, {}, {}, {}};
    // Without a stored login the request goes out with no Authorization header at all, instead of
    // one with empty credentials.
    if (const auto login = DownloadCredential())
        request.headers.emplace_back("Authorization", WebDavClient::GetAuth(login->user, login->password));
    return request;
}

} // namespace

Runtime::Task<Result> WebDavClient::DownloadFile(std::string url, std::string filePath) {
    RequireHttpUrl(url, "url");
    Engine::Debug::Log("GetFileFromUrl start:" + ForLog(url));
    Request request = DownloadPost(url);
    request.body = Request::Body::File;
    request.bodyFile = filePath;
    const Exchange fetched = co_await Send(std::move(request));
    // A status of 0 means that no answer came, so there is nothing to log here; the error text
    // covers that case.
    if (fetched.status != 0)
        Engine::Debug::Log("downloadFile 111:" + std::to_string(fetched.status));
    // The transport or file error goes first, and the status is consulted when there is none. A
    // connection lost during a 200 answer is therefore reported as the lost connection and not as
    // a success.
    std::string failure = fetched.error;
    if (failure.empty() && (fetched.status < 200 || fetched.status > 299))
        failure = StatusFailure(fetched.status);
    if (!failure.empty()) {
        // A body cut off half way is not left behind as if it were the file.
        if (fetched.Failed() && fetched.status >= 200 && fetched.status <= 299) {
            std::error_code ec;
            fs::remove(filePath, ec);
        }
        LogError("DownloadFile " + ForLog(url) + ": " + failure);
        co_return Result::Failed(failure);
    }
    Engine::Debug::Log("downloadFile 222:");
    co_return Result::Succeed();
}

// Works like DownloadFile but keeps the body in memory and returns it inside the Result, so the
// size limit for text bodies applies.
Runtime::Task<Result> WebDavClient::GetContentFromUrl(std::string url) {
    RequireHttpUrl(url, "url");
    Engine::Debug::Log("GetFileFromUrl start:" + ForLog(url));
    Request request = DownloadPost(url);
    request.body = Request::Body::Text;
    const Exchange fetched = co_await Send(std::move(request));
    if (fetched.status != 0)
        Engine::Debug::Log("GetFileFromUrl3 111:" + std::to_string(fetched.status));
    std::string failure = fetched.error;
    if (failure.empty() && (fetched.status < 200 || fetched.status > 299))
        failure = StatusFailure(fetched.status);
    if (!failure.empty()) {
        LogError("GetContentFromUrl " + ForLog(url) + ": " + failure);
        co_return Result::Failed(failure);
    }
    Engine::Debug::Log("GetFileFromUrl:" + fetched.text);
    co_return Result::SucceedWith(fetched.text);
}

namespace {

// The FTP policy: ftp and ftps only (an http URL is refused before libcurl sees it), no redirects,
// no proxy, the client's time-out for connecting and for a stalled transfer, and the login.
void SetUpFtp(CURL* easy, const std::optional<WebDavClient::Credential>& login) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    // An empty string, unlike leaving the option unset, also turns off a proxy named in the
    // environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(WebDavClient::RequestTimeoutMilliseconds));
    // A transfer is given up when it stays below one byte per second for the given time, so a
    // large file may take as long as it needs while data keeps coming. The time is in whole
    // seconds and 0 would turn the check off, hence the minimum of 1: a time-out of 500 ms would
    // divide down to 0.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(WebDavClient::RequestTimeoutMilliseconds / 1000)));
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    // One command with the whole path instead of a walk of CWDs.
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // libcurl copies these strings, so the login may be a temporary, as it is in
    // GetFtpListDirectory.
    if (login) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, login->user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, login->password.c_str());
    }
}

CurlPolicy FtpPolicy() {
    CurlPolicy policy;
    policy.allowFtp = true;
    policy.maxRedirects = 0;
    return policy;
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

std::size_t AppendText(char* data, std::size_t size, std::size_t count, void* user) {
    auto* text = static_cast<std::string*>(user);
    const std::size_t bytes = size * count;
    // Returning 0 for a chunk that holds data makes libcurl fail the transfer, so a listing that
    // is too long ends as an exception and not as a shortened list.
    if (text->size() + bytes > kMaxTextBytes)
        return 0;
    text->append(data, bytes);
    return bytes;
}

// The owner of the background FTP downloads' threads: finished ones are joined when the next one
// starts, running ones are told to stop and joined when the process ends.
class FtpDownloads {
public:
    static FtpDownloads& Instance() {
        static FtpDownloads downloads;
        return downloads;
    }
    // The flag is set before the joins, since running transfers poll it and would otherwise be
    // waited for until they finish by themselves. The threads can go on calling Closing()
    // meanwhile, because the members are destroyed only after this body has ended.
    ~FtpDownloads() {
        closing_ = true;
        std::lock_guard lock(mutex_);
        for (Entry& entry : entries_)
            entry.thread.join();
    }
    // Reads an atomic without taking the mutex, which the destructor holds while it waits for the
    // very threads that call this.
    bool Closing() const { return closing_; }

    // Collects finished threads, then starts a new one for work. An exception that leaves a thread
    // function ends the process, so work has to handle its own failures.
    template <class F>
    void Start(F work) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            // done is set as the thread's last step, so this join returns almost at once. It must
            // come before the erase: destroying a std::thread that is still joinable terminates
            // the process.
            if (*it->done) {
                it->thread.join();
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        // Shared by the list entry and the thread, so the flag exists for as long as either of
        // them uses it.
        auto done = std::make_shared<std::atomic<bool>>(false);
        entries_.push_back(Entry{std::thread([work = std::move(work), done] {
                                     work();
                                     *done = true;
                                 }),
                                 done});
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::atomic<bool> closing_{false};
    std::mutex mutex_;
    std::list<Entry> entries_;
};

// One background download and where its reports go.
struct FtpDownload {
    std::string url;
    std::string savePath;
    std::function<void(int, float)> callback;
    std::shared_ptr<Runtime::SynchronizationContext> context;
    std::optional<WebDavClient::Credential> login;
    // -1 means that the server gave no size. Percent then stays at 0 and Fetch skips its length
    // check.
    curl_off_t size = -1;
    curl_off_t received = 0;
    // Starts below any real percentage, so the first chunk is reported even when it amounts to 0
    // percent.
    int lastPercent = -1;
    int fd = -1;
    std::string writeError;

    // Delivers through the captured context when there is one; otherwise the callback runs on the
    // download's own thread. The posted function carries its own copy of the callback, because
    // this object may be gone by the time it runs. Once the process is closing, nothing is
    // reported.
    void Report(int kind, float percent) const {
        if (!callback || FtpDownloads::Instance().Closing())
            return;
        if (context) {
            context->Post([callback = callback, kind, percent] { callback(kind, percent); });
        } else {
            callback(kind, percent);
        }
    }
    // The test for a positive size avoids a division by zero for an empty or unknown file. With
    // 512 of 2048 bytes received the result is 25.
    float Percent() const {
        return size > 0 ? static_cast<float>(received) / static_cast<float>(size) * 100.0f : 0.0f;
    }

    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<FtpDownload*>(user);
        const std::size_t bytes = size * count;
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::write(self->fd, data + done, bytes - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                self->writeError = std::string("writing the file: ") + std::strerror(errno);
                return 0;
            }
            done += static_cast<std::size_t>(n);
        }
        self->received += static_cast<curl_off_t>(bytes);
        // One report per whole percent (a single one while the size is unknown).
        const int whole = static_cast<int>(self->Percent());
        if (whole != self->lastPercent) {
            self->lastPercent = whole;
            self->Report(WebDavClient::kFtpProgress, self->Percent());
        }
        return bytes;
    }
    // A non-zero return makes libcurl abort. It is called regularly even while no data arrives, so
    // a stalled transfer notices the shutdown as well.
    static int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return FtpDownloads::Instance().Closing() ? 1 : 0;
    }

    // The size the server gives (SIZE), or -1.
    std::optional<std::string> QuerySize() {
        // Returns the failure's text, or nothing on success; the size itself goes into the field.
        // Because this runs on a handle of its own before Fetch, a missing remote file or a
        // refused login is found before the local file is truncated.
        CurlEasy curl(url, FtpPolicy());
        if (!curl.Handle())
            return "libcurl could not make a handle";
        SetUpFtp(curl.Handle(), login);
        curl_easy_setopt(curl.Handle(), CURLOPT_NOBODY, 1L);
        // libcurl hands the size over as header text too; it is read from the transfer's info.
        curl_easy_setopt(curl.Handle(), CURLOPT_WRITEFUNCTION, &Discard);
        const CURLcode code = curl_easy_perform(curl.Handle());
        if (code != CURLE_OK)
            return curl.FailureText(code);
        curl_easy_getinfo(curl.Handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        return std::nullopt;
    }

    std::optional<std::string> Fetch() {
        // Truncates whatever is at savePath, so from here on a failure means the old content is
        // lost.
        fd = ::open(savePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return "cannot write \"" + savePath + "\": " + std::strerror(errno);
        CurlEasy curl(url, FtpPolicy());
        if (!curl.Handle()) {
            ::close(fd);
            return "libcurl could not make a handle";
        }
        SetUpFtp(curl.Handle(), login);
        curl_easy_setopt(curl.Handle(), CURLOPT_WRITEFUNCTION, &FtpDownload::OnWrite);
        curl_easy_setopt(curl.Handle(), CURLOPT_WRITEDATA, this);
        // libcurl does not call the progress function unless this is switched to 0.
        curl_easy_setopt(curl.Handle(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl.Handle(), CURLOPT_XFERINFOFUNCTION, &FtpDownload::OnProgress);
        const CURLcode code = curl_easy_perform(curl.Handle());
        // The file is closed before any failure is examined, so each path after the transfer has
        // released it. The write error is looked at first because libcurl's code for it carries no
        // detail.
        const bool closed = ::close(fd) == 0;
        if (!writeError.empty())
            return writeError;
        if (code != CURLE_OK)
            return curl.FailureText(code);
        if (!closed)
            return std::string("writing the file: ") + std::strerror(errno);
        // Catches a transfer that ended without an error but came up short, or a file that changed
        // after its size was asked. An empty remote file passes with 0 of 0, and the open above
        // has already created it.
        if (size >= 0 && received != size)
            return "received " + std::to_string(received) + " bytes of " + std::to_string(size);
        return std::nullopt;
    }

    // Takes one download from start to end on its own thread. Each step runs only while there is
    // no failure, and the run ends with either a finished or a failed report, which Report drops
    // during shutdown.
    void Run() {
        std::optional<std::string> failure;
        std::error_code ec;
        const fs::path folder = fs::path(savePath).parent_path();
        if (!IsFtpUrl(url))
            failure = "not an ftp or ftps URL";
        else if (!folder.empty() && !fs::exists(folder, ec) && !fs::create_directories(folder, ec) && ec)
            failure = "cannot create \"" + folder.string() + "\": " + ec.message();
        if (!failure)
            failure = QuerySize();
        // True once the steps before Fetch have succeeded. A failure in those steps leaves an
        // existing file at savePath alone, while one in Fetch removes the incomplete file.
        const bool opened = !failure;
        if (!failure)
            failure = Fetch();
        if (!failure) {
            Report(WebDavClient::kFtpFinished, 100.0f);
            return;
        }
        if (opened)
            fs::remove(savePath, ec);
        LogError("FTP download of " + ForLog(url) + ": " + *failure);
        Report(WebDavClient::kFtpFailed, 0.0f);
    }
};

} // namespace

// Blocks the calling thread until the listing is complete and reports failures by throwing, unlike
// the WebDAV calls, which are coroutines.
std::vector<std::string> WebDavClient::GetFtpListDirectory(std::string url, bool isFullPath) {
    if (!IsFtpUrl(url))
        throw Runtime::ArgumentException("url: not an ftp or ftps URL: \"" + ForLog(url) + "\"");
    // The trailing slash makes libcurl list a directory; without it the last segment would be
    // fetched as a file. It also lets the names be appended directly when full paths are wanted.
    if (!url.ends_with('/'))
        url += '/';
    CurlEasy curl(url, FtpPolicy());
    if (!curl.Handle())
        throw Runtime::IOException("FTP listing: libcurl could not make a handle");
    SetUpFtp(curl.Handle(), FtpCredential());
    std::string text;
    // Asks for bare names instead of the long listing, whose format differs between servers.
    curl_easy_setopt(curl.Handle(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl.Handle(), CURLOPT_WRITEFUNCTION, &AppendText);
    curl_easy_setopt(curl.Handle(), CURLOPT_WRITEDATA, &text);
    const CURLcode code = curl_easy_perform(curl.Handle());
    if (code != CURLE_OK)
        throw Runtime::IOException("FTP listing of " + ForLog(url) + ": " + curl.FailureText(code));
    std::vector<std::string> names;
    // Splits at line feeds and strips a carriage return. In "a.txt\r\nb.txt\r\n" the first line
    // feed is at 6, giving "a.txt", and the next search starts at 7. After the last line start
    // equals the size of 14, so the closing line break adds no empty name.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        names.push_back(isFullPath ? url + line : line);
        start = end + 1;
    }
    return names;
}

// Returns at once; progress and the outcome reach the caller through the callback alone, including
// a URL that is not FTP.
void WebDavClient::DownloadFtpFile(std::string ftpPath, std::string savePath,
                                   std::function<void(int, float)> callback) {
    auto download = std::make_shared<FtpDownload>();
    download->url = std::move(ftpPath);
    download->savePath = std::move(savePath);
    download->callback = std::move(callback);
    // A caller on the main thread gets its reports posted back there. A caller on another thread
    // gets them on the download thread and must make the callback fit for that.
    download->context = Runtime::MainThread::IsMainThread() ? Runtime::MainThread::Context() : nullptr;
    // The login is copied now, so a later SetCredential does not change a download that has
    // already been started.
    download->login = FtpCredential();
    CurlEasy::GlobalInit();
    // The lambda shares ownership of the download, which keeps it alive after this function
    // returns, until its thread is done with it.
    FtpDownloads::Instance().Start([download] { download->Run(); });
}

void WebDavClient::test() {
    Engine::Debug::Log("WebDavClient: test line");
}

} // namespace Orbina::DevTools
