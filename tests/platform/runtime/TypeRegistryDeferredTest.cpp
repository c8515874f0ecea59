// Declared types are described when they are first asked for, by any road, and never before: by
// C++ type, by full name, through a namespace, by a listing. Each case runs in a process of its
// own, so no description has run when it starts.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/TypeRegistry.h"
#include "support/FreshProcess.h"

namespace DeferredTestTypes {

// Descriptions run so far, per type.
inline int seedDescribed = 0;
inline int sproutDescribed = 0;
inline int branchDescribed = 0;

struct Seed {
    int value = 0;
};
ORBINA_TYPE(Seed, "Orbina.Tests.Deferred.Seed", "runtime_tests") {
    ++seedDescribed;
    ORBINA_FIELD(value);
}

struct Sprout {
    double height = 0;
};
ORBINA_TYPE(Sprout, "Orbina.Tests.Deferred.Sprout", "runtime_tests") {
    ++sproutDescribed;
    ORBINA_FIELD(height);
}

struct Leaf {
    int veins = 0;
};
ORBINA_TYPE(Leaf, "Orbina.Tests.Deferred.Leaf", "runtime_tests") {
    ORBINA_FIELD(veins);
}

// Its list of leaves is a type that only its own description registers.
struct Branch {
    std::vector<Leaf> leaves;
};
ORBINA_TYPE(Branch, "Orbina.Tests.Deferred.Inner.Branch", "runtime_tests") {
    ++branchDescribed;
    ORBINA_FIELD(leaves);
}

struct NeverDeclared {};

// Run in the middle of the asker's description, once it has looked up a type nobody declared.
inline std::function<void()> whileAsking;

struct Asker {
    int questions = 0;
};
ORBINA_TYPE(Asker, "Orbina.Tests.Deferred.Asker", "runtime_tests") {
    ORBINA_FIELD(questions);
    // The miss describes every other filed type, inside this description's batch.
    static_cast<void>(Runtime::TypeRegistry::Find(typeid(NeverDeclared)));
    if (whileAsking)
        whileAsking();
}

} // namespace DeferredTestTypes

namespace {

using namespace Runtime;
using namespace DeferredTestTypes;

class TypeRegistryDeferredTest : public ::testing::Test {
protected:
    void SetUp() override { ORBINA_IN_FRESH_PROCESS(); }
    void TearDown() override { whileAsking = nullptr; }
};

// Whether the thread waits in the kernel on a lock (a futex call).
bool WaitsOnALock(pid_t thread) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return static_cast<bool>(syscall >> number) && number == SYS_futex;
}

TEST_F(TypeRegistryDeferredTest, EachLookupDescribesOnlyTheTypeItFinds) {
    EXPECT_EQ(seedDescribed + sproutDescribed + branchDescribed, 0) << "described before it was asked for";

    const TypeInfo* seed = TypeRegistry::FindByFullName("Orbina.Tests.Deferred.Seed");
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed, &TypeOf<Seed>());
    ASSERT_NE(seed->FindField("value"), nullptr);
    EXPECT_EQ(TypeRegistry::Find(typeid(Sprout)), &TypeOf<Sprout>());
    EXPECT_EQ(TypeRegistry::FindByFullName("Orbina.Tests.Deferred.Sprout"), &TypeOf<Sprout>());

    bool isNamespace = true;
    EXPECT_EQ(TypeRegistry::FindTypeOrNamespace("Orbina.Tests.Deferred.Seed", isNamespace), seed);
    EXPECT_FALSE(isNamespace);
    // A namespace is known from the declarations alone: nothing under it is described.
    EXPECT_EQ(TypeRegistry::FindTypeOrNamespace("Orbina.Tests.Deferred.Inner", isNamespace), nullptr);
    EXPECT_TRUE(isNamespace);
    EXPECT_EQ(TypeRegistry::FindTypeOrNamespace("Orbina.Tests", isNamespace), nullptr);
    EXPECT_TRUE(isNamespace);

    // By declaration alone: a class nobody declared, or a list no description has used yet, is
    // not looked for among the rest.
    struct Undeclared {};
    EXPECT_EQ(TypeRegistry::FindDeclared(typeid(Undeclared)), nullptr);
    EXPECT_EQ(TypeRegistry::FindDeclared(typeid(std::vector<Leaf>)), nullptr);
    EXPECT_EQ(TypeRegistry::FindDeclared(typeid(Seed)), seed);

    EXPECT_EQ(seedDescribed, 1);
    EXPECT_EQ(sproutDescribed, 1);
    EXPECT_EQ(branchDescribed, 0);
    // Find does look among the rest (asked before TypeOf, which would register the list itself).
    const TypeInfo* leaves = TypeRegistry::Find(typeid(std::vector<Leaf>));
    EXPECT_EQ(branchDescribed, 1);
    EXPECT_EQ(leaves, &TypeOf<std::vector<Leaf>>());
}

