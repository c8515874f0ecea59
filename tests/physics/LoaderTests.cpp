// The binding against a stand-in library that exports only a few of the functions and records
// what reaches it: missing functions fail at their call, every time, while the others work; bools
// and arrays cross by the value conventions; refused arrays never reach the library; and the
// library's file comes from the path setting.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "physics/api/HYAPIBody.h"
#include "physics/api/HYAPIContacts.h"
#include "physics/api/HYAPIParticles.h"
#include "physics/api/HYAPIShape.h"
#include "physics/api/HYAPIWorld.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/api/HYNativeExceptions.h"
#include "physics/api/HYNativeLibrary.h"

using namespace Orbina::Physics;

namespace {

// Each case runs in its own process; one whose binding already opened another file is skipped.
class ScriptedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        if (HYNativeLibrary::IsLoaded() && HYNativeLibrary::LibraryPath() != PHYSICS_SCRIPTED_LIBRARY)
            GTEST_SKIP() << "the binding opened another library in this process";
        HYNativeLibrary::SetLibraryPath(PHYSICS_SCRIPTED_LIBRARY);
        hooks_ = dlopen(PHYSICS_SCRIPTED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(hooks_, nullptr) << dlerror();
    }
    void TearDown() override {
        if (hooks_)
            dlclose(hooks_);
    }

    template <typename Fn>
    Fn* Hook(const char* name) {
        return reinterpret_cast<Fn*>(dlsym(hooks_, name));
    }
    std::int32_t Calls() { return Hook<std::int32_t()>("ScriptedPhysics_Calls")(); }
    std::int32_t LastInt() { return Hook<std::int32_t()>("ScriptedPhysics_LastInt")(); }
    const void* LastPointer() { return Hook<const void*()>("ScriptedPhysics_LastPointer")(); }
    void SetFloats(const std::vector<float>& words) {
        Hook<void(const float*, std::int32_t)>("ScriptedPhysics_SetFloats")(
            words.data(), static_cast<std::int32_t>(words.size()));
    }

    void* hooks_ = nullptr;
};

} // namespace

TEST_F(ScriptedLibrary, AMissingFunctionFailsAtEachCallWhileTheOthersKeepWorking) {
    NativeHandle world = HYAPIWorld::CreateWorld(1, 2);
    EXPECT_EQ(world, reinterpret_cast<NativeHandle>(0x5a0));
    EXPECT_EQ(LastInt(), 3);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            HYAPIWorld::StepWithParticleIterations(world, 0.02f, 8, 3, 1);
            ADD_FAILURE() << "a function the library lacks was called";
        } catch (const EntryPointNotFoundException& e) {
            EXPECT_STREQ(e.TypeName(), "Orbina.Runtime.EntryPointNotFoundException");
            EXPECT_EQ(e.Message(),
                      "The library 'liquidfundll' has no function 'StepWithParticleIterations'.");
        }
        EXPECT_EQ(HYAPIWorld::End(world), 7);
    }
    EXPECT_THROW(HYAPIBody::GetBodyFixturesList(world), EntryPointNotFoundException);
    EXPECT_THROW(HYAPIShape::GetPolygonShapeCentroid(world), TypeLoadException);
    EXPECT_EQ(Calls(), 3); // CreateWorld and two Ends
    EXPECT_EQ(LastPointer(), world);
}

TEST_F(ScriptedLibrary, BoolsCrossAsOneAndZeroAndAnyNonZeroResultIsTrue) {
    NativeHandle world = HYAPIWorld::CreateWorld(0, 0);
    HYAPIWorld::SetAllowSleeping(world, true);
    EXPECT_EQ(LastInt(), 1);
    HYAPIWorld::SetAllowSleeping(world, false);
    EXPECT_EQ(LastInt(), 0);
    auto setResult = Hook<void(std::int32_t)>("ScriptedPhysics_SetBoolResult");
    for (std::int32_t v : {1, 2, -1}) {
        setResult(v);
        EXPECT_TRUE(HYAPIWorld::GetAllowSleeping(world)) << v;
    }
    setResult(0);
    EXPECT_FALSE(HYAPIWorld::GetAllowSleeping(world));
}

