/*
 * Fills the debug console with buttons that list and install sub-app packages. OnStartup makes one
 * shared instance, and Register adds the refresh button and the MD5 switch. A refresh compares the
 * folders on disk with the server's listing and gives each accepted name a button through
 * CreateOptions. A tap runs Install, whose download callback hands the archive to RunUnzip, and
 * UnZipFile does the unpacking and the folder swap. The label a button was created with stays its
 * key for title changes and removal, and installing_ holds a package's name from Install until
 * EndInstall.
 */
#include "modules/devtools/DVOptions.h"

#include <stdlib.h>

#include <filesystem>

#include "devtools/webdav/WebDavClient.h"
#include "foundation/app/info/AppConfig.h"
#include "platform/console/ConsoleOptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"
#include "subapps/core/SubAppId.h"
#include "subapps/core/SubAppSystem.h"
#include "subapps/core/SubAppZip.h"

namespace {

namespace fs = std::filesystem;
using Orbina::DevTools::WebDavClient;
using Orbina::SubAppSys::SubAppZip;

// A name from the server's listing that may become a folder and file name under the root.
bool IsPlainName(const std::string& name) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xE5 would read as -27, fall
    // below 0x20 and get the whole name refused. Only control characters are handled here; the
    // rest of the rule is left to IsSafe.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return Orbina::SubAppSys::SubAppId::IsSafe(name);
}

// The target of an entry below the save folder, or nothing when the entry is skipped.
std::optional<std::vector<std::string>> EntryTarget(const SubAppZip::Reader& reader, std::size_t index) {
    const std::string name = reader.Name(index);
    if (name.starts_with("__MACOSX") || name.ends_with(".DS_Store") || name.ends_with('/') ||
        reader.IsSymlink(index))
        return std::nullopt;
    auto parts = SubAppZip::EntryParts(name);
    if (!parts || parts->empty())
        return std::nullopt;
    // A target without a file extension (no dot, or a dot only at the end) is skipped.
    const std::string& last = parts->back();
    // "LICENSE" has no dot and "notes." ends in one, so both are skipped; ".config" passes,
    // because characters follow its dot.
    const auto dot = last.rfind('.');
    if (dot == std::string::npos || dot + 1 == last.size())
        return std::nullopt;
    return parts;
}

// A new empty folder beside `target`, named after it.
fs::path MakeSibling(const fs::path& target, const char* kind) {
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + kind + "-XXXXXX")).string();
    // mkdtemp writes its chosen characters over the X's in pattern's own buffer, so pattern then
    // holds the path of the folder made: for root/abc and ".old", root/.abc.old- plus six
    // characters. Sharing the target's parent keeps the later renames inside one directory.
    if (!::mkdtemp(pattern.data()))
        throw Runtime::IOException("Cannot make a folder beside " + target.string());
    return pattern;
}

// Puts `fresh` in the place of `target`, the old content removed once the new one is there.
void SwapIn(const fs::path& fresh, const fs::path& target) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose destination is gone still counts as
    // present and is moved aside below.
    if (!fs::exists(fs::symlink_status(target, ec))) {
        fs::rename(fresh, target);
        return;
    }
    const fs::path old = MakeSibling(target, ".old");
    // MakeSibling was needed for the unique name only. The empty folder goes so that the rename
    // also works when the target is a plain file, which cannot be renamed onto a folder.
    fs::remove(old);
    fs::rename(target, old);
    try {
        fs::rename(fresh, target);
    } catch (...) {
        // Puts the old content back. The error code keeps a failure here from replacing the
        // exception that is rethrown next.
        fs::rename(old, target, ec);
        throw;
    }
    // The new content is already in place, so a failed clean-up is ignored and does not turn the
    // swap into an error.
    fs::remove_all(old, ec);
}

std::string Percent(float percent) {
    // The cast cuts the fraction off: 66.67 shows as "66%", and 99.9 does not yet show as "100%".
    return std::to_string(static_cast<int>(percent)) + "%";
}

} // namespace

void DVOptions::OnStartup() {
    if (current_)
        return;
    current_ = std::make_shared<DVOptions>();
    // Has to follow the assignment: Register copies current_ into the weak pointer its callbacks
    // lock, and an empty one would make every tap do nothing.
    current_->Register();
}

