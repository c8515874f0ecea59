// The developer file client against real servers on loopback: nginx with WebDAV for the HTTP
// operations, pyftpdlib for FTP. Requests are read back from the servers' logs.

#include "devtools/webdav/WebDavClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/runtime/MainThread.h"
#include "support/EngineHarness.h"
#include "support/FtpServer.h"
#include "support/NginxServer.h"

namespace {

namespace fs = std::filesystem;
using Orbina::DevTools::WebDavClient;
using Orbina::Testing::AccessEntry;
using Orbina::Testing::FtpServer;
using Orbina::Testing::NginxServer;
using Result = WebDavClient::Result;

// Makes the parent folders, then replaces the file. The stream is a temporary that closes at the
// end of its statement, so the bytes are on disk before the client reads them.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const fs::path& path) {
    return Orbina::Testing::ReadFileBytes(path);
}

// "METHOD uri status" of each request.
std::vector<std::string> Requests(const std::vector<AccessEntry>& log) {
    std::vector<std::string> lines;
    for (const auto& e : log)
        lines.push_back(e.method + " " + e.uri + " " + std::to_string(e.status));
    return lines;
}

// The fixture calls this twice, once for the server and once for its own copy of the options, so
// both must come out with the same login.
NginxServer::Options DavOptions() {
    NginxServer::Options options;
    options.webdav = true;
    return options;
}

// Gives each test a WebDAV server and a local folder. Tests start a client task, step frames until
// it completes, then compare the server's folder and its access log with what they expect.
class WebDavTest : public Orbina::Testing::EngineTest {
protected:
    WebDavTest() : server(DavOptions()) {}

    // Just the path is set here; WriteText makes the folder when a test first needs it.
    void SetUp() override { local = Harness().Root() / "local"; }

    // Steps frames until the task completes, then its result.
    Result Await(const Runtime::Task<Result>& task) {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
        // timeout the test has failed, but Result() is still called.
        EXPECT_TRUE(Harness().RunUntil([&] { return task.IsCompleted(); }, 20.0));
        return task.Result();
    }
    // For tasks that end in an exception, which Result() rethrows. A request the server refuses is
    // another matter: there the task completes normally with a failed Result.
    template <class E>
    void ExpectFaulted(const Runtime::Task<Result>& task) {
        EXPECT_TRUE(Harness().RunUntil([&] { return task.IsCompleted(); }, 20.0));
        EXPECT_THROW(task.Result(), E);
    }
    // The access log once it holds at least `count` entries (nginx writes each after answering).
    std::vector<AccessEntry> LogOf(std::size_t count) {
        // The outcome of the wait is not checked: after a timeout the caller gets the shorter log,
        // and its own comparison shows what is missing.
        Harness().RunUntil([&] { return server.AccessLog().size() >= count; }, 5.0);
        return server.AccessLog();
    }
    // The path goes in as written, without encoding. What lies below /dav/ here is found in
    // server.DavDir() on disk.
    std::string Dav(const std::string& path) { return server.Url("/dav/" + path); }
    const std::string& User() const { return options.davUser; }
    const std::string& Password() const { return options.davPassword; }

    NginxServer::Options options = DavOptions();
    NginxServer server;
    fs::path local;
};

