/*
 * Checks preference sets, which keep their values as texts, over two stores: binary files, where
 * changes wait in memory until Save, and the engine's PlayerPrefs, where they are written at once.
 * Expected file bytes come from Plain, a second writer of the layout kept here, and from the
 * openssl command, so a mistake shared by a set's own reading and writing still shows. Saved state
 * is read through a newly built object, because construction loads the file while GetPreferences
 * hands back cached objects. The encryptor and the serializer are also tested alone. The
 * registered factory, the replace hook and the default key are set through static calls, so a
 * change reaches beyond the object at hand.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app/preferences/BinaryFilePreferences.h"
#include "foundation/app/preferences/DefaultEncryptor.h"
#include "foundation/app/preferences/DefaultSerializer.h"
#include "foundation/app/preferences/Factories.h"
#include "foundation/app/preferences/PlayerPrefsPreferences.h"
#include "framework/package/PackageFixture.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/runtime/Base64.h"
#include "platform/runtime/VersionType.h"
#include "support/EngineHarness.h"
#include "support/KilledWriter.h"

namespace Orbina::Prefs {

// A record stored as JSON.
struct Profile {
    std::string name;
    int age = 0;
    std::vector<int> scores;
};
// Lists the members by name for the type system; BinaryValuesRoundTrip stores a Profile and
// compares all three after a reload, so a member added here is covered only once it is added there
// too.
ORBINA_TYPE(Profile, "Orbina.Tests.Profile", "foundation_app_tests") {
    ORBINA_FIELD(name);
    ORBINA_FIELD(age);
    ORBINA_FIELD(scores);
}

namespace {

namespace fs = std::filesystem;
using Runtime::Boxed;
using StreamingAssets::Testing::Quote;
using StreamingAssets::Testing::RunCommand;
using Bytes = std::vector<std::uint8_t>;
using Orbina::Testing::KillDuringWrites;

// A file that cannot be opened gives an empty vector, not an error, so a missing file shows up as
// a mismatch in the comparison that uses the result.
Bytes ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteBytes(const fs::path& p, const Bytes& bytes) {
    // The folder may not exist yet, since a set that has not been saved leaves no SaveData behind,
    // and an ofstream does not create folders.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
Bytes Ascii(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
// Two lower-case digits per byte, high half first, which is the form openssl takes for -K and -iv:
// 0x5A gives "5a". The bytes are unsigned, so both indexes stay within 0 to 15.
std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto c : b) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The plain layout of a set: count, then 7-bit-length-prefixed key and value texts.
Bytes Plain(const std::vector<std::pair<std::string, std::string>>& entries) {
    Bytes out;
    const auto count = static_cast<std::uint32_t>(entries.size());
    // The count is four bytes, lowest first: 3 entries give 03 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    auto str = [&](const std::string& s) {
        auto n = static_cast<std::uint32_t>(s.size());
        // Each byte carries seven bits, lowest group first, with the high bit set while more
        // follow. 200 is written C8 01 and 300 is written AC 02, while a length up to 127 takes
        // one byte. The length counts bytes, not characters, so a three-byte UTF-8 character has
        // length 3.
        while (n >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), s.begin(), s.end());
    };
    for (const auto& [k, v] : entries) {
        str(k);
        str(v);
    }
    return out;
}

// FileOf turns slashes in a set name into folders under SaveData. PlainSet goes round the cache of
// Preferences and builds a new object on each call, so a second call with the same name reads what
// is on disk, not what the first object holds.
class PreferencesTest : public Orbina::Testing::EngineTest {
protected:
    fs::path SaveData() { return fs::path(Preferences::RootPath()); }
    fs::path FileOf(const std::string& name) { return SaveData() / (name + ".dat"); }
    // A plain (unencrypted) binary set.
    std::shared_ptr<BinaryFilePreferences> PlainSet(const std::string& name) {
        // The null encryptor makes the set store the bare layout, which lets tests compare its
        // file with Plain byte for byte.
        return std::make_shared<BinaryFilePreferences>(name, std::make_shared<DefaultSerializer>(), nullptr,
                                                       Preferences::RootPath());
    }
};

TEST_F(PreferencesTest, SetsAreCachedByNameAndStoredUnderSaveData) {
    EXPECT_EQ(Preferences::RootPath(), Harness().PersistentPath().string() + "/SaveData");
    auto global = Preferences::GetGlobalPreferences();
    EXPECT_EQ(global->Name(), "_GLOBAL_");
    EXPECT_EQ(Preferences::GetPreferences("_GLOBAL_"), global);
    auto empty = Preferences::GetPreferences("");
    EXPECT_EQ(empty->Name(), "_GLOBAL_");
    EXPECT_NE(empty, global) << "cached under the empty name: a second object over the same file";
    EXPECT_EQ(Preferences::GetPreferences(""), empty);

    auto cache =
        std::dynamic_pointer_cast<BinaryFilePreferences>(Preferences::GetPreferences("_CACHE_/_CACHE_"));
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->GetDirectory(), Preferences::RootPath() + "/_CACHE_/");
    EXPECT_EQ(cache->GetFullFileName(), Preferences::RootPath() + "/_CACHE_/_CACHE_.dat");
    cache->SetString("OB_STRING_HAS_AD", "1");
    cache->SetBool("IS_IGNORE_NATIVE_AD", true);
    EXPECT_FALSE(fs::exists(FileOf("_CACHE_/_CACHE_"))) << "nothing reaches the file before Save";
    // SaveAll runs while the global set is still empty, which is why its file is missing just
    // below and appears only after SetInt and Save.
    Preferences::SaveAll();
    EXPECT_TRUE(fs::exists(FileOf("_CACHE_/_CACHE_")));
    EXPECT_FALSE(fs::exists(FileOf("_GLOBAL_"))) << "an empty set has no file";
    // AES in CBC mode with padding gives whole 16-byte blocks, so a remainder here would mean that
    // something other than ciphertext was written.
    EXPECT_EQ(fs::file_size(FileOf("_CACHE_/_CACHE_")) % 16, 0u);

    global->SetInt("n", 5);
    global->Save();
    // The empty name leads to the same file as "_GLOBAL_", so this new object finds the 5 saved
    // through the global set.
    auto reread = std::make_shared<BinaryFilePreferences>("", std::make_shared<DefaultSerializer>(),
                                                          std::make_shared<DefaultEncryptor>(),
                                                          Preferences::RootPath());
    EXPECT_EQ(reread->GetInt("n"), 5);
    Preferences::DeleteAll();
    EXPECT_FALSE(fs::exists(FileOf("_GLOBAL_")));
    EXPECT_FALSE(fs::exists(FileOf("_CACHE_/_CACHE_")));
    auto again = Preferences::GetPreferences("_CACHE_/_CACHE_");
    // DeleteAll empties the cache as well as the disk. The old pointer is still held here, so its
    // address cannot be reused and the comparison really tells two objects apart.
    EXPECT_NE(again, cache);
    EXPECT_FALSE(again->ContainsKey("OB_STRING_HAS_AD"));
}

TEST_F(PreferencesTest, TheFileLayoutIsCountThenLengthPrefixedTexts) {
    auto set = PlainSet("plain");
    const std::string longValue(200, 'x'); // a two-byte length
    set->SetString("k", "v");
    set->SetString("long", longValue);
    set->SetInt("i", -3);
    set->Save();
    // Entries are expected in the order in which they were set, and the integer as its decimal
    // text; a set that reordered its keys on saving would fail here.
    EXPECT_EQ(ReadBytes(FileOf("plain")), Plain({{"k", "v"}, {"long", longValue}, {"i", "-3"}}));

    // Another reader of the same layout sees the same entries.
    WriteBytes(FileOf("handmade"), Plain({{"a", "1"}, {"b", "True"}, {"c", "x|y"}}));
    auto handmade = PlainSet("handmade");
    EXPECT_EQ(handmade->GetInt("a"), 1);
    EXPECT_TRUE(handmade->GetBool("b"));
    // An array is one text with its elements joined by '|', so "x|y" is read as two elements.
    EXPECT_EQ(handmade->GetArray<std::optional<std::string>>("c"),
              (std::vector<std::optional<std::string>>{"x", "y"}));
}

// Nothing but ciphertext is in the file: no header, no stored IV. That is why an outside tool
// given the key and the IV can decrypt it from the first byte.
TEST_F(PreferencesTest, EncryptedFilesAreAesCbcCiphertextAlone) {
    auto set = Preferences::GetPreferences("one");
    set->SetString("a", "b"); // 4 + 2 + 2 = 8 plain bytes
    set->Save();
    const Bytes cipher = ReadBytes(FileOf("one"));
    EXPECT_EQ(cipher.size(), 16u);

    // openssl decrypts it with the documented defaults.
    const std::string out =
        RunCommand("openssl enc -d -aes-128-cbc -K " + Hex(Ascii("Orb1naPrefsK3y07")) + " -iv " +
                   Hex(Ascii("SaveDataIv2024aZ")) + " -in " + Quote(FileOf("one").string()));
    EXPECT_EQ(Bytes(out.begin(), out.end()), Plain({{"a", "b"}}));

    // 4 bytes of count, 2 for the key and 1 + 9 for the value make 16. Padding adds at least one
    // byte, so a text that fills its last block gets a whole extra block, 32 in all.
    set->SetString("a", std::string(9, 'b')); // 16 plain bytes: one block more for the padding
    set->Save();
    EXPECT_EQ(ReadBytes(FileOf("one")).size(), 32u);
}

// Constructing a set swallows load errors: the caller gets whatever was read before the trouble,
// and the log gets a warning. A missing or zero-length file counts as an ordinary empty set.
TEST_F(PreferencesTest, LoadingNeverFailsOutward) {
    // Missing and empty files: an empty set without a log line.
    WriteBytes(FileOf("empty"), {});
    EXPECT_FALSE(Preferences::GetPreferences("missing")->ContainsKey("x"));
    EXPECT_FALSE(Preferences::GetPreferences("empty")->ContainsKey("x"));
    // Has to come before the garbage file below, whose failed load writes the very message that
    // must be absent here.
    EXPECT_FALSE(HasLog("Load failed"));

    // A file that does not decrypt.
    WriteBytes(FileOf("garbage"), Bytes(32, 0x5A));
    EXPECT_FALSE(Preferences::GetPreferences("garbage")->ContainsKey("x"));
    EXPECT_TRUE(HasLog("Load failed,"));

    // A repeated key keeps the entries before it; a cut file keeps what was whole.
    Bytes repeated = Plain({{"a", "1"}, {"b", "2"}, {"a", "3"}, {"c", "4"}});
    // Loading stops at the second "a": the first value 1 stays, "b" was already read, and "c"
    // after the repeat is not reached.
    WriteBytes(FileOf("repeated"), repeated);
    auto r = PlainSet("repeated");
    EXPECT_EQ(r->GetInt("a"), 1);
    EXPECT_EQ(r->GetInt("b"), 2);
    EXPECT_FALSE(r->ContainsKey("c"));

    Bytes cut = Plain({{"a", "1"}, {"b", "22"}});
    // The last value announces two bytes but only one is left, so "b" is dropped whole and not
    // kept with a shortened text.
    cut.pop_back();
    WriteBytes(FileOf("cut"), cut);
    auto c = PlainSet("cut");
    EXPECT_EQ(c->GetInt("a"), 1);
    EXPECT_FALSE(c->ContainsKey("b"));
}

TEST_F(PreferencesTest, AFileEncryptedByOpensslFromTheLayoutReadsBack) {
    // Built here from the layout alone: a two-byte length, UTF-8 texts, a value the serializer reads.
    const std::string longValue(300, 'z');
    const Bytes plain = Plain({{"score", "42"}, {"名字", "小明"}, {"long", longValue}, {"v", "1.2.3"}});
    const fs::path plainFile = Harness().Root() / "layout.plain";
    WriteBytes(plainFile, plain);
    // openssl does not create the folder of its output file, so it has to exist before the command
    // runs.
    fs::create_directories(SaveData() / "_CACHE_");
    RunCommand("openssl enc -e -aes-128-cbc -K " + Hex(Ascii("Orb1naPrefsK3y07")) + " -iv " +
               Hex(Ascii("SaveDataIv2024aZ")) + " -in " + Quote(plainFile.string()) + " -out " +
               Quote(FileOf("_CACHE_/openssl").string()));
    // The layout takes 342 bytes here: 4 for the count, then 9, 14, 307 and 8 for the entries. 342
    // / 16 + 1 = 22 blocks, which is 352 bytes.
    EXPECT_EQ(fs::file_size(FileOf("_CACHE_/openssl")), (plain.size() / 16 + 1) * 16);

    auto set = Preferences::GetPreferences("_CACHE_/openssl");
    EXPECT_FALSE(HasLog("Load failed"));
    EXPECT_EQ(set->GetInt("score"), 42);
    EXPECT_EQ(set->GetString("名字"), "小明");
    EXPECT_EQ(set->GetString("long"), longValue);
    EXPECT_EQ(set->GetObject<Runtime::Version>("v"), Runtime::Version(1, 2, 3));
}

// Counts and lengths come from the file and may claim far more than it holds. Each case expects
// the reader to stop at the damage with its own error, and to keep an entry that was complete
// before it.
TEST_F(PreferencesTest, CountsAndLengthsBeyondTheFileFailCleanly) {
    auto word = [](std::uint32_t v) {
        return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes withA = Plain({{"a", "1"}});
    // Drops the four count bytes, leaving one encoded entry that can be placed behind any count
    // word.
    const Bytes oneEntry(withA.begin() + 4, withA.end());
    struct Case {
        std::string what;
        Bytes content;
        bool keepsA; // the whole entry before the damage stays
        std::string error;
    };
    const std::string endOfStream = "Read past the end of the data.";
    // In the length bytes, FF FF FF FF supplies 28 one bits and the fifth byte the rest: 07 gives
    // 0x7fffffff, a valid length the data cannot satisfy, while 0F gives 0xffffffff, refused as a
    // length. A fifth byte with its high bit set asks for a sixth and is refused as malformed. 80
    // 80 ends while another byte is still due.
    const std::vector<Case> cases{
        {"a count word shorter than four bytes", Bytes{1, 0, 0}, false, endOfStream},
        {"a count of 0x7fffffff and no entries", word(0x7fffffff), false, endOfStream},
        {"a count of 0x7fffffff after one entry", cat({word(0x7fffffff), oneEntry}), true, endOfStream},
        {"a key length of 0x7fffffff", cat({word(1), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x07}, Ascii("abc")}),
         false, endOfStream},
        {"a value length of 0x7fffffff",
         cat({word(2), oneEntry, Bytes{1, 'b', 0xFF, 0xFF, 0xFF, 0xFF, 0x07}, Ascii("xyz")}), true,
         endOfStream},
        {"a length beyond 31 bits", cat({word(1), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, Ascii("abc")}), false,
         "Invalid string length"},
        {"a length of more than five bytes", cat({word(1), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}}), false,
         "7-bit encoded integer"},
        {"a length word cut short", cat({word(1), Bytes{0x80, 0x80}}), false, endOfStream},
    };
    DefaultEncryptor cipher;
    int n = 0;
    for (const Case& c : cases) {
        // The damaged layout is encrypted properly in the second pass, so decryption succeeds and
        // the parser meets the same damage; both passes must therefore give the same error and the
        // same surviving entry.
        for (const bool encrypted : {false, true}) {
            SCOPED_TRACE(c.what + (encrypted ? ", encrypted" : ", plain"));
            // Without clearing, the warning of an earlier case would satisfy the log checks of
            // this one.
            Harness().ClearLog();
            // The counter gives every pass its own file, claims0 to claims15, so no pass sees the
            // content of another.
            const std::string name = "claims" + std::to_string(n++);
            WriteBytes(FileOf(name), encrypted ? cipher.Encode(c.content) : c.content);
            auto set = std::make_shared<BinaryFilePreferences>(
                name, std::make_shared<DefaultSerializer>(),
                encrypted ? std::make_shared<DefaultEncryptor>() : nullptr, Preferences::RootPath());
            EXPECT_TRUE(HasLog("Load failed,", Engine::LogType::Warning));
            EXPECT_TRUE(HasLog(c.error)) << "failed on the damage itself, not on a huge allocation";
            EXPECT_EQ(set->ContainsKey("a"), c.keepsA);
            if (c.keepsA) {
                EXPECT_EQ(set->GetInt("a"), 1);
            }
        }
    }
}

// Keys and values the set holds after loading, in order.
std::vector<std::pair<std::string, std::string>> Loaded(BinaryFilePreferences& set,
                                                        const std::vector<std::string>& keys) {
    std::vector<std::pair<std::string, std::string>> out;
    // The order of the result is that of the keys asked for, not of the file, and other keys in
    // the set go unnoticed. A damaged key therefore shows as a missing pair, which is enough to
    // differ from the expected entries.
    for (const auto& k : keys)
        if (set.ContainsKey(k))
            out.emplace_back(k, *set.GetString(k));
    return out;
}

TEST_F(PreferencesTest, CutAndFlippedFilesLoadWhatWasWholeOrNothing) {
    const std::vector<std::pair<std::string, std::string>> entries{
        {"a", "1"}, {"long", std::string(200, 'x')}, {"键", "值"}};
    const std::vector<std::string> keys{"a", "long", "键"};
    const Bytes plain = Plain(entries);
    const Bytes cipher = DefaultEncryptor().Encode(plain);
    // Clears the log, writes the content and builds a new set, which loads at once. HasLog after a
    // call thus speaks of this load alone, even though the file name is used again and again.
    auto load = [&](const std::string& name, const Bytes& content, bool encrypted) {
        Harness().ClearLog();
        WriteBytes(FileOf(name), content);
        return std::make_shared<BinaryFilePreferences>(
            name, std::make_shared<DefaultSerializer>(),
            encrypted ? std::make_shared<DefaultEncryptor>() : nullptr, Preferences::RootPath());
    };

    // A plain file cut anywhere keeps the entries that were whole before the cut.
    for (const size_t cut : {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{8}, size_t{10},
                             size_t{100}, plain.size() - 8, plain.size() - 1}) {
        SCOPED_TRACE("plain cut at " + std::to_string(cut));
        auto set = load("cut", Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(cut)), false);
        EXPECT_TRUE(HasLog("Load failed,", Engine::LogType::Warning));
        const auto got = Loaded(*set, keys);
        ASSERT_LE(got.size(), entries.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), entries.begin()));
        // The layout is 223 bytes. The count and "a" end at 8, the long entry ends at 215 (size -
        // 8), and the last one fills the rest. So a cut at 7 keeps nothing, 8 to 214 keeps one
        // entry, and 215 to 222 keeps two.
        EXPECT_EQ(got.size(), cut >= 8 ? (cut >= plain.size() - 8 ? 2u : 1u) : 0u);
    }

    // An encrypted file cut anywhere does not decrypt: nothing is loaded.
    for (const size_t cut :
         {size_t{1}, size_t{15}, size_t{16}, size_t{17}, cipher.size() - 16, cipher.size() - 1}) {
        SCOPED_TRACE("encrypted cut at " + std::to_string(cut));
        auto set =
            load("cutenc", Bytes(cipher.begin(), cipher.begin() + static_cast<std::ptrdiff_t>(cut)), true);
        EXPECT_TRUE(HasLog("Load failed,", Engine::LogType::Warning));
        EXPECT_TRUE(Loaded(*set, keys).empty());
    }

    // Flipped bytes anywhere in an encrypted file never fail outward (the format has no checksum,
    // so a text may read back changed); in the last block they break the padding or the last
    // entry, which the load reports.
    for (size_t at = 0; at < cipher.size(); ++at) {
        SCOPED_TRACE("encrypted byte flipped at " + std::to_string(at));
        Bytes damaged = cipher;
        damaged[at] ^= 0x5A;
        std::shared_ptr<BinaryFilePreferences> set;
        ASSERT_NO_THROW(set = load("flipped", damaged, true));
        // 223 plain bytes become 224, so the last block holds the final 15 bytes and a single
        // padding byte. In CBC a changed cipher byte garbles its whole block, and for an earlier
        // block it also changes one byte of the next.
        if (at >= cipher.size() - 16) {
            EXPECT_TRUE(HasLog("Load failed,", Engine::LogType::Warning));
            EXPECT_LT(Loaded(*set, keys).size(), entries.size());
        } else if (!HasLog("Load failed,")) {
            EXPECT_NE(Loaded(*set, keys), entries) << "a flipped byte changes what is read";
        }
    }

    // Flipped bytes in a plain file: the count or a length goes wrong, or a text changes.
    for (const size_t at :
         {size_t{0}, size_t{3}, size_t{4}, size_t{6}, size_t{8}, size_t{12}, plain.size() - 1}) {
        SCOPED_TRACE("plain byte flipped at " + std::to_string(at));
        Bytes damaged = plain;
        // Flipping the high bit turns a one-byte length such as 01 into 81, which then takes the
        // next byte as its continuation; in a text it alters one character; at offset 0 it raises
        // the count from 3 to 131.
        damaged[at] ^= 0x80;
        std::shared_ptr<BinaryFilePreferences> set;
        ASSERT_NO_THROW(set = load("flippedplain", damaged, false));
        EXPECT_TRUE(HasLog("Load failed,") || Loaded(*set, keys) != entries);
    }
}

TEST_F(PreferencesTest, AnInterruptedSaveLeavesTheOldFileWhole) {
    auto set = Preferences::GetPreferences("interrupted");
    set->SetString("state", "old");
    set->Save();
    const Bytes old = ReadBytes(FileOf("interrupted"));
    // Builds a new set each time, so it reports what the file holds; the set above already has the
    // new value in memory.
    auto reread = [&] {
        return std::make_shared<BinaryFilePreferences>("interrupted", std::make_shared<DefaultSerializer>(),
                                                       std::make_shared<DefaultEncryptor>(),
                                                       Preferences::RootPath())
            ->GetString("state");
    };
    set->SetString("state", std::string(100, 'n'));

    // The process dies between writing the new content and the rename.
    EXPECT_EXIT(
        {
            BinaryFilePreferences::SetBeforeReplaceHook([](const std::string&) { std::_Exit(7); });
            set->Save();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(7), "");
    // The exit happened in the child process of the death test, so the hook set there does not
    // exist here and this set still holds its unsaved value. Code 7 proves the hook was reached; a
    // Save that skipped it would have exited with 0.
    EXPECT_EQ(ReadBytes(FileOf("interrupted")), old);
    EXPECT_EQ(reread(), "old");

    // The rename fails in this process: the error goes to the engine log, the old file stays and
    // the temporary file goes.
    std::string temporary;
    std::uintmax_t written = 0;
    BinaryFilePreferences::SetBeforeReplaceHook([&](const std::string& path) {
        temporary = path;
        // The size must be taken inside the hook, while the temporary file still exists; it is
        // removed once the throw is handled.
        written = fs::file_size(path);
        throw Runtime::IOException("The rename was interrupted.");
    });
    EXPECT_NO_THROW(set->Save());
    // The hook is static and refers to locals of this test, so it has to go before the next Save
    // and before those locals do.
    BinaryFilePreferences::SetBeforeReplaceHook(nullptr);
    EXPECT_TRUE(HasLog("The rename was interrupted.", Engine::LogType::Exception));
    EXPECT_EQ(fs::path(temporary).parent_path(), FileOf("interrupted").parent_path()) << "beside the file";
    // The old layout is 14 bytes, one block of 16; the new one is 4 + 6 + 101 = 111 bytes, which
    // makes 112. A larger file thus means the new value had been written out.
    EXPECT_GT(written, old.size()) << "the new content was written";
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(ReadBytes(FileOf("interrupted")), old);
    EXPECT_EQ(reread(), "old");

    // The next save goes through.
    set->Save();
    EXPECT_EQ(reread(), std::string(100, 'n'));
}

TEST_F(PreferencesTest, BinaryValuesRoundTrip) {
    auto set = Preferences::GetPreferences("values");
    set->SetFloat("f", 0.1f);
    // Chosen because it needs 17 significant digits, 0.30000000000000004; a shorter text would
    // read back as a different double, and the comparison below is exact.
    set->SetDouble("d", 0.1 + 0.2);
    // Lies outside the 32-bit range, so a conversion through int would change it.
    set->SetLong("l", -9000000000LL);
    set->SetBool("b", true);
    set->SetObject("v", Runtime::Version(1, 2, 3));
    set->SetObject("p", Profile{"Ann", 7, {1, 2}});
    set->SetObject("when", Runtime::DateTime(2024, 5, 6, 7, 8, 9));
    set->Save();

    auto back = std::make_shared<BinaryFilePreferences>("values", std::make_shared<DefaultSerializer>(),
                                                        std::make_shared<DefaultEncryptor>(),
                                                        Preferences::RootPath());
    EXPECT_EQ(back->GetFloat("f"), 0.1f);
    EXPECT_EQ(back->GetDouble("d"), 0.1 + 0.2);
    EXPECT_EQ(back->GetLong("l"), -9000000000LL);
    EXPECT_TRUE(back->GetBool("b"));
    EXPECT_EQ(back->GetObject<Runtime::Version>("v"), Runtime::Version(1, 2, 3));
    // The record was stored by value but is asked for as a shared pointer, so the assertion must
    // stop the test before the fields are read through a null.
    const auto p = back->GetObject<std::shared_ptr<Profile>>("p");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "Ann");
    EXPECT_EQ(p->age, 7);
    EXPECT_EQ(p->scores, (std::vector<int>{1, 2}));
    EXPECT_EQ(back->GetObject<Runtime::DateTime>("when"), Runtime::DateTime(2024, 5, 6, 7, 8, 9));
}

TEST_F(PreferencesTest, BinaryEdgeCases) {
    auto set = PlainSet("edges");
    set->SetString("empty", "");
    EXPECT_EQ(set->GetString("empty", "dflt"), "dflt") << "an empty text reads as the default";
    set->SetString("s", "x");
    set->SetString("s", std::nullopt);
    EXPECT_FALSE(set->ContainsKey("s")) << "null removes the key";

    set->SetArray<std::optional<std::string>>("arr", std::vector<std::optional<std::string>>{"a", "", "c"});
    set->SetArray<std::optional<std::string>>("pipe", std::vector<std::optional<std::string>>{"a|b"});
    set->SetArray<std::int32_t>("ints", std::vector<std::int32_t>{1, 2});
    set->Save();
    auto back = PlainSet("edges");
    // Joined, the three elements are "a||c". An empty part is read back as null, so an empty
    // string and a null inside an array cannot be told apart after storing.
    EXPECT_EQ(back->GetArray<std::optional<std::string>>("arr"),
              (std::vector<std::optional<std::string>>{"a", std::nullopt, "c"}));
    // The separator is not escaped: one element "a|b" is stored as that same text and comes back
    // as two elements.
    EXPECT_EQ(back->GetArray<std::optional<std::string>>("pipe")->size(), 2u);
    EXPECT_EQ(back->GetArray<std::int32_t>("ints"), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(ReadBytes(FileOf("edges")),
              Plain({{"empty", ""}, {"arr", "a||c"}, {"pipe", "a|b"}, {"ints", "1|2"}}));

    EXPECT_THROW(set->SetArray("bad", BoxedArray{Boxed("a"), Boxed()}), Runtime::NotSupportedException);
    // The failed conversion leaves the set as it was: the key of the refused array is not added.
    EXPECT_FALSE(set->ContainsKey("bad"));
    set->SetArray<std::int32_t>("ints", std::vector<std::int32_t>{});
    // Storing an empty array removes an existing key, as storing a null string does.
    EXPECT_FALSE(set->ContainsKey("ints"));

    set->SetString("abc", "abc");
    try {
        set->GetInt("abc");
        FAIL();
    } catch (const Runtime::NotSupportedException& e) {
        EXPECT_EQ(e.Message(), "This value \"abc\" cannot be converted to the type \"Int32\"");
    }

    set->RemoveAll();
    EXPECT_TRUE(fs::exists(FileOf("edges"))) << "RemoveAll empties the memory only";
    set->Save();
    // Saving a set without entries deletes its file instead of writing a count of zero.
    EXPECT_FALSE(fs::exists(FileOf("edges")));
}

TEST_F(PreferencesTest, SetNamesStayInsideSaveData) {
    // Names are refused for "." or ".." parts, empty parts, a leading or trailing slash,
    // backslashes and a NUL. The last name needs its explicit length of 3, since building it from
    // the literal alone would stop at the NUL and leave the valid name "a".
    for (const std::string& bad : std::vector<std::string>{"../escape", "a/../../b", "/abs", "a//b", "a/",
                                                           "./a", "a\\..\\b", std::string("a\0b", 3)}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Preferences::GetPreferences(bad), Runtime::ArgumentException);
    }
    EXPECT_FALSE(fs::exists(Harness().PersistentPath() / "escape.dat"));

    // A folder of SaveData that is a symbolic link is refused at save.
    const fs::path outside = Harness().Root() / "outside";
    fs::create_directories(outside);
    fs::create_directories(SaveData());
    fs::create_symlink(outside, SaveData() / "linked");
    // The name itself is well formed, so creating the set succeeds; the link is noticed only when
    // Save walks the folders. This refusal is thrown to the caller, unlike the write errors, which
    // go to the log.
    auto set = Preferences::GetPreferences("linked/name");
    set->SetInt("x", 1);
    EXPECT_THROW(set->Save(), Runtime::UnauthorizedAccessException);
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(PreferencesTest, AKilledSaveLeavesTheOldOrTheNewSet) {
    auto set = PlainSet("killed");
    // The two values differ in both letter and length, so a cut or mixed file equals neither.
    const std::string a(50000, 'a');
    const std::string b(80000, 'b');
    set->SetString("state", a);
    set->Save();
    KillDuringWrites(
        30,
        [&](int i) {
            // The first call stores b, which differs from the a already on disk, and the calls
            // after it alternate.
            set->SetString("state", i % 2 ? a : b);
            set->Save();
        },
        [&](int round) {
            // Reads through a new set each round. A missing file or key becomes an empty text,
            // which equals neither value and so fails the assertion with a size of 0.
            const std::string now = PlainSet("killed")->GetString("state").value_or("");
            ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
            ASSERT_FALSE(HasLog("Load failed,"));
        });
}

// A folder on the set's path swapped for a link while saves run: no write lands outside.
TEST_F(PreferencesTest, AFolderSwappedForALinkDuringSavesNeverRedirectsThem) {
    const fs::path outside = Harness().Root() / "outside";
    fs::create_directories(outside);
    fs::create_directories(SaveData() / "swapped");
    fs::create_directory_symlink(outside, SaveData() / "link");
    const std::string dir = (SaveData() / "swapped").string();
    const std::string link = (SaveData() / "link").string();
    // Exchanged in one step, so "swapped" is always there, a folder or a link.
    auto exchange = [&] {
        // RENAME_EXCHANGE is a Linux call that swaps two existing names atomically. A pair of
        // plain renames would leave a moment with no "swapped" at all, and Save could then create
        // the folder anew.
        return ::renameat2(AT_FDCWD, dir.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0;
    };
    // The first exchange probes for support and the second puts folder and link back where they
    // started.
    if (!exchange() || !exchange())
        GTEST_SKIP() << "this filesystem cannot exchange two names in one step";
    std::atomic<int> swaps{0};
    // Asked to stop and joined when the test ends, however it ends.
    std::jthread swapper([&](std::stop_token stop) {
        while (!stop.stop_requested())
            if (exchange())
                ++swaps;
    });
    auto set = PlainSet("swapped/deep/name");
    // At least 300 saves run, and more until 100 swaps were counted, so a slow swapping thread
    // still gets its overlap; the cap of 100000 ends the loop if it hardly runs.
    for (int i = 0; i < 300 || (swaps < 100 && i < 100000); ++i) {
        set->SetInt("i", i);
        try {
            set->Save();
        } catch (const Runtime::UnauthorizedAccessException&) {
            // The walk met the link: refused, as it should be.
        }
        ASSERT_TRUE(fs::is_empty(outside)) << "after save " << i;
    }
    EXPECT_GT(swaps.load(), 0) << "the folder was swapped while the saves ran";
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(PreferencesTest, SaveErrorsOfTheWriteAreLogged) {
    auto set = PlainSet("blocked");
    set->SetInt("x", 1);
    // Made after the set was constructed, so loading saw no file there. A file cannot be renamed
    // over a folder, so the save fails at its last step.
    fs::create_directories(FileOf("blocked")); // a folder where the file should go
    set->Save();
    EXPECT_TRUE(HasLog("IOException", Engine::LogType::Exception));
    EXPECT_EQ(set->GetInt("x"), 1) << "the map is unchanged";
}

TEST_F(PreferencesTest, DeleteSaveDataRemovesTheFolderAndKeepsMemory) {
    auto set = Preferences::GetPreferences("sub/set");
    set->SetInt("x", 4);
    set->Save();
    Preferences::DeleteSaveData();
    EXPECT_FALSE(fs::exists(SaveData()));
    EXPECT_EQ(set->GetInt("x"), 4);
    Preferences::DeleteSaveData(); // nothing to delete
}

// The key length alone selects the variant: 16, 24 or 32 bytes for 128, 192 or 256 bits. The IV is
// one block of 16 bytes in every case, and a missing one is replaced by the default.
TEST(DefaultEncryptorTest, KeySizesPickTheAesVariant) {
    EXPECT_EQ(DefaultEncryptor().KeySize(), 128);
    DefaultEncryptor aes192(Bytes(24, 7), Bytes(16, 1));
    EXPECT_EQ(aes192.KeySize(), 192);
    const Bytes plain = Ascii("seventeen bytes!!");
    const Bytes cipher = aes192.Encode(plain);
    // 17 bytes need a second block, so the ciphertext is 32 bytes long.
    EXPECT_EQ(cipher.size(), 32u);
    EXPECT_EQ(aes192.Decode(cipher), plain);
    EXPECT_EQ(DefaultEncryptor(Bytes(32, 7), std::nullopt).KeySize(), 256);
    // CBC carries no checksum, so a wrong key is noticed through broken padding. A wrong key can
    // by chance leave valid padding; the fixed bytes here give the same outcome on every run.
    EXPECT_THROW(DefaultEncryptor(Bytes(16, 9), Bytes(16, 1)).Decode(cipher), CryptographicException);

    struct Case {
        std::optional<Bytes> key, iv;
        std::string message;
    };
    // The second case has both sizes wrong and expects the IV message, which fixes the order of
    // the checks. The last one passes a key that is present but empty: it is refused, not replaced
    // by the default.
    for (const Case& c :
         std::vector<Case>{{Bytes(16), Bytes(15), "The 'IV' must be 16byte!"},
                           {Bytes(15), Bytes(15), "The 'IV' must be 16byte!"},
                           {Bytes(20), Bytes(16), "The 'Key' must be 16byte 24byte or 32byte!"},
                           {Bytes(0), std::nullopt, "The 'Key' must be 16byte 24byte or 32byte!"}}) {
        try {
            DefaultEncryptor e(c.key, c.iv);
            ADD_FAILURE() << c.message;
        } catch (const Runtime::ArgumentException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(DefaultEncryptorTest, DefaultsAreSettings) {
    const Bytes data = Ascii("payload");
    const Bytes withBuiltIn = DefaultEncryptor().Encode(data);
    DefaultEncryptor::SetDefaultKey(Ascii("AnotherKey123456"));
    const Bytes withOther = DefaultEncryptor().Encode(data);
    EXPECT_NE(withOther, withBuiltIn);
    // Naming the new default key explicitly and leaving the IV out decodes the text, which shows
    // that only the key was replaced.
    EXPECT_EQ(DefaultEncryptor(Ascii("AnotherKey123456"), std::nullopt).Decode(withOther), data);
    EXPECT_THROW(DefaultEncryptor::SetDefaultIV(Bytes(8)), Runtime::ArgumentException);
}

// Records every call; decodes "n:<x>" as Int32 x.
class CountingEncoder : public ITypeEncoder {
public:
    explicit CountingEncoder(int priority) : priority_(priority) {}
    std::int32_t Priority() const override { return priority_; }
    void SetPriority(std::int32_t v) override { priority_ = v; }
    bool IsSupport(const Runtime::TypeInfo& type) const override {
        ++asked;
        // Types are compared by the address of their description, so this encoder answers for
        // Int32 alone and a 64-bit value goes past it.
        return &type == &Runtime::TypeOf<std::int32_t>();
    }
    std::string Encode(const Boxed& value) const override { return "n:" + value.ToString(); }
    Boxed Decode(const Runtime::TypeInfo&, std::string_view input) const override {
        // The exception tells the serializer to try the next encoder, which is how the plain text
        // "6" is still read while this one ranks first.
        if (!input.starts_with("n:"))
            throw Runtime::FormatException("no");
        return Boxed(Boxed(std::string(input.substr(2))).ToInt32());
    }
    // Counts the IsSupport questions, not the conversions. It is mutable because that method is
    // const.
    mutable int asked = 0;

private:
    int priority_;
};

TEST(DefaultSerializerTest, EncodersGoByPriorityAndFailuresFallThrough) {
    DefaultSerializer s;
    EXPECT_EQ(s.Serialize(Boxed(true)), "True");
    EXPECT_EQ(s.Serialize(Boxed(12)), "12");
    EXPECT_EQ(s.Deserialize("7", Runtime::TypeOf<std::int32_t>()), Boxed(7));
    EXPECT_TRUE(s.Deserialize("", Runtime::TypeOf<Runtime::Version>()).IsNull());

    auto high = std::make_shared<CountingEncoder>(2000);
    s.AddTypeEncoder(high);
    // Were the encoder kept twice, the single removal below would leave one copy behind and 12
    // would still serialize as "n:12".
    s.AddTypeEncoder(high); // once only
    EXPECT_EQ(s.Serialize(Boxed(12)), "n:12");
    EXPECT_EQ(s.Deserialize("n:5", Runtime::TypeOf<std::int32_t>()), Boxed(5));
    EXPECT_EQ(s.Deserialize("6", Runtime::TypeOf<std::int32_t>()), Boxed(6))
        << "a failing encoder is passed over";
    s.RemoveTypeEncoder(high);
    const int asked = high->asked;
    EXPECT_EQ(s.Serialize(Boxed(12)), "12");
    // An unchanged count shows that the removed encoder is not even asked, which the plain output
    // alone would not prove.
    EXPECT_EQ(high->asked, asked);

    try {
        s.Serialize(Boxed());
        FAIL();
    } catch (const Runtime::NotSupportedException& e) {
        EXPECT_EQ(e.Message(), "Unsupported type, this value \"\" cannot be serialized");
    }
    EXPECT_THROW(s.Deserialize("[1]", Runtime::TypeOf<std::vector<int>>()), Runtime::NotSupportedException);
}

// Stores a 64-bit number as "[<its 32-bit text>]", converting the inner number through the serializer
// it sits in; its Decode also takes it out of that serializer and puts a CountingEncoder in.
class NestingEncoder : public ITypeEncoder {
public:
    explicit NestingEncoder(ISerializer& owner) : owner_(owner) {}
    // Above the 2000 given to the CountingEncoder, though the two answer for different types.
    std::int32_t Priority() const override { return 3000; }
    void SetPriority(std::int32_t) override {}
    bool IsSupport(const Runtime::TypeInfo& type) const override {
        return &type == &Runtime::TypeOf<std::int64_t>();
    }
    std::string Encode(const Boxed& value) const override {
        return "[" + owner_.Serialize(Boxed(static_cast<std::int32_t>(value.ToInt64()))) + "]";
    }
    Boxed Decode(const Runtime::TypeInfo&, std::string_view input) const override {
        // Changes the encoder list while the outer Deserialize on the same serializer is still
        // running, so that call must cope with a list altered under it. The encoder removes itself
        // here and goes on running, kept alive by the pointer the test holds.
        owner_.RemoveTypeEncoder(self.lock());
        owner_.AddTypeEncoder(std::make_shared<CountingEncoder>(2000));
        // For "[7]" the inner text is "7". The CountingEncoder just added is asked first, throws
        // because "n:" is missing, and a later encoder supplies the 7.
        const Boxed inner =
            owner_.Deserialize(input.substr(1, input.size() - 2), Runtime::TypeOf<std::int32_t>());
        return Boxed(static_cast<std::int64_t>(inner.ToInt32()));
    }
    // Weak, so that the encoder does not keep itself alive. It must be set before the first
    // Decode, or lock() yields null and nothing is removed.
    std::weak_ptr<NestingEncoder> self;

private:
    ISerializer& owner_;
};

TEST(DefaultSerializerTest, AnEncoderMayUseItsSerializerFromInsideAConversion) {
    DefaultSerializer s;
    auto nesting = std::make_shared<NestingEncoder>(s);
    nesting->self = nesting;
    s.AddTypeEncoder(nesting);
    EXPECT_EQ(s.Serialize(Boxed(std::int64_t{42})), "[42]");
    EXPECT_EQ(s.Deserialize("[7]", Runtime::TypeOf<std::int64_t>()), Boxed(std::int64_t{7}));
    // The decode above changed the list: the nesting encoder is gone, the counting one asked first.
    EXPECT_EQ(s.Serialize(Boxed(std::int64_t{42})), "42");
    EXPECT_EQ(s.Serialize(Boxed(12)), "n:12");
}

// ----------------------------------------------------------------------------------------------

class PlayerPrefsSetTest : public Orbina::Testing::EngineTest {
protected:
    // Empties the store shared by all PlayerPrefs sets, so the exact key lists below do not depend
    // on what ran before.
    void SetUp() override { Engine::PlayerPrefs::DeleteAll(); }
};

// Each value is stored under the set name, a dot and its key, and "_KEYS_" lists the keys with
// commas in the order they were added. The direct reads of PlayerPrefs succeed without a Save on
// the set.
TEST_F(PlayerPrefsSetTest, ValuesLiveInPlayerPrefsUnderTheSetName) {
    auto plain =
        std::make_shared<PlayerPrefsPreferences>("pp", std::make_shared<DefaultSerializer>(), nullptr);
    plain->SetInt("a", 3);
    plain->SetString("b", "x");
    plain->SetString("n", std::nullopt);
    EXPECT_EQ(Engine::PlayerPrefs::GetString("pp.a"), "3");
    EXPECT_EQ(Engine::PlayerPrefs::GetString("pp._KEYS_"), "a,b,n");
    // Unlike in a binary set, a null or an empty array does not remove the key here; it stays
    // listed and reads as having no value.
    EXPECT_TRUE(plain->ContainsKey("n"));
    EXPECT_EQ(plain->GetString("n", "dflt"), "dflt") << "a null is stored as an empty text";
    plain->SetArray<std::int32_t>("arr", std::vector<std::int32_t>{});
    EXPECT_TRUE(plain->ContainsKey("arr"));
    EXPECT_FALSE(plain->GetArray<std::int32_t>("arr").has_value());

    auto again =
        std::make_shared<PlayerPrefsPreferences>("pp", std::make_shared<DefaultSerializer>(), nullptr);
    EXPECT_EQ(again->Keys(), (std::vector<std::string>{"a", "b", "n", "arr"}));
    EXPECT_EQ(again->GetInt("a"), 3);
    again->Remove("b");
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("pp.b"));
    // Remove updates the stored list as well as dropping the value; otherwise a set built later
    // would still report "b" among its keys.
    EXPECT_EQ(Engine::PlayerPrefs::GetString("pp._KEYS_"), "a,n,arr");
    again->Delete();
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("pp.a"));
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("pp._KEYS_"));
    EXPECT_TRUE(fs::exists(Harness().PersistentPath() / Engine::PlayerPrefs::kFileName));
}

TEST_F(PlayerPrefsSetTest, EncryptedValuesAreBase64OfTheCiphertext) {
    // From here on GetPreferences creates sets over PlayerPrefs, until the null registration below
    // brings the binary files back.
    Preferences::Register(std::make_shared<PlayerPrefsPreferencesFactory>());
    auto set = Preferences::GetPreferences("enc");
    ASSERT_TRUE(std::dynamic_pointer_cast<PlayerPrefsPreferences>(set));
    set->SetString("s", "hello");
    set->SetString("n", std::nullopt);
    const std::string stored = Engine::PlayerPrefs::GetString("enc.s");
    EXPECT_EQ(DefaultEncryptor().Decode(Runtime::FromBase64String(stored)), Ascii("hello"));
    EXPECT_EQ(set->GetString("s"), "hello");
    // Even an empty text encrypts to one block of padding, so the stored Base64 is 24 characters
    // and not empty. The set therefore finds a value and decodes it to "", where the unencrypted
    // set falls back to the default.
    EXPECT_EQ(set->GetString("n", "dflt"), "") << "an encrypted empty text reads back as \"\"";

    // Written past the set, straight into the store. Values are decoded when they are read, so the
    // bad text raises its error in GetString and reaches the caller, unlike the logged failures of
    // a file load.
    Engine::PlayerPrefs::SetString("enc.bad", "not base64!");
    EXPECT_THROW(set->GetString("bad"), Runtime::FormatException);

    Preferences::Register(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<BinaryFilePreferences>(Preferences::GetPreferences("other")));
    EXPECT_EQ(Preferences::GetPreferences("enc"), set) << "cached sets keep their storage";
}

} // namespace
} // namespace Orbina::Prefs
