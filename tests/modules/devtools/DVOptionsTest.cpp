// The developer options with a real FTP package server on loopback (pyftpdlib) and real archives:
// the package list and its refresh, installs with their titles, the unzip's skips and swap, the
// MD5 switch, and the console adapter scripts use.

#include "modules/devtools/DVOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>

#include "../../framework/FolderManager.h"
#include "../../framework/package/PackageFixture.h"
#include "devtools/webdav/WebDavClient.h"
#include "foundation/app/info/AppConfig.h"
#include "framework/package/TessaloomLoader.h"
#include "modules/devtools/DVDebuggerManager.h"
#include "platform/console/ConsoleOptions.h"
#include "platform/console/DebugConsole.h"
#include "platform/engine/Application.h"
#include "platform/engine/SceneManager.h"
#include "subapps/core/SubAppSystem.h"
#include "support/EngineHarness.h"
#include "support/FtpServer.h"

namespace {

namespace fs = std::filesystem;
using Console::ConsoleOptions;
using Orbina::DevTools::WebDavClient;

// Runs the developer options against a local FTP server, from a button press to the files on disk.
// The main fixture writes an apk that names the project, points the sub-app system at a package
// folder, and gives server and client the same login before OnStartup registers the buttons. Cases
// put archives on the server or on disk with MakeZip, press buttons by label or call UnZipFile,
// step frames until the work ends, then check titles, logs and files. A smaller fixture covers the
// console adapter without a server.
struct Entry {
    std::string name;
    std::string content;
    // For a link, content is the path it points to.
    bool symlink = false;
};

// An archive holding exactly these entry names (Python's zipfile writes any name as given).
void MakeZip(const fs::path& archive, const std::vector<Entry>& entries) {
    fs::create_directories(archive.parent_path());
    const fs::path script = archive.string() + ".py";
    {
        // The inner scope closes the stream, so the script is fully written before Python reads
        // it.
        std::ofstream out(script);
        out << "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
        for (const auto& e : entries) {
            // std::quoted escapes quotes and backslashes just as a Python string literal expects,
            // so the name ..\z.lua arrives unchanged. A line break would end the literal early, so
            // names and contents must stay on one line.
            out << "i = zipfile.ZipInfo(" << std::quoted(e.name) << ")\n";
            // The entry is marked as made on Unix, with the file mode in the upper 16 bits of its
            // attributes; octal 120000 in that mode means a symbolic link.
            if (e.symlink)
                out << "i.create_system = 3\ni.external_attr = 0o120777 << 16\n";
            out << "z.writestr(i, " << std::quoted(e.content) << ")\n";
        }
        out << "z.close()\n";
    }
    // If Python fails, the ASSERT leaves before the remove below and the script stays on disk
    // beside the archive.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script.string() + "' '" + archive.string() + "'").c_str()),
              0);
    fs::remove(script);
}