TEST(WebDavClientBasics, TheAuthorizationIsBasicWithTheBase64OfUserColonPassword) {
    EXPECT_EQ(WebDavClient::GetAuth("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // A name outside ASCII is encoded as its UTF-8 bytes: six for the two characters and two for
    // ":p" make eight, hence twelve Base64 characters with one "=".
    EXPECT_EQ(WebDavClient::GetAuth("用户", "p"), "Basic 55So5oi3OnA=");
}

TEST(WebDavClientBasics, StatusNamesAreReasonPhrasesInPascalCaseOrTheNumber) {
    // "Multi-Status" loses its hyphen as well as gaining capitals. 299 and 599 have no reason
    // phrase, so the number itself is the name.
    const std::vector<std::pair<long, std::string>> cases = {
        {404, "NotFound"}, {403, "Forbidden"},           {401, "Unauthorized"}, {207, "MultiStatus"},
        {409, "Conflict"}, {500, "InternalServerError"}, {299, "299"},          {599, "599"}};
    for (const auto& [status, name] : cases)
        EXPECT_EQ(WebDavClient::StatusName(status), name) << status;
}

// The message of a success is empty here, but GetContentFromUrl uses the same field for the
// fetched text.
TEST(WebDavClientBasics, ResultsCarryTheirMessage) {
    EXPECT_TRUE(Result::Succeed().Success());
    EXPECT_EQ(Result::Succeed().ErrorMessage(), "");
    EXPECT_FALSE(Result::Failed("boom").Success());
    EXPECT_EQ(Result::Failed("boom").ErrorMessage(), "boom");
}

// The target ends in a slash, so it names a folder and the local file name is appended.
TEST_F(WebDavTest, AFileUploadedToAFolderUrlMakesEachMissingCollectionThenPuts) {
    WriteText(local / "a.txt", "alpha");
    const Result result =
        Await(WebDavClient::UploadFileAsync((local / "a.txt").string(), Dav("x/y/"), User(), Password()));
    ASSERT_TRUE(result.Success()) << result.ErrorMessage();
    EXPECT_EQ(ReadText(server.DavDir() / "x/y/a.txt"), "alpha");
    const auto log = LogOf(6);
    // Each level is probed from the top down and made on a 404. The root exists, so it takes one
    // request, x and y take two each, and the PUT makes six.
    EXPECT_EQ(Requests(log), (std::vector<std::string>{"PROPFIND /dav/ 207", "PROPFIND /dav/x/ 404",
                                                       "MKCOL /dav/x/ 201", "PROPFIND /dav/x/y/ 404",
                                                       "MKCOL /dav/x/y/ 201", "PUT /dav/x/y/a.txt 201"}));
    for (const auto& entry : log) {
        EXPECT_EQ(entry.authorization, WebDavClient::GetAuth(User(), Password())) << entry.uri;
        // Depth "0" asks about the collection itself, not its members. The other methods send no
        // Depth header, which the log shows as empty text.
        EXPECT_EQ(entry.depth, entry.method == "PROPFIND" ? "0" : "") << entry.uri;
    }
    // Neither the password nor the header value reaches the engine log.
    for (const auto& line : Log()) {
        EXPECT_EQ(line.message.find(Password()), std::string::npos) << line.message;
        // substr(6) cuts off "Basic ", so the encoded login is searched for by itself.
        EXPECT_EQ(line.message.find(WebDavClient::GetAuth(User(), Password()).substr(6)), std::string::npos);
    }
}

// The name holds the characters that break a raw URL: "#" would start a fragment and cut the name,
// "%" would start an escape, and the space and the Chinese character may not stand there
// unencoded. Finding the file on disk under its plain name shows that encoding and decoding match.
TEST_F(WebDavTest, AnUploadToAnExistingFileUrlReplacesItAndNamesArePercentEncoded) {
    WriteText(local / "100% 中 #1.txt", "first");
    ASSERT_TRUE(Await(WebDavClient::UploadFileAsync((local / "100% 中 #1.txt").string(), Dav("p/"), User(),
                                                    Password()))
                    .Success());
    // The second upload goes to the same place with new text, so the final read tells replacing
    // apart from keeping the first file.
    WriteText(local / "100% 中 #1.txt", "second");
    ASSERT_TRUE(Await(WebDavClient::UploadFileAsync((local / "100% 中 #1.txt").string(), Dav("p/"), User(),
                                                    Password()))
                    .Success());
    EXPECT_EQ(ReadText(server.DavDir() / "p/100% 中 #1.txt"), "second");
}

// The login is refused while the collections are being probed, so the upload stops before it makes
// a folder or sends the file.
TEST_F(WebDavTest, AWrongLoginFailsWithTheCollectionMessage) {
    WriteText(local / "a.txt", "alpha");
    const std::string target = Dav("x/");
    const Result result =
        Await(WebDavClient::UploadFileAsync((local / "a.txt").string(), target, User(), "wrong"));
    EXPECT_FALSE(result.Success());
    // The message carries the full file URL, with the local name appended to the folder target;
    // the status name goes to the error log instead.
    EXPECT_EQ(result.ErrorMessage(), "无法创建路径：" + target + "a.txt");
    EXPECT_TRUE(HasLog("Unauthorized", Engine::LogType::Error));
    EXPECT_FALSE(fs::exists(server.DavDir() / "x"));
}

TEST_F(WebDavTest, APutTheServerRefusesFailsWithTheStatusName) {
    // A folder stands where the file should go: the share refuses to overwrite it.
    fs::create_directories(server.DavDir() / "p/a.txt");
    WriteText(local / "a.txt", "alpha");
    // Without a final slash, the last segment is the file's own name. Taken as a folder, the
    // existing p/a.txt would accept the upload and the test would not fail as expected.
    const Result result =
        Await(WebDavClient::UploadFileAsync((local / "a.txt").string(), Dav("p/a.txt"), User(), Password()));
    EXPECT_FALSE(result.Success());
    // The third request, after the probes of /dav/ and /dav/p/, is the PUT. The expected name is
    // built from the logged status, so the test depends on no particular error code.
    EXPECT_EQ(result.ErrorMessage(), WebDavClient::StatusName(LogOf(3).back().status));
    EXPECT_GE(LogOf(3).back().status, 400);
}

TEST_F(WebDavTest, BadLocalArgumentsFailTheTaskItself) {
    // This file exists so that the later calls which use it fail for their pattern or their URL
    // and not for a missing source.
    WriteText(local / "pkg/a.txt", "a");
    ExpectFaulted<Runtime::FileNotFoundException>(
        WebDavClient::UploadFileAsync((local / "none.txt").string(), Dav(""), User(), Password()));
    ExpectFaulted<Runtime::DirectoryNotFoundException>(
        WebDavClient::UploadDirectoryAsync((local / "none").string(), Dav(""), {}, User(), Password()));
    // An exclude pattern that is no valid regular expression is an argument error, raised before
    // the folder is uploaded.
    ExpectFaulted<Runtime::ArgumentException>(WebDavClient::UploadDirectoryAsync(
        (local / "pkg").string(), Dav(""), {"(unclosed"}, User(), Password()));
    // Only http and https reach the WebDAV operations.
    ExpectFaulted<Runtime::FormatException>(WebDavClient::UploadFileAsync(
        (local / "pkg/a.txt").string(), "ftp://127.0.0.1/x/", User(), Password()));
    ExpectFaulted<Runtime::FormatException>(
        WebDavClient::DeleteAsync("file:///etc/passwd", User(), Password()));
    // Checked once after all the calls: each of them failed before a request was sent.
    EXPECT_TRUE(server.AccessLog().empty());
}

// The local path has no final slash, so the folder's own name is kept and the files land below
// up/pkg.
TEST_F(WebDavTest, AFolderUploadWalksFilesBeforeSubfoldersAndSkipsExcludedFiles) {
    WriteText(local / "pkg/a.txt", "a");
    WriteText(local / "pkg/a.meta", "skip");
    WriteText(local / "pkg/sub/b 2.txt", "b");
    WriteText(local / "pkg/sub/deeper/c.lua", "c");
    WriteText(local / "pkg/sub/deeper/c.lua.meta", "skip");
    // One file kept and at most one sub-folder per level: the order of requests is fixed.
    const Result result = Await(WebDavClient::UploadDirectoryAsync((local / "pkg").string(), Dav("up"),
                                                                   {"\\.meta$"}, User(), Password()));
    ASSERT_TRUE(result.Success()) << result.ErrorMessage();
    // Three requests reach up, then each of the three folders takes a probe, an MKCOL and a PUT,
    // which makes twelve. Levels already made are not probed again on the way down. The log shows
    // names decoded, hence the space in "b 2.txt".
    EXPECT_EQ(Requests(LogOf(12)),
              (std::vector<std::string>{
                  "PROPFIND /dav/ 207", "PROPFIND /dav/up/ 404", "MKCOL /dav/up/ 201",
                  "PROPFIND /dav/up/pkg/ 404", "MKCOL /dav/up/pkg/ 201", "PUT /dav/up/pkg/a.txt 201",
                  "PROPFIND /dav/up/pkg/sub/ 404", "MKCOL /dav/up/pkg/sub/ 201",
                  "PUT /dav/up/pkg/sub/b 2.txt 201", "PROPFIND /dav/up/pkg/sub/deeper/ 404",
                  "MKCOL /dav/up/pkg/sub/deeper/ 201", "PUT /dav/up/pkg/sub/deeper/c.lua 201"}));
    // The skipped files are removed from the source so that both trees should now be equal.
    fs::remove(local / "pkg/a.meta");
    fs::remove(local / "pkg/sub/deeper/c.lua.meta");
    // diff -r exits with 0 just when the trees match, so a missing file, an extra one and changed
    // content all fail here.
    EXPECT_EQ(std::system(("diff -r '" + (local / "pkg").string() + "' '" +
                           (server.DavDir() / "up/pkg").string() + "'")
                              .c_str()),
              0);
}

// The exclude pattern is applied to files and not to folders: x.meta matches it and is still
// entered, while the file e.meta is left out.
TEST_F(WebDavTest, FoldersAreEnteredWhateverTheirNamesAndATrailingSeparatorUploadsTheContents) {
    WriteText(local / "pkg/x.meta/d.txt", "d");
    WriteText(local / "pkg/e.meta", "skip");
    WriteText(local / "pkg/f.txt", "f");
    // With or without a final slash on the target, the contents go into that collection.
    for (const std::string target : {"flat", "plain"}) {
        SCOPED_TRACE(target);
        // Both spellings are tried, each in its own collection, so the second round does not find
        // the files of the first.
        const std::string url = target == "flat" ? Dav(target + "/") : Dav(target);
        const Result result = Await(WebDavClient::UploadDirectoryAsync((local / "pkg").string() + "/", url,
                                                                       {"\\.meta$"}, User(), Password()));
        ASSERT_TRUE(result.Success()) << result.ErrorMessage();
        const fs::path collection = server.DavDir() / target;
        EXPECT_EQ(ReadText(collection / "x.meta/d.txt"), "d");
        EXPECT_EQ(ReadText(collection / "f.txt"), "f");
        EXPECT_FALSE(fs::exists(collection / "e.meta"));
        // The slash after the local path means the contents are sent without the folder's own
        // name.
        EXPECT_FALSE(fs::exists(collection / "pkg"));
    }
}

TEST_F(WebDavTest, ATreeDeeperThanTheLimitFailsAndKeepsWhatWasUploaded) {
    // The top folder and ten levels below it: one level too many for the default depth of 10.
    fs::path folder = local / "top";
    // Level 0 is top itself with f0.txt, and level 10 is top/d1/.../d10 with f10.txt: eleven
    // folders in all. Each has a file, so the disk shows how far the upload came.
    for (int level = 0; level <= 10; ++level) {
        WriteText(folder / ("f" + std::to_string(level) + ".txt"), std::to_string(level));
        folder /= "d" + std::to_string(level + 1);
    }
    const Result result =
        Await(WebDavClient::UploadDirectoryAsync((local / "top").string(), Dav(""), {}, User(), Password()));
    EXPECT_FALSE(result.Success());
    EXPECT_EQ(result.ErrorMessage(), "文件夹深度超过上限$10层！");
    fs::path uploaded = server.DavDir() / "top";
    // After ten steps the path stands at d10, the folder that was one too deep, so the check
    // behind the loop looks for f10.txt there. What was uploaded before the failure is not taken
    // back.
    for (int level = 0; level < 10; ++level) {
        EXPECT_TRUE(fs::exists(uploaded / ("f" + std::to_string(level) + ".txt"))) << level;
        uploaded /= "d" + std::to_string(level + 1);
    }
    EXPECT_FALSE(fs::exists(uploaded / "f10.txt"));
}

TEST_F(WebDavTest, DeletingAMissingResourceSucceeds) {
    const Result result = Await(WebDavClient::DeleteAsync(Dav("nothing-here"), User(), Password()));
    EXPECT_TRUE(result.Success()) << result.ErrorMessage();
    // The 404 of the probe already settles it, so no DELETE is sent.
    EXPECT_EQ(Requests(LogOf(1)), (std::vector<std::string>{"PROPFIND /dav/nothing-here 404"}));
}

TEST_F(WebDavTest, DeletingAFileRemovesIt) {
    // The file is put straight into the server's folder, so this test does not depend on
    // uploading.
    WriteText(server.DavDir() / "gone.txt", "x");
    const Result result = Await(WebDavClient::DeleteAsync(Dav("gone.txt"), User(), Password()));
    EXPECT_TRUE(result.Success()) << result.ErrorMessage();
    EXPECT_FALSE(fs::exists(server.DavDir() / "gone.txt"));
}

TEST_F(WebDavTest, ADeleteAfterARedirectIsRepeatedAtTheNewUrl) {
    // Both routes answer 301 and lead to /dav/col/.
    for (const char* route : {"/davmoved/col", "/davrelative/col"}) {
        SCOPED_TRACE(route);
        // The first round deletes the collection, so each round makes it anew. The file inside
        // shows that a collection with contents goes as a whole.
        WriteText(server.DavDir() / "col/inner.txt", "x");
        // Both rounds share one server; without this, LogOf(3) would be satisfied by the entries
        // of the first round.
        server.ClearAccessLog();
        const Result result = Await(WebDavClient::DeleteAsync(server.Url(route), User(), Password()));
        EXPECT_TRUE(result.Success()) << result.ErrorMessage();
        EXPECT_FALSE(fs::exists(server.DavDir() / "col"));
        // The redirect is met by the PROPFIND, which is repeated at the new URL. The DELETE then
        // goes there directly and not through the old route.
        EXPECT_EQ(Requests(LogOf(3)),
                  (std::vector<std::string>{std::string("PROPFIND ") + route + " 301",
                                            "PROPFIND /dav/col/ 207", "DELETE /dav/col/ 204"}));
    }
}

// The probe is refused for the wrong password, so the delete ends there.
TEST_F(WebDavTest, ADeleteThatIsNotAllowedFailsAndDeletesNothing) {
    WriteText(server.DavDir() / "kept.txt", "x");
    const Result result = Await(WebDavClient::DeleteAsync(Dav("kept.txt"), User(), "wrong"));
    EXPECT_FALSE(result.Success());
    // Unlike an upload, a delete returns the status name itself as its message.
    EXPECT_EQ(result.ErrorMessage(), "Unauthorized");
    EXPECT_TRUE(fs::exists(server.DavDir() / "kept.txt"));
    // That the file still exists could also mean a refused DELETE; the empty list shows that none
    // was sent.
    EXPECT_TRUE(server.AccessLog("DELETE").empty());
}

TEST_F(WebDavTest, ARedirectToAnotherHostIsRefused) {
    const Result result = Await(WebDavClient::DeleteAsync(server.Url("/davelsewhere/x"), User(), Password()));
    EXPECT_FALSE(result.Success());
    // The 302 is the one request in the log: the client stops there instead of asking again.
    EXPECT_EQ(Requests(LogOf(1)), (std::vector<std::string>{"PROPFIND /davelsewhere/x 302"}));
}

TEST_F(WebDavTest, ARedirectLoopIsStoppedAfterTenHops) {
    const Result result = Await(WebDavClient::DeleteAsync(server.Url("/davloop/a"), User(), Password()));
    EXPECT_FALSE(result.Success());
    // The message is searched for the limit, not compared as a whole, so its wording may change.
    EXPECT_NE(result.ErrorMessage().find("10"), std::string::npos) << result.ErrorMessage();
    // The first request and the ten redirects followed.
    EXPECT_EQ(LogOf(11).size(), 11u);
}

// Depth "1" asks for the collection and its direct members. The listing is written to the engine
// log, which is where the test looks for the file name.
TEST_F(WebDavTest, AListingIsAPropfindOfDepthOne) {
    WriteText(server.DavDir() / "listed/one.txt", "1");
    const Result result = Await(WebDavClient::GetFileFromUrl(Dav("listed/"), User(), Password()));
    EXPECT_TRUE(result.Success()) << result.ErrorMessage();
    EXPECT_TRUE(HasLog("GetFileFromUrl start:" + Dav("listed/")));
    EXPECT_TRUE(HasLog("one.txt"));
    const auto log = LogOf(1);
    // ASSERT guards the access to log[0] below.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].depth, "1");
    // A missing collection: its status as a number.
    EXPECT_EQ(Await(WebDavClient::GetFileFromUrl(Dav("none/"), User(), Password())).ErrorMessage(), "404");
}

// Adds the login that downloads use. The client keeps it in static state, so it is set before each
// test and taken away after it; otherwise it would reach later tests.
class WebDavFetchTest : public WebDavTest {
protected:
    void SetUp() override {
        // The base version sets the local folder, which these tests use too.
        WebDavTest::SetUp();
        WebDavClient::SetDownloadCredential(WebDavClient::Credential{User(), Password()});
    }
    void TearDown() override { WebDavClient::SetDownloadCredential(std::nullopt); }
};

TEST_F(WebDavFetchTest, APostFetchIntoAFileStreamsTheBodyWithTheDownloadLogin) {
    // 3145735 bytes: several megabytes with an odd remainder, so the last piece of the body is a
    // short one.
    server.WriteFile("big.bin", 3 * 1024 * 1024 + 7);
    // The target already exists with other text, so the comparison below also shows that the old
    // content is gone.
    WriteText(local / "big.bin", "an older file");
    const Result result =
        Await(WebDavClient::DownloadFile(server.Url("/davpost/big.bin"), (local / "big.bin").string()));
    ASSERT_TRUE(result.Success()) << result.ErrorMessage();
    EXPECT_EQ(ReadText(local / "big.bin"), ReadText(server.FilesDir() / "big.bin"));
    const auto log = LogOf(1);
    // This fetch is a POST that still carries a Depth header of "1", and its login is the download
    // credential, since the call itself takes none.
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].authorization, WebDavClient::GetAuth(User(), Password()));
    EXPECT_EQ(log[0].depth, "1");
    // The first line carries the HTTP status and is written for failures too; the second appears
    // after a successful fetch, as the next test shows by its absence.
    EXPECT_TRUE(HasLog("downloadFile 111:200"));
    EXPECT_TRUE(HasLog("downloadFile 222:"));
}

