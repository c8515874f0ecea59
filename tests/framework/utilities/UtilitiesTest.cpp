// The guarded file operations and their failure texts, paths and listings, timestamps, the
// routine runner, the tween helper and the debugger's member listing.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/utilities/CoroutineRunner.h"
#include "framework/utilities/GameUtility.h"
#include "framework/utilities/GlidexExtension.h"
#include "framework/utilities/LuaDebugTool.h"
#include "framework/utilities/TimeUtilities.h"
#include "platform/engine/Application.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InternetReachability.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Transform.h"
#include "platform/engine/WaitInstructions.h"
#include "platform/engine/ui/Input.h"
#include "platform/tween/Tweening.h"
#include "support/EngineHarness.h"

namespace {

using namespace Orbina::Framework;
namespace fs = std::filesystem;
using G = GameUtility;

// Plain standard streams do the setup and the content checks here, so a case can prepare a file,
// or look at one, without relying on the guarded operation it is testing.
class UtilitiesTest : public Orbina::Testing::EngineTest {
protected:
    fs::path Dir(const std::string& name) { return Harness().Root() / name; }
    // Parent folders are made first because opening a stream does not create them. Binary mode
    // keeps carriage returns and line feeds exactly as given, which the line-ending cases depend
    // on.
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A missing file reads as an empty string, because a stream that failed to open is already at
    // its end. A case that cares whether the file exists has to check that separately.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Only entries at error level count. The failure texts passed in mostly stop at "with err = "
    // or "with err: ", so the system's own wording of the cause is not pinned.
    bool Logged(const std::string& text) { return HasLog(text, Engine::LogType::Error); }
};

// Text, lines and bytes go to the same path in turn. The folders a/b do not exist before the first
// write, so that call has to create them.
TEST_F(UtilitiesTest, GuardedWritesCreateFoldersAndReplaceWholeFiles) {
    const auto file = Dir("a/b/c.txt").string();
    EXPECT_TRUE(G::SafeWriteAllText(file, "first"));
    EXPECT_EQ(G::SafeReadAllText(file), std::optional<std::string>("first"));
    EXPECT_TRUE(G::SafeWriteAllLines(file, {"x", "y"}));
    // Each line, the last included, ends in a line feed. These four bytes replace the five of
    // "first", so a write that did not cut the old file off would leave a trailing "t". Reading
    // back gives two lines, not three: the final feed opens no further line.
    EXPECT_EQ(Read(file), "x\ny\n");
    EXPECT_EQ(G::SafeReadAllLines(file), (std::optional<std::vector<std::string>>({"x", "y"})));
    EXPECT_TRUE(G::SafeWriteAllBytes(file, {0, 1, 2}));
    EXPECT_EQ(G::SafeReadAllBytes(file), (std::optional<G::Bytes>({0, 1, 2})));
    // Nothing to do: empty paths and missing files.
    EXPECT_FALSE(G::SafeWriteAllText("", "x"));
    // The result is an empty optional, which is different from an optional holding an empty
    // string; that is what an existing but empty file would have to give.
    EXPECT_FALSE(G::SafeReadAllText(""));
    EXPECT_FALSE(G::SafeReadAllBytes(Dir("none.txt").string()));
    // None of the three calls above counts as a failure, so the error log has to be untouched at
    // this point.
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Error), 0);
}

// A full disk: a tiny file system of its own (mounting needs root; skipped otherwise).
TEST_F(UtilitiesTest, AFullDiskIsAWarningForBytesAndAFailureForTextAndKeepsTheOldFile) {
    const auto disk = Dir("small-disk");
    fs::create_directories(disk);
    if (::mount("orbina-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    // The unmount sits in a destructor because a failed ASSERT returns from the function at once.
    // It is created only after the mount has succeeded, so a skipped run never tries to unmount
    // anything.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    const auto file = (disk / "save.bin").string();
    ASSERT_TRUE(G::SafeWriteAllBytes(file, {7, 8, 9}));
    // One mebibyte is sixteen times the 64k the file system holds, so the write is bound to run
    // out of room, whatever the block size.
    const G::Bytes big(1 << 20, 0x5a);
    EXPECT_FALSE(G::SafeWriteAllBytes(file, big));
    EXPECT_TRUE(HasLog("Disk full.", Engine::LogType::Warning));
    // This count must come before the text write below, which does log an error. Running out of
    // room while writing bytes leaves only the warning.
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Error), 0);
    EXPECT_FALSE(G::SafeWriteAllText(file, std::string(1 << 20, 'x')));
    EXPECT_TRUE(Logged("SafeWriteAllText failed! path = " + file + " with err = Disk full."));
    // The old content stays and no temporary file is left behind.
    EXPECT_EQ(G::SafeReadAllBytes(file), (std::optional<G::Bytes>({7, 8, 9})));
    // One entry means save.bin alone; a leftover partial file from either failed write would make
    // it two or more.
    EXPECT_EQ(std::distance(fs::directory_iterator(disk), fs::directory_iterator()), 1);
}