// A missing file reads as an empty string, so comparing with non-empty text also checks that the
// file exists.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DVOptionsTest : public Orbina::Testing::EngineTest {
protected:
    DVOptionsTest() : ftp("dev", "Ftp0123456789abc") {}

    void SetUp() override {
        // The apk holds a single properties file; its project name is the "hub" in the server
        // paths below.
        const fs::path apk = Harness().PackagePath() / "base.apk";
        Orbina::StreamingAssets::Testing::ZipWithCommand(
            apk, {{"assets/V2dApp/Config/application.properties.txt", "application.project_name=hub\n"}});
        Engine::Application::SetDataPath(apk.string());
        // The loader and the configuration are set up again only after the data path points at
        // this case's apk, since the project name has to come from there.
        Orbina::StreamingAssets::TessaloomLoader::ReInitialize();
        Orbina::App::AppConfig::ReSet();
        root = Harness().PersistentPath() / "V2dApp";
        // Packages count as installed when they have a folder under root, so a case can fake an
        // install by creating one.
        Orbina::SubAppSys::SubAppSystem::Configure([this](auto& shell) {
            shell.subAppManager = std::make_shared<LauncherTesting::FolderManager>(root);
        });
        WebDavClient::SetCredential(WebDavClient::Credential{"dev", "Ftp0123456789abc"});
        DVOptions::PackageServerBase = ftp.Url("/pkgs/");
        DVOptions::OnStartup();
        options = DVOptions::Current();
    }
    // The credential is static and would otherwise carry over into later tests.
    void TearDown() override { WebDavClient::SetCredential(std::nullopt); }

    // Puts a package archive on the server: pkgs/hub/android/<P>/<P>.zip.
    void ServePackage(const std::string& name, const std::vector<Entry>& entries) {
        // For B this writes pkgs/hub/android/B/B.zip, the path the install asks the server for.
        MakeZip(ftp.Root() / "pkgs/hub/android" / name / (name + ".zip"), entries);
    }
    std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        for (const auto& a : ConsoleOptions::Actions(DVOptions::kPackageManageCategory))
            labels.push_back(a.label);
        return labels;
    }
    // The label is a button's fixed key, while its title changes as the install goes on. After an
    // install the button is therefore still found as "B 未下载" although it shows "B已安装". The
    // fallback text makes a missing button readable in a failed comparison.
    std::string Title(const std::string& label) {
        for (const auto& a : ConsoleOptions::Actions(DVOptions::kPackageManageCategory)) {
            if (a.label == label)
                return a.buttonTitle;
        }
        return "(no button)";
    }
    void Refresh() {
        ASSERT_TRUE(
            ConsoleOptions::Press(DVOptions::kPackageConfigCategory, DVOptions::kUpdatePackageListLabel));
    }
    // Taps a package's button and steps frames until its install has ended.
    void InstallByTap(const std::string& name, const std::string& label) {
        ASSERT_TRUE(ConsoleOptions::Press(DVOptions::kPackageManageCategory, label));
        // This relies on the install being marked as running by the time Press returns; otherwise
        // the wait would end before any work was done.
        EXPECT_TRUE(Harness().RunUntil([&] { return !options->IsInstalling(name); }, 20.0));
    }
    // Runs an unzip to its end: the percents reported, and whether it failed.
    std::pair<std::vector<float>, bool> Unzip(const fs::path& zip, const fs::path& save) {
        // The callback shares ownership of the list, so a report that comes after the wait has
        // timed out still has somewhere to go.
        auto percents = std::make_shared<std::vector<float>>();
        auto task =
            options->UnZipFile(zip.string(), save.string(), [percents](float p) { percents->push_back(p); });
        EXPECT_TRUE(Harness().RunUntil([&] { return task.IsCompleted(); }, 20.0));
        return {*percents, task.IsFaulted()};
    }
    // Folders beside `save` that an unzip left behind.
    int Leftovers(const fs::path& save) {
        // Working folders are recognised by a dot and the target's name, such as ".B..." for B.
        // The parent folder must exist, or the iterator throws.
        int n = 0;
        for (const auto& entry : fs::directory_iterator(save.parent_path()))
            n += entry.path().filename().string().starts_with("." + save.filename().string());
        return n;
    }

    Orbina::Testing::FtpServer ftp;
    fs::path root;
    std::shared_ptr<DVOptions> options;
};

TEST_F(DVOptionsTest, TheContainerRegistersTheRefreshButtonAndTheMD5Switch) {
    const auto actions = ConsoleOptions::Actions(DVOptions::kPackageConfigCategory);
    ASSERT_EQ(actions.size(), 1u);
    // The text is spelled out here, while Refresh presses the button through the constant, so a
    // changed label shows up in this case.
    EXPECT_EQ(actions[0].label, "列表刷新");
    const auto switches = ConsoleOptions::Switches(DVOptions::kPackageConfigCategory);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0].label, "忽略版本校验");
    // Nothing is listed before the first refresh.
    EXPECT_TRUE(Labels().empty());
    // A second start-up keeps the one container.
    DVOptions::OnStartup();
    // Another container would make this pointer differ from the one SetUp kept.
    EXPECT_EQ(DVOptions::Current(), options);
}