// The status line is logged with 404, the second log line is missing, and no empty file is left at
// the target.
TEST_F(WebDavFetchTest, AFailedPostFetchWritesNoFile) {
    const Result result =
        Await(WebDavClient::DownloadFile(server.Url("/davpost/none.bin"), (local / "none.bin").string()));
    EXPECT_FALSE(result.Success());
    EXPECT_TRUE(HasLog("downloadFile 111:404"));
    EXPECT_FALSE(HasLog("downloadFile 222:"));
    EXPECT_FALSE(fs::exists(local / "none.bin"));
}

TEST_F(WebDavFetchTest, AContentFetchGivesTheTextAsItsMessage) {
    WriteText(server.FilesDir() / "hello.txt", "你好, server");
    const Result result = Await(WebDavClient::GetContentFromUrl(server.Url("/davpost/hello.txt")));
    ASSERT_TRUE(result.Success());
    // A successful fetch returns the body in ErrorMessage(), so callers must test Success() before
    // they take it for an error. The Chinese text must come through as UTF-8.
    EXPECT_EQ(result.ErrorMessage(), "你好, server");
    EXPECT_TRUE(HasLog("GetFileFromUrl3 111:200"));
    // Without the download login the share refuses.
    WebDavClient::SetDownloadCredential(std::nullopt);
    // The same URL worked a moment ago, so the missing login is the one difference.
    EXPECT_FALSE(Await(WebDavClient::GetContentFromUrl(server.Url("/davpost/hello.txt"))).Success());
}