TEST_F(UtilitiesTest, GuardedOperationsLogTheirFailureTextsAndNeverRaise) {
    // A regular file in the middle of a path stops even root from creating anything below it, so
    // these failures do not depend on who runs the test.
    Write(Dir("blocker"), "a file where a folder should be");
    const std::string blocked = (Dir("blocker") / "x.txt").string();
    struct Case {
        bool ok;
        std::string text;
    };
    // The operations run while this array is being filled, so all their log entries exist before
    // the loop starts. The wording is matched as it stands and varies by operation: rename and the
    // deletes write "with err: ", the others "with err = ".
    const Case cases[] = {
        {G::SafeWriteAllBytes(blocked, {1}), "SafeWriteAllBytes failed! path = " + blocked + " with err = "},
        {G::SafeWriteAllLines(blocked, {"a"}),
         "SafeWriteAllLines failed! path = " + blocked + " with err = "},
        {G::SafeWriteAllText(blocked, "a"), "SafeWriteAllText failed! path = " + blocked + " with err = "},
        {G::SafeReadAllText(Dir("").string()).has_value(),
         "SafeReadAllText failed! path = " + Dir("").string() + " with err = "},
        {G::SafeClearDir(blocked), "SafeClearDir failed! path = " + blocked + " with err = "},
        {G::SafeCopyFile(Dir("blocker").string(), blocked),
         "SafeCopyFile failed! formFile = " + Dir("blocker").string() + ", toFile = " + blocked +
             ", with err = "},
        {G::SafeRenameFile(Dir("blocker").string(), (Dir("missing") / "y").string()),
         "SafeRenameFile failed! path = " + Dir("blocker").string() + " with err: "},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.ok) << c.text;
        EXPECT_TRUE(Logged(c.text)) << c.text;
    }
    // A folder that cannot be emptied.
    const auto locked = Dir("locked");
    // Removing a file needs write permission on the folder that holds it, not on the file. Mode
    // 0500 on the inner folder therefore protects f from deletion, and the mode is restored at the
    // end so that the tree can be removed again.
    Write(locked / "inner" / "f", "x");
    ::chmod((locked / "inner").c_str(), 0500);
    // Root ignores permission bits, so for root both deletes would succeed and the expectations
    // below would not hold.
    const bool asRoot = ::geteuid() == 0;
    if (!asRoot) {
        EXPECT_FALSE(G::SafeDeleteDir(locked.string()));
        EXPECT_TRUE(Logged("SafeDeleteDir failed! path = " + locked.string() + " with err: "));
        EXPECT_FALSE(G::SafeDeleteFile((locked / "inner" / "f").string()));
        EXPECT_TRUE(
            Logged("SafeDeleteFile failed! path = " + (locked / "inner" / "f").string() + " with err: "));
    }
    ::chmod((locked / "inner").c_str(), 0700);
}