TEST_F(TypeRegistryDeferredTest, ATypeRegisteredWithAnotherAndListingsFindEveryType) {
    // The list of leaves is no declaration of its own: the lookup describes the rest first.
    const TypeInfo* leaves =
        TypeRegistry::FindByFullName("System.Collections.Generic.List<Orbina.Tests.Deferred.Leaf>");
    ASSERT_NE(leaves, nullptr);
    EXPECT_EQ(leaves, &TypeOf<std::vector<Leaf>>());
    EXPECT_EQ(branchDescribed, 1);

    EXPECT_EQ(TypeRegistry::FindByFullName("Orbina.Tests.Deferred.Nope"), nullptr);
    bool isNamespace = true;
    EXPECT_EQ(TypeRegistry::FindTypeOrNamespace("Orbina.Tests.Deferred.Nope", isNamespace), nullptr);
    EXPECT_FALSE(isNamespace);
    EXPECT_EQ(TypeRegistry::FindTypeOrNamespace("System.Collections", isNamespace), nullptr);
    EXPECT_TRUE(isNamespace);

    const auto all = TypeRegistry::All();
    for (const TypeInfo* t : {&TypeOf<Seed>(), &TypeOf<Sprout>(), &TypeOf<Leaf>(), &TypeOf<Branch>()})
        EXPECT_NE(std::find(all.begin(), all.end(), t), all.end()) << t->FullName();
    EXPECT_EQ(seedDescribed + sproutDescribed + branchDescribed, 3) << "each described once";
}

TEST_F(TypeRegistryDeferredTest, AListingDescribesTypesNoOneAskedFor) {
    const auto types = TypeRegistry::TypesInModule("runtime_tests");
    EXPECT_NE(std::find(types.begin(), types.end(), TypeRegistry::Find(typeid(Seed))), types.end());
    EXPECT_EQ(seedDescribed, 1);
    EXPECT_EQ(branchDescribed, 1);
}

TEST_F(TypeRegistryDeferredTest, ThreadsAskingAtOnceGetTheOneDescription) {
    std::vector<const TypeInfo*> found(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&found, i] {
            found[i] = i % 2 ? TypeRegistry::Find(typeid(Branch))
                             : TypeRegistry::FindByFullName("Orbina.Tests.Deferred.Inner.Branch");
        });
    for (auto& t : threads)
        t.join();
    for (const TypeInfo* t : found)
        EXPECT_EQ(t, &TypeOf<Branch>());
    EXPECT_EQ(branchDescribed, 1);
    ASSERT_NE(TypeOf<Branch>().FindField("leaves"), nullptr);
}

TEST_F(TypeRegistryDeferredTest, ALookupWhileAnotherThreadsBatchHoldsTheTypeWaitsForIt) {
    struct Lookup {
        const char* road;
        std::function<const TypeInfo*()> find;
        const TypeInfo& (*expected)();
    };
    const std::vector<Lookup> lookups = {
        {"by full name", [] { return TypeRegistry::FindByFullName("Orbina.Tests.Deferred.Sprout"); },
         &TypeOf<Sprout>},
        {"by C++ type", [] { return TypeRegistry::Find(typeid(Seed)); }, &TypeOf<Seed>},
        {"by declaration", [] { return TypeRegistry::FindDeclared(typeid(Leaf)); }, &TypeOf<Leaf>},
        {"as a type or namespace",
         [] {
             bool isNamespace = false;
             return TypeRegistry::FindTypeOrNamespace("Orbina.Tests.Deferred.Inner.Branch", isNamespace);
         },
         &TypeOf<Branch>},
        {"in a listing",
         [] {
             const auto all = TypeRegistry::All();
             auto it = std::find_if(all.begin(), all.end(), [](const TypeInfo* t) {
                 return t->FullName() == "Orbina.Tests.Deferred.Inner.Branch";
             });
             return it == all.end() ? nullptr : *it;
         },
         &TypeOf<Branch>},
    };
    std::vector<const TypeInfo*> found(lookups.size(), nullptr);
    std::vector<std::atomic<pid_t>> ids(lookups.size());
    std::vector<std::atomic<bool>> answered(lookups.size());
    std::vector<std::thread> threads;
    whileAsking = [&] {
        // Every other type is described now but not published before this description ends. Each
        // lookup, on a thread of its own, answers or waits on a lock before the next one starts.
        for (std::size_t i = 0; i < lookups.size(); ++i) {
            threads.emplace_back([&, i] {
                ids[i] = gettid();
                found[i] = lookups[i].find();
                answered[i] = true;
            });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!answered[i] && !(ids[i] != 0 && WaitsOnALock(ids[i])) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        }
    };
    TypeOf<Asker>();
    for (auto& t : threads)
        t.join();
    for (std::size_t i = 0; i < lookups.size(); ++i)
        EXPECT_EQ(found[i], &lookups[i].expected()) << lookups[i].road;
}

} // namespace