TEST_F(DVOptionsTest, TheMD5SwitchSetsTheSubAppSystemsFlagAndLogsIt) {
    ASSERT_TRUE(ConsoleOptions::Toggle(DVOptions::kPackageConfigCategory, DVOptions::kIgnoreMD5CheckLabel));
    EXPECT_TRUE(options->IgnoreMD5Check());
    EXPECT_TRUE(Orbina::SubAppSys::SubAppSystem::ignoreCheckMD5);
    EXPECT_TRUE(HasLog("IgnoreMD5Check:    True"));
    // The second toggle checks the way back and also leaves the static flag off for later cases.
    ASSERT_TRUE(ConsoleOptions::Toggle(DVOptions::kPackageConfigCategory, DVOptions::kIgnoreMD5CheckLabel));
    EXPECT_FALSE(Orbina::SubAppSys::SubAppSystem::ignoreCheckMD5);
    EXPECT_TRUE(HasLog("IgnoreMD5Check:    False"));
}

TEST_F(DVOptionsTest, ThePackageServerIsTheBaseTheProjectAndThePlatformFolder) {
    EXPECT_EQ(options->packageServer(), ftp.Url("/pkgs/hub/android"));
    // The options object already exists, so the changed path shows that the platform is read on
    // each call and not kept from start-up.
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(options->packageServer(), ftp.Url("/pkgs/hub/ios"));
    EXPECT_EQ(options->rootPath(), root.string());
}

TEST_F(DVOptionsTest, TheListShowsInstalledAndWaitingPackagesAndARefreshReplacesTheButtons) {
    fs::create_directories(root / "A");
    fs::create_directories(root / "C");
    // A is both installed and on the server and must be listed once, as installed; C is only
    // installed. The name with a control character is left out, while the one with a space stays.
    for (const char* name : {"A", "B", "bad\x01name", "with space"})
        ftp.WriteFile(std::string("pkgs/hub/android/") + name + "/x.txt", "x");
    // The second pass would find eight labels if a refresh added to the old buttons.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Refresh();
        auto labels = Labels();
        ASSERT_EQ(labels.size(), 4u);
        // Installed ones first (in the file system's order), then the server's.
        std::sort(labels.begin(), labels.begin() + 2);
        std::sort(labels.begin() + 2, labels.end());
        EXPECT_EQ(labels,
                  (std::vector<std::string>{"A 已安装", "C 已安装", "B 未下载", "with space 未下载"}));
        EXPECT_EQ(Title("B 未下载"), "B 未下载");
    }
}

TEST_F(DVOptionsTest, AServerListingFailureReachesTheCallerAfterTheInstalledPackages) {
    fs::create_directories(root / "A");
    WebDavClient::SetCredential(WebDavClient::Credential{"dev", "wrong"});
    // The method is called directly, without a button, so the exception can be caught here.
    // Installed packages are listed before the server is asked, which is why A is there
    // afterwards.
    EXPECT_THROW(options->UpdatPackageList(), Runtime::IOException);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"A 已安装"}));
}

TEST_F(DVOptionsTest, ATapInstallsThePackageWithItsProgressInTheTitle) {
    ServePackage("B",
                 {{"main.lua", "print(1)"}, {"img/a.png", "png"}, {"LICENSE", "skipped"}, {"b.json", "{}"}});
    // The existing folder makes this a reinstall, so the button's label already says installed.
    fs::create_directories(root / "B");
    std::ofstream(root / "B/stale.txt") << "from the last install";
    Refresh();
    InstallByTap("B", "B 已安装");
    EXPECT_EQ(Title("B 已安装"), "B已安装");
    EXPECT_EQ(ReadText(root / "B/main.lua"), "print(1)");
    EXPECT_EQ(ReadText(root / "B/img/a.png"), "png");
    EXPECT_FALSE(fs::exists(root / "B/LICENSE"));
    // The old file is gone because the new folder replaces the old one; unpacking over it would
    // have kept the file.
    EXPECT_FALSE(fs::exists(root / "B/stale.txt"));
    EXPECT_FALSE(fs::exists(root / "B.zip"));
    EXPECT_EQ(Leftovers(root / "B"), 0);
    EXPECT_TRUE(HasLog("download: " + ftp.Url("/pkgs/hub/android/B/B.zip")));
    EXPECT_TRUE(HasLog("下载完成： " + (root / "B.zip").string()));
    EXPECT_TRUE(HasLog("安装完成： B"));
}

