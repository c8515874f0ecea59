#pragma once
// The client of the maker's internal package server, for developer tooling.
//
// FTP: GetFtpListDirectory lists a server folder (blocking); DownloadFtpFile downloads one file on
// a thread of its own and reports progress through a callback on the caller's context (the main
// thread when started there).
// WebDAV over HTTP: uploads of a file or a folder tree (creating the collections on the way),
// delete, listing and POST fetches. These are tasks that complete with a Result; server and
// network failures become Result::Failed, and only bad local arguments (a missing file or folder,
// an unparsable URL, an invalid exclude pattern) fail the task itself.
//
// Every request follows the process's one libcurl policy with redirects off: HTTP operations reach
// http and https only, FTP operations ftp and ftps only; each request has the time-out
// RequestTimeoutMilliseconds. Uploads stream the local file and downloads stream into the local
// file; no whole file is held in memory. Names appended to a URL (file and folder names) are
// percent-encoded.
//
// The two logins are settings with no default: the FTP login (Credential) and the login of
// DownloadFile and GetContentFromUrl (DownloadCredential). Unset, FTP logs in anonymously and the
// fetches send no Authorization. Logins reach libcurl as user and password or as the Authorization
// header, never inside a URL, and are never logged (URLs are logged without any user part).
//
// Threads: the HTTP operations may run at the same time from any thread; each continues on the
// context it was started on. Settings are written before the operations that use them start.

#include <cstdint>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/runtime/Task.h"

namespace Orbina::DevTools {

class WebDavClient {
public:
    WebDavClient() = delete;

    class Result {
    public:
        static Result Succeed() { return Result(true, ""); }
        static Result Failed(std::string message) { return Result(false, std::move(message)); }
        // A success carrying text (the body GetContentFromUrl fetched).
        static Result SucceedWith(std::string text) { return Result(true, std::move(text)); }

        bool Success() const { return success_; }
        // "" for a plain success; the failure's message; GetContentFromUrl's body on success.
        const std::string& ErrorMessage() const { return message_; }

    private:
        Result(bool success, std::string message) : success_(success), message_(std::move(message)) {}
        bool success_;
        std::string message_;
    };

    struct Credential {
        std::string user;
        std::string password;
    };

    static constexpr const char* HttpMethodPropFind = "PROPFIND";
    static constexpr const char* HttpMethodMkCol = "MKCOL";
    // The kinds of DownloadFtpFile's callback: progress (percent 0 to 100), finished (100), and
    // failed (percent 0: the download did not complete, or its size differs from the server's;
    // the partial file is removed).
    static constexpr int kFtpProgress = 1;
    static constexpr int kFtpFinished = 5;
    static constexpr int kFtpFailed = 6;
    // Redirects DeleteAsync follows at most.
    static constexpr int kMaxDeleteRedirects = 10;

    // The folder depth a folder upload may reach (the top folder counts as one).
    static inline int RecursiveDepth = 10;
    // The time-out of each request.
    static inline std::int64_t RequestTimeoutMilliseconds = 30000;

    static void SetCredential(std::optional<Credential> credential);
    static void SetDownloadCredential(std::optional<Credential> credential);
    static std::optional<Credential> CurrentCredential();
    static std::optional<Credential> CurrentDownloadCredential();

    // "Basic " and the Base64 of the UTF-8 bytes of user + ":" + password.
    static std::string GetAuth(const std::string& user, const std::string& password);

    // A target URL ending in "/" gets the file's name; the parent collections are made first.
    static Runtime::Task<Result> UploadFileAsync(std::string path, std::string targetUrl, std::string user,
                                                 std::string password);
    // Uploads the folder as a collection named after it below targetUrl, or its contents straight
    // into targetUrl when the local path ends with a separator. Files whose full local path any of
    // the patterns (ECMAScript regular expressions) finds are skipped; folders are always entered.
    static Runtime::Task<Result> UploadDirectoryAsync(std::string path, std::string targetUrl,
                                                      std::vector<std::string> excludePatterns,
                                                      std::string user, std::string password);
    // Deletes the resource after a PROPFIND: a missing one (404) is a success; a redirect (301,
    // 302, 303, 307, 308) is followed to its Location, resolved against the request URL, at most
    // kMaxDeleteRedirects times and never to another scheme, host or port; any other status of
    // 300 or more fails.
    static Runtime::Task<Result> DeleteAsync(std::string url, std::string user, std::string password);
    // PROPFIND with depth 1; the listing is written to the engine log.
    static Runtime::Task<Result> GetFileFromUrl(std::string url, std::string user, std::string password);
    // POST fetches with the download login: into a local file, or as text.
    static Runtime::Task<Result> DownloadFile(std::string url, std::string filePath);
    static Runtime::Task<Result> GetContentFromUrl(std::string url);

    // The names of an FTP folder (NLST), one per line with line ends stripped, in the server's
    // order; with isFullPath each prefixed with the folder URL (which gets a final "/").
    // Runtime::IOException for connection, login and missing-folder failures; ArgumentException
    // for a URL that is not ftp or ftps.
    static std::vector<std::string> GetFtpListDirectory(std::string url, bool isFullPath);
    // Creates savePath's folder and downloads the file there in the background without proxy.
    // The callback (none allowed) gets (kFtpProgress, received / size x 100) as bytes arrive (0
    // while the server gives no size or a size of 0), then exactly one of (kFtpFinished, 100) or
    // (kFtpFailed, 0). Failures are also written to the engine log.
    static void DownloadFtpFile(std::string ftpPath, std::string savePath,
                                std::function<void(int, float)> callback);

    // Writes one fixed test line to the engine log.
    static void test();

    // Makes the collection at url (PROPFIND with depth 0, then MKCOL when it answers 404); with
    // recursive, each collection of the URL's path from the top down. False after logging the
    // failing status or error.
    static Runtime::Task<bool> MakeCol(std::string url, std::string auth, bool recursive);

    // A status's name in failure messages: its standard reason phrase in PascalCase ("NotFound"),
    // or its decimal number.
    static std::string StatusName(long status);

private:
    static Runtime::Task<Result> UploadFileInternalAsync(std::string file, std::string targetUrl,
                                                         std::string auth);
    static Runtime::Task<Result> UploadDirectoryInternalAsync(std::string path, std::string targetUrl,
                                                              std::vector<std::regex> patterns,
                                                              std::string auth, int depth);
    static Runtime::Task<Result> DeleteInternalAsync(std::string url, std::string auth);
    static Runtime::Task<Result> DeleteAsync(std::string url, std::string auth, int redirects);
};

} // namespace Orbina::DevTools
