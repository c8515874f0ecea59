#include "foundation/json/OBJsonKey.h"
#include "foundation/json/OBJson.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Orbina;
using Runtime::Boxed;

namespace {

// Names of every length around the inline limit cut from `pattern`, and a long one.
std::vector<std::string> Names(const std::string& pattern) {
    std::vector<std::string> names;
    for (std::size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 14, 15, 16, 17, 23, 31, 40})
        names.push_back(pattern.substr(0, n));
    names.push_back(std::string(300, 'k'));
    return names;
}

// Bytes a careless copy would lose: a zero byte, characters split at any place, high bytes.
const std::string kAnyBytes = std::string("ab\0cd", 5) + "层级\xFF" + "0123456789abcdefghijklmnopqrstuvwxyz";
// Text a document keeps as it is: escaped characters, a zero byte, whole characters of 1-3 bytes.
const std::string kText = std::string("a\"\\\0/", 5) + "层级é\n0123456789" + "名称xyz层级abcdefghijklmnop";

} // namespace

TEST(OBJsonKeyTest, KeepsEveryNameExactlyThroughCopiesMovesAndAssignments) {
    const std::vector<std::string> names = Names(kAnyBytes);
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        OBJsonKey key(name);
        EXPECT_EQ(key.view(), name);
        EXPECT_EQ(key.size(), name.size());
        EXPECT_EQ(key.empty(), name.empty());
        EXPECT_EQ(key.c_str()[name.size()], '\0');
        EXPECT_TRUE(key == name);
        EXPECT_EQ(std::hash<OBJsonKey>{}(key), std::hash<std::string_view>{}(name));

        OBJsonKey copy(key);
        EXPECT_EQ(copy.view(), name);
        OBJsonKey moved(std::move(copy));
        EXPECT_EQ(moved.view(), name);
        EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a moved-from key is empty

        // Assigned over a name of each other length, and to itself.
        for (const std::string& other : names) {
            OBJsonKey target(other);
            target = key;
            ASSERT_EQ(target.view(), name);
            OBJsonKey source(other);
            target = std::move(source);
            ASSERT_EQ(target.view(), other);
        }
        OBJsonKey& self = key;
        key = self;
        EXPECT_EQ(key.view(), name);
    }
    EXPECT_TRUE(OBJsonKey("a") < OBJsonKey("b"));
    EXPECT_TRUE(OBJsonKey("ab") < OBJsonKey(std::string(20, 'b')));
    EXPECT_EQ(std::string("x") + OBJsonKey("y"), "xy");
}

TEST(OBJsonKeyTest, MemberNamesOfDocumentsOutliveTheirDocument) {
    // Each name as a member of a document (escaped where the name needs it), found, written back
    // exactly, and kept in a copied dictionary that other threads read and free while later
    // documents reuse the read's memory.
    std::vector<std::string> names;
    for (const std::string& name : Names(kText))
        if (name.empty() || static_cast<unsigned char>(name.back()) < 0x80) // no character cut in two
            names.push_back(name);
    std::string text = "{";
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string quoted = OBJson::Serialize(Boxed(names[i]));
        text += (i ? "," : "") + quoted + ":" + std::to_string(i);
    }
    text += "}";
    std::vector<OBJsonDictionary> copies;
    {
        auto doc = OBJson::Deserialize(text);
        ASSERT_TRUE(doc);
        auto dict = doc->AsDictionary();
        ASSERT_EQ(dict->Count(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(dict->EntryAt(i).first.view(), names[i]);
            ASSERT_TRUE(dict->Find(names[i])) << i;
            EXPECT_EQ(dict->Find(names[i])->AsInt(), static_cast<int>(i));
        }
        EXPECT_EQ(OBJson::Serialize(*doc), text);
        copies.assign(4, *dict);
    }
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(OBJson::Deserialize(text));
    std::vector<std::thread> threads;
    for (OBJsonDictionary& copy : copies)
        threads.emplace_back([&copy, &names, &text] {
            for (std::size_t i = 0; i < names.size(); ++i)
                EXPECT_EQ(copy.EntryAt(i).first.view(), names[i]);
            EXPECT_EQ(OBJson::Serialize(Boxed::From(std::make_shared<OBJsonDictionary>(copy))), text);
            copy = OBJsonDictionary();
            for (int j = 0; j < 20; ++j)
                EXPECT_TRUE(OBJson::Deserialize(text));
        });
    for (std::thread& t : threads)
        t.join();
}

TEST(OBJsonKeyTest, DictionariesAreFiledAndBoxedAsDictionariesOfStrings) {
    const Runtime::TypeInfo& type = Runtime::TypeOf<OBJsonDictionary>();
    EXPECT_EQ(type.KeyType(), &Runtime::TypeOf<std::string>());
    EXPECT_EQ(type.ValueType(), &Runtime::TypeOf<OBJsonObject>());
    EXPECT_NE(type.FullName().find("System.String"), std::string::npos) << type.FullName();

    auto doc = OBJson::Deserialize(R"({"short":1,"a name longer than the inline room":2})");
    ASSERT_TRUE(doc);
    std::vector<Boxed> keys;
    type.Container()->forEach(doc->AsDictionary().get(),
                              [&](const Boxed& key, const Boxed&) { keys.push_back(key); });
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], Boxed("short"));
    EXPECT_EQ(keys[1], Boxed("a name longer than the inline room"));

    auto dict = doc->AsDictionary();
    type.Container()->add(dict.get(), Boxed("another name longer than the inline room"),
                          Runtime::Box(OBJsonObject(Boxed(3))));
    EXPECT_THROW(type.Container()->add(dict.get(), Boxed("short"), Runtime::Box(OBJsonObject(Boxed(4)))),
                 Runtime::ArgumentException);
    EXPECT_EQ(
        OBJson::Serialize(*doc),
        R"({"short":1,"a name longer than the inline room":2,"another name longer than the inline room":3})");
    auto mapped = doc->To<std::shared_ptr<Runtime::OrderedDictionary<std::string, int>>>();
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->At("a name longer than the inline room"), 2);
}