std::string DVOptions::packageServer() const {
    const bool ios = Engine::Application::Platform() == Engine::RuntimePlatform::IPhonePlayer;
    // No separator is put between the base and the project name, so the base must bring its own
    // slash: "base/" and "demo" give "base/demo/android". A missing project_name counts as empty
    // text.
    return PackageServerBase + Orbina::App::AppConfig::App()->GetString("project_name").value_or("") + "/" +
           (ios ? "ios" : "android");
}

std::string DVOptions::rootPath() const {
    const auto manager = Orbina::SubAppSys::SubAppSystem::GetSubAppManager();
    if (!manager)
        throw Runtime::InvalidOperationException(
            "No sub-app manager is installed, so there is no package folder.");
    return manager->ResourceRoot();
}

void DVOptions::SetIgnoreMD5Check(bool value) {
    // The value is held twice: the console switch reads the member back, while the sub-app system
    // has its own static flag. Setting one without the other would make the switch show the wrong
    // state.
    _ignoreMD5Check = value;
    Orbina::SubAppSys::SubAppSystem::ignoreCheckMD5 = value;
    Engine::Debug::Log(std::string("IgnoreMD5Check:    ") + (value ? "True" : "False"));
}

void DVOptions::Register() {
    // The console's callbacks hold the instance weakly, so a registered button does not keep it
    // alive; once it is gone a tap does nothing and the switch reads as off.
    std::weak_ptr<DVOptions> self = current_;
    Console::ConsoleOptions::AddAction(Console::ActionOption{kUpdatePackageListLabel, kPackageConfigCategory,
                                                             0, kUpdatePackageListLabel, [self] {
                                                                 if (const auto options = self.lock())
                                                                     options->UpdatPackageList();
                                                             }});
    Console::ConsoleOptions::AddSwitch(Console::BoolOption{kIgnoreMD5CheckLabel, kPackageConfigCategory,
                                                           [self] {
                                                               const auto options = self.lock();
                                                               return options && options->IgnoreMD5Check();
                                                           },
                                                           [self](bool value) {
                                                               if (const auto options = self.lock())
                                                                   options->SetIgnoreMD5Check(value);
                                                           }});
}

void DVOptions::UpdatPackageList() {
    // Removal goes by the label used at creation, not by the title, which an install may have
    // changed since. This must run before the list is cleared, as the labels are stored nowhere
    // else here.
    for (const PackageOption& option : _tempOptions)
        Console::ConsoleOptions::Remove(kPackageManageCategory, option.label);
    _tempOptions.clear();
    const fs::path root = rootPath();
    // directory_iterator throws on a folder that does not exist, which would be the case before
    // the first install.
    fs::create_directories(root);
    std::set<std::string> installed;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (!entry.is_directory())
            continue;
        const std::string name = entry.path().filename().string();
        installed.insert(name);
        CreateOptions(name, name + kInstalledSuffix);
    }
    std::set<std::string> listed;
    for (const std::string& name : WebDavClient::GetFtpListDirectory(packageServer(), false)) {
        if (!IsPlainName(name)) {
            if (!name.empty())
                Engine::Debug::LogWarning(
                    "Package list: skipping a server name that is not one plain folder name");
            continue;
        }
        // A package on disk already has its button, and insert reports false for a name the server
        // lists twice, so neither gets a second one.
        if (installed.count(name) > 0 || !listed.insert(name).second)
            continue;
        CreateOptions(name, name + kNotDownloadedSuffix);
    }
}

void DVOptions::CreateOptions(const std::string& packageName, const std::string& text) {
    std::weak_ptr<DVOptions> self = current_;
    // The name and label are captured by value, because the references passed in end long before a
    // tap.
    Console::ConsoleOptions::AddAction(
        Console::ActionOption{text, kPackageManageCategory, 0, text, [self, packageName, text] {
                                  if (const auto options = self.lock())
                                      options->Install(packageName, text);
                              }});
    _tempOptions.push_back(PackageOption{text, packageName});
}

void DVOptions::SetTitle(const std::string& label, const std::string& title) const {
    Console::ConsoleOptions::SetButtonTitle(kPackageManageCategory, label, title);
}