TEST_F(DVOptionsTest, TapsDuringAnInstallAreIgnored) {
    ServePackage("B", {{"main.lua", "print(1)"}});
    ftp.WriteFile("pkgs/hub/android/B/other.txt", "listed as well");
    Refresh();
    ASSERT_TRUE(ConsoleOptions::Press(DVOptions::kPackageManageCategory, "B 未下载"));
    // No frame runs between the taps, so the second meets an install that has not ended. Press
    // still succeeds because the button exists; the tap just starts nothing.
    ASSERT_TRUE(ConsoleOptions::Press(DVOptions::kPackageManageCategory, "B 未下载"));
    EXPECT_TRUE(Harness().RunUntil([&] { return !options->IsInstalling("B"); }, 20.0));
    int retrievals = 0;
    for (const auto& command : ftp.Commands())
        retrievals += command.starts_with("RETR");
    // One retrieval in all also shows that other.txt, though listed, is not downloaded.
    EXPECT_EQ(retrievals, 1);
    EXPECT_EQ(Title("B 未下载"), "B已安装");
}

TEST_F(DVOptionsTest, AFailedDownloadShowsItAndStartsNoUnzip) {
    // The package folder is on the server, so the package is listed, but Gone.zip is not in it and
    // the download fails.
    ftp.WriteFile("pkgs/hub/android/Gone/readme.txt", "no archive here");
    fs::create_directories(root / "Gone");
    std::ofstream(root / "Gone/kept.txt") << "installed";
    Refresh();
    InstallByTap("Gone", "Gone 已安装");
    EXPECT_EQ(Title("Gone 已安装"), "Gone下载失败");
    EXPECT_FALSE(fs::exists(root / "Gone.zip"));
    EXPECT_EQ(ReadText(root / "Gone/kept.txt"), "installed");
    EXPECT_FALSE(HasLog("下载完成"));
}

TEST_F(DVOptionsTest, AnArchiveOfFourFilesReportsAQuarterAtATime) {
    MakeZip(Harness().Root() / "p.zip", {{"a.lua", "a"}, {"b.lua", "b"}, {"c/d.lua", "d"}, {"e.txt", "e"}});
    const auto [percents, failed] = Unzip(Harness().Root() / "p.zip", root / "P");
    EXPECT_FALSE(failed);
    // Four entries give 100 / 4 = 25 each. These floats are exact, so plain equality works.
    EXPECT_EQ(percents, (std::vector<float>{25, 50, 75, 100}));
    EXPECT_EQ(ReadText(root / "P/c/d.lua"), "d");
}

TEST_F(DVOptionsTest, UnsafeAndUnwantedEntriesAreSkippedButCounted) {
    MakeZip(Harness().Root() / "p.zip", {{"__MACOSX/a.png", "mac"},
                                         {"img/.DS_Store", "ds"},
                                         {"img/", ""},
                                         {"LICENSE", "text"},
                                         {"../x.lua", "escape"},
                                         {"img/../../y.lua", "escape"},
                                         {"/abs.lua", "absolute"},
                                         {"..\\z.lua", "backslash"},
                                         {"link.lua", "/etc/passwd", true},
                                         {"img/a.png", "kept"}});
    const auto [percents, failed] = Unzip(Harness().Root() / "p.zip", root / "P");
    EXPECT_FALSE(failed);
    // Ten entries give ten reports, though only img/a.png is written: a skipped entry moves the
    // progress on as well.
    ASSERT_EQ(percents.size(), 10u);
    EXPECT_FLOAT_EQ(percents.back(), 100.0f);
    EXPECT_EQ(ReadText(root / "P/img/a.png"), "kept");
    // Listing everything under P also catches a file with an odd name, such as ..\z.lua, which is
    // one plain file name on Linux.
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(root / "P"))
        written.push_back(fs::relative(entry.path(), root / "P").string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"img", "img/a.png"}));
    // From root/P the entry ../x.lua would land here.
    EXPECT_FALSE(fs::exists(root / "x.lua"));
    EXPECT_FALSE(fs::exists(Harness().PersistentPath() / "y.lua"));
    EXPECT_FALSE(fs::exists("/abs.lua"));
}

