// Reading catalog text: what each member gives, what is ignored, and the exact refusal for each
// kind of malformed catalog (the first fault by the catalog's own order, a syntax fault first).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/addressables/ContentCatalogData.h"
#include "platform/runtime/Exceptions.h"

namespace {

using Engine::AddressableAssets::AssetBundleRequestOptions;
using Engine::AddressableAssets::ContentCatalogData;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// A catalog of one bundle and two assets, with `entries` replacing its entry list when given.
std::string Catalog(const std::string& entries = "") {
    // The text is joined from pieces: the opening part leaves the root object open after
    // "m_Entries":, the built-in list closes that object itself, and a caller's list gets the
    // closing brace added here. So `entries` must be a whole JSON array, such as "[[]]", and an
    // empty string asks for the built-in list. The parentheses around the choice are needed
    // because + binds tighter than ?:. Internal ids, providers and the locator stay valid whatever
    // is passed, so a fault in the result comes from `entries`.
    return R"({"m_LocatorId":"Main",
      "m_ResourceProviderData":[{"m_Id":"AssetBundleProvider","m_ObjectType":"AssetBundleProvider","m_Data":""},
                                {"m_Id":"BundledAssetProvider","m_ObjectType":"BundledAssetProvider","m_Data":""}],
      "m_InternalIds":["#Main#/main.bundle","Assets/a.lua.bytes","Assets/b.lua.bytes"],
      "m_Entries":)" +
           (entries.empty() ? R"([
        {"m_Keys":["main.bundle"],"m_InternalId":0,"m_Provider":"AssetBundleProvider","m_ResourceType":"AssetBundle",
         "m_Dependencies":[],"m_Data":{"m_BundleName":"main","m_Hash":"ab12","m_Crc":4294967295,"m_BundleSize":1234,
                                       "m_Timeout":5,"m_RetryCount":2}},
        {"m_Keys":["Assets/a.lua.bytes","lua"],"m_InternalId":1,"m_Provider":"BundledAssetProvider",
         "m_ResourceType":"TextAsset","m_Dependencies":[0]},
        {"m_Keys":["Assets/b.lua.bytes"],"m_InternalId":2,"m_Provider":"BundledAssetProvider",
         "m_ResourceType":"TextAsset","m_Dependencies":[0],"m_Data":null}]})"
                            : entries + "}");
}

// The same catalog as the default text of Catalog(), filled in by hand without the parser, so that
// a parsed catalog can be held against values the parser had no part in. A change to the default
// entries there needs the same change here.
ContentCatalogData Expected() {
    ContentCatalogData c;
    c.LocatorId = "Main";
    c.ResourceProviderData = {{"AssetBundleProvider", "AssetBundleProvider", ""},
                              {"BundledAssetProvider", "BundledAssetProvider", ""}};
    c.InternalIds = {"#Main#/main.bundle", "Assets/a.lua.bytes", "Assets/b.lua.bytes"};
    AssetBundleRequestOptions options;
    options.BundleName = "main";
    options.Hash = "ab12";
    // This is 2^32 - 1, the largest CRC that is accepted. The refusal cases below hold the next
    // number, 4294967296.
    options.Crc = 4294967295u;
    options.BundleSize = 1234;
    options.Timeout = 5;
    options.RetryCount = 2;
    // The second field is an index into InternalIds and the list before the options holds indexes
    // into Entries, so both assets depend on entry 0, the bundle. The second entry has no m_Data
    // in the text and the third has null; both must come out as no options at all, not as options
    // with default values.
    c.Entries = {{{"main.bundle"}, 0, "AssetBundleProvider", "AssetBundle", {}, options},
                 {{"Assets/a.lua.bytes", "lua"}, 1, "BundledAssetProvider", "TextAsset", {0}, std::nullopt},
                 {{"Assets/b.lua.bytes"}, 2, "BundledAssetProvider", "TextAsset", {0}, std::nullopt}};
    return c;
}