// The FTP operations against pyftpdlib.
class FtpTest : public Orbina::Testing::EngineTest {
protected:
    FtpTest() : ftp("dev", "Ftp0123456789abc") {}
    void SetUp() override {
        // FTP has a credential of its own, apart from the download login, and it must match the
        // account the server was started with. It is static as well, so TearDown removes it.
        WebDavClient::SetCredential(WebDavClient::Credential{"dev", "Ftp0123456789abc"});
    }
    void TearDown() override { WebDavClient::SetCredential(std::nullopt); }

    // One report of the progress callback, with the thread noted at the moment of the call, since
    // it cannot be told afterwards.
    struct Call {
        int kind;
        float percent;
        bool onMainThread;
    };
    // Starts a download and steps frames until its last report.
    std::vector<Call> Download(const std::string& path, const fs::path& save) {
        // The callback holds a share of the list, so a report that arrives after a timeout still
        // finds it alive.
        auto calls = std::make_shared<std::vector<Call>>();
        WebDavClient::DownloadFtpFile(ftp.Url(path), save.string(), [calls](int kind, float percent) {
            calls->push_back(Call{kind, percent, Runtime::MainThread::IsMainThread()});
        });
        // Finished and failed both end the wait; progress does not. The empty test comes first
        // because back() needs an element.
        EXPECT_TRUE(Harness().RunUntil(
            [&] { return !calls->empty() && calls->back().kind != WebDavClient::kFtpProgress; }, 20.0));
        return *calls;
    }