TEST_F(DVOptionsTest, ABadArchiveLeavesTheInstalledPackageAsItWas) {
    fs::create_directories(root / "P");
    std::ofstream(root / "P/old.lua") << "installed";
    // An archive that does not open, and one whose second entry is cut short.
    std::ofstream(Harness().Root() / "junk.zip") << "not a zip at all";
    MakeZip(Harness().Root() / "cut.zip", {{"a.lua", "a"}, {"b.lua", std::string(4000, 'b')}});
    {
        std::string bytes = ReadText(Harness().Root() / "cut.zip");
        // Python's zipfile stores entries uncompressed by default, so the 4000 letters stand in
        // the archive as they are and can be found.
        const auto at = bytes.find(std::string(4000, 'b'));
        ASSERT_NE(at, std::string::npos);
        // Changing one byte keeps every size and offset right, so the archive opens and a.lua
        // unpacks; the failure comes only while b.lua is read.
        bytes[at + 10] = 'X'; // the CRC no longer matches
        std::ofstream(Harness().Root() / "cut.zip", std::ios::binary | std::ios::trunc) << bytes;
    }
    for (const char* zip : {"junk.zip", "cut.zip"}) {
        SCOPED_TRACE(zip);
        const auto [percents, failed] = Unzip(Harness().Root() / zip, root / "P");
        EXPECT_TRUE(failed);
        EXPECT_EQ(ReadText(root / "P/old.lua"), "installed");
        // The first entry was good, but nothing of a failed unzip may reach the installed folder.
        EXPECT_FALSE(fs::exists(root / "P/a.lua"));
        EXPECT_EQ(Leftovers(root / "P"), 0);
    }
}

TEST_F(DVOptionsTest, AnEmptyArchiveCompletesAtAHundred) {
    MakeZip(Harness().Root() / "empty.zip", {});
    const auto [percents, failed] = Unzip(Harness().Root() / "empty.zip", root / "E");
    EXPECT_FALSE(failed);
    // Without entries there is no step to report, so the single 100 has to be sent on its own.
    EXPECT_EQ(percents, (std::vector<float>{100}));
}

// The buttons a case adds call back into that case.
class DVDebuggerManagerTest : public ::testing::Test {
protected:
    void TearDown() override { ConsoleOptions::Clear(); }
};

TEST_F(DVDebuggerManagerTest, InitStartsTheConsoleOnceAndKeepsItAcrossScenes) {
    // This fixture has no engine of its own; the scene load and the frames below need one.
    Orbina::Testing::EngineHarness engine;
    using Orbina::Modules::DVDebugger::DVDebuggerManager;
    DVDebuggerManager::Init();
    const auto console = Console::DebugConsole::Current();
    ASSERT_TRUE(console);
    DVDebuggerManager::Init();
    EXPECT_EQ(Console::DebugConsole::Current(), console);
    Engine::SceneManager::RegisterScene("Other", [](Engine::Scene&) {});
    Engine::SceneManager::LoadScene("Other");
    engine.StepFrames(2);
    // The reference would be false had the scene load destroyed the console.
    EXPECT_TRUE(console);
}

TEST_F(DVDebuggerManagerTest, FromMethodAddsAButtonThatRunsTheCallback) {
    using Orbina::Modules::DVDebugger::DVDebuggerManager;
    int runs = 0;
    const auto option = DVDebuggerManager::FromMethod("Reload", [&] { ++runs; });
    // Leaving out the last two arguments gives the category "Default" and priority 0.
    EXPECT_EQ(option.category, "Default");
    EXPECT_EQ(option.priority, 0);
    DVDebuggerManager::FromMethod(
        "Later", [] {}, "Tools", 5);
    DVDebuggerManager::FromMethod(
        "First", [] {}, "Tools", -1);
    ASSERT_TRUE(ConsoleOptions::Press("Default", "Reload"));
    EXPECT_EQ(runs, 1);
    const auto tools = ConsoleOptions::Actions("Tools");
    ASSERT_EQ(tools.size(), 2u);
    // "First" was added second but has priority -1 against 5, so lower numbers come first whatever
    // the order of adding.
    EXPECT_EQ(tools[0].label, "First");
}

} // namespace
