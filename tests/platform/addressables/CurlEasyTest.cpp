// The process's one libcurl set-up against a real nginx on loopback (plain and TLS).

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/engine/networking/CurlEasy.h"
#include "platform/runtime/Exceptions.h"
#include "support/NginxServer.h"

namespace {

using Engine::Networking::CurlEasy;
using Engine::Networking::CurlPolicy;
using Orbina::Testing::NginxServer;

// What is left of a transfer once its handle is gone. A status of 0 means that no response
// arrived.
struct Outcome {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    bool downgradeRefused = false;
};

// The write callback for libcurl, with `out` being the std::string set as CURLOPT_WRITEDATA. The
// data comes in pieces without a terminating zero, so it is appended by length. Returning fewer
// bytes than were offered would make libcurl fail the transfer with a write error.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One transfer under the policy; `caFile` trusts the test server's own certificate.
Outcome Fetch(const std::string& url, const CurlPolicy& policy = {}, const std::string& caFile = "") {
    // Making the handle does not fail for a refused scheme; the error shows up as the result of
    // the transfer, which the scheme test below relies on.
    CurlEasy easy(url, policy);
    Outcome outcome;
    // Without a file the default trust stays in place, and the test server's self-signed
    // certificate is then refused.
    if (!caFile.empty()) {
        curl_easy_setopt(easy.Handle(), CURLOPT_CAINFO, caFile.c_str());
    }
    curl_easy_setopt(easy.Handle(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy.Handle(), CURLOPT_WRITEDATA, &outcome.body);
    // The code is kept and not asserted, since several callers expect the transfer to fail.
    outcome.code = curl_easy_perform(easy.Handle());
    curl_easy_getinfo(easy.Handle(), CURLINFO_RESPONSE_CODE, &outcome.status);
    // Read before returning, while `easy` still exists.
    outcome.downgradeRefused = easy.DowngradeRefused();
    return outcome;
}

class CurlEasyTest : public ::testing::Test {
protected:
    // The server starts at the first call and is shared by the tests of this fixture. They
    // therefore write files of different names, and clear the access log before a check that reads
    // it.
    NginxServer& Server() {
        static NginxServer server(NginxServer::Options{.tls = true});
        return server;
    }
};

// With the default policy the tenth redirect is still followed and the eleventh fails the
// transfer. A limit of 0 is different: the 302 itself becomes a successful result. A step from
// https to http is aborted even if the chain began on plain http, while the step up to https is
// followed.
TEST_F(CurlEasyTest, RedirectsStopAtTenHopsAndNeverLeaveTls) {
    Server().WriteFile("a.txt", 1000, 3);
    // Read back from disk, so the expected body is whatever the server has to send.
    const std::string file = Orbina::Testing::ReadFileBytes(Server().FilesDir() / "a.txt");
    const std::string ca = Server().CertFile().string();
    const struct {
        const char* name;
        std::string url;
        CurlPolicy policy;
        CURLcode code;
        long status;
        std::string body;
        bool downgrade;
    } cases[] = {
        {"tls with the trusted certificate", Server().TlsUrl("/files/a.txt"), {}, CURLE_OK, 200, file, false},
        {"ten hops", Server().Url("/hops/10"), {}, CURLE_OK, 200, "arrived", false},
        {"eleven hops", Server().Url("/hops/11"), {}, CURLE_TOO_MANY_REDIRECTS, 302, "", false},
        {"no hops wanted", Server().Url("/hops/1"), {.maxRedirects = 0}, CURLE_OK, 302, "", false},
        {"https to http", Server().TlsUrl("/tohttp/a.txt"), {}, CURLE_ABORTED_BY_CALLBACK, 302, "", true},
        {"http to https to http",
         Server().Url("/tohttps/a.txt"),
         {},
         CURLE_ABORTED_BY_CALLBACK,
         302,
         "",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases fetch the same file legitimately, and their log entries would fail the
        // downgrade check below.
        Server().ClearAccessLog();
        // The certificate is passed for plain addresses too, because a chain that starts on http
        // may step up to TLS.
        auto outcome = Fetch(c.url, c.policy, ca);
        EXPECT_EQ(outcome.code, c.code) << curl_easy_strerror(outcome.code);
        EXPECT_EQ(outcome.status, c.status);
        // A redirect answer may carry a page of the server's own, so the empty body in the 302
        // rows is not an expectation.
        if (c.status == 200) {
            EXPECT_EQ(outcome.body, c.body);
        }
        EXPECT_EQ(outcome.downgradeRefused, c.downgrade);
        if (c.downgrade) {
            // The plain hop got no request.
            for (const auto& entry : Server().AccessLog("GET")) {
                EXPECT_NE(entry.uri, "/files/a.txt");
            }
        }
    }
}

// The first case of the redirect test fetches over TLS from this same server with its certificate
// trusted and succeeds, so what makes the difference here is the missing trust.
TEST_F(CurlEasyTest, TlsPeersAreVerified) {
    Server().WriteFile("b.txt", 10, 4);
    // The self-signed certificate is not trusted by default.
    auto outcome = Fetch(Server().TlsUrl("/files/b.txt"));
    // Which error it is stays open. What matters is that the handshake failed before any response:
    // no status and no bytes.
    EXPECT_NE(outcome.code, CURLE_OK);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.body.empty());
}

// `plain` is the answer under the default policy and `withFtp` the answer with allowFtp set, which
// adds ftp and ftps to the web schemes without replacing them. The scheme is matched without
// regard to case and as a whole word: HTTPS passes, httpx does not.
TEST_F(CurlEasyTest, OnlyHttpAndHttpsUnlessFtpIsAskedFor) {
    const struct {
        const char* url;
        bool plain;
        bool withFtp;
    } cases[] = {
        {"http://127.0.0.1/", true, true},    {"HTTPS://127.0.0.1/", true, true},
        {"ftp://127.0.0.1/", false, true},    {"ftps://127.0.0.1/", false, true},
        {"file:///etc/passwd", false, false}, {"gopher://x/", false, false},
        {"httpx://127.0.0.1/", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CurlEasy::IsAllowedUrl(c.url), c.plain);
        EXPECT_EQ(CurlEasy::IsAllowedUrl(c.url, {.allowFtp = true}), c.withFtp);
    }
    // A refused scheme also fails inside libcurl, before anything is sent.
    EXPECT_EQ(Fetch("file:///etc/passwd").code, CURLE_UNSUPPORTED_PROTOCOL);
    // The code tells the two failures apart: had libcurl tried to connect to port 1, a connection
    // error would be expected instead of an unsupported protocol.
    EXPECT_EQ(Fetch("ftp://127.0.0.1:1/x").code, CURLE_UNSUPPORTED_PROTOCOL);
}

TEST_F(CurlEasyTest, HeaderInjectionIsRefused) {
    // Line breaks would start a new header, and a space, colon or zero byte does not belong in a
    // name. The strings with a zero byte are built with their length; otherwise "v\0w" would
    // shrink to the valid value "v".
    const struct {
        std::string name;
        std::string value;
    } refused[] = {
        {"X-A", "v\r\nX-Injected: 1"},
        {"X-A", "v\nX"},
        {"X-A", std::string("v\0w", 3)},
        {"X-A\r\nX-B", "v"},
        {"X A", "v"},
        {"X:A", "v"},
        {"", "v"},
        {std::string("X\0A", 3), "v"},
    };
    Server().WriteFile("c.txt", 10, 5);
    // One handle takes all the refused headers and then makes a real request, so a refusal must
    // leave it usable.
    CurlEasy easy(Server().Url("/files/c.txt"));
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name + "|" + c.value);
        EXPECT_FALSE(CurlEasy::IsValidHeader(c.name, c.value));
        EXPECT_THROW(easy.AddHeader(c.name, c.value), Runtime::ArgumentException);
    }
    // Both ends of a byte range count, so 0-3 asks for 4 of the file's 10 bytes. The body size
    // shows that the header had its effect.
    easy.AddHeader("Range", "bytes=0-3");
    std::string body;
    curl_easy_setopt(easy.Handle(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy.Handle(), CURLOPT_WRITEDATA, &body);
    Server().ClearAccessLog();
    ASSERT_EQ(curl_easy_perform(easy.Handle()), CURLE_OK);
    EXPECT_EQ(body.size(), 4u);
    // nginx writes its log line after the answer is out: wait for it.
    auto gets = Server().AccessLog("GET");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends at the first logged request or after ten seconds, so a missing entry fails the
    // assertion below and does not hang the run.
    while (gets.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gets = Server().AccessLog("GET");
    }
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].range, "bytes=0-3");
}

