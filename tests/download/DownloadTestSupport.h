#pragma once
// Shared pieces of the download tests: a fixture with a fresh engine, the module started, a real
// nginx on loopback, frame stepping paced on the wall clock, and small file helpers.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "download/Bootstrapper.h"
#include "download/DL.h"
#include "download/Default/ChecksumVerifiers.h"
#include "download/Default/DownloadActivity.h"
#include "download/Default/DownloadTokens.h"
#include "foundation/scheduler/Bootstrapper.h"
#include "support/EngineHarness.h"
#include "support/NginxServer.h"

namespace Orbina::DownLoad::Testing {

inline std::string Md5Hex(const std::string& bytes) {
    Default::ChecksumVerifierMD5 md5;
    if (!bytes.empty()) {
        md5.Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0,
                  static_cast<std::int32_t>(bytes.size()));
    }
    return md5.GetResult();
}

// Writes a part file as an earlier run left it: the header of section [start, start + length)
// with `tag`, then `data` (the bytes of the section present so far).
inline void WritePart(const std::string& path, std::int64_t start, std::int64_t length,
                      const std::string& tag, const std::string& data) {
    std::string part("XDL", 3);
    for (std::int64_t v : {start, length}) {
        for (int b = 0; b < 8; ++b) {
            part += static_cast<char>((v >> (8 * b)) & 0xFF);
        }
    }
    part += static_cast<char>(tag.size());
    part += tag;
    part += data;
    std::ofstream(path, std::ios::binary) << part;
}

// The error kind and message text of a download's exception ("" when there is none).
inline std::string ErrorText(const std::exception_ptr& error) {
    if (!error) {
        return "";
    }
    return Runtime::ExceptionMessage(error);
}

inline std::optional<DL::ErrorType> ErrorKind(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const DL::DownloadErrorException& e) {
        return e.ErrorType();
    } catch (...) {
        return std::nullopt;
    }
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        App::Util::Bootstrapper::AddBootstrapper("DL", std::make_shared<DownLoad::Bootstrapper>());
        requestTimeout_ = DL::defaultRequestTimeout(); // the first touch starts the module
    }
    // Nothing of the module may outlive the engine: every download is stopped and wound down. The
    // request time-out is the process's: a case's short one would cut a later case's slow transfer.
    void TearDown() override {
        Default::DownloadTokens::CancelAll();
        EXPECT_TRUE(Settle()) << Default::DownloadActivity::Count() << " pieces of download work left";
        DL::defaultRequestTimeout() = requestTimeout_;
    }

    Orbina::Testing::EngineHarness& Engine() { return engine_; }
    Orbina::Testing::NginxServer& Server() {
        if (!server_) {
            server_ = std::make_unique<Orbina::Testing::NginxServer>();
        }
        return *server_;
    }
    std::string Dest(const std::string& name) const { return (engine_.Root() / "out" / name).string(); }

    // Steps frames paced on the wall clock (so 100 ms polls take about 100 ms) until `done` or
    // `seconds` ran out.
    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0) {
        return engine_.RunUntil(done, seconds);
    }
    // Steps frames for a while (for suites that wait on the frame loop itself).
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }
    // Steps frames until no download work is left: runs ended, readers gone, files closed.
    bool Settle() {
        return RunUntil([] { return Default::DownloadActivity::Count() == 0; });
    }

    // Returns once nginx has logged every request that ended before this call: a request of our
    // own is sent after them and waited for (the single nginx process logs in order).
    void SettleLog() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(Server().Port()));
        const std::size_t before = Server().AccessLog("OPTIONS").size();
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            const std::string request = "OPTIONS /settle HTTP/1.0\r\n\r\n";
            (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char buffer[512];
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        }
        ::close(fd);
        EXPECT_GT(WaitForLog("OPTIONS", before + 1).size(), before);
    }

    // Waits (without frames) for nginx to have logged `count` requests of `method`.
    // nginx logs a request the client dropped only once it notices, which under load takes a while.
    std::vector<Orbina::Testing::AccessEntry> WaitForLog(const std::string& method, std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            auto entries = Server().AccessLog(method);
            if (entries.size() >= count) {
                return entries;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Server().AccessLog(method);
    }

private:
    Orbina::Testing::EngineHarness engine_;
    std::unique_ptr<Orbina::Testing::NginxServer> server_;
    float requestTimeout_ = 0;
};

} // namespace Orbina::DownLoad::Testing
