#pragma once
// The developer options of the in-game debug console (it exists only when the host reports debug
// mode; the launcher's start-up creates it through OnStartup). Besides the sub-app system's MD5
// switch (for the run only: nothing of it is stored) it manages sub-app packages: the refresh
// button lists the packages installed under the sub-app resource root and those waiting on the
// developer package server, one button each; a tap on a package's button installs it (FTP
// download, unzip, progress in the button's title).
//
// Names from the server's listing must be one plain path component (not empty, not "." or "..",
// no "/", "\", NUL or control characters); others are skipped. An install downloads
// "<server>/<P>/<P>.zip" into "<root>/<P>.zip" and unpacks it into a fresh sibling folder that
// replaces "<root>/<P>" only once every entry is written, so a bad archive leaves the installed
// package as it was. Taps on a package whose install is running are ignored.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/Task.h"

class DVOptions {
public:
    // Categories and labels in the console.
    static constexpr const char* kPackageConfigCategory = "子包配置";
    static constexpr const char* kPackageManageCategory = "子包管理";
    static constexpr const char* kUpdatePackageListLabel = "列表刷新";
    static constexpr const char* kIgnoreMD5CheckLabel = "忽略版本校验";
    static constexpr const char* kInstalledSuffix = " 已安装";
    static constexpr const char* kNotDownloadedSuffix = " 未下载";

    // The developer package server's base folder URL (an FTP URL): a setting, empty until set.
    static inline std::string PackageServerBase;

    // Creates the run's container (once) and registers its options with the console.
    static void OnStartup();
    // The run's container, or none before OnStartup.
    static const std::shared_ptr<DVOptions>& Current() { return current_; }

    // PackageServerBase, the configuration's "project_name", "/" and "ios" on an iOS player or
    // "android" otherwise.
    std::string packageServer() const;
    // The sub-app manager's resource root; InvalidOperationException without a manager.
    std::string rootPath() const;

    // Replaces the package buttons: installed folders first (file-system order), then the server's
    // names not installed (server order). A failing server listing reaches the caller after the
    // installed packages are listed.
    void UpdatPackageList();
    // Adds one package button labelled text, whose tap installs packageName.
    void CreateOptions(const std::string& packageName, const std::string& text);
    // Unpacks zipPath into savePath (see above). After each entry, written or skipped, the callback
    // gets the share of entries done (x 100); an archive without entries gives 100. Entries are
    // skipped when their target has no file extension (folders, "LICENSE"), begins with
    // "__MACOSX", ends with ".DS_Store", is a symbolic link, or would not lie inside savePath.
    // Completes after the swap; a failure faults the task, leaving savePath as it was.
    Runtime::Task<> UnZipFile(std::string zipPath, std::string savePath,
                              std::function<void(float)> callback = nullptr);

    bool IgnoreMD5Check() const { return _ignoreMD5Check; }
    // Stores the value, sets the sub-app system's MD5 switch to it and logs
    // "IgnoreMD5Check:    True" (or False) to the engine log.
    void SetIgnoreMD5Check(bool value);

    // Whether an install of the package is running.
    bool IsInstalling(const std::string& packageName) const { return installing_.count(packageName) > 0; }

private:
    struct PackageOption {
        std::string label;
        std::string packageName;
    };

    void Register();
    void Install(const std::string& packageName, const std::string& label);
    // Unpacks a downloaded package, its progress in the button's title; never faults.
    Runtime::Task<> RunUnzip(std::string packageName, std::string label, std::string zip, std::string save);
    void SetTitle(const std::string& label, const std::string& title) const;
    void EndInstall(const std::string& packageName) { installing_.erase(packageName); }

    static inline std::shared_ptr<DVOptions> current_;
    std::vector<PackageOption> _tempOptions;
    std::set<std::string> installing_;
    bool _ignoreMD5Check = false;
};