    FtpServer ftp;
};

TEST_F(FtpTest, AListingGivesNamesOrFullUrlsInTheServersOrder) {
    ftp.WriteFile("pkgs/Alpha/Alpha.zip", "a");
    ftp.WriteFile("pkgs/Beta/Beta.zip", "b");
    ftp.WriteFile("pkgs/readme.txt", "r");
    auto names = WebDavClient::GetFtpListDirectory(ftp.Url("/pkgs"), false);
    // Sorted before comparing, so the test accepts the order in which the server lists the names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "readme.txt"}));
    auto full = WebDavClient::GetFtpListDirectory(ftp.Url("/pkgs"), true);
    std::sort(full.begin(), full.end());
    // With the flag set, each name is appended to the URL asked for; folders get no final slash.
    EXPECT_EQ(full, (std::vector<std::string>{ftp.Url("/pkgs/Alpha"), ftp.Url("/pkgs/Beta"),
                                              ftp.Url("/pkgs/readme.txt")}));
    const auto commands = ftp.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "USER dev"), commands.end());
    // The whole entry is compared: the server's log keeps this command without its argument.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "PASS"), commands.end());
    // Just the start is compared, because a path may follow the command.
    EXPECT_NE(std::find_if(commands.begin(), commands.end(),
                           [](const std::string& c) { return c.rfind("NLST", 0) == 0; }),
              commands.end());
}