TEST_F(UtilitiesTest, RenameAndCopyReplaceTheTargetWithoutDeletingItFirst) {
    const auto source = Dir("s.txt"), target = Dir("t.txt");
    // A missing source: rename has nothing to do, copy fails.
    EXPECT_TRUE(G::SafeRenameFile(source.string(), target.string()));
    // Unlike rename, copy promises that the target exists afterwards, so a missing source has to
    // be reported as false.
    EXPECT_FALSE(G::SafeCopyFile(source.string(), target.string()));
    // An empty source path is refused, while a path that merely names no file, as two lines up, is
    // accepted.
    EXPECT_FALSE(G::SafeRenameFile("", target.string()));
    Write(target, "old");
    Write(source, "new");
    // The target stays whole when the copy cannot happen (a folder as source counts as missing).
    EXPECT_FALSE(G::SafeCopyFile(Dir("").string(), target.string()));
    EXPECT_EQ(Read(target), "old");
    // Neither deep nor deep/er exists yet, so the copy has to create the whole chain of folders
    // for its target.
    EXPECT_TRUE(G::SafeCopyFile(source.string(), (Dir("deep/er") / "t.txt").string()));
    EXPECT_EQ(Read(Dir("deep/er/t.txt")), "new");
    // The target already holds "old" here. The rename must replace it rather than refuse, and
    // afterwards the source name is gone.
    EXPECT_TRUE(G::SafeRenameFile(source.string(), target.string()));
    EXPECT_EQ(Read(target), "new");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_TRUE(G::SafeDeleteFile(target.string()));
    EXPECT_TRUE(G::SafeDeleteFile(target.string())); // already gone
    EXPECT_TRUE(G::SafeDeleteDir(Dir("deep").string()));
    EXPECT_FALSE(fs::exists(Dir("deep")));
    // Clearing a folder that does not exist creates it, so after a true answer the caller can
    // count on an empty folder being there.
    EXPECT_TRUE(G::SafeClearDir(Dir("fresh").string()));
    EXPECT_TRUE(fs::is_directory(Dir("fresh")));
}

TEST_F(UtilitiesTest, PathsExtensionsAndListings) {
    EXPECT_EQ(G::FormatToVireoPath("a\\b\\c"), "a/b/c");
    EXPECT_EQ(G::FormatToSysFilePath("a/b"), "a\\b");
    // Separators are swapped one for one and runs are not collapsed: two backslashes become two
    // slashes.
    EXPECT_EQ(G::Normalize(std::string("a\\\\b\\c")), std::optional<std::string>("a//b/c"));
    EXPECT_EQ(G::Normalize(std::string()), std::optional<std::string>(""));
    // An absent path stays absent, while the empty string above stays an empty string; the two
    // must not be merged.
    EXPECT_FALSE(G::Normalize(std::nullopt));
    EXPECT_EQ(G::GetFileExtension("x/Photo.PNG"), ".png");
    EXPECT_EQ(G::GetFileExtension("x/none"), "");
    // The tree holds four files, and two folders below the root: sub and sub/deeper. The counts
    // further down follow from that.
    const auto root = Dir("tree");
    Write(root / "a.LUA", "");
    Write(root / "sub" / "b.lua", "");
    Write(root / "sub" / "c.txt", "");
    Write(root / "sub" / "deeper" / "d.Lua.bytes", "");
    auto lua = G::GetSpecifyFilesInFolder(root.string(), std::vector<std::string>{".lua"});
    ASSERT_TRUE(lua);
    EXPECT_EQ(lua->size(), 2u); // a.LUA is kept: the file's extension is lowered
    // Only the file's extension is lowered, not the filter. ".LUA" is compared with ".lua" and
    // matches nothing, so callers have to pass lower-case extensions.
    auto capitals = G::GetSpecifyFilesInFolder(root.string(), std::vector<std::string>{".LUA"});
    EXPECT_TRUE(capitals->empty());
    EXPECT_EQ(G::GetSpecifyFilesInFolder(root.string(), std::vector<std::string>{".lua"}, true)->size(), 2u);
    EXPECT_EQ(G::GetAllFilesInFolder(root.string())->size(), 4u);
    // A plain string is a wildcard pattern for the whole file name, applied in subfolders too.
    EXPECT_EQ(G::GetSpecifyFilesInFolder(root.string(), std::string("*.txt"))->size(), 1u);
    // The question mark stands for one character and case counts here: b.lua matches, a.LUA does
    // not, although the extension filter above accepts both.
    EXPECT_EQ(G::GetSpecifyFilesInFolder(root.string(), std::string("?.lua"))->size(), 1u);
    EXPECT_EQ(G::GetAllDirsInFolder(root.string())->size(), 2u);
    EXPECT_FALSE(G::GetAllFilesInFolder(""));
    // This call takes a file path and creates its parent folder, without the file; the next one
    // takes the folder itself.
    G::CheckFileAndCreateDirWhenNeeded((Dir("made") / "f.txt").string());
    EXPECT_TRUE(fs::is_directory(Dir("made")));
    G::CheckDirAndCreateWhenNeeded(Dir("made2").string());
    EXPECT_TRUE(fs::is_directory(Dir("made2")));
    Engine::Application::SetDataPath("/data/app");
    // The data path at the front is exchanged for "Assets" and the rest is kept. A path outside
    // the data path gives an empty optional.
    EXPECT_EQ(G::FullPathToAssetPath("/data/app/Scenes/A.scene"),
              std::optional<std::string>("Assets/Scenes/A.scene"));
    EXPECT_FALSE(G::FullPathToAssetPath("/elsewhere/A.scene"));
}

