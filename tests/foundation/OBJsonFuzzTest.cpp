/*
 * Drives the JSON reader with cut, edited and random bytes, and pushes whatever it accepts on
 * through the writer and the mapper. Three loops feed one helper, which stops at a rejected or
 * empty read and otherwise demands that written text stays stable. The generator's seed is fixed,
 * so a failing input comes up again at the same iteration.
 */
#include "foundation/json/OBJson.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/engine/Debug.h"

using namespace Orbina;

namespace {

// Reading must only return or raise the reader's exception; whatever it returns must write and
// map without crashing (a write may raise the writer's exception, never anything else).
void Exercise(std::string_view text) {
    std::optional<OBJsonObject> o;
    try {
        o = OBJson::Deserialize(text);
    } catch (const OBJsonDeserializeException&) {
        return;
    }
    try {
        // Both entry points must accept the same texts: the exception that quietly ends a case
        // above is a test failure here.
        Runtime::Boxed plain = OBJson::DeserializeWithoutWrapper(text);
        (void)OBJson::Serialize(plain);
    } catch (const OBJsonDeserializeException&) {
        ADD_FAILURE() << "the unwrapped form failed where the wrapped one did not";
    }
    if (!o)
        return;
    std::string written = OBJson::Serialize(*o);
    // What the writer writes, the reader reads to the same text.
    auto again = OBJson::Deserialize(written);
    ASSERT_TRUE(again) << written;
    // Two written texts are compared, not the input, whose spacing and escapes may differ from the
    // writer's.
    EXPECT_EQ(OBJson::Serialize(*again), written);
    (void)o->AsString();
    (void)o->Unwrap();
    (void)o->To<std::shared_ptr<std::vector<int>>>();
    (void)o->To<Runtime::OrderedDictionary<std::string, std::string>>();
    (void)o->To<double>();
}

} // namespace

TEST(OBJsonFuzzTest, TruncatedAndRandomInputNeverCrashes) {
    Engine::Debug::SetStdoutEnabled(false); // the mapping logs its failures
    const std::string seeds[] = {
        R"({"appId":"数学","list":[1,2.5,-3e2,true,false,null,"a\"b\\c\u00e9\ud83d\ude00"],"o":{"k":{}}})",
        R"([[[{"a":[{"b":"\ud800"}]}]]] )",
        R"({"a" : 1 , "b" : [ "x" , { } ] , "c" : "unterminated)",
    };
    std::mt19937 rng(20240601);
    const char alphabet[] = "{}[],:\"\\/ubfnrt0123456789-+.eE truefalsn\xE3\x80\x80\xC2\xA0\xED\xA0\x80x";
    int cases = 0;
    for (const std::string& seed : seeds) {
        // Runs from the empty prefix to the whole seed, and a cut may split an escape or a
        // multi-byte character.
        for (std::size_t cut = 0; cut <= seed.size(); ++cut, ++cases)
            Exercise(std::string_view(seed).substr(0, cut));
        for (int i = 0; i < 600; ++i, ++cases) {
            std::string s = seed;
            int edits = 1 + static_cast<int>(rng() % 6);
            for (int e = 0; e < edits && !s.empty(); ++e) {
                std::size_t at = rng() % s.size();
                switch (rng() % 3) {
                case 0:
                    s[at] = alphabet[rng() % (sizeof alphabet - 1)];
                    break;
                case 1:
                    // A count past the end is clamped by erase; the string may become empty, so
                    // the loop tests that before the next modulo.
                    s.erase(at, 1 + rng() % 3);
                    break;
                default:
                    s.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
                    break;
                }
            }
            Exercise(s);
        }
    }
    for (int i = 0; i < 1500; ++i, ++cases) {
        std::string s(rng() % 64, '\0');
        for (char& c : s)
            c = (rng() % 2) ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(rng());
        Exercise(s);
    }
    // The edited (3 x 600) and random (1500) inputs alone make 3300.
    EXPECT_GT(cases, 3000);
}
