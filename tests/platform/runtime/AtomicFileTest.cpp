/*
 * Exercises replacing a file as a whole: new content goes to a temporary file in the same folder,
 * which is then renamed over the target. Each test works in its own fresh folder and checks two
 * things after a call, the content under the target name and that no stray file is left beside it.
 * Failures are provoked at different stages, by bad names, a missing folder, a hook before the
 * rename, a size limit and a killed process. Opening nested folders without following links and
 * syncing a path to disk are tested as well.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exceptions.h"
#include "support/FileSizeLimit.h"
#include "support/KilledWriter.h"

namespace fs = std::filesystem;

namespace {

// A missing file reads as "", so tests that expect an empty file check its size instead.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable buffer, and the
        // finished path is read back from the same string.
        std::string pattern = (fs::temp_directory_path() / "atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Everything in the folder but the named files.
    std::vector<std::string> Others(std::initializer_list<std::string> expected) const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // Expected names that are absent are not reported, so an empty result shows that
            // nothing extra exists, not that the named files do.
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
                out.push_back(name);
            }
        }
        return out;
    }

    fs::path dir;
};

} // namespace

TEST_F(AtomicFileTest, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
    for (const auto durability : {Runtime::Durability::Synced, Runtime::Durability::ProcessCrash}) {
        SCOPED_TRACE(static_cast<int>(durability));
        const std::string file = (dir / "state.json").string();
        // Removed so that the second durability also starts by creating the file; removing a
        // missing file is not an error.
        fs::remove(file);
        Runtime::WriteFileAtomically(file, std::string_view("first"), durability);
        EXPECT_EQ(ReadText(file), "first");
        // The zero byte in the middle shows that content is written by length and not as a C
        // string.
        const std::vector<std::uint8_t> bytes{'s', 0, 'c'};
        Runtime::WriteFileAtomically(file, bytes, durability);
        // The explicit length is needed: without it the literal would end at the zero and compare
        // as "s".
        EXPECT_EQ(ReadText(file), std::string("s\0c", 3));
        Runtime::WriteFileAtomically(file, std::string_view(), durability);
        // file_size throws for a missing file, so this also proves that empty content leaves a
        // file behind.
        EXPECT_EQ(fs::file_size(file), 0u);
        EXPECT_TRUE(Others({"state.json"}).empty());

        // A replaced file keeps its permissions.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        // The rename puts a new file in place, which would have default permissions unless the old
        // ones were carried over.
        Runtime::WriteFileAtomically(file, std::string_view("private"), durability);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(AtomicFileTest, ALinkAtTheTargetIsReplacedNotFollowed) {
    const fs::path outside = dir / "outside";
    std::ofstream(outside) << "untouched";
    fs::create_symlink(outside, dir / "target");
    // Renaming onto a link replaces the link itself, so the file it pointed to must stay
    // untouched.
    Runtime::WriteFileAtomically((dir / "target").string(), std::string_view("new"));
    EXPECT_FALSE(fs::is_symlink(dir / "target"));
    EXPECT_EQ(ReadText(dir / "target"), "new");
    EXPECT_EQ(ReadText(outside), "untouched");
}

TEST_F(AtomicFileTest, FailuresRaiseAndRemoveTheTemporaryFile) {
    // The target is a folder: the rename fails after the content was written.
    fs::create_directory(dir / "busy");
    std::ofstream(dir / "busy" / "inside") << "x";
    try {
        Runtime::WriteFileAtomically((dir / "busy").string(), std::string_view("data"));
        FAIL() << "no error";
    } catch (const Runtime::IOException& e) {
        // The message must name the target the caller asked for, not just the temporary file.
        EXPECT_NE(e.Message().find((dir / "busy").string()), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(Others({"busy"}).empty());

    // Missing parent folders are reported, not created.
    EXPECT_THROW(Runtime::WriteFileAtomically((dir / "missing" / "f").string(), std::string_view("x")),
                 Runtime::DirectoryNotFoundException);

    // A test hook that fails just before the rename: the old content stays, nothing is left over.
    Runtime::WriteFileAtomically((dir / "kept").string(), std::string_view("old"));
    // WriteFileAtomicallyAt takes a name relative to this open folder. O_DIRECTORY makes the open
    // fail if the path is not a folder.
    const Runtime::FileDescriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string seen;
    EXPECT_THROW(Runtime::WriteFileAtomicallyAt(folder.Get(), "kept", std::string_view("new"), {},
                                                [&](const std::string& temp) {
                                                    seen = temp;
                                                    // At this point the temporary file is complete while
                                                    // "kept" still has its old content, so throwing here
                                                    // stands for a failure at the last step before the
                                                    // switch.
                                                    EXPECT_EQ(ReadText(dir / temp), "new");
                                                    throw Runtime::IOException("stopped");
                                                }),
                 Runtime::IOException);
    // Proves that the hook ran, and that the exception did not come from an earlier step.
    EXPECT_FALSE(seen.empty());
    EXPECT_NE(seen, "kept.tmp");
    EXPECT_EQ(ReadText(dir / "kept"), "old");
    EXPECT_TRUE(Others({"busy", "kept"}).empty());
}

TEST_F(AtomicFileTest, NamesThatAreNotOnePlainFileAreRefused) {
    const Runtime::FileDescriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A backslash is legal in a POSIX file name but is refused along with the slash.
    for (const char* name : {"", ".", "..", "a/b", "a\\b"}) {
        EXPECT_THROW(Runtime::WriteFileAtomicallyAt(folder.Get(), name, std::string_view("x")),
                     Runtime::ArgumentException)
            << name;
    }
    // The same rule for whole paths: an empty one, one ending in a slash, and ones whose last part
    // is ".." or ".".
    for (const std::string& path :
         {std::string(), (dir / "").string(), (dir / "..").string(), (dir / ".").string()}) {
        EXPECT_THROW(Runtime::WriteFileAtomically(path, std::string_view("x")), Runtime::ArgumentException)
            << path;
    }
    // The refusal comes without leaving even a temporary file.
    EXPECT_TRUE(Others({}).empty());
}

TEST_F(AtomicFileTest, OpenDirectoryBeneathCreatesFoldersAndRefusesLinks) {
    // With the last argument false, missing folders are an error; the same call with true creates
    // both levels.
    EXPECT_THROW(Runtime::OpenDirectoryBeneath(dir.string(), {"a", "b"}, false),
                 Runtime::DirectoryNotFoundException);
    {
        const auto folder = Runtime::OpenDirectoryBeneath(dir.string(), {"a", "b"}, true);
        Runtime::WriteFileAtomicallyAt(folder.Get(), "f", std::string_view("in b"));
    }
    EXPECT_EQ(ReadText(dir / "a" / "b" / "f"), "in b");
    EXPECT_TRUE(Runtime::OpenDirectoryBeneath((dir / "a").string(), {"b"}, false));

    fs::create_directory(dir / "elsewhere");
    // One link is met below the root and the other is used as the root itself, since both places
    // must be checked.
    fs::create_directory_symlink(dir / "elsewhere", dir / "a" / "link");
    fs::create_directory_symlink(dir / "a", dir / "rootlink");
    std::ofstream(dir / "a" / "plain") << "x";
    EXPECT_THROW(Runtime::OpenDirectoryBeneath(dir.string(), {"a", "link"}, true),
                 Runtime::UnauthorizedAccessException);
    // A real "b" exists behind this link, so the link is the sole reason to refuse.
    EXPECT_THROW(Runtime::OpenDirectoryBeneath((dir / "rootlink").string(), {"b"}, true),
                 Runtime::UnauthorizedAccessException);
    EXPECT_THROW(Runtime::OpenDirectoryBeneath(dir.string(), {"a", "plain"}, true), Runtime::IOException);
    // The path a/.. would stay inside the root, yet ".." is rejected as an argument.
    EXPECT_THROW(Runtime::OpenDirectoryBeneath(dir.string(), {"a", ".."}, true), Runtime::ArgumentException);
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

// A writer killed at any moment leaves the old content or the new one, never a mix or nothing.
TEST_F(AtomicFileTest, AKilledWriterLeavesTheOldOrTheNewContent) {
    const std::string file = (dir / "record").string();
    // The two contents differ in letter and length, so a cut or mixed file equals neither.
    const std::string a(200000, 'a');
    const std::string b(300000, 'b');
    for (const auto durability : {Runtime::Durability::Synced, Runtime::Durability::ProcessCrash}) {
        SCOPED_TRACE(static_cast<int>(durability));
        // A complete file is in place first, so a kill before the first rename still has old
        // content to leave.
        Runtime::WriteFileAtomically(file, a);
        Orbina::Testing::KillDuringWrites(
            40, [&](int i) { Runtime::WriteFileAtomically(file, i % 2 ? a : b, durability); },
            [&](int round) {
                const std::string now = ReadText(file);
                // The assertion leaves just this lambda. The size is printed because it tells a
                // cut file from an empty one.
                ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
            });
    }
}

// A file size limit cuts the write short and then fails it: the old content stays.
TEST_F(AtomicFileTest, AShortAndThenFailedWriteKeepsTheOldContent) {
    const std::string file = (dir / "limited").string();
    Runtime::WriteFileAtomically(file, std::string_view("old"));
    {
        // Of the 10000 bytes, the first 4096 fit and the rest cannot be written, so the writer has
        // to notice a partial write. The block ends the limit's lifetime before the checks below.
        const Orbina::Testing::FileSizeLimit limit(4096);
        EXPECT_THROW(Runtime::WriteFileAtomically(file, std::string(10000, 'n')), Runtime::IOException);
    }
    EXPECT_EQ(ReadText(file), "old");
    EXPECT_TRUE(Others({"limited"}).empty());
}

TEST_F(AtomicFileTest, SyncToDiskTakesFilesAndFoldersAndNamesWhatIsMissing) {
    std::ofstream(dir / "written") << "content";
    fs::create_directory(dir / "made");
    EXPECT_NO_THROW(Runtime::SyncToDisk((dir / "written").string()));
    EXPECT_NO_THROW(Runtime::SyncToDisk((dir / "made").string()));
    EXPECT_EQ(ReadText(dir / "written"), "content");
    // Caught by hand, not with EXPECT_THROW, because the message must contain the missing path.
    try {
        Runtime::SyncToDisk((dir / "gone").string());
        FAIL() << "no error";
    } catch (const Runtime::FileNotFoundException& e) {
        EXPECT_NE(e.Message().find((dir / "gone").string()), std::string::npos) << e.Message();
    }
}
