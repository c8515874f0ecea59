/*
 * Answers the sub-app manager interface with fixed values, so that only a sub-app's folder depends
 * on its id. Each sub-app counts as installed, up to date and verified, and the deletes leave the
 * disk alone.
 */
#pragma once
// A sub-app manager for the launcher's tests: every sub-app's folder lies under one root.

#include <filesystem>
#include <string>

#include "subapps/core/ISubAppManager.h"

namespace LauncherTesting {

class FolderManager : public Orbina::SubAppSys::ISubAppManager {
public:
    explicit FolderManager(std::filesystem::path root) : root_(std::move(root)) {}
    std::string ProjectCode() const override { return ""; }
    std::string ResourceRoot() const override { return root_.string(); }
    bool IsTestMode() const override { return false; }
    void SetIsTestMode(bool) override {}
    // With the root "/data" and the id "Game" this gives "/data/Game". Nothing checks that the
    // folder exists, and an absolute id would replace the root altogether.
    std::string GetSubAppResourceRoot(const std::string& id) override { return (root_ / id).string(); }
    void Delete(const std::string&) override {}
    void DeleteTemp(const std::string&) override {}
    bool IsInstalled(const std::string&) override { return true; }
    Runtime::Task<bool> NeedsUpdate(const std::string&) override {
        return Runtime::Task<>::FromResult(false);
    }
    bool CheckMD5(const std::string&, bool) override { return true; }
    bool IsBuildInModule(const std::string&) override { return false; }
    // Null means there is no download to follow, so code under test must not get as far as using
    // one.
    std::shared_ptr<Orbina::SubAppSys::ISubAppDownloadDetail> Download(const std::string&) override {
        return nullptr;
    }
    std::optional<std::string> LoadVsersion(const std::string&) override { return std::nullopt; }
    std::int32_t GetModuleSizeByte(const std::string&) override { return 0; }

private:
    std::filesystem::path root_;
};

} // namespace LauncherTesting
