// Time per step of particle dam breaks and of a 500-box stack; the stack also runs on Box2D
// directly, so the flat interface's overhead shows as the difference.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "liquidfundll.h"

namespace {

// Builds its scenes through the flat handle interface and steps them at a fixed 1/60 s. DamBreak
// drops a square block of particles into a closed tank; BM_DamBreak warms it up, times it, then
// replays a second scene for the same number of steps and compares the positions. The two box
// stack benchmarks must keep equal sizes, densities, friction, solver iterations and pose reading,
// or their difference would no longer be the interface's cost.
constexpr float kStep = 1.0f / 60.0f;
constexpr int32_t kParticleIterations = 4;
constexpr float kRadius = 0.05f;

struct DamBreak {
    LfHandle world = CreateWorld(0, -9.81f);
    LfHandle system = nullptr;
    float width = 0, height = 0;
    explicit DamBreak(int32_t count) {
        const float stride = 1.5f * kRadius;
        // Allows one particle per stride-by-stride cell: 1,000 particles need about 31.6 by 31.6
        // cells of 0.075, so side is about 2.37 and the tank about 5.93 by 4.74.
        const float side = std::sqrt(static_cast<float>(count)) * stride;
        width = 2.5f * side;
        height = 2.0f * side;
        LfHandle body = CreateBody(world, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0);
        const float t = 0.5f;
        // Sizes are full extents around a centre. The floor's centre lies t / 2 below zero, so its
        // top is at y = 0; the extra 2 * t closes the corners.
        AddFixture(body, 0, GetBoxShapeDef(width + 2 * t, t, width / 2, -t / 2, 0), 0, 0.3f, 0, 0, 0);
        AddFixture(body, 0, GetBoxShapeDef(width + 2 * t, t, width / 2, height + t / 2, 0), 0, 0.3f, 0, 0, 1);
        AddFixture(body, 0, GetBoxShapeDef(t, height, -t / 2, height / 2, 0), 0, 0.3f, 0, 0, 2);
        AddFixture(body, 0, GetBoxShapeDef(t, height, width + t / 2, height / 2, 0), 0, 0.3f, 0, 0, 3);
        system = CreateParticleSystem(world, kRadius, 1.0f, 1.0f, 0);
        LfHandle block = GetBoxShapeDef(side, side, side / 2, side / 2, 0);
        CreateParticleGroup(system, 0, 0, 0, 1, 0, 0, 0, block, 0, 0, 255, 255, 0, 0, 0);
        ReleaseShape(block);
    }
    ~DamBreak() { End(world); }
    void Step() { StepWithParticleIterations(world, kStep, 6, 2, kParticleIterations); }
    int32_t Escaped() const {
        const float* buf = GetParticlesDetails(system, 1, 0, 0, 0, 0, 0);
        // The buffer starts with the count, then holds x, y pairs: particle 3 is at 7 and 8.
        const int32_t n = static_cast<int32_t>(buf[0]);
        int32_t out = 0;
        for (int32_t i = 0; i < n; ++i) {
            const float x = buf[1 + 2 * i], y = buf[2 + 2 * i];
            if (x < 0 || x > width || y < 0 || y > height)
                ++out;
        }
        return out;
    }
    std::vector<float> Positions() const {
        const float* buf = GetParticlesDetails(system, 1, 0, 0, 0, 0, 0);
        return std::vector<float>(buf, buf + 1 + 2 * static_cast<int32_t>(buf[0]));
    }
};

void BM_DamBreak(benchmark::State& state) {
    const int32_t requested = static_cast<int32_t>(state.range(0));
    DamBreak scene(requested);
    // The real number can differ from the one requested, so the counters use this one. It is taken
    // before any step, so "lost" covers the warm-up too.
    const int32_t n = GetNumberOfParticles(scene.system);
    for (int i = 0; i < 30; ++i)
        scene.Step(); // the block is falling and spreading
    for (auto _ : state)
        scene.Step();
    state.counters["particles"] = n;
    // Inverting the rate gives time per unit: with 1,000 particles, an 8 ms step is 8 ms / 4,000 =
    // 2 us.
    state.counters["per_particle_iteration"] =
        benchmark::Counter(static_cast<double>(n) * kParticleIterations,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["per_particle_step"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["escaped"] = scene.Escaped();
    state.counters["lost"] = requested > 0 ? n - GetNumberOfParticles(scene.system) : 0;
    // The same scene again, stepped as far, must land on the same bits.
    DamBreak again(requested);
    for (int64_t i = 0; i < 30 + state.iterations(); ++i)
        again.Step();
    const std::vector<float> a = scene.Positions(), b = again.Positions();
    // memcmp compares bits, so even 0.0 and -0.0 count as different.
    state.counters["bit_identical"] =
        a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
BENCHMARK(BM_DamBreak)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(120);

constexpr int kColumns = 20, kRows = 25; // 500 boxes

void BM_BoxStackInterface(benchmark::State& state) {
    LfHandle world = CreateWorld(0, -9.81f);
    LfHandle ground = CreateBody(world, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0);
    AddFixture(ground, 0, GetBoxShapeDef(100, 1, 0, -0.5f, 0), 0, 0.6f, 0, 0, 0);
    LfHandle box = GetBoxShapeDef(0.5f, 0.5f, 0, 0, 0);
    std::vector<LfHandle> bodies;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            // Columns stand 1.0 apart with boxes 0.5 wide, so they don't touch. Rows start in
            // contact, with centres from 0.25 to 12.25.
            LfHandle b = CreateBody(world, 1, -10.0f + c * 1.0f, 0.25f + r * 0.5f, 0, 0, 0, 1, 0, 0, 1,
                                    static_cast<int32_t>(bodies.size() + 1));
            AddFixture(b, 0, box, 1, 0.6f, 0, 0, 0);
            bodies.push_back(b);
        }
    float sink = 0;
    for (auto _ : state) {
        StepWithParticleIterations(world, kStep, 8, 3, 1);
        const float* poses = GetAllBodyInfo(bodies.data(), static_cast<int32_t>(bodies.size()));
        // Poses are x, y, angle triples, so this is the last box's y, at index 1498.
        sink += poses[3 * (bodies.size() - 1) + 1];
    }
    benchmark::DoNotOptimize(sink);
    End(world);
}
BENCHMARK(BM_BoxStackInterface)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_BoxStackBox2D(benchmark::State& state) {
    b2World world(b2Vec2(0, -9.81f));
    b2BodyDef gd;
    b2Body* ground = world.CreateBody(&gd);
    b2PolygonShape groundShape;
    // SetAsBox takes half extents: 50 and 0.5 match the 100 by 1 ground of the interface version.
    groundShape.SetAsBox(50, 0.5f, b2Vec2(0, -0.5f), 0);
    ground->CreateFixture(&groundShape, 0)->SetFriction(0.6f);
    b2PolygonShape boxShape;
    boxShape.SetAsBox(0.25f, 0.25f);
    std::vector<b2Body*> bodies;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set(-10.0f + c * 1.0f, 0.25f + r * 0.5f);
            bd.linearDamping = 0;
            bd.angularDamping = 0;
            b2Body* b = world.CreateBody(&bd);
            b->CreateFixture(&boxShape, 1)->SetFriction(0.6f);
            bodies.push_back(b);
        }
    std::vector<float> poses(3 * bodies.size());
    float sink = 0;
    for (auto _ : state) {
        world.Step(kStep, 8, 3);
        // Copies the same three values that GetAllBodyInfo delivers, so reading poses is paid for
        // on both sides.
        for (size_t i = 0; i < bodies.size(); ++i) {
            poses[3 * i] = bodies[i]->GetPosition().x;
            poses[3 * i + 1] = bodies[i]->GetPosition().y;
            poses[3 * i + 2] = bodies[i]->GetAngle();
        }
        sink += poses[3 * (bodies.size() - 1) + 1];
    }
    benchmark::DoNotOptimize(sink);
}
// The count must match the interface run, so that both average over the same 300 steps of
// settling.
BENCHMARK(BM_BoxStackBox2D)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();
