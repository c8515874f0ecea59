// The C interface itself: the exported names, the result-buffer layouts and what zero and
// stale handles give.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "Scene.h"
#include "platform/engine/Profiler.h"

using namespace lftest;

namespace {

// Collects the exported names by scanning the header's text. A declaration counts only if its line
// starts with LFDLL_API and also holds the name and its opening parenthesis, so one split before
// the name would be passed over. A header that can't be opened gives an empty list, which the
// caller's count check catches.
std::vector<std::string> DeclaredFunctions() {
    std::ifstream header(LIQUIDFUNDLL_HEADER);
    std::vector<std::string> names;
    // Captures the word directly before the first parenthesis. The character ahead of it may be a
    // space or a star, so both "float Name(" and "float *Name(" yield Name.
    const std::regex decl(R"(^LFDLL_API\s+[^(]*?[\s*](\w+)\()");
    std::string line;
    while (std::getline(header, line)) {
        std::smatch m;
        if (std::regex_search(line, m, decl))
            names.push_back(m[1]);
    }
    return names;
}

} // namespace

TEST(Interface, EveryDeclaredFunctionResolvesByNameFromTheModuleOnTheRunPath) {
    const std::vector<std::string> names = DeclaredFunctions();
    // The exact count must change with every export added or removed. It also keeps the lookup
    // loop below from passing on an empty list.
    EXPECT_EQ(names.size(), 191u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // RTLD_NOW binds the function references at load, so an unresolved one fails here and not at a
    // later call. The bare file name makes the loader use its search path.
    void* module = dlopen("libliquidfundll.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const std::string& name : names)
        EXPECT_NE(dlsym(module, name.c_str()), nullptr) << name;
    // The physics engine inside must not be reachable by name through the module.
    EXPECT_EQ(dlsym(module, "b2World_Step"), nullptr);
    // The library resolves through the loader exactly as through the linker.
    using Create = LfHandle (*)(float, float);
    using EndFn = int32_t (*)(LfHandle);
    // Nothing checks these casts against the header, so the pointer types have to follow the
    // declarations by hand.
    auto create = reinterpret_cast<Create>(dlsym(module, "CreateWorld"));
    auto end = reinterpret_cast<EndFn>(dlsym(module, "End"));
    LfHandle w = create(0, -10);
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(end(w), 1);
    // The first End retires the handle, and ending it again is answered with 0.
    EXPECT_EQ(end(w), 0);
    dlclose(module);
}

TEST(Interface, BodyPoseFixtureAndCentroidBuffers) {
    LfHandle world = CreateWorld(0, 0);
    LfHandle a = BoxBody(world, 1, 1.5f, -2.0f, 1, 1, 10);
    LfHandle b = CreateBody(world, 2, 3, 4, 0.25f, 0, 0, 1, 0, 0, 1, 11);
    LfHandle gone = CreateBody(world, 1, 9, 9, 1, 0, 0, 1, 0, 0, 1, 12);
    DeleteBody(world, gone);
    // A live, a deleted, a null and another live handle: each dead entry must still fill its three
    // floats with zeros, so entry i stays at offset 3 * i.
    const LfHandle list[4] = {b, gone, nullptr, a};
    const float* poses = GetAllBodyInfo(list, 4); // layout 1: 3 floats per body in list order
    const std::vector<float> got(poses, poses + 12);
    EXPECT_EQ(got, (std::vector<float>{3, 4, 0.25f, 0, 0, 0, 0, 0, 0, 1.5f, -2.0f, 0}));

    LfHandle f1 = AddFixture(a, 1, GetCircleShapeDef(0.5f, 1, 0), 1, 0, 0, 0, 1);
    // BoxBody already attached one fixture, so the added circle makes two and comes second in the
    // list.
    ASSERT_EQ(GetBodyFixturesCount(a), 2); // layout 10
    LfHandle* fixtures = GetBodyFixtures(a);
    EXPECT_EQ(fixtures[1], f1);
    EXPECT_EQ(GetFixtureUserData(fixtures[0]), 0);

    // The centroid is the mean of the corners: (0 + 3 + 0) / 3 = 1 on both axes.
    LfHandle tri = GetPolygonShapeDef(Verts({0, 0, 3, 0, 0, 3}).data());
    const float* c = GetPolyShapeCentroid(tri); // layout 9
    EXPECT_NEAR(c[0], 1.0f, 1e-5f);
    EXPECT_NEAR(c[1], 1.0f, 1e-5f);
    End(world);
}

TEST(Interface, ParticleDetailColumnsComeInTheirFixedOrder) {
    LfHandle world = CreateWorld(0, 0);
    LfHandle system = CreateParticleSystem(world, 0.1f, 1, 1, 3);
    // Each particle differs in x and red, and only particle 1 gets a lifetime, so a swapped row or
    // column shows up in the values below.
    for (int i = 0; i < 3; ++i)
        CreateParticleInSystem(system, 0, 10.0f * i, 1.0f, 0.5f, -0.5f, 10 * i, 20, 30, 255,
                               i == 1 ? 2.0f : 0.0f);
    // Nothing requested: the count alone.
    EXPECT_EQ(GetParticlesDetails(system, 0, 0, 0, 0, 0, 0)[0], 3.0f);
    // Positions and colours: 1 + 3 * 6 words, all positions before all colours.
    const float* pc = GetParticlesDetails(system, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(std::vector<float>(pc, pc + 19),
              (std::vector<float>{3, 0, 1, 10, 1, 20, 1, 0, 20, 30, 255, 10, 20, 30, 255, 20, 20, 30, 255}));
    // Every column for the selected particles 2 and 1, in that order.
    const std::vector<int32_t> idx = Indices({2, 1});
    // With two particles the columns start at 1 for positions, 5 for colours, 13 for lifetimes, 15
    // for weights, 17 for velocities and 21 for user data. Within a column the order is that of
    // the index list, not of the system.
    const float* all = GetSelectedParticlesDetails(system, idx.data(), 1, 1, 1, 1, 1, 1);
    ASSERT_EQ(all[0], 2.0f);
    EXPECT_EQ(all[1], 20.0f);  // x of particle 2
    EXPECT_EQ(all[3], 10.0f);  // x of particle 1
    EXPECT_EQ(all[5], 20.0f);  // red of particle 2
    EXPECT_EQ(all[13], 0.0f);  // lifetime of particle 2: unlimited
    EXPECT_EQ(all[14], 2.0f);  // lifetime of particle 1
    EXPECT_EQ(all[15], 0.0f);  // weights: no neighbours
    EXPECT_EQ(all[17], 0.5f);  // vx of particle 2
    EXPECT_EQ(all[20], -0.5f); // vy of particle 1
    EXPECT_EQ(all[21], 0.0f);  // user data
    End(world);
}

TEST(Interface, ShapeQueriesAndContactBuffers) {
    LfHandle world = CreateWorld(0, -10);
    LfHandle ground = BoxBody(world, 0, 0, -0.5f, 10, 1, 4, 0, nullptr, 6);
    (void)ground;
    LfHandle system = CreateParticleSystem(world, 0.1f, 1, 1, 2);
    SetParticleSystemIndex(system, 5);
    LfHandle group = WaterBlock(system, -0.5f, 0, 0.5f, 0.3f, 0, 0, 9);
    ASSERT_NE(group, nullptr);
    // Lets the block settle on the ground so that body contacts and neighbour pairs exist to be
    // read.
    for (int i = 0; i < 30; ++i)
        StepWithParticleIterations(world, kStep, 6, 2, 2);
    const int32_t n = GetNumberOfParticles(system);
    ASSERT_GT(n, 10);

    // Layout 5: a box around the right half, placed and turned (a square turned 90 degrees).
    LfHandle half = GetBoxShapeDef(1.0f, 2.0f, 0, 0, 0);
    // The box is 1 wide and centred on x = 0.5, so its left edge lies at x = 0.
    const int32_t* inside = GetParticlesInShape(system, half, 0.5f, 0.0f, 0.0f);
    // The leading count is copied along with the indices because the selection call below takes
    // its list in that same form.
    const std::vector<int32_t> rightHalf(inside, inside + 1 + inside[0]);
    ASSERT_GT(rightHalf[0], 0);
    ASSERT_LT(rightHalf[0], n);
    // A box 2 wide and 1 high, turned a quarter about its centre, covers the same area as the
    // upright one and must select the same particles in the same order.
    const int32_t* turned =
        GetParticlesInShape(system, GetBoxShapeDef(2.0f, 1.0f, 0, 0, 0), 0.5f, 0.0f, 1.5707964f);
    EXPECT_EQ(std::vector<int32_t>(turned, turned + 1 + turned[0]), rightHalf);
    // Only positions and user data are requested, so for k selected particles the user data starts
    // at 1 + 2 * k.
    const float* sel = GetSelectedParticlesDetails(system, rightHalf.data(), 1, 0, 0, 0, 0, 1);
    for (int32_t k = 0; k < rightHalf[0]; ++k) {
        EXPECT_GE(sel[1 + 2 * k], 0.0f);
        EXPECT_EQ(sel[1 + 2 * rightHalf[0] + k], 9.0f);
    }

    // Layout 7: particles resting on the ground report it, with the normal pointing down.
    const float* bc = GetParticleSystemBodyContacts(system);
    // This buffer is all floats, the count included, hence the cast.
    const int32_t nb = static_cast<int32_t>(bc[0]);
    ASSERT_GT(nb, 0);
    EXPECT_EQ(bc[2], 9.0f); // particle user data
    EXPECT_EQ(bc[3], 4.0f); // body index
    EXPECT_EQ(bc[4], 6.0f); // fixture index
    EXPECT_NEAR(bc[6], -1.0f, 1e-3f);
    EXPECT_GT(bc[7], 0.0f); // weight
    // Layout 8 (int32): neighbour pairs with both user data.
    const int32_t* pp = GetParticleSystemContacts(system);
    ASSERT_GT(pp[0], 0);
    EXPECT_NE(pp[1], pp[2]);
    EXPECT_EQ(pp[3], 9);
    EXPECT_EQ(pp[4], 9);

    // Destruction in a shape keeps indices until the next step.
    EXPECT_EQ(DestroyParticlesInShape(system, half, 0.5f, 0.0f, 0.0f, 0), rightHalf[0]);
    EXPECT_EQ(GetNumberOfParticles(system), n);
    StepWithParticleIterations(world, kStep, 6, 2, 2);
    EXPECT_EQ(GetNumberOfParticles(system), n - rightHalf[0]);
    End(world);
}

TEST(Interface, ZeroAndStaleHandlesGiveZeroResults) {
    LfHandle world = CreateWorld(0, -10);
    LfHandle body = BoxBody(world, 1, 0, 0, 1, 1, 0);
    LfHandle fixture = GetBodyFixtures(body)[0];
    LfHandle system = CreateParticleSystem(world, 0.1f, 1, 1, 0);
    LfHandle group = WaterBlock(system, 2, 0, 3, 1);
    LfHandle listener = SetContactListener(world);
    LfHandle ground = BoxBody(world, 0, 0, -5, 1, 1, 1);
    LfHandle joint = CreateRevoluteJoint(world, ground, body, 0, 0, 0, 0, 0);
    LfHandle shape = GetCircleShapeDef(1, 0, 0);
    // Every handle must have been valid once, or the loop below would test nothing more than null.
    ASSERT_TRUE(body && fixture && system && group && listener && joint && shape);
    // The shape is retired by its own release, while the other handles go stale through End on
    // their world.
    EXPECT_EQ(ReleaseShape(shape), 1);
    EXPECT_EQ(ReleaseShape(shape), 0);
    EXPECT_EQ(End(world), 1);
    // Each handle goes to every call, so handles of the wrong kind are covered too. Calls that
    // return buffers must still give readable memory with a zero count.
    for (LfHandle stale :
         {static_cast<LfHandle>(nullptr), world, body, fixture, system, group, listener, joint, shape}) {
        EXPECT_EQ(StepWithParticleIterations(stale, kStep, 6, 2, 1), 0.0f);
        EXPECT_EQ(GetBodyAwake(stale), 0);
        EXPECT_EQ(GetBodyContacts(stale)[0], 0);
        EXPECT_EQ(GetBodyFixturesCount(stale), 0);
        EXPECT_EQ(GetFixtureUserData(stale), 0);
        const float* contacts = UpdateContactListener(stale);
        EXPECT_EQ(std::vector<float>(contacts, contacts + 3), (std::vector<float>{0, 0, 0}));
        const float* ray = RaycastWorld(stale, 0, 0, 1, 1, 1, 1);
        EXPECT_EQ(ray[0] + ray[1], 0.0f);
        EXPECT_EQ(GetNumberOfParticles(stale), 0);
        EXPECT_EQ(GetParticlesDetails(stale, 1, 1, 1, 1, 1, 1)[0], 0.0f);
        EXPECT_EQ(GetParticlesInShape(stale, stale, 0, 0, 0)[0], 0);
        EXPECT_EQ(GetParticleSystemBodyContacts(stale)[0], 0.0f);
        EXPECT_EQ(GetParticleSystemContacts(stale)[0], 0);
        const float* gp = GetParticleGroupPosition(stale);
        EXPECT_EQ(gp[0] + gp[1], 0.0f);
        EXPECT_EQ(GetparticleGroupCount(stale), 0);
        EXPECT_EQ(GetRevoluteJointUpperLimit(stale), 0.0f);
        EXPECT_EQ(DeleteJoint(stale, stale), 0.0f);
        EXPECT_EQ(GetPolyShapeCentroid(stale)[0], 0.0f);
        EXPECT_EQ(AddFixture(stale, 0, stale, 1, 0, 0, 0, 0), nullptr);
        EXPECT_EQ(CreateBody(stale, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0), nullptr);
        // These calls have no result to compare; returning normally is the whole check.
        DeleteBody(stale, stale);
        SetBodyTransform(stale, 1, 1, 1);
        DeleteParticlesInGroup(stale);
        CreateParticleInSystem(stale, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    // A new world never reuses an old handle.
    LfHandle again = CreateWorld(0, 0);
    EXPECT_NE(again, world);
    // The old body must stay dead even while another world is alive.
    EXPECT_EQ(GetBodyAwake(body), 0);
    End(again);
}

TEST(Interface, AJoinedGroupsSecondHandleNamesTheMergedGroup) {
    LfHandle world = CreateWorld(0, 0);
    LfHandle system = CreateParticleSystem(world, 0.1f, 1, 1, 0);
    LfHandle a = WaterBlock(system, 0, 0, 1, 1, 0, 0, 1);
    LfHandle b = WaterBlock(system, 1.1f, 0, 2, 1, 0, 0, 2);
    LfHandle c = WaterBlock(system, 5, 0, 6, 1, 0, 0, 3);
    // The sizes are taken before joining, since afterwards each handle reports the merged total.
    const int32_t na = GetparticleGroupCount(a), nb = GetparticleGroupCount(b), nc = GetparticleGroupCount(c);
    JoinParticleGroups(system, a, b);
    EXPECT_EQ(GetparticleGroupCount(a), na + nb);
    EXPECT_EQ(GetparticleGroupCount(b), na + nb);
    // The spawner's pattern: the joined handle joins again.
    JoinParticleGroups(system, b, c);
    // The first handle follows through both joins, although the second one was made through b.
    EXPECT_EQ(GetparticleGroupCount(a), na + nb + nc);
    EXPECT_EQ(GetparticleGroupCount(c), na + nb + nc);
    DeleteParticlesInGroup(c);
    // The group reads as empty straight after the call, before any step.
    EXPECT_EQ(GetparticleGroupCount(a), 0);
    StepWithParticleIterations(world, kStep, 6, 2, 1);
    EXPECT_EQ(GetNumberOfParticles(system), 0);
    End(world);
}

TEST(Interface, AGroupEmptiedByDestructionEndsWithTheHandlesJoinedIntoIt) {
    LfHandle world = CreateWorld(0, 0);
    LfHandle system = CreateParticleSystem(world, 0.1f, 1, 1, 0);
    LfHandle a = WaterBlock(system, 0, 0, 1, 1);
    LfHandle b = WaterBlock(system, 1.1f, 0, 2, 1);
    LfHandle kept = WaterBlock(system, 5, 0, 6, 1);
    JoinParticleGroups(system, a, b);
    // A vertex count of 4, then x, y pairs: a rectangle over x -10 to 3 and y -1 to 0.5. It cuts
    // the joined blocks at half height and misses the kept block, which starts at x = 5.
    std::vector<float> all{4, -1, -10, 3, -10, 3, 0.5f, -1, 0.5f};
    LfHandle lower = GetPolygonShapeDef(all.data());
    DestroyParticlesInShape(system, lower, 0, 0, 0, 0);
    StepWithParticleIterations(world, kStep, 6, 2, 1);
    // Only the lower half is gone: the merged group lives on.
    EXPECT_GT(GetparticleGroupCount(b), 0);
    // Raised by 1, the same rectangle spans y 0 to 1.5 and takes the rest of the blocks, which
    // reached y = 1.
    DestroyParticlesInShape(system, lower, 0, 1, 0, 0);
    StepWithParticleIterations(world, kStep, 6, 2, 1);
    EXPECT_EQ(GetparticleGroupCount(a), 0);
    EXPECT_EQ(GetparticleGroupCount(b), 0);
    JoinParticleGroups(system, kept, a); // names nothing: no effect
    EXPECT_GT(GetparticleGroupCount(kept), 0);
    ReleaseShape(lower);
    End(world);
}

TEST(Interface, GroupsPouredAndDrainedOverAndOverTakeNoMoreMemory) {
    LfHandle world = CreateWorld(0, -10);
    LfHandle system = CreateParticleSystem(world, 0.1f, 1, 1, 0);
    std::vector<float> drain{4, -20, -20, 20, -20, 20, 20, -20, 20};
    LfHandle everything = GetPolygonShapeDef(drain.data());
    LfHandle last = nullptr;
    // One round pours a block, joins it to the previous round's handle and drains everything. The
    // step after the destruction carries out the removal, so by the next round that earlier handle
    // names an emptied group.
    auto cycle = [&] {
        LfHandle group = WaterBlock(system, 0, 0, 0.5f, 0.5f);
        if (last)
            JoinParticleGroups(system, last, group);
        last = group;
        StepWithParticleIterations(world, kStep, 6, 2, 1);
        DestroyParticlesInShape(system, everything, 0, 0, 0, 0);
        StepWithParticleIterations(world, kStep, 6, 2, 1);
    };
    // Warm-up rounds let buffers that grow once reach their lasting size before the baseline is
    // read.
    for (int i = 0; i < 200; ++i)
        cycle();
    // The allocator's own count of bytes in use, which also moves under a sanitizer's allocator.
    const std::int64_t before = Engine::Profiler::ManagedHeapUsedSize();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 2000; ++i)
        cycle();
    // 4096 bytes over 2000 rounds is about 2 bytes a round, so even one small record kept per
    // round would exceed it.
    EXPECT_LE(Engine::Profiler::ManagedHeapUsedSize(), before + 4096);
    ReleaseShape(everything);
    End(world);
}

TEST(Interface, RecommendedParticleIterations) {
    struct Case {
        float g, r, dt;
        int32_t expected;
    };
    // The first three cases fit sqrt(g / (0.01 * r)) * dt rounded up: for r = 0.1 that is 99.05 /
    // 60 = 1.65, giving 2. The fourth would be 10000 and is held at 8. Zero gravity or zero radius
    // gives the minimum of 1.
    for (const Case& c :
         {Case{9.81f, 0.1f, 1 / 60.0f, 2}, Case{9.81f, 0.01f, 1 / 60.0f, 6}, Case{9.81f, 0.04f, 1 / 60.0f, 3},
          Case{1000, 0.001f, 1, 8}, Case{0, 0.1f, 1 / 60.0f, 1}, Case{9.81f, 0, 1 / 60.0f, 1}})
        EXPECT_EQ(GetParticleIterations(c.g, c.r, c.dt), c.expected) << c.g << " " << c.r << " " << c.dt;
}