TEST_F(UtilitiesTest, AFileExtensionRunsFromTheNamesLastDotUnlessThatDotEndsIt) {
    // The rule differs from std::filesystem, where ".hidden" has no extension and "name." has the
    // extension ".". A dot in a folder name does not count: "dir.d/file" has none.
    const std::pair<const char*, const char*> cases[] = {
        {"x/Photo.PNG", ".png"}, {"a.b.Lua", ".lua"}, {"x/none", ""},
        {".hidden", ".hidden"},  {"x/.Git", ".git"},  {"name.", ""},
        {"dir.d/file", ""},      {"dir.d/", ""},      {"", ""},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(G::GetFileExtension(path), extension) << path;
    // The listing by extensions goes by the same rule.
    const auto root = Dir("dotted");
    Write(root / ".lua", "");
    Write(root / "plain.", "");
    auto lua = G::GetSpecifyFilesInFolder(root.string(), std::vector<std::string>{".lua"});
    ASSERT_TRUE(lua);
    // Only the file named .lua may come back, since its whole name is its extension; "plain." ends
    // in its dot and so has no extension at all.
    EXPECT_EQ(*lua, std::vector<std::string>{(root / ".lua").string()});
}

TEST_F(UtilitiesTest, ReadLinesEndAtFeedsReturnsOrBothAndLeaveTheByteOrderMarkOut) {
    using Lines = std::vector<std::string>;
    // A return directly followed by a feed is one ending, so "a\r\r\nb" splits after the first
    // return and again after the pair, with an empty line between. The mark's literal is split
    // from "first" because the f would otherwise be read as another hex digit of the last escape.
    const std::pair<std::string, Lines> cases[] = {
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\xEF\xBB\xBF"
         "first\nsecond",
         {"first", "second"}},
        {"", {}},
        {"\n", {""}},
    };
    const auto file = Dir("lines.txt");
    for (const auto& [content, lines] : cases) {
        Write(file, content);
        EXPECT_EQ(G::SafeReadAllLines(file.string()), std::optional<Lines>(lines)) << content;
    }
}

TEST_F(UtilitiesTest, GuardedOperationsWithNothingToDoTouchNothingAndLogNothing) {
    const auto folder = Dir("kept");
    const auto file = Dir("kept.txt");
    Write(folder / "inside.txt", "in");
    Write(file, "file");
    const std::string target = Dir("target.txt").string();
    struct Case {
        const char* what;
        bool answer;
        bool expected;
    };
    // A path of the wrong kind counts as missing. Deleting or renaming something missing is
    // already done and answers true; copying it cannot be done and answers false, still without a
    // log entry. All six calls run while the array is filled, before the checks below.
    const Case cases[] = {
        {"delete a folder as a file", G::SafeDeleteFile(folder.string()), true},
        {"delete a file as a folder", G::SafeDeleteDir(file.string()), true},
        {"rename a folder as a file", G::SafeRenameFile(folder.string(), target), true},
        {"copy a folder as a file", G::SafeCopyFile(folder.string(), target), false},
        {"clear an empty path", G::SafeClearDir(""), true},
        {"delete an empty path", G::SafeDeleteFile(""), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.what;
    EXPECT_EQ(Read(folder / "inside.txt"), "in");
    EXPECT_EQ(Read(file), "file");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Error), 0);
}