// The listing runs within the call, so its failures are thrown straight at the caller. A missing
// folder and a refused login give an IOException, a wrong scheme an ArgumentException.
TEST_F(FtpTest, ListingFailuresReachTheCaller) {
    EXPECT_THROW(WebDavClient::GetFtpListDirectory(ftp.Url("/missing/"), false), Runtime::IOException);
    WebDavClient::SetCredential(WebDavClient::Credential{"dev", "wrong"});
    EXPECT_THROW(WebDavClient::GetFtpListDirectory(ftp.Url("/"), false), Runtime::IOException);
    // Only ftp and ftps reach the FTP operations.
    EXPECT_THROW(WebDavClient::GetFtpListDirectory("http://127.0.0.1/", false), Runtime::ArgumentException);
}

TEST_F(FtpTest, ADownloadReportsProgressOnTheMainThreadThenFinished) {
    std::string bytes(200, '\0');
    // Multiples of 7 do not repeat within 256 steps, so all 200 bytes differ and a lost, doubled
    // or moved piece shows in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    ftp.WriteFile("pkgs/P/P.zip", bytes);
    // None of these folders exists yet; the download has to make them.
    const fs::path save = Harness().Root() / "made/on/the/way/P.zip";
    const auto calls = Download("/pkgs/P/P.zip", save);
    // At least one progress report and the final one, which also keeps calls.size() - 2 below in
    // range.
    ASSERT_GE(calls.size(), 2u);
    float last = 0;
    // i + 1 < size leaves out the last report, which is of another kind and is checked by itself.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, WebDavClient::kFtpProgress);
        // Equal values are allowed: progress may repeat but not go back.
        EXPECT_GE(calls[i].percent, last);
        // Whole bytes of 200: a multiple of 0.5 %.
        EXPECT_FLOAT_EQ(calls[i].percent * 2, std::round(calls[i].percent * 2));
        last = calls[i].percent;
    }
    // The progress reaches 100 before the finish is reported, so the end is known by the kind and
    // not by the percentage.
    EXPECT_FLOAT_EQ(calls[calls.size() - 2].percent, 100.0f);
    EXPECT_EQ(calls.back().kind, WebDavClient::kFtpFinished);
    EXPECT_FLOAT_EQ(calls.back().percent, 100.0f);
    for (const auto& call : calls)
        EXPECT_TRUE(call.onMainThread);
    EXPECT_EQ(ReadText(save), bytes);
    // The size first, then the file, each named by its whole path.
    std::vector<std::string> transfer;
    for (const auto& command : ftp.Commands()) {
        // Login and other commands are dropped, so front and back are the first and last steps of
        // the transfer. The logged paths have no leading slash.
        if (command.starts_with("SIZE") || command.starts_with("RETR"))
            transfer.push_back(command);
    }
    ASSERT_FALSE(transfer.empty());
    EXPECT_EQ(transfer.front(), "SIZE pkgs/P/P.zip");
    EXPECT_EQ(transfer.back(), "RETR pkgs/P/P.zip");
}