// The process does not link libcurl: the first use opens it. Other cases of this program use it
// first, so the check runs in a process of its own, started afresh (not forked from this one).
TEST(CurlLibraryTest, LibcurlIsOpenedByItsFirstUse) {
    // The style is a setting of the whole program, so it is saved here and put back at the end for
    // other death tests.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // RTLD_NOLOAD asks whether the library is already loaded without loading it, so the probe does
    // not spoil its own answer. No request is sent: making the handle has to be enough. The exit
    // code gives the verdict, and the messages on stderr say which half failed. _Exit ends the
    // child without running static destructors.
    EXPECT_EXIT(
        {
            const bool before = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr;
            CurlEasy easy("http://127.0.0.1/");
            const bool made = easy.Handle() != nullptr;
            const bool after = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr;
            if (before)
                std::fputs("libcurl was open before its first use\n", stderr);
            if (!made || !after)
                std::fputs("the first use did not open libcurl\n", stderr);
            std::_Exit(!before && made && after ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Option values of every type (long, pointer, function, 64-bit offset, blob) and answers of every
// type (long, text, offset, pointer, double) pass through to libcurl unchanged.
TEST_F(CurlEasyTest, EveryKindOfOptionAndInformationReachesLibcurl) {
    Server().WriteFile("kinds.txt", 1000, 9);
    const std::string file = Orbina::Testing::ReadFileBytes(Server().FilesDir() / "kinds.txt");
    // Not const, because curl_blob takes a pointer to non-const data.
    std::string cert = Orbina::Testing::ReadFileBytes(Server().CertFile());
    const std::string url = Server().TlsUrl("/files/kinds.txt");
    CurlEasy easy(url);
    CURL* h = easy.Handle();
    std::string body;
    int tag = 0;
    curl_blob ca{cert.data(), cert.size(), CURL_BLOB_COPY};
    // This takes the place of the certificate file in Fetch(). If the blob did not arrive, the TLS
    // transfer below would fail.
    ASSERT_EQ(curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(h, CURLOPT_WRITEDATA, &body), CURLE_OK);
    // The option is read as a curl_off_t, and a variadic call does not convert a plain int to it,
    // hence the cast. Starting at 600 of 1000 bytes leaves the last 400.
    ASSERT_EQ(curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(600)), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(h, CURLOPT_PRIVATE, &tag), CURLE_OK);
    ASSERT_EQ(curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L), CURLE_OK);
    ASSERT_EQ(curl_easy_perform(h), CURLE_OK);
    EXPECT_EQ(body, file.substr(600));

    long status = 0;
    char* effective = nullptr;
    curl_off_t received = 0;
    void* privateData = nullptr;
    // Starts below zero, so an answer that is not written fails the last check.
    double seconds = -1;
    ASSERT_EQ(curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
    ASSERT_EQ(curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective), CURLE_OK);
    ASSERT_EQ(curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &received), CURLE_OK);
    ASSERT_EQ(curl_easy_getinfo(h, CURLINFO_PRIVATE, &privateData), CURLE_OK);
    ASSERT_EQ(curl_easy_getinfo(h, CURLINFO_TOTAL_TIME, &seconds), CURLE_OK);
    // 206 is partial content: the server honoured the offset and did not send the whole file.
    EXPECT_EQ(status, 206);
    // The text belongs to the handle and is not freed here. The null check is there because a
    // std::string cannot be built from a null pointer.
    EXPECT_EQ(std::string(effective ? effective : ""), url);
    EXPECT_EQ(received, 400);
    // The address itself has to come back, which shows that the pointer passed both ways
    // unchanged.
    EXPECT_EQ(privateData, &tag);
    EXPECT_GE(seconds, 0.0);
}

} // namespace
