// Declared types are described when they are first asked for, by any road, and never before: by
// C++ type, by full name, through a namespace, by a listing. Each case runs in a process of its
// own, so no description has run when it starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/runtime/TypeRegistry.h"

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

} // namespace DeferredTestTypes

namespace {

using namespace Runtime;
using namespace DeferredTestTypes;

TEST(TypeRegistryDeferredTest, EachLookupDescribesOnlyTheTypeItFinds) {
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
    // Find does look among the rest.
    EXPECT_EQ(TypeRegistry::Find(typeid(std::vector<Leaf>)), &TypeOf<std::vector<Leaf>>());
    EXPECT_EQ(branchDescribed, 1);
}

TEST(TypeRegistryDeferredTest, ATypeRegisteredWithAnotherAndListingsFindEveryType) {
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

TEST(TypeRegistryDeferredTest, AListingDescribesTypesNoOneAskedFor) {
    const auto types = TypeRegistry::TypesInModule("runtime_tests");
    EXPECT_NE(std::find(types.begin(), types.end(), TypeRegistry::Find(typeid(Seed))), types.end());
    EXPECT_EQ(seedDescribed, 1);
    EXPECT_EQ(branchDescribed, 1);
}

TEST(TypeRegistryDeferredTest, ThreadsAskingAtOnceGetTheOneDescription) {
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

} // namespace