TEST_F(ScriptedLibrary, ArraysPassTheirFirstElementOrNullWhenAbsent) {
    const std::vector<float> triangle = {3, 0, 0, 1, 0, 0, 1};
    EXPECT_EQ(HYAPIShape::GetPolygonShapeDef(triangle), reinterpret_cast<NativeHandle>(0x5a1));
    EXPECT_EQ(LastPointer(), triangle.data());
    HYAPIShape::GetPolygonShapeDef({});
    EXPECT_EQ(LastPointer(), nullptr);
    const std::vector<std::int32_t> indices = {2, 5, 6};
    HYAPIParticles::ApplyForceToSelectedParticles(nullptr, indices, 1, 0);
    EXPECT_EQ(LastPointer(), indices.data());
    const std::vector<NativeHandle> bodies = {nullptr, nullptr, nullptr};
    HYAPIBody::GetAllBodyInfo(bodies, 2);
    EXPECT_EQ(LastPointer(), bodies.data());
    EXPECT_EQ(LastInt(), 2);
    EXPECT_EQ(Calls(), 4);
}

TEST_F(ScriptedLibrary, RefusedArraysNeverReachTheLibrary) {
    const std::vector<float> counted4 = {4, 0, 0, 1, 0, 0, 1};
    const std::vector<std::int32_t> counted3 = {3, 5, 6};
    const std::vector<NativeHandle> one = {nullptr};
    EXPECT_THROW(HYAPIShape::GetPolygonShapeDef(counted4), Runtime::ArgumentException);
    EXPECT_THROW(HYAPIParticles::ApplyForceToSelectedParticles(nullptr, counted3, 1, 0),
                 Runtime::ArgumentException);
    EXPECT_THROW(HYAPIBody::GetAllBodyInfo(one, 2), Runtime::ArgumentException);
    EXPECT_EQ(Calls(), 0);
    // The checks come before the lookup: the module was not needed yet.
    EXPECT_FALSE(HYNativeLibrary::IsLoaded());
}

TEST_F(ScriptedLibrary, BuffersAreReadFromTheLibrarysMemory) {
    SetFloats({2.9f, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 1, 1, 5, 6, 7, 8, 0, 0, 0, 0, 0, 1, 0, -777});
    const HYNativeContacts c = HYNativeBuffers::ReadContacts(HYAPIContacts::UpdateContactListener(nullptr));
    EXPECT_EQ(c.nFF, 2);
    EXPECT_EQ(c.words.size(), 25u);
    ASSERT_EQ(c.fixtureFixture.size(), 2u);
    EXPECT_TRUE(c.fixtureFixture[0].isTouching);
    EXPECT_FALSE(c.fixtureFixture[1].isTouching);
    EXPECT_EQ(c.fixtureFixture[1].bodyAIndex, 5);
}

TEST(NativeModule, AMissingModuleFailsAtEachCallAndIsLookedForAgain) {
    if (HYNativeLibrary::IsLoaded())
        GTEST_SKIP() << "the binding opened a library in this process";
    HYNativeLibrary::SetLibraryPath("/nonexistent/libliquidfundll.so");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            HYAPIWorld::CreateWorld(0, 0);
            ADD_FAILURE() << "a missing module was called";
        } catch (const DllNotFoundException& e) {
            EXPECT_STREQ(e.TypeName(), "Orbina.Runtime.DllNotFoundException");
            EXPECT_NE(e.Message().find("'liquidfundll'"), std::string::npos) << e.Message();
        }
    }
    EXPECT_FALSE(HYNativeLibrary::IsLoaded());
    // Nothing of the failure was kept: with the file in place the same function works.
    HYNativeLibrary::SetLibraryPath(PHYSICS_SCRIPTED_LIBRARY);
    EXPECT_EQ(HYAPIWorld::CreateWorld(0, 0), reinterpret_cast<NativeHandle>(0x5a0));
    EXPECT_TRUE(HYNativeLibrary::IsLoaded());
    // Once open, the module stays the one in use.
    EXPECT_NO_THROW(HYNativeLibrary::SetLibraryPath(PHYSICS_SCRIPTED_LIBRARY));
    EXPECT_THROW(HYNativeLibrary::SetLibraryPath(""), Runtime::InvalidOperationException);
}

TEST(NativeModule, APathWithoutADirectoryNamesAFileInTheWorkingDirectory) {
    if (HYNativeLibrary::IsLoaded())
        GTEST_SKIP() << "the binding opened a library in this process";
    // Not searched for on the run path, where the real library would be found under this name.
    HYNativeLibrary::SetLibraryPath(HYNativeLibrary::DefaultFileName());
    EXPECT_THROW(HYAPIWorld::CreateWorld(0, 0), DllNotFoundException);
}
