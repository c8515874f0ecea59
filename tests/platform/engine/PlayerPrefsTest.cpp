/*
 * Checks that preferences held in memory reach their file only through a save or a change of
 * folder, and come back intact after a reload. The fixture gives each test a folder of its own,
 * and ResetForTests drops the values in memory so that the next read has to come from disk. Most
 * tests follow that path of set, save, reset and read. Others damage, replace or interrupt the
 * file in between, or capture the log to see what was reported.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/PlayerPrefs.h"
#include "support/FileSizeLimit.h"
#include "support/KilledWriter.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Makes a path unique by process id and a running counter, so parallel test processes and repeated
// calls don't collide. It clears what may be left at that path but does not create the folder.
fs::path MakeTempFolder(const std::string& name) {
    static std::atomic<int> counter{0};
    fs::path p = fs::temp_directory_path() / ("orbina-prefs-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(counter++) + "-" + name);
    fs::remove_all(p);
    return p;
}

class PlayerPrefsTest : public ::testing::Test {
protected:
    // The path is set before the reset, so the first read of the test loads from the new folder.
    void SetUp() override {
        Debug::SetStdoutEnabled(false);
        folder_ = MakeTempFolder("a");
        Application::SetPersistentDataPath(folder_.string());
        PlayerPrefs::ResetForTests();
    }
    // The reset comes first because changing the folder saves the values still held; dropping them
    // leaves nothing to write. The error_code overloads keep a failed removal from throwing.
    void TearDown() override {
        PlayerPrefs::ResetForTests();
        Application::SetPersistentDataPath("");
        std::error_code ec;
        for (const auto& f : extraFolders_) {
            fs::remove_all(f, ec);
        }
        fs::remove_all(folder_, ec);
    }
    fs::path FilePath() const { return folder_ / PlayerPrefs::kFileName; }
    // The log lines of one type that action writes.
    static std::vector<std::string> LogsOf(LogType wanted, const std::function<void()>& action) {
        std::vector<std::string> lines;
        // The sink holds references to the local lines and to wanted, so it has to be taken off
        // before this function returns.
        Debug::SetSink([&](LogType type, const std::string& text) {
            if (type == wanted) {
                lines.push_back(text);
            }
        });
        action();
        Debug::SetSink(nullptr);
        return lines;
    }

    fs::path folder_;
    std::vector<fs::path> extraFolders_;
};

} // namespace

TEST_F(PlayerPrefsTest, ValuesSurviveSaveAndReload) {
    // Tabs and line breaks separate fields and records in the file, and the backslash starts an
    // escape, so each must be escaped to survive. The bytes above ASCII must pass through
    // unchanged.
    const std::string awkward = "line1\nline2\ttab\\slash\r\xe4\xbd\xa0\xe5\xa5\xbd";
    PlayerPrefs::SetInt("count", -42);
    PlayerPrefs::SetFloat("MusicVolume", 0.1f);
    PlayerPrefs::SetString("name", awkward);
    PlayerPrefs::SetString("key\twith\nbreaks", "");
    PlayerPrefs::SetInt("gone", 1);
    PlayerPrefs::DeleteKey("gone");
    PlayerPrefs::Save();

    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetInt("count"), -42);
    // The comparison is exact, so the stored text must carry enough digits to give back the same
    // float.
    EXPECT_EQ(PlayerPrefs::GetFloat("MusicVolume"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), awkward);
    EXPECT_TRUE(PlayerPrefs::HasKey("key\twith\nbreaks"));
    // The default "x" tells a stored empty string from a missing key.
    EXPECT_EQ(PlayerPrefs::GetString("key\twith\nbreaks", "x"), "");
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
}

TEST_F(PlayerPrefsTest, UnsavedValuesAreNotOnDisk) {
    PlayerPrefs::SetInt("a", 1);
    EXPECT_FALSE(fs::exists(FilePath()));
    // Dropping the memory without a save loses the value, which shows that SetInt alone writes
    // nothing.
    PlayerPrefs::ResetForTests();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

TEST_F(PlayerPrefsTest, SaveWritesAtomicallyAndLeavesNoTemporaryFile) {
    PlayerPrefs::SetString("k", "v1");
    PlayerPrefs::Save();
    PlayerPrefs::SetString("k", "v2");
    PlayerPrefs::Save();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) {
        names.push_back(e.path().filename().string());
    }
    // Comparing the whole listing makes a leftover from either save fail the test.
    EXPECT_EQ(names, std::vector<std::string>{PlayerPrefs::kFileName});
    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetString("k"), "v2");
}

TEST_F(PlayerPrefsTest, FailedSaveKeepsTheOldFileAndLogsAnError) {
    PlayerPrefs::SetInt("k", 1);
    PlayerPrefs::Save();
    // A file size limit cuts the write short and then fails it.
    PlayerPrefs::SetInt("k", 2);
    PlayerPrefs::SetString("long", std::string(4000, 'x'));
    // The limit lives only inside the lambda, so it covers this one save. The 4000 characters go
    // past 1024 bytes, while the earlier file was written without a limit.
    const auto errors = LogsOf(LogType::Error, [] {
        const Orbina::Testing::FileSizeLimit limit(1024);
        PlayerPrefs::Save();
    });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("PlayerPrefs"), std::string::npos);
    EXPECT_NE(errors[0].find(FilePath().string()), std::string::npos) << errors[0];
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
        << "the temporary file is gone";
    // Memory still holds 2 here; only a reload shows that the file kept 1.
    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 1);
}

TEST_F(PlayerPrefsTest, AKilledSaveLeavesTheOldOrTheNewValues) {
    // The two values differ in letter and in length, so a cut or mixed file equals neither of
    // them.
    const std::string a(50000, 'a');
    const std::string b(80000, 'b');
    PlayerPrefs::SetString("state", a);
    // A complete value must be on disk before the first kill, or a save killed early would leave
    // nothing valid to find.
    PlayerPrefs::Save();
    Orbina::Testing::KillDuringWrites(
        30,
        [&](int i) {
            PlayerPrefs::SetString("state", i % 2 ? a : b);
            PlayerPrefs::Save();
        },
        [&](int round) {
            // The values in this process are dropped so that the check sees what the killed writer
            // left on disk.
            PlayerPrefs::ResetForTests();
            const std::string now = PlayerPrefs::GetString("state");
            ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        });
}

TEST_F(PlayerPrefsTest, ALinkInTheFilesPlaceIsNeitherReadNorWrittenThrough) {
    const fs::path outside = MakeTempFolder("outside");
    extraFolders_.push_back(outside);
    fs::create_directories(outside);
    fs::create_directories(folder_);
    { std::ofstream(outside / "prefs") << "orbina-playerprefs 1\ns\tsecret\tvalue\n"; }
    fs::create_symlink(outside / "prefs", FilePath());
    // The first read triggers the load, which refuses the link with a single warning and starts
    // with no values.
    const auto warnings = LogsOf(LogType::Warning, [] { EXPECT_FALSE(PlayerPrefs::HasKey("secret")); });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("symbolic link"), std::string::npos) << warnings[0];
    PlayerPrefs::SetInt("mine", 1);
    PlayerPrefs::Save();
    // The save puts a regular file in the link's place, so the linked file keeps its bytes, as the
    // comparison below confirms.
    EXPECT_FALSE(fs::is_symlink(FilePath()));
    std::ifstream in(outside / "prefs");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "orbina-playerprefs 1\ns\tsecret\tvalue\n");
    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetInt("mine"), 1);
}

TEST_F(PlayerPrefsTest, TypeMismatchGivesTheDefault) {
    PlayerPrefs::SetInt("i", 7);
    PlayerPrefs::SetFloat("f", 2.5f);
    PlayerPrefs::SetString("s", "12");
    // Getters don't convert: the int 7 is not read as 7.0f, nor the string "12" as a number.
    // HasKey ignores the type.
    EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "def"), "def");
    EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
    EXPECT_TRUE(PlayerPrefs::HasKey("f"));
    // Setting another type replaces the value.
    PlayerPrefs::SetString("i", "now text");
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");
}

TEST_F(PlayerPrefsTest, DeleteAllSavesAnEmptySet) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::Save();
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    // DeleteAll has emptied the memory; this save replaces the file, which would otherwise bring
    // both keys back after the reset.
    PlayerPrefs::Save();
    PlayerPrefs::ResetForTests();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
}

TEST_F(PlayerPrefsTest, ChangingThePersistentFolderSavesTheOldValuesAndLoadsTheNewOnes) {
    PlayerPrefs::SetInt("where", 1);
    fs::path other = MakeTempFolder("b");
    extraFolders_.push_back(other);
    // No Save was called for the first folder, so the 1 found there later was written by this
    // change of path.
    Application::SetPersistentDataPath(other.string());
    EXPECT_FALSE(PlayerPrefs::HasKey("where"));
    PlayerPrefs::SetInt("where", 2);
    PlayerPrefs::Save();
    Application::SetPersistentDataPath(folder_.string());
    EXPECT_EQ(PlayerPrefs::GetInt("where"), 1);
    Application::SetPersistentDataPath(other.string());
    EXPECT_EQ(PlayerPrefs::GetInt("where"), 2);
}

TEST_F(PlayerPrefsTest, CorruptLinesAreSkippedAndForeignFilesIgnored) {
    {
        // The file must be in place before the first read, since that read loads it. Each record
        // is a type letter, a key and a value, split by tabs. The good float after the four bad
        // lines shows that loading goes on past them.
        std::ofstream out(FilePath(), std::ios::binary);
        out << "orbina-playerprefs 1\n"
            << "i\tgood\t3\n"
            << "i\tbadint\t3x\n"
            << "q\tunknown\t1\n"
            << "s\tbadescape\t\\q\n"
            << "no tabs here\n"
            << "f\tf\t0.25\n";
    }
    EXPECT_EQ(PlayerPrefs::GetInt("good"), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("f"), 0.25f);
    EXPECT_FALSE(PlayerPrefs::HasKey("badint"));
    EXPECT_FALSE(PlayerPrefs::HasKey("unknown"));
    EXPECT_FALSE(PlayerPrefs::HasKey("badescape"));

    // Without the reset the values already loaded would answer, and the new file would not be
    // read.
    PlayerPrefs::ResetForTests();
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out << "{\"not\": \"ours\"}\n";
    }
    const auto warnings = LogsOf(LogType::Warning, [] { EXPECT_FALSE(PlayerPrefs::HasKey("not")); });
    EXPECT_EQ(warnings.size(), 1u);
}

static std::string Key(int thread, int index) {
    std::string key = "t";
    key += std::to_string(thread);
    key += '_';
    key += std::to_string(index);
    return key;
}

// Eight threads write 200 distinct keys each and save at i = 0, 50, 100 and 150, so sets and saves
// overlap. The key checked, index 199, is set after its thread's last save and relies on the final
// one.
TEST_F(PlayerPrefsTest, ConcurrentWritersAllLand) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                PlayerPrefs::SetInt(Key(t, i), i);
                if (i % 50 == 0) {
                    PlayerPrefs::Save();
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    PlayerPrefs::Save();
    PlayerPrefs::ResetForTests();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(PlayerPrefs::GetInt(Key(t, 199), -1), 199);
    }
}

TEST(PlayerPrefsNoFolderTest, ValuesStayInMemoryWithoutAPersistentFolder) {
    Application::SetPersistentDataPath("");
    PlayerPrefs::SetInt("x", 3);
    // With no folder to write to, saving must leave the value in memory readable.
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::GetInt("x"), 3);
}
