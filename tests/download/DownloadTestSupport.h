#pragma once
// Shared pieces of the download tests: a fixture with a fresh engine, the module started, a real
// nginx on loopback, frame stepping paced on the wall clock, and small file helpers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "download/Bootstrapper.h"
#include "download/DL.h"
#include "download/Default/ChecksumVerifiers.h"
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
        (void)DL::defaultRequestTimeout(); // the first touch starts the module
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
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }

    // Waits (without frames) for nginx to have logged `count` requests of `method`.
    std::vector<Orbina::Testing::AccessEntry> WaitForLog(const std::string& method, std::size_t count) {
        for (int i = 0; i < 200; ++i) {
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
};

} // namespace Orbina::DownLoad::Testing