TEST_F(UtilitiesTest, PlatformNetworkSleepAndChildren) {
    // Only the macOS player reports "OSX". The macOS editor and the Linux player answer "Windows",
    // like the Windows editor.
    const std::pair<Engine::RuntimePlatform, const char*> platforms[] = {
        {Engine::RuntimePlatform::Android, "Android"},
        {Engine::RuntimePlatform::IPhonePlayer, "IOS"},
        {Engine::RuntimePlatform::WindowsEditor, "Windows"},
        {Engine::RuntimePlatform::LinuxPlayer, "Windows"},
        {Engine::RuntimePlatform::OSXEditor, "Windows"},
        {Engine::RuntimePlatform::OSXPlayer, "OSX"},
    };
    for (const auto& [platform, name] : platforms) {
        Engine::Application::SetPlatform(platform);
        EXPECT_EQ(G::GetPlatform(), name);
    }
    Engine::InternetReachability::Set(Engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(G::GetInternet(), 1);
    G::NeverSleep();
    EXPECT_EQ(Engine::Screen::SleepTimeout(), -1);
    // Root gets A first and then a T of its own, while A holds another T. Search order decides
    // between them: going down into A before looking at Root's second child finds the deeper one,
    // so a level-by-level search would fail this case.
    auto root = Engine::GameObject::Create("Root").Lock();
    auto a = Engine::GameObject::Create("A").Lock();
    a->Transform()->SetParent(root->Transform());
    auto target = Engine::GameObject::Create("T").Lock();
    target->Transform()->SetParent(a->Transform());
    auto late = Engine::GameObject::Create("T").Lock();
    late->Transform()->SetParent(root->Transform());
    EXPECT_EQ(G::FindChildRecursion(root->Transform().Lock(), "T"), target->Transform().Lock());
    EXPECT_FALSE(G::FindChildRecursion(root->Transform().Lock(), "none"));
    // Without a touch the engine's touch query fails.
    Engine::Input::Reset();
    EXPECT_THROW(G::IsPointerOverGameObject(), Runtime::ArgumentOutOfRangeException);
}

TEST_F(UtilitiesTest, TimestampsAreUnsignedSecondsWrappedBelow1970) {
    EXPECT_EQ(TimeUtilities::ToTimeStamp(Runtime::DateTime(1970, 1, 1)), 0u);
    // One second before the epoch is -1, which wraps to 2^32 - 1 = 4294967295 in an unsigned
    // 32-bit value.
    EXPECT_EQ(TimeUtilities::ToTimeStamp(Runtime::DateTime(1969, 12, 31, 23, 59, 59)), 4294967295u);
    EXPECT_EQ(TimeUtilities::ToTimeStamp(Runtime::DateTime(2001, 9, 9, 1, 46, 40)), 1000000000u);
    // Past 2038 still fits the unsigned range.
    EXPECT_EQ(TimeUtilities::ToTimeStamp(Runtime::DateTime(2100, 1, 1)), 4102444800u);
    EXPECT_EQ(TimeUtilities::FromTimeStamp(1000000000u), Runtime::DateTime(2001, 9, 9, 1, 46, 40));
    EXPECT_EQ(TimeUtilities::TimeStampToString(Runtime::DateTime(2001, 9, 9, 1, 46, 40)), "1000000000");
    EXPECT_EQ(TimeUtilities::TimeStampFromString("4294967295"), TimeUtilities::FromTimeStamp(4294967295u));
    // Wrapping applies to dates only. Text with a sign is a format error, and 4294967296, one past
    // the largest value, is an overflow.
    EXPECT_THROW(TimeUtilities::TimeStampFromString("-1"), Runtime::FormatException);
    EXPECT_THROW(TimeUtilities::TimeStampFromString("12a"), Runtime::FormatException);
    EXPECT_THROW(TimeUtilities::TimeStampFromString("4294967296"), Runtime::OverflowException);
    // The two clock readings happen at slightly different moments, so the division may cut an
    // hour's difference from 3600 down to 3599. Hence the tolerance of one second below.
    const std::int64_t offset = (Runtime::DateTime::Now().Ticks() - Runtime::DateTime::UtcNow().Ticks()) /
                                Runtime::TimeSpan::TicksPerSecond;
    // The stamps are widened to signed values before subtracting, because west of UTC the
    // difference is negative and would wrap as unsigned.
    const auto local = static_cast<std::int64_t>(TimeUtilities::GetTimeStamp());
    const auto utc = static_cast<std::int64_t>(TimeUtilities::GetUtcNowTimeStamp());
    EXPECT_LE(std::llabs(local - utc - offset), 1);
    EXPECT_LE(std::llabs(std::stoll(G::GetTimeStamp()) - utc), 1);
}

TEST_F(UtilitiesTest, TheRunnerCallsBackAfterItsWaitAndNotOnceDisabled) {
    auto go = Engine::GameObject::Create("Runner").Lock();
    auto runner = go->AddComponent<CoroutineRunner>().Lock();
    // Each callback adds its own amount, 1, 10 or 100, so the total shows which of them have run.
    int called = 0;
    runner->YieldAndCallback(Runtime::Box(Engine::WaitForSeconds(0.5)), [&] { ++called; });
    runner->YieldAndCallback(Runtime::Boxed(), [&] { called += 10; });
    // Two frames make 0.2 seconds: enough for the empty wait, too short for the half second. Five
    // more frames bring it to 0.7 and the first callback runs as well.
    StepFrames(2, 0.1f);
    EXPECT_EQ(called, 10);
    StepFrames(5, 0.1f);
    EXPECT_EQ(called, 11);
    // The callback is still pending when the object is switched off, so it has to be dropped: a
    // total of 111 would mean it ran.
    runner->YieldAndCallback(Runtime::Boxed(), [&] { called += 100; });
    go->SetActive(false);
    StepFrames(3);
    EXPECT_EQ(called, 11);
    // Bad arguments are reported by the call itself, not later from a frame: first a null
    // callback, then a boxed value that is no wait instruction.
    EXPECT_THROW(runner->YieldAndCallback(Runtime::Boxed(), nullptr), Runtime::ArgumentNullException);
    EXPECT_THROW(runner->YieldAndCallback(Runtime::Boxed("text"), [] {}), Runtime::InvalidCastException);
}

TEST_F(UtilitiesTest, TweensBetweenTwoValuesReportEachStepAndCompleteOnce) {
    std::vector<float> steps;
    int completed = 0;
    // The callbacks hold references to locals, so every tween in this case has to be finished or
    // killed before the function ends.
    auto tween = GlidexExtension::To(
        0.0f, 10.0f, 1.0f, [&](Runtime::Boxed v) { steps.push_back(v.ToSingle()); }, [&] { ++completed; });
    ASSERT_TRUE(tween);
    tween->SetId(std::string("fade"));
    // Thirty frames of 0.05 seconds run half a second past the end. The last value must still be
    // exactly 10, and completion must not repeat in the surplus frames.
    StepFrames(30, 0.05f);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), 10.0f);
    EXPECT_EQ(completed, 1);
    Engine::Rect last;
    auto rect = GlidexExtension::To(
        Engine::Rect(0, 0, 0, 0), Engine::Rect(10, 10, 20, 20), 1.0f,
        [&](Runtime::Boxed v) { last = Runtime::Unbox<Engine::Rect>(v); }, nullptr);
    rect->SetId(7);
    Step(0.5f);
    // Only movement is checked halfway through, so the test does not depend on the easing curve.
    EXPECT_GT(last.width, 0.0f);
    GlidexExtension::KillByInt(7, true); // completing first
    EXPECT_EQ(last, Engine::Rect(10, 10, 20, 20));
    // The finished float tween must have left the active list on its own, and the killed one as
    // well.
    EXPECT_EQ(::Tween::Tweening::TotalActiveTweens(), 0);
    Engine::Quaternion rotation;
    GlidexExtension::To(
        Engine::Quaternion::identity, Engine::Quaternion::Euler(Engine::Vector3(0, 0, 90)), 1.0f,
        [&](Runtime::Boxed v) { rotation = Runtime::Unbox<Engine::Quaternion>(v); }, nullptr);
    StepFrames(30, 0.05f);
    EXPECT_NEAR(rotation.eulerAngles().z, 90.0f, 0.01f);
}