void DVOptions::Install(const std::string& packageName, const std::string& label) {
    if (IsInstalling(packageName) || !Orbina::SubAppSys::SubAppId::Check(packageName, "Package install"))
        return;
    // Everything that builds the paths comes before the insert into installing_: rootPath can
    // throw, and a name inserted earlier would stay marked and block later taps.
    std::string server = packageServer();
    if (!server.ends_with('/'))
        server += '/';
    const std::string url = server + packageName + "/" + packageName + ".zip";
    const std::string root = rootPath();
    const std::string zip = (fs::path(root) / (packageName + ".zip")).string();
    const std::string save = (fs::path(root) / packageName).string();
    // Marked before the download starts, so that the callback's EndInstall finds the name to erase
    // however early it runs.
    installing_.insert(packageName);
    SetTitle(label, packageName + "下载 0%");
    Engine::Debug::Log("download: " + url);
    std::weak_ptr<DVOptions> self = current_;
    WebDavClient::DownloadFtpFile(url, zip, [self, packageName, label, zip, save](int kind, float percent) {
        const auto options = self.lock();
        if (!options)
            return;
        // A failed download ends the install here: the partial archive is deleted, with a missing
        // file ignored, and the name is released so that another tap can try again.
        if (kind == WebDavClient::kFtpFailed) {
            options->SetTitle(label, packageName + "下载失败");
            std::error_code ec;
            fs::remove(zip, ec);
            options->EndInstall(packageName);
            return;
        }
        options->SetTitle(label, packageName + "下载 " + Percent(percent));
        // Any other kind only moves the percentage; the finished one goes on to unpacking, and the
        // package stays marked until RunUnzip ends.
        if (kind != WebDavClient::kFtpFinished)
            return;
        Engine::Debug::Log("下载完成： " + zip);
        options->RunUnzip(packageName, label, zip, save);
    });
}

// The strings are taken by value because the coroutine can outlive the download callback whose
// captures they come from.
Runtime::Task<> DVOptions::RunUnzip(std::string packageName, std::string label, std::string zip,
                                    std::string save) {
    std::weak_ptr<DVOptions> self = current_;
    auto progress = [self, packageName, label, zip](float percent) {
        const auto options = self.lock();
        if (!options)
            return;
        options->SetTitle(label, packageName + "解压 " + Percent(percent));
        // UnZipFile reports 100 only after the new folder is in place, so reaching it means
        // installed: the archive can go and the package is released.
        if (percent < 100.0f)
            return;
        options->SetTitle(label, packageName + "已安装");
        Engine::Debug::Log("安装完成： " + packageName);
        std::error_code ec;
        fs::remove(zip, ec);
        options->EndInstall(packageName);
    };
    std::string failure;
    try {
        co_await UnZipFile(zip, save, progress);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure.empty())
        co_return;
    // The title keeps its last text and the archive stays for a look.
    Engine::Debug::LogError("Unpacking " + zip + " failed: " + failure);
    if (const auto options = self.lock())
        options->EndInstall(packageName);
}

Runtime::Task<> DVOptions::UnZipFile(std::string zipPath, std::string savePath,
                                     std::function<void(float)> callback) {
    // Shared, because each extraction step holds the reader too while it runs as a task of its
    // own.
    auto reader = std::make_shared<SubAppZip::Reader>(zipPath);
    fs::path target = fs::path(savePath).lexically_normal();
    // "root/P/" has an empty file name; its parent is "root/P". Without this step the sibling
    // folder would be made inside the package folder itself.
    if (!target.has_filename())
        target = target.parent_path();
    fs::create_directories(target.parent_path());
    const fs::path fresh = MakeSibling(target, ".unzip");
    const std::size_t total = reader->Count();
    try {
        // Each entry is awaited before the next starts. With 4 entries the loop reports 25, 50 and
        // 75; with none it is passed over and an empty folder is swapped in.
        for (std::size_t index = 0; index < total; ++index) {
            if (auto parts = EntryTarget(*reader, index)) {
                auto extract = [reader, index, folder = fresh.string(), parts = std::move(*parts)] {
                    reader->ExtractTo(index, folder, parts);
                };
                co_await Runtime::Task<>::Run(extract);
            }
            // The last report follows the swap below.
            if (callback && index + 1 < total)
                callback(static_cast<float>(index + 1) / static_cast<float>(total) * 100.0f);
        }
        SwapIn(fresh, target);
    } catch (...) {
        std::error_code ec;
        // Covers a failed entry, a failed swap and a throwing callback alike: the half-written
        // folder is removed and the first error goes on to the caller.
        fs::remove_all(fresh, ec);
        throw;
    }
    if (callback)
        callback(100.0f);
}