TEST(CatalogReading, EveryMemberIsReadAndWhatIsNotACatalogMemberIsIgnored) {
    // Both sides are compared as ToJson text, so one expected string serves the default text, its
    // own round trip and the shuffled text below.
    const std::string expected = Expected().ToJson();
    EXPECT_EQ(ContentCatalogData::FromJson(Catalog())->ToJson(), expected);
    // What the bundle tool writes reads back the same.
    EXPECT_EQ(ContentCatalogData::FromJson(expected)->ToJson(), expected);

    // Members in another order, members of no meaning (of every kind, nested), and numbers
    // written with a fraction or an exponent.
    const std::string shuffled = R"({"extra":{"deep":[[{"x":1.5e3}],-0.25,true,null,"s"]},
      "m_Entries":[
        {"m_Data":{"m_RetryCount":2.0,"m_Timeout":5e0,"m_BundleSize":1.234e3,"m_Crc":4294967295,"m_Hash":"ab12",
                   "m_BundleName":"main","note":[1,2]},
         "m_Dependencies":[],"m_ResourceType":"AssetBundle","m_Provider":"AssetBundleProvider","m_InternalId":0,
         "m_Keys":["main.bundle"]},
        {"m_Keys":["Assets/a.lua.bytes","lua"],"m_InternalId":1.0,"m_Provider":"BundledAssetProvider",
         "m_ResourceType":"TextAsset","m_Dependencies":[0.0]},
        {"m_Keys":["Assets/b.lua.bytes"],"m_InternalId":2,"m_Provider":"BundledAssetProvider",
         "m_ResourceType":"TextAsset","m_Dependencies":[-0e5],"m_Data":null}],
      "m_InternalIds":["#Main#/main.bundle","Assets/a.lua.bytes","Assets/b.lua.bytes"],
      "m_ResourceProviderData":[{"m_ObjectType":"AssetBundleProvider","m_Id":"AssetBundleProvider","m_Data":""},
                                {"m_Data":"","m_Id":"BundledAssetProvider","m_ObjectType":"BundledAssetProvider"}],
      "m_LocatorId":"Main"})";
    // Whole values pass however they are spelt: 2.0 gives 2, 5e0 gives 5, 1.234e3 gives 1234, and
    // -0e5 is a zero that still names entry 0. Unknown members are skipped inside m_Data as well
    // as at the top, but they must still be valid JSON.
    EXPECT_EQ(ContentCatalogData::FromJson(shuffled)->ToJson(), expected);

    // A member given twice counts the first time, whatever the second holds.
    const std::string twice = R"({"m_LocatorId":"Main","m_LocatorId":5,"m_ResourceProviderData":[],
      "m_ResourceProviderData":{},"m_InternalIds":["a"],"m_InternalIds":[1],
      "m_Entries":[{"m_Keys":["k"],"m_Keys":[7],"m_InternalId":0,"m_InternalId":0.5,"m_Provider":"p",
                    "m_ResourceType":"TextAsset","m_Dependencies":[],"m_Dependencies":null,
                    "m_Data":null,"m_Data":{"m_Crc":-1}}]})";
    // The second values here would be refused if they were looked at: 5 is no string, 0.5 is no
    // whole number and -1 is no CRC. That the text loads at all shows that a repeated member is
    // not even checked for its type.
    auto first = ContentCatalogData::FromJson(twice);
    EXPECT_EQ(first->LocatorId, "Main");
    EXPECT_TRUE(first->ResourceProviderData.empty());
    EXPECT_EQ(first->InternalIds, std::vector<std::string>{"a"});
    // An assertion and not an expectation, because the lines after it index the list.
    ASSERT_EQ(first->Entries.size(), 1u);
    EXPECT_EQ(first->Entries[0].Keys, std::vector<std::string>{"k"});
    // The first m_Data is null, and that counts as given: the object that follows does not fill it
    // in.
    EXPECT_FALSE(first->Entries[0].Data);

    // Optional members absent or null; a fractional CRC drops its fraction; bytes from 0x80 up
    // are kept as they are.
    auto sparse = ContentCatalogData::FromJson(R"({"m_LocatorId":null,
      "m_ResourceProviderData":[{"m_ObjectType":"SceneProvider","m_Id":null}],
      "m_InternalIds":["#K#/b\u00e9.bundle",")" +
                                               std::string("\xff\xfe") + R"("],
      "m_Entries":[{"m_Keys":["k"],"m_InternalId":0,"m_Provider":"p","m_ResourceType":"AssetBundle",
                    "m_Data":{"m_BundleName":null,"m_Crc":12.75}},
                   {"m_Keys":[],"m_InternalId":1,"m_Provider":"p","m_ResourceType":"TextAsset"}]})");
    // For the optional strings, null and absent both read as the empty string: m_LocatorId and
    // m_Id are null here, and the provider's m_Data is left out.
    EXPECT_EQ(sparse->LocatorId, "");
    ASSERT_EQ(sparse->ResourceProviderData.size(), 1u);
    EXPECT_EQ(sparse->ResourceProviderData[0].Id, "");
    EXPECT_EQ(sparse->ResourceProviderData[0].Data, "");
    EXPECT_EQ(sparse->InternalIds, (std::vector<std::string>{"#K#/b\xc3\xa9.bundle", "\xff\xfe"}));
    ASSERT_EQ(sparse->Entries.size(), 2u);
    ASSERT_TRUE(sparse->Entries[0].Data);
    // 12.75 is cut to 12. The CRC is more lenient here than the other numbers: a fraction in
    // m_InternalId or m_Timeout is refused in the test below.
    EXPECT_EQ(sparse->Entries[0].Data->Crc, 12u);
    EXPECT_EQ(sparse->Entries[0].Data->BundleName, "");
    // m_BundleSize is absent from the options, which leaves zero.
    EXPECT_EQ(sparse->Entries[0].Data->BundleSize, 0);
    // m_Keys has to be present, but its list may be empty.
    EXPECT_TRUE(sparse->Entries[1].Keys.empty());
    // Leaving m_Dependencies out gives an empty list, whereas an explicit null is refused with
    // "m_Dependencies must be a list".
    EXPECT_TRUE(sparse->Entries[1].Dependencies.empty());
    EXPECT_FALSE(sparse->Entries[1].Data);
}