TEST_F(UtilitiesTest, TheDebugListingShowsElementsOrPublicProperties) {
    // A sequence is listed by element, and each name is the index in brackets.
    auto list = LuaDebugTool::getUserDataInfo(Runtime::Box(std::vector<int>{4, 5}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "[1]");
    EXPECT_EQ(list[1].valueStr, "5");
    EXPECT_TRUE(list[1].isValue);
    auto go = Engine::GameObject::Create("Listed").Lock();
    auto props = LuaDebugTool::getUserDataInfo(Runtime::Box(go));
    // Without this flag a listing that lacks the property would pass, since the checks inside the
    // loop would never run.
    bool sawName = false;
    for (const auto& p : props)
        if (p.name == "name") {
            sawName = true;
            EXPECT_EQ(p.valueStr, "Listed");
            EXPECT_TRUE(p.isValue);
        }
    EXPECT_TRUE(sawName);
    EXPECT_TRUE(LuaDebugTool::getUserDataInfo(Runtime::Boxed()).empty());
    EXPECT_TRUE(LuaDebugTool::checkIsValue(typeid(double)));
    // Strings count as plain values although they are class types; engine objects do not.
    EXPECT_TRUE(LuaDebugTool::checkIsValue(typeid(std::string)));
    EXPECT_FALSE(LuaDebugTool::checkIsValue(typeid(Engine::GameObject)));
}

} // namespace
