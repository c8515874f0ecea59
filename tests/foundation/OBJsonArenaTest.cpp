#include "foundation/json/OBJsonArena.h"
#include "foundation/json/OBJson.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Orbina;
using Runtime::Boxed;

namespace {

// A document of `levels` nested objects and arrays with long keys and strings (heap-held texts
// beside the carved containers) and a wide list at the bottom.
std::string Nested(int levels, int wide) {
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += "{\"a rather long key number " + std::to_string(i) +
             "\":\"a string long enough to leave the value " + std::to_string(i) + "\",\"v\":[" +
             std::to_string(i) + ",";
    s += "[";
    for (int i = 0; i < wide; ++i)
        s += (i ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + ",\"t\":\"第" + std::to_string(i) + "\"}";
    s += "]";
    for (int i = 0; i < levels; ++i)
        s += "]}";
    return s;
}

// Reads and frees documents of every size, so that blocks freed before are carved again.
void Churn() {
    for (int round = 0; round < 3; ++round)
        for (int size : {1, 40, 400, 4000})
            ASSERT_TRUE(OBJson::Deserialize(Nested(size % 97, size)));
}

// The list at `path` (member "v" of each level, then its second element) of a parsed Nested text.
OBJsonObject Inner(const OBJsonObject& top, int depth) {
    OBJsonObject at = top;
    for (int i = 0; i < depth; ++i)
        at = (*at.AsDictionary()->Find(std::string("v"))->AsList())[1];
    return at;
}

} // namespace

TEST(OBJsonArenaTest, ValuesKeptPastTheirDocumentStayValidAndUnchanged) {
    // Every way a caller can hold a piece of a document, the document dropped, its memory reused
    // by later reads on this and another thread, and the piece still reading the same.
    struct Keep {
        const char* name;
        std::function<std::function<std::string()>(const OBJsonObject& inner)> keep;
    };
    const std::vector<Keep> ways = {
        {"wrapper copy",
         [](const OBJsonObject& inner) {
             return [v = inner] {
                 return OBJson::Serialize(v);
             };
         }},
        {"shared dictionary",
         [](const OBJsonObject& inner) {
             return [d = inner.AsDictionary()] {
                 return OBJson::Serialize(OBJsonObject(Boxed::From(d)));
             };
         }},
        {"list moved out of its container",
         [](const OBJsonObject& inner) {
             auto list = inner.AsDictionary()->Find(std::string("v"))->AsList();
             auto moved = std::make_shared<OBJsonList>(std::move(*list));
             return [moved] {
                 return OBJson::Serialize(OBJsonObject(Boxed::From(moved)));
             };
         }},
        {"dictionary copied",
         [](const OBJsonObject& inner) {
             auto copy = std::make_shared<OBJsonDictionary>(*inner.AsDictionary());
             return [copy] {
                 return OBJson::Serialize(OBJsonObject(Boxed::From(copy)));
             };
         }},
    };
    for (const Keep& way : ways) {
        SCOPED_TRACE(way.name);
        for (auto [levels, wide, depth] : {std::tuple{1, 3, 0}, {30, 50, 12}, {200, 2000, 150}}) {
            std::string text = Nested(levels, wide);
            std::function<std::string()> read;
            std::string expected;
            {
                auto top = OBJson::Deserialize(text);
                ASSERT_TRUE(top);
                OBJsonObject inner = Inner(*top, depth);
                if (std::string(way.name) == "list moved out of its container")
                    expected = OBJson::Serialize(*inner.AsDictionary()->Find(std::string("v")));
                else
                    expected = OBJson::Serialize(inner);
                read = way.keep(inner);
            }
            Churn();
            std::thread(Churn).join();
            EXPECT_EQ(read(), expected);
        }
    }
}

TEST(OBJsonArenaTest, ContainersMixFreelyWithOnesMadeOutsideARead) {
    auto parsed = OBJson::Deserialize("[[1,2,3],{\"a\":[4],\"b\":{\"c\":5}}]");
    ASSERT_TRUE(parsed);
    auto list = (*parsed->AsList())[0].AsList();
    auto dict = (*parsed->AsList())[1].AsDictionary();

    // A caller's own list: grown, swapped and move-assigned with parsed ones, both ways.
    OBJsonList mine;
    for (int i = 0; i < 1000; ++i)
        mine.push_back(OBJsonObject(Boxed(i)));
    std::swap(mine, *list);
    EXPECT_EQ(mine.size(), 3u);
    EXPECT_EQ(list->size(), 1000u);
    OBJsonList third = std::move(mine);
    mine = OBJsonList(3000, OBJsonObject(Boxed("x")));
    *list = std::move(third);
    EXPECT_EQ(OBJson::Serialize((*parsed->AsList())[0]), "[1,2,3]");

    OBJsonDictionary own;
    own.Set(std::string("z"), OBJsonObject(Boxed(9)));
    std::swap(own, *dict->Find(std::string("b"))->AsDictionary());
    EXPECT_EQ(OBJson::Serialize(OBJsonObject(Boxed::From(std::make_shared<OBJsonDictionary>(own)))),
              "{\"c\":5}");

    // Lists of one read grown on threads of their own, one list each.
    auto many = OBJson::Deserialize("[[0],[1],[2],[3]]");
    ASSERT_TRUE(many);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([l = (*many->AsList())[t].AsList(), t] {
            for (int i = 0; i < 200; ++i)
                l->push_back(OBJsonObject(Boxed(t)));
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ((*many->AsList())[t].AsList()->size(), 201u);
    dict->Find(std::string("a"))->AsList()->push_back(OBJsonObject(Boxed(7)));
    EXPECT_EQ(OBJson::Serialize(*dict->Find(std::string("a"))), "[4,7]");
    EXPECT_EQ(OBJson::Serialize(*dict->Find(std::string("b"))), "{\"z\":9}");
    std::thread([p = std::move(parsed), l = std::move(list)]() mutable {
        p.reset();
        l.reset();
    }).join();
    EXPECT_EQ(dict->Count(), 2u);
}

TEST(OBJsonArenaTest, AReadThatFailsLeavesNoCarvingBehind) {
    // The failure comes deep inside containers; values kept from an earlier read and lists made
    // after it behave as ever.
    auto kept = OBJson::Deserialize(Nested(20, 20));
    ASSERT_TRUE(kept);
    const std::string before = OBJson::Serialize(*kept);
    for (const char* bad : {"[{\"a\":[1,{\"b\":\"\\u12G4\"}]}]", "{\"k\":[[[[\"\\u00"}) {
        EXPECT_THROW(OBJson::Deserialize(bad), OBJsonDeserializeException) << bad;
        OBJsonList after(100, OBJsonObject(Boxed(1)));
        Churn();
        EXPECT_EQ(after.size(), 100u);
    }
    EXPECT_EQ(OBJson::Serialize(*kept), before);
}

TEST(OBJsonArenaTest, ValuesKeptFromLargeDocumentsOutliveTheReuseOfTheirMemory) {
    // Documents large enough for large-page blocks, which a thread keeps for its next reads: an
    // element kept from one (held here, moved out, or released on another thread) reads the same
    // while later large documents on this and other threads carve the kept blocks again.
    const std::string text = Nested(4, 30000);
    auto bottom = [](const OBJsonObject& top) {
        return Inner(top, 4).AsList();
    };
    auto largeChurn = [&] {
        for (int i = 0; i < 2; ++i) {
            auto other = OBJson::Deserialize(text);
            ASSERT_TRUE(other);
            (*bottom(*other))[29999] = OBJsonObject(Boxed("changed"));
        }
    };
    for (std::size_t at : {std::size_t{0}, std::size_t{29999}}) {
        SCOPED_TRACE(at);
        OBJsonObject held;
        OBJsonObject moved;
        std::string expected;
        {
            auto top = OBJson::Deserialize(text);
            ASSERT_TRUE(top);
            auto list = bottom(*top);
            expected = OBJson::Serialize((*list)[at]);
            held = (*list)[at];
            moved = std::move((*list)[at == 0 ? 1 : at - 1]);
        }
        largeChurn();
        std::thread(largeChurn).join();
        EXPECT_EQ(OBJson::Serialize(held), expected);
        EXPECT_EQ(moved.AsDictionary()->Count(), 2u);
        // The last holders go on other threads, which keep the freed blocks until they end.
        std::thread([h = std::move(held)]() mutable { h = OBJsonObject(); }).join();
        std::thread([m = std::move(moved), &largeChurn]() mutable {
            m = OBJsonObject();
            largeChurn();
        }).join();
    }
}

TEST(OBJsonArenaTest, DocumentsOfManyLargePagesReadTheSameFromTheirKeptPages) {
    // A document of some twenty large-page blocks, more than a thread keeps as they are, with
    // long member names carved beside the containers: its next reads carve the blocks the system
    // may have taken back in the meantime, on this thread and on one that ends between its reads,
    // and a member kept from the first read (grown after it, freed on another thread) is unchanged.
    std::string text = "[" + Nested(3, 100000);
    for (int i = 0; i < 20000; ++i)
        text += ",{\"a member name longer than a key holds " + std::to_string(i) + "\":[" +
                std::to_string(i) + "]}";
    text += "]";
    auto first = OBJson::Deserialize(text);
    ASSERT_TRUE(first);
    const std::string whole = OBJson::Serialize(*first);
    OBJsonObject kept = (*Inner((*first->AsList())[0], 3).AsList())[77777];
    auto longNamed = (*first->AsList())[18999].AsDictionary();
    ASSERT_TRUE(longNamed);
    const std::string keptText = OBJson::Serialize(kept);
    first.reset();
    auto rereads = [&] {
        for (int i = 0; i < 3; ++i) {
            auto again = OBJson::Deserialize(text);
            ASSERT_TRUE(again);
            EXPECT_EQ(OBJson::Serialize(*again), whole);
        }
    };
    rereads();
    std::thread(rereads).join();
    EXPECT_EQ(OBJson::Serialize(kept), keptText);
    (*longNamed)[std::string("added")] = OBJsonObject(Boxed(1));
    EXPECT_EQ(OBJson::Serialize(Boxed::From(longNamed)),
              "{\"a member name longer than a key holds 18998\":[18998],\"added\":1}");
    std::thread([d = std::move(longNamed)]() mutable { d.reset(); }).join();
}

TEST(OBJsonArenaTest, PiecesOfNoBytesAreNeverNull) {
    // Outside a read, in a read before its first block, and in a large-page block (whose pieces
    // carry no word in front of them).
    OBJsonAllocator<char> bytes;
    auto none = [&] {
        char* p = bytes.allocate(0);
        EXPECT_NE(p, nullptr);
        bytes.deallocate(p, 0);
    };
    none();
    {
        OBJsonReadScope scope;
        none();
        std::vector<char*> pieces;
        for (int i = 0; i < 1000; ++i)
            pieces.push_back(bytes.allocate(4000));
        none();
        for (char* p : pieces)
            bytes.deallocate(p, 4000);
    }
    none();
}

TEST(OBJsonArenaTest, AReadInsideAnotherLeavesTheOuterCarvingIntact) {
    // The outer read's containers keep growing from its own blocks after an inner read on the
    // same thread ended, and both read back whole after both are gone.
    std::shared_ptr<OBJsonList> outer;
    std::optional<OBJsonObject> inner;
    {
        OBJsonReadScope scope;
        outer = std::allocate_shared<OBJsonList>(OBJsonAllocator<OBJsonList>());
        outer->reserve(4);
        outer->push_back(OBJsonObject(Boxed(1)));
        inner = OBJson::Deserialize(Nested(30, 50));
        for (int i = 2; i <= 200; ++i)
            outer->push_back(OBJsonObject(Boxed(i)));
    }
    Churn();
    ASSERT_TRUE(inner);
    EXPECT_EQ(OBJson::Serialize(*inner), OBJson::Serialize(*OBJson::Deserialize(Nested(30, 50))));
    ASSERT_EQ(outer->size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ((*outer)[static_cast<std::size_t>(i)].AsInt(), i + 1);
}