// Each case is compared with its full message, so the wording, the member named and the offset are
// part of what is fixed here. A case has to be sound up to the fault it is about, since an earlier
// fault would be reported in its place.
TEST(CatalogReading, MalformedCatalogsAreRefusedWithTheirFirstFault) {
    // Two members with no braces or outer commas, so that a case can put them after other members
    // or add more behind them.
    const std::string bundle = R"("m_Provider":"p","m_ResourceType":"AssetBundle")";
    // Gives an entry whose keys and internal id are good, so the first fault can lie no earlier
    // than in `members`. For example, members of "m_Provider":"p","m_ResourceType":false get past
    // the provider and fail on the resource type.
    auto entry = [&](const std::string& members) {
        return Catalog(R"([{"m_Keys":["k"],"m_InternalId":0,)" + members + "}]");
    };
    // The text is a std::string because one case holds a zero byte, which would end a plain C
    // string too early.
    struct Case {
        std::string text;
        std::string message;
    };
    // Several numbers sit just past a limit: 2147483648 and -2147483649 do not fit a 32-bit int,
    // and 9223372036854775807 becomes 2^63 as a double, one more than the largest size. Offsets
    // count bytes from 0. In the nesting case the first bracket is at offset 32 and the root
    // object is level 1, so the 256th bracket, at 32 + 255 = 287, opens level 257. In the last
    // case the object ends at 27 and two spaces follow, so the zero byte at 30 is the unexpected
    // text.
    const Case cases[] = {
        {"not json", "Invalid JSON at offset 1: not a JSON value"},
        {"[]", "the catalog must be an object"},
        {"{}", "The catalog lacks \"m_ResourceProviderData\""},
        {R"({"m_ResourceProviderData":[],"m_InternalIds":[]})", "The catalog lacks \"m_Entries\""},
        {R"({"m_LocatorId":7,"m_ResourceProviderData":[],"m_InternalIds":[],"m_Entries":[]})",
         "m_LocatorId must be a string"},
        {R"({"m_ResourceProviderData":{},"m_InternalIds":[],"m_Entries":[]})",
         "m_ResourceProviderData must be a list"},
        {R"({"m_ResourceProviderData":[1],"m_InternalIds":[],"m_Entries":[]})",
         "a provider entry must be an object"},
        {R"({"m_ResourceProviderData":[{"m_Id":"x"}],"m_InternalIds":[],"m_Entries":[]})",
         "The catalog lacks \"m_ObjectType\""},
        {R"({"m_ResourceProviderData":[{"m_ObjectType":"x","m_Data":{}}],"m_InternalIds":[],"m_Entries":[]})",
         "m_Data must be a string"},
        {R"({"m_ResourceProviderData":[],"m_InternalIds":["a",null],"m_Entries":[]})",
         "an internal id must be a string"},
        {Catalog("[[]]"), "an entry must be an object"},
        {Catalog(R"([{"m_InternalId":0,)" + bundle + "}]"), "The catalog lacks \"m_Keys\""},
        {Catalog(R"([{"m_Keys":"k","m_InternalId":0,)" + bundle + "}]"), "m_Keys must be a list"},
        {Catalog(R"([{"m_Keys":["k",1],"m_InternalId":0,)" + bundle + "}]"), "a key must be a string"},
        {Catalog(R"([{"m_Keys":["k"],)" + bundle + "}]"), "The catalog lacks \"m_InternalId\""},
        {Catalog(R"([{"m_Keys":["k"],"m_InternalId":"0",)" + bundle + "}]"), "m_InternalId must be a number"},
        {Catalog(R"([{"m_Keys":["k"],"m_InternalId":0.5,)" + bundle + "}]"),
         "m_InternalId must be a whole number"},
        {Catalog(R"([{"m_Keys":["k"],"m_InternalId":2147483648,)" + bundle + "}]"),
         "m_InternalId must be a whole number"},
        {entry(R"("m_ResourceType":"AssetBundle")"), "The catalog lacks \"m_Provider\""},
        {entry(R"("m_Provider":"p","m_ResourceType":false)"), "m_ResourceType must be a string"},
        {entry(bundle + R"(,"m_Dependencies":null)"), "m_Dependencies must be a list"},
        {entry(bundle + R"(,"m_Dependencies":[0,1e10])"), "a dependency must be a whole number"},
        {entry(bundle + R"(,"m_Data":[])"), "m_Data must be an object"},
        {entry(bundle + R"(,"m_Data":{"m_Hash":1})"), "m_Hash must be a string"},
        {entry(bundle + R"(,"m_Data":{"m_Crc":-1})"), "m_Crc must be a 32-bit unsigned number"},
        {entry(bundle + R"(,"m_Data":{"m_Crc":4294967296})"), "m_Crc must be a 32-bit unsigned number"},
        {entry(bundle + R"(,"m_Data":{"m_Crc":"1"})"), "m_Crc must be a number"},
        {entry(bundle + R"(,"m_Data":{"m_BundleSize":9223372036854775807})"),
         "m_BundleSize must be a whole number of bytes from 0 to 2^63 - 1"},
        {entry(bundle + R"(,"m_Data":{"m_Timeout":1.5})"), "m_Timeout must be a whole number"},
        {entry(bundle + R"(,"m_Data":{"m_RetryCount":-2147483649})"), "m_RetryCount must be a whole number"},
        // The catalog's order decides between two faults, not the text's.
        {R"({"m_Entries":[1],"m_InternalIds":[2],"m_ResourceProviderData":[3]})",
         "a provider entry must be an object"},
        {R"({"m_Entries":[1],"m_InternalIds":[2],"m_ResourceProviderData":[]})",
         "an internal id must be a string"},
        {Catalog(R"([{"m_Data":[],"m_Provider":1,"m_InternalId":0,"m_Keys":["k"],"m_ResourceType":"x"}])"),
         "m_Provider must be a string"},
        // A syntax fault anywhere comes before any other.
        {R"({"m_ResourceProviderData":5,"m_InternalIds":[],"m_Entries":[],})",
         "Invalid JSON at offset 62: expected a member name"},
        {R"({"m_ResourceProviderData":5,"x":1e999})", "Invalid JSON at offset 32: number out of range"},
        {R"({"m_ResourceProviderData":5,"x":)" + std::string(300, '[') + std::string(300, ']') + "}",
         "Invalid JSON at offset 287: nesting deeper than 256 levels"},
        {std::string(R"({"m_ResourceProviderData":5}  )") + std::string("\0{}", 3),
         "Invalid JSON at offset 30: unexpected text after the JSON value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The call is wrapped in a lambda because ThrowsMessage runs it itself. It passes when a
        // FormatException is thrown whose what() equals the message exactly.
        EXPECT_THAT([&] { ContentCatalogData::FromJson(c.text); },
                    ThrowsMessage<Runtime::FormatException>(StrEq(c.message)));
    }
    // A whole number beyond 2^53 is read as the nearest double, as every number is.
    EXPECT_EQ(ContentCatalogData::FromJson(entry(bundle + R"(,"m_Data":{"m_BundleSize":9007199254740993})"))
                  ->Entries[0]
                  .Data->BundleSize,
              9007199254740992);
}

} // namespace