TEST_F(FtpTest, AnEmptyFileFinishesWithoutProgressReports) {
    ftp.WriteFile("pkgs/empty.zip", "");
    const fs::path save = Harness().Root() / "empty.zip";
    const auto calls = Download("/pkgs/empty.zip", save);
    // With no bytes to count there is no percentage to report, so the finish is the single call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, WebDavClient::kFtpFinished);
    // The empty file is still created; success leaves a file whatever its size.
    EXPECT_TRUE(fs::exists(save));
}

TEST_F(FtpTest, AFailedDownloadReportsItsOwnKindAndLeavesNoFile) {
    ftp.WriteFile("pkgs/short.zip", std::string(100, 'x'));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/pkgs/missing.zip", "a file the server does not have"},
        {"/pkgs/short.zip", "fewer bytes than the server announced"}};
    for (const auto& [path, what] : cases) {
        SCOPED_TRACE(what);
        // Both cases use the same target, and the first must leave nothing there for the second to
        // find.
        const fs::path save = Harness().Root() / "out.zip";
        const auto calls = Download(path, save);
        ASSERT_FALSE(calls.empty());
        // Progress reports may come first, as some bytes can arrive before the failure; the last
        // report must be the failure, with the percentage back at 0.
        EXPECT_EQ(calls.back().kind, WebDavClient::kFtpFailed);
        EXPECT_FLOAT_EQ(calls.back().percent, 0.0f);
        for (const auto& call : calls)
            EXPECT_NE(call.kind, WebDavClient::kFtpFinished);
        // Bytes received before the failure must not remain under the target name, where they
        // would look like a whole download.
        EXPECT_FALSE(fs::exists(save));
        EXPECT_TRUE(HasLog("FTP download", Engine::LogType::Error));
    }
}

} // namespace
