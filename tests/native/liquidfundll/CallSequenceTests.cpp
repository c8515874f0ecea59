// Seeded random call sequences over the whole C interface, with degenerate and extreme values:
// stale and wrong-kind handles, NaN and infinities, numbers up to 1e8, zero areas, slivers,
// near-straight corners, joints over every pair of body types. Box2D's assertions are live in
// the system's build, so a single unguarded input aborts the process: every sequence runs in a
// child process, and the test fails when any child dies by a signal. The seeds are fixed, so a
// failure repeats; the child reports the call it was in through a shared page.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Scene.h"

using namespace lftest;

namespace {

// Comparisons with NaN are false, so a guard written as "x <= 0" lets it through; it takes a test
// for finite numbers to stop it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// What a child was doing, readable by the parent after the child died.
struct Trace {
    // A plain array and not a std::string, whose text could lie in the child's own heap where the
    // parent cannot read it. Names are copied with one byte less than the size, so the last byte
    // stays the zero that RunInChild put there and the text is terminated.
    char call[64];
    // Index of the random call in progress. It is still 0 while the scene is built and keeps the
    // last index during the final End calls, so read it together with the name.
    int step;
};

// One seeded run: it builds a fixed scene, then draws calls from a table and feeds them handles
// and numbers drawn from its own generator. Handles the library returns go into a pool by kind and
// stay there after deletion, which is where the stale ones come from. The draws share one
// generator, so adding or removing a single draw changes everything after it and the old seeds
// then cover different sequences.
class Sequence {
public:
    explicit Sequence(uint32_t seed, Trace* trace) : rng_(seed), trace_(trace) {}

    void Run(int calls) {
        // The name is written before the work starts, here and in the loop, because the process
        // may die inside the call and could not report afterwards.
        std::strncpy(trace_->call, "scene", sizeof(trace_->call) - 1);
        Scene();
        for (int i = 0; i < calls; ++i) {
            trace_->step = i;
            // Entries have equal chances, so an entry listed several times in the table is called
            // that much more often.
            const Op& op = Ops()[Pick(Ops().size())];
            // strncpy fills the rest of the field with zeros, so a short name leaves no tail of a
            // longer one before it.
            std::strncpy(trace_->call, op.name, sizeof(trace_->call) - 1);
            op.run(*this);
        }
        std::strncpy(trace_->call, "End", sizeof(trace_->call) - 1);
        // Also calls End on worlds that the End entry has already ended, as they stay in the pool.
        // Ending a dead world twice has to be harmless too.
        for (LfHandle w : worlds_)
            End(w);
    }

private:
    // A named action. It takes the sequence as an argument because the table is shared and holds
    // no state of its own.
    struct Op {
        const char* name;
        std::function<void(Sequence&)> run;
    };

    std::mt19937 rng_;
    Trace* trace_;
    // Handles are added through Keep, apart from the first world, and nothing removes them. A pool
    // therefore mixes live and dead handles more and more as the run goes on.
    std::vector<LfHandle> worlds_, bodies_, fixtures_, shapes_, joints_, systems_, groups_, listeners_;
    // Index arrays carry their count in the first element, so this start value is an empty
    // selection.
    std::vector<int32_t> lastIndices_{0};

    // A world with bodies of every type, a fluid, and joints of both kinds a gear couples over
    // every pair of body types, with gears over them: what the random calls start from.
    void Scene() {
        LfHandle world = CreateWorld(0, -9.81f);
        // Stays at the front of the pool for the whole run: World() draws it most of the time, and
        // the End entry picks from index 1 upwards so that it survives until the end.
        worlds_.push_back(world);
        Keep(bodies_, BoxBody(world, 0, 0, -0.5f, 20, 1, 0));
        // Two bodies for each of the three types, so that a joint between equal types still has
        // two different bodies to connect.
        std::vector<LfHandle> byType[3];
        for (int32_t type = 0; type < 3; ++type)
            for (int k = 0; k < 2; ++k) {
                LfHandle fixture = nullptr;
                // Lays the bodies out without overlap in x: type 0 at -4 and -3, type 1 at -1 and
                // 0, type 2 at 2 and 3, the second of each pair one unit higher. The number after
                // the sizes runs from 1 to 6 and differs for each of them.
                byType[type].push_back(BoxBody(world, type, -4.0f + 3.0f * type + k, 1.0f + k, 0.5f, 0.5f,
                                               1 + 2 * type + k, 1.0f, &fixture));
                Keep(bodies_, byType[type].back());
                Keep(fixtures_, fixture);
            }
        LfHandle system = CreateParticleSystem(world, 0.1f, 0.2f, 1.0f, 0);
        // Limits the cost of a step. Without a cap, the random groups and particles could make a
        // run too slow for its alarm.
        SetMaxParticleCount(system, 300);
        Keep(systems_, system);
        Keep(groups_, WaterBlock(system, -1, 0, 1, 1));
        // The flag tells the gear call what kind of joint the handle is: true for a revolute one,
        // false for a prismatic one.
        std::vector<std::pair<LfHandle, bool>> couplable;
        for (int32_t ta = 0; ta < 3; ++ta)
            for (int32_t tb = 0; tb < 3; ++tb) {
                // Takes the first body of one type and the second of the other, so a and b differ
                // even when ta equals tb. Nine pairs with two joints apiece give 18 joints to
                // couple.
                LfHandle a = byType[ta][0], b = byType[tb][1];
                LfHandle r = CreateRevoluteJoint(world, a, b, 0.5f, 0, -0.5f, 0, 0);
                LfHandle p = CreatePrismaticJoint(world, a, b, 0, 0, 0, 0, 0, 1, 0);
                Keep(joints_, r);
                Keep(joints_, p);
                couplable.push_back({r, true});
                couplable.push_back({p, false});
            }
        // Twelve gears over random pairs out of the 18, where both picks may be the same joint and
        // the two bodies need not belong to the joints, or may be no bodies at all. With 30 joints
        // at most, the pool has room left for those of the random calls.
        for (size_t k = 0; k < 12; ++k) {
            const auto& ja = couplable[Pick(couplable.size())];
            const auto& jb = couplable[Pick(couplable.size())];
            Keep(joints_, CreateGearJoint(world, Body(), Body(), ja.first, ja.second, jb.first, jb.second,
                                          Uniform(-2, 2), 0));
        }
    }

    // Gives 0 to n - 1. n must not be 0: the size is unsigned, so n - 1 would wrap to a huge
    // number and the result would index far outside. Callers with a pool test for empty first.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

    // Mostly ordinary numbers, often the awkward ones.
    float F() {
        // Cases 0 to 10 come up once in sixteen draws, while 11 to 15 share the default. The nine
        // special kinds in cases 0 to 8 thus make up 9/16 of the numbers, and 7/16 are plain
        // random ones.
        switch (Pick(16)) {
        case 0:
            return 0.0f;
        case 1:
            // Equal to 0 in a comparison but with its sign bit set, so dividing by it gives
            // negative infinity.
            return -0.0f;
        case 2:
            return 1.0f;
        case 3:
            return -1.0f;
        case 4:
            return kNaN;
        case 5:
            return Chance(0.5) ? kInf : -kInf;
        case 6: // beyond and just within the world's reach
            // Sign and size are drawn apart, which gives four values: plus or minus 1e8 and plus
            // or minus 9e4.
            return (Chance(0.5) ? 1.0f : -1.0f) * (Chance(0.5) ? 1e8f : 9e4f);
        case 7:
            // Lies on both sides of the float epsilon of about 1.2e-7, so a comparison with
            // epsilon goes one way for the first value and the other way for the second.
            return Chance(0.5) ? 1e-7f : 3e-7f;
        case 8:
            // Not zero, yet its square is zero in float, so a length computed from it vanishes
            // although a test for a zero coordinate passes.
            return 1e-40f; // subnormal
        case 9:
            return Uniform(-1000.0f, 1000.0f);
        case 10:
            return Uniform(0.0f, 1.0f);
        default:
            return Uniform(-5.0f, 5.0f);
        }
    }
    // Four times in five a usable size from 0.01 to 3. Otherwise the absolute value of F, which
    // can still be 0, infinite or NaN, so the result is not negative but may well be no valid
    // size.
    float Positive() { return Chance(0.8) ? Uniform(0.01f, 3.0f) : std::fabs(F()); }
    int32_t I() {
        // Half of the draws fall to the default and give 0 to 5, small enough to be a valid type
        // or flag; the rest are limits or arbitrary bits.
        switch (Pick(8)) {
        case 0:
            return -1;
        case 1:
            return std::numeric_limits<int32_t>::max();
        case 2:
            return std::numeric_limits<int32_t>::min();
        case 3:
            // Takes the 32 random bits as they are, so negative numbers are as likely as positive
            // ones.
            return static_cast<int32_t>(rng_());
        default:
            return static_cast<int32_t>(Pick(6));
        }
    }
    // One time in ten an arbitrary integer such as -1 or 2, since the C interface passes its
    // booleans as integers and a caller may send anything.
    LfBool B() { return Chance(0.1) ? I() : static_cast<LfBool>(Pick(2)); }

    // A handle of the wanted kind, sometimes none, sometimes one of another kind or a dead one.
    LfHandle From(const std::vector<LfHandle>& pool) {
        if (Chance(0.05))
            return nullptr;
        // Reached by the 95 percent that were not null, so a foreign pool is drawn in just under 5
        // percent of the calls.
        if (Chance(0.05)) {
            // Holds seven pools, and the Pick(7) below has to follow when one is added. The
            // listeners are not among them, so a listener handle does not turn up as a body or a
            // joint.
            const std::vector<LfHandle>* pools[] = {&worlds_, &bodies_,  &fixtures_, &shapes_,
                                                    &joints_, &systems_, &groups_};
            const auto& other = *pools[Pick(7)];
            return other.empty() ? nullptr : other[Pick(other.size())];
        }
        // The pool still lists deleted objects, so this ordinary path yields stale handles as
        // well.
        return pool.empty() ? nullptr : pool[Pick(pool.size())];
    }
    // Favours the first world, which stays alive, so that most calls do real work. The remaining
    // fifth may give null, another kind of handle or an ended world.
    LfHandle World() { return Chance(0.8) ? worlds_.front() : From(worlds_); }
    // A coordinate: mostly near the scene, sometimes anything.
    float C() { return Chance(0.85) ? Uniform(-5, 5) : F(); }
    // This and the five helpers below it add no checks of their own: the name states what the call
    // expects, not what it gets, since From may return null or a handle of another kind.
    LfHandle Body() { return From(bodies_); }
    LfHandle Fixture() { return From(fixtures_); }
    LfHandle Shape() { return From(shapes_); }
    LfHandle Joint() { return From(joints_); }
    LfHandle System() { return From(systems_); }
    LfHandle Group() { return From(groups_); }
    // Drops null, which a refused creation returns, and stops at 64 entries. Later objects still
    // exist in the library once a pool is full, but the sequence does not use them again.
    static void Keep(std::vector<LfHandle>& pool, LfHandle h) {
        if (h && pool.size() < 64)
            pool.push_back(h);
    }

    // Outlines: random ones, and the families that have tripped Box2D's polygon checks.
    std::vector<float> Outline() {
        // Filled with x and y in turn; the count goes in front at the end. While the points are
        // being built, point i therefore sits at v[2i] and v[2i + 1].
        std::vector<float> v;
        auto add = [&](float x, float y) {
            v.push_back(x);
            v.push_back(y);
        };
        // Offset of the sliver and of the random outline; the other families ignore it. One NaN or
        // infinity here spoils that coordinate of nearly every point.
        const float ox = Chance(0.2) ? F() : Uniform(-3, 3), oy = Chance(0.2) ? F() : Uniform(-3, 3);
        // Draws 4 and 5 both go to the default, so random outlines make up a third and each
        // special family a sixth.
        switch (Pick(6)) {
        case 0: { // near-straight corner on a regular polygon
            // Five to eight corners around the origin. With five or more, the midpoint used below
            // cannot fall on the origin, so d is not 0 when it divides.
            const int n = 5 + static_cast<int>(Pick(4));
            const float r = Uniform(0.5f, 2.5f), phase = Uniform(-1, 1);
            for (int i = 0; i < n; ++i) {
                const float a = phase + 6.2831853f * i / n;
                add(r * std::cos(a), r * std::sin(a));
            }
            // Middle of the line between point 0 and point 2, where point 1 would make a perfectly
            // straight corner.
            const float mx = 0.5f * (v[0] + v[4]), my = 0.5f * (v[1] + v[5]), d = std::hypot(mx, my);
            // Moves point 1 outwards from there by at most 2e-7, about one or two float steps for
            // a coordinate near 1. Depending on rounding, the corner comes out barely convex,
            // exactly straight or slightly dented.
            const float e = Uniform(0, 2e-7f);
            v[2] = mx + e * mx / d;
            v[3] = my + e * my / d;
            break;
        }
        case 1: { // sliver 3e-7 wide
            const float len = Uniform(0.5f, 10.5f), a = Uniform(-3.14f, 3.14f), m = Uniform(0.2f, 0.8f);
            const float c = std::cos(a), s = std::sin(a), w = 3e-7f;
            // Four corners along a line. With len 10 and m 0.5 they are (0, 0), (5, 3e-7), (10, 0)
            // and (2.5, -9e-8): ten units long and less than 4e-7 across, so the area is next to
            // nothing.
            const float pts[] = {0, 0, len * m, w, len, 0, len * m * 0.5f, -w * 0.3f};
            // Turns the points by the angle a and moves them to the offset. The rounding in this
            // step can be larger than the sliver is wide and may change the order of its corners.
            for (int i = 0; i < 4; ++i)
                add(ox + c * pts[2 * i] - s * pts[2 * i + 1], oy + s * pts[2 * i] + c * pts[2 * i + 1]);
            break;
        }
        case 2: { // small thin triangle far from the origin
            // Near 1000 neighbouring floats lie about 6e-5 apart, so small differences between
            // points lose most of their digits here.
            const float x = 1000 + Uniform(-10, 10), y = 1000 + Uniform(-10, 10), a = Uniform(-3.14f, 3.14f);
            const float L = Uniform(0.01f, 0.05f), m = Uniform(0.1f, 0.9f), c = std::cos(a), s = std::sin(a);
            add(x, y);
            add(x + c * L, y + s * L);
            // Puts the third point on the line between the first two and then at most 1e-5 to the
            // side. That is less than one float step at this distance, so the triangle may
            // collapse to a line or turn over.
            add(x + c * L * m + s * 1e-5f * Uniform(-1, 1), y + s * L * m - c * 1e-5f * Uniform(-1, 1));
            break;
        }
        case 3: { // huge
            // Half the side of a square given counter-clockwise. The shape itself is regular; it
            // is the size alone, 2e4 or 2e8 across, that is out of the ordinary.
            const float k = Chance(0.5) ? 1e8f : 1e4f;
            add(-k, -k);
            add(k, -k);
            add(k, k);
            add(-k, k);
            break;
        }
        default: { // anything
            // Zero to ten points, which includes outlines with too few corners for a polygon. The
            // points come in random order, so the outline may also cross itself.
            const size_t n = Pick(11);
            for (size_t i = 0; i < n; ++i)
                add(Chance(0.1) ? F() : ox + Uniform(-1, 1), Chance(0.1) ? F() : oy + Uniform(-1, 1));
        }
        }
        // Half the floats is the number of points, computed before the insertion shifts them. Four
        // points give eight floats, and the array then starts with 4 and has nine elements.
        v.insert(v.begin(), static_cast<float>(v.size() / 2));
        // A count that is no count, or claims a little more than there is (the padding below
        // is there: the library cannot know an array's length, only refuse impossible counts).
        if (Chance(0.05)) {
            // The last entry is the one that sends the reader past the real data: it claims ten
            // points more, which is 20 floats. The Pick(6) below must match the number of entries.
            const float lies[] = {kNaN, -1.0f, 1e8f, kInf, 2.5f, v[0] + 10.0f};
            v[0] = lies[Pick(6)];
        }
        // Sized for that claim: with four points the array has 9 + 20 = 29 elements, and a count
        // of 14 reads 1 + 28 = 29. Raising the 10 above calls for two more floats here per added
        // point, or the test itself would read out of bounds.
        v.resize(v.size() + 20, 0.0f);
        // Callers pass data() of this temporary straight into the library call. The memory lasts
        // until the end of that statement, so the pointer is good for the call and no longer.
        return v;
    }

    // Gives a count followed by that many particle indices, either made up or taken from the last
    // shape query.
    std::vector<int32_t> IndexArray() {
        // Replays a real answer of the library. Particles may have died or moved since, and the
        // query may have been made on another system, so its indices can be out of date.
        if (Chance(0.3))
            return lastIndices_;
        std::vector<int32_t> idx;
        // Zero to five indices, mostly below 40, which is plausible for a system of up to 300
        // particles. Repeated indices are possible.
        const size_t n = Pick(6);
        for (size_t i = 0; i < n; ++i)
            idx.push_back(Chance(0.8) ? static_cast<int32_t>(Pick(40)) : I());
        // As with outlines, a lying count stays within the padding or is plainly impossible.
        const int32_t lies[] = {-1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                static_cast<int32_t>(n) + 8};
        // With n = 3 the highest believable lie is 11, and 1 + 11 elements are what the array
        // holds after the padding of 8 below. The two eights have to stay equal.
        idx.insert(idx.begin(), Chance(0.1) ? lies[Pick(4)] : static_cast<int32_t>(n));
        idx.resize(idx.size() + 8, 0);
        return idx;
    }

    // Copies the answer of GetParticlesInShape so that later calls can use it as input. It reads
    // buf[0] at once, so the buffer must hold at least a count, also when the system or the shape
    // was not valid.
    void KeepIndices(const int32_t* buf) {
        // A longer answer is cut to 64 entries: its kept count must say so, or a later call would
        // read past the copy.
        const int32_t n = std::max(std::min(buf[0], 64), 0);
        // Takes the count and n indices. For an answer of 200 entries n is 64: 65 numbers are
        // copied, the first still says 200, and the next line corrects it to 64.
        lastIndices_.assign(buf, buf + 1 + n);
        lastIndices_[0] = n;
        lastIndices_.resize(lastIndices_.size() + 8, 0);
    }

    void Step() {
        // Mostly the normal step, so that the simulation really advances and contacts form;
        // otherwise any number, including a negative or NaN time.
        const float dt = Chance(0.9) ? kStep : F();
        // The first two counts run from 0 to 11 and from 0 to 4, zero included. The particle count
        // is usually 1 to 4 but may be any integer, so a huge one must not keep the step busy
        // until the alarm.
        StepWithParticleIterations(World(), dt, static_cast<int32_t>(Pick(12)), static_cast<int32_t>(Pick(5)),
                                   Chance(0.9) ? static_cast<int32_t>(1 + Pick(4)) : I());
    }

    // One table for the class, handed out by reference; Run asks for it at each call, which costs
    // nothing after the first.
    static const std::vector<Op>& Ops();
};

// Builds one table entry. The name is turned into text for the trace, and it is also the name of
// the library function, so a report points straight to it. The body is variadic because commas
// inside braces would otherwise split it into several macro arguments. The semicolon after it lets
// an entry be a single expression or a block. The lambda captures nothing and gets its state
// through s.
#define OP(name, ...)                                                                                        \
    Op {                                                                                                     \
#name, [](Sequence & s) {                                                                            \
            __VA_ARGS__;                                                                                     \
        }                                                                                                    \
    }

// Repeated entries are weights: Step stands here four times and GetPolygonShapeDef three times.
// Some creating calls come twice, once with wild arguments and once with tame ones, so that valid
// objects keep appearing for the other calls to work on. Deleting calls leave the handle in its
// pool. The array release entries take a fresh answer straight from a getter, so no array is
// released twice, while ReleaseShape draws from the pool and may meet a shape already released.
const std::vector<Sequence::Op>& Sequence::Ops() {
    // Built once per process at the first call. The parent does not run a sequence, so each child
    // builds its own copy after the fork.
    static const std::vector<Op> ops = {
        // world
        OP(CreateWorld, Keep(s.worlds_, CreateWorld(s.F(), s.F()))),
        OP(Step, s.Step()),
        OP(Step, s.Step()),
        OP(Step, s.Step()),
        OP(Step, s.Step()),
        OP(End,
           {
               if (s.worlds_.size() > 1 && s.Chance(0.3)) // the first world lives on; handles stay, stale
                   End(s.worlds_[1 + s.Pick(s.worlds_.size() - 1)]);
           }),
        OP(GetAllowSleeping, GetAllowSleeping(s.World())),
        OP(SetAllowSleeping, SetAllowSleeping(s.World(), s.B())),
        OP(GetWorldGravity, GetWorldGravity(s.World())),
        OP(SetWorldGravity, SetWorldGravity(s.World(), s.F(), s.F())),
        // bodies
        OP(CreateBody, Keep(s.bodies_, CreateBody(s.World(), s.Chance(0.9) ? s.Pick(3) : s.I(),
                                                  s.Chance(0.8) ? s.Uniform(-5, 5) : s.F(), s.Uniform(-2, 8),
                                                  s.F(), s.Positive(), s.Positive(), s.B(), s.B(), s.B(),
                                                  s.Chance(0.8) ? 1.0f : s.F(), s.I()))),
        OP(CreateBody, Keep(s.bodies_, CreateBody(s.World(), s.Pick(3), s.Uniform(-5, 5), s.Uniform(0, 5), 0,
                                                  0.1f, 0.1f, 1, 0, 0, 1, s.I()))),
        OP(DeleteBody, DeleteBody(s.World(), s.Body())),
        OP(GetAllBodyInfo,
           {
               std::vector<LfHandle> list;
               for (int k = 0; k < 4; ++k)
                   list.push_back(s.Body());
               GetAllBodyInfo(list.data(), static_cast<int32_t>(list.size()));
           }),
        OP(GetBodyInfo, GetBodyInfo(s.Body())),
        OP(GetBodyAwake, GetBodyAwake(s.Body())),
        OP(SetBodyAwake, SetBodyAwake(s.Body(), s.B())),
        OP(GetBodyActive, GetBodyActive(s.Body())),
        OP(SetBodyActive, SetBodyActive(s.Body(), s.B())),
        OP(SetBodyType, SetBodyType(s.Body(), s.Chance(0.9) ? s.Pick(3) : s.I())),
        OP(GetBodyContacts, GetBodyContacts(s.Body())),
        OP(GetBodyContactsCount, GetBodyContactsCount(s.Body())),
        OP(SetBodyTransform, SetBodyTransform(s.Body(), s.F(), s.F(), s.F())),
        OP(SetBodyPosition, SetBodyPosition(s.Body(), s.F(), s.F())),
        OP(SetBodyRotation, SetBodyRotation(s.Body(), s.F())),
        OP(SetBodyLinearVelocity, SetBodyLinearVelocity(s.Body(), s.F(), s.F())),
        OP(GetBodyLinearVelocity, GetBodyLinearVelocity(s.Body())),
        OP(SetBodyAngularVelocity, SetBodyAngularVelocity(s.Body(), s.F())),
        OP(GetBodyAngularVelocity, GetBodyAngularVelocity(s.Body())),
        OP(GetBodyUserData, GetBodyUserData(s.Body())),
        OP(ApplyForceToCentreOfBody, ApplyForceToCentreOfBody(s.Body(), s.F(), s.F())),
        OP(ApplyForceToBody, ApplyForceToBody(s.Body(), s.F(), s.F(), s.F(), s.F(), s.B())),
        OP(ApplyLinearImpulseToBody, ApplyLinearImpulseToBody(s.Body(), s.F(), s.F(), s.F(), s.F(), s.B())),
        OP(ApplyAngularImpulseToBody, ApplyAngularImpulseToBody(s.Body(), s.F(), s.B())),
        OP(ApplyTorqueToBody, ApplyTorqueToBody(s.Body(), s.F(), s.B())),
        OP(GetBodyMass, GetBodyMass(s.Body())),
        OP(GetBodyInertia, GetBodyInertia(s.Body())),
        OP(SetBodyLinearDamping, SetBodyLinearDamping(s.Body(), s.F())),
        OP(GetBodyLinearDamping, GetBodyLinearDamping(s.Body())),
        OP(SetBodyAngularDamping, SetBodyAngularDamping(s.Body(), s.F())),
        OP(GetBodyAngularDamping, GetBodyAngularDamping(s.Body())),
        OP(SetBodyGravityScale, SetBodyGravityScale(s.Body(), s.F())),
        OP(GetBodyGravityScale, GetBodyGravityScale(s.Body())),
        OP(SetBodyIsBullet, SetBodyIsBullet(s.Body(), s.B())),
        OP(GetBodyIsBullet, GetBodyIsBullet(s.Body())),
        OP(SetBodyFixedRotation, SetBodyFixedRotation(s.Body(), s.B())),
        OP(GetBodyFixedRotation, GetBodyFixedRotation(s.Body())),
        OP(GetBodyFixtures, GetBodyFixtures(s.Body())),
        OP(GetBodyFixturesCount, GetBodyFixturesCount(s.Body())),
        // fixtures
        OP(AddFixture,
           Keep(s.fixtures_, AddFixture(s.Body(), s.Pick(4), s.Shape(), s.Chance(0.7) ? s.Positive() : s.F(),
                                        s.Positive(), s.Chance(0.8) ? 0.2f : s.F(), s.B(), s.I()))),
        OP(AddFixture, Keep(s.fixtures_, AddFixture(s.Body(), 0, s.Shape(), 1, 0.5f, 0, 0, 0))),
        OP(SetFixtureFilterData,
           SetFixtureFilterData(s.Fixture(), static_cast<int16_t>(s.I()), static_cast<uint16_t>(s.I()),
                                static_cast<uint16_t>(s.I()))),
        OP(DeleteFixture, DeleteFixture(s.Body(), s.Fixture())),
        OP(GetFixtureInfo, GetFixtureInfo(s.Fixture())),
        OP(GetFixtureUserData, GetFixtureUserData(s.Fixture())),
        OP(GetFixtureGroupIndex, GetFixtureGroupIndex(s.Fixture())),
        OP(GetFixtureCategoryBits, GetFixtureCategoryBits(s.Fixture())),
        OP(GetFixtureMaskBits, GetFixtureMaskBits(s.Fixture())),
        OP(TestPoint, TestPoint(s.Fixture(), s.F(), s.F())),
        OP(SetFixtureIsSensor, SetFixtureIsSensor(s.Fixture(), s.B())),
        OP(GetFixtureIsSensor, GetFixtureIsSensor(s.Fixture())),
        OP(SetFixtureDensity, SetFixtureDensity(s.Fixture(), s.F())),
        OP(GetFixtureDensity, GetFixtureDensity(s.Fixture())),
        OP(SetFixtureFriction, SetFixtureFriction(s.Fixture(), s.F())),
        OP(GetFixtureFriction, GetFixtureFriction(s.Fixture())),
        OP(SetFixtureRestitution, SetFixtureRestitution(s.Fixture(), s.F())),
        OP(GetFixtureRestitution, GetFixtureRestitution(s.Fixture())),
        // shapes
        OP(GetCircleShapeDef, Keep(s.shapes_, GetCircleShapeDef(s.Positive(), s.F(), s.F()))),
        OP(GetPolygonShapeDef, Keep(s.shapes_, GetPolygonShapeDef(s.Outline().data()))),
        OP(GetPolygonShapeDef, Keep(s.shapes_, GetPolygonShapeDef(s.Outline().data()))),
        OP(GetPolygonShapeDef, Keep(s.shapes_, GetPolygonShapeDef(s.Outline().data()))),
        OP(GetChainShapeDef, Keep(s.shapes_, GetChainShapeDef(s.Outline().data(), s.B()))),
        OP(GetEdgeShapeDef, Keep(s.shapes_, GetEdgeShapeDef(s.C(), s.C(), s.C(), s.C()))),
        OP(GetBoxShapeDef, Keep(s.shapes_, GetBoxShapeDef(s.Positive(), s.Positive(), s.F(), s.F(), s.F()))),
        OP(GetEllipseShapeDef,
           Keep(s.shapes_, GetEllipseShapeDef(s.Positive(), s.Positive(), s.F(), s.F(), s.I()))),
        OP(GetPolyShapeCentroid, GetPolyShapeCentroid(s.Shape())),
        OP(ReleaseShape, ReleaseShape(s.Shape())),
        OP(ReleaseFloatArray, ReleaseFloatArray(GetBodyInfo(s.Body()))),
        OP(ReleaseIntArray, ReleaseIntArray(GetBodyContacts(s.Body()))),
        // contacts and rays
        OP(SetContactListener, Keep(s.listeners_, SetContactListener(s.World()))),
        OP(UpdateContactListener, UpdateContactListener(s.From(s.listeners_))),
        OP(RaycastWorld,
           RaycastWorld(s.World(), s.C(), s.C(), s.C(), s.C(), s.Chance(0.9) ? s.Pick(3) : s.I(), s.B())),
        // particle systems
        OP(CreateParticleSystem,
           {
               LfHandle p = CreateParticleSystem(s.World(), s.Chance(0.8) ? s.Uniform(0.05f, 0.3f) : s.F(),
                                                 s.Chance(0.8) ? s.Uniform(0, 1) : s.F(), s.F(), s.I());
               SetMaxParticleCount(p, 300);
               Keep(s.systems_, p);
           }),
        OP(CreateParticleSystem2,
           {
               LfHandle p = CreateParticleSystem2(s.World(), s.Chance(0.8) ? s.Uniform(0.05f, 0.3f) : s.F(),
                                                  s.Uniform(0, 1), s.F(), s.I(), s.F(), s.F(), s.F());
               SetMaxParticleCount(p, 300);
               Keep(s.systems_, p);
           }),
        OP(DeleteParticleSystem, DeleteParticleSystem(s.World(), s.System())),
        OP(SetParticleSystemIndex, SetParticleSystemIndex(s.System(), s.I())),
        OP(GetParticleIterations, GetParticleIterations(s.F(), s.F(), s.F())),
        OP(SetDestructionByAge, SetDestructionByAge(s.System(), s.B())),
        OP(GetDestructionByAge, GetDestructionByAge(s.System())),
        OP(SetMaxParticleCount, SetMaxParticleCount(s.System(), static_cast<int32_t>(1 + s.Pick(300)))),
        OP(GetMaxParticleCount, GetMaxParticleCount(s.System())),
        OP(GetNumberOfParticles, GetNumberOfParticles(s.System())),
        OP(GetParticlePositions, GetParticlePositions(s.System())),
        OP(GetParticlePositionsAndColors, GetParticlePositionsAndColors(s.System())),
        OP(GetParticlesDetails, GetParticlesDetails(s.System(), s.B(), s.B(), s.B(), s.B(), s.B(), s.B())),
        OP(GetParticlesInShape,
           s.KeepIndices(GetParticlesInShape(s.System(), s.Shape(), s.F(), s.F(), s.F()))),
        OP(DestroyParticlesInShape,
           DestroyParticlesInShape(s.System(), s.Shape(), s.F(), s.F(), s.F(), s.B())),
        OP(GetParticleSystemBodyContacts, GetParticleSystemBodyContacts(s.System())),
        OP(GetParticleSystemContacts, GetParticleSystemContacts(s.System())),
        OP(SetAllParticleFlags, SetAllParticleFlags(s.System(), s.I())),
        OP(SetParticleFlagsUpToLimit, SetParticleFlagsUpToLimit(s.System(), s.I(), s.I())),
        OP(GetStuckCandidateCount, GetStuckCandidateCount(s.System())),
        OP(SetStuckThreshold, SetStuckThreshold(s.System(), s.I())),
        OP(SetAllParticleLifetimes, SetAllParticleLifetimes(s.System(), s.F())),
        // particle groups
        OP(CreateParticleGroup,
           Keep(s.groups_, CreateParticleGroup(s.System(), s.Chance(0.5) ? 0 : s.I(), s.Pick(4), s.F(), s.F(),
                                               s.F(), s.F(), s.F(), s.Shape(), s.I(), s.I(), s.I(), s.I(),
                                               s.Chance(0.7) ? 0.0f : s.F(), s.F(), s.I()))),
        OP(CreateParticleGroup, Keep(s.groups_, WaterBlock(s.System(), s.C(), s.C(), s.C(), s.C(),
                                                           s.Chance(0.5) ? 0 : s.I(), s.Pick(4)))),
        OP(DeleteParticlesInGroup, DeleteParticlesInGroup(s.Group())),
        OP(JoinParticleGroups, JoinParticleGroups(s.System(), s.Group(), s.Group())),
        OP(GetParticleGroupPosition, GetParticleGroupPosition(s.Group())),
        OP(GetParticleGroupVelocity, GetParticleGroupVelocity(s.Group())),
        OP(GetparticleGroupCount, GetparticleGroupCount(s.Group())),
        OP(SetParticleFlagsInGroup, SetParticleFlagsInGroup(s.Group(), s.I())),
        OP(SetParticleLifetimesInGroup, SetParticleLifetimesInGroup(s.Group(), s.F())),
        OP(ApplyForceToParticleGroup, ApplyForceToParticleGroup(s.Group(), s.F(), s.F())),
        OP(ApplyLinearImpulseToParticleGroup, ApplyLinearImpulseToParticleGroup(s.Group(), s.F(), s.F())),
        OP(AreParticlesInGroup, AreParticlesInGroup(s.Group(), s.IndexArray().data())),
        // particles
        OP(CreateParticleInSystem, CreateParticleInSystem(s.System(), s.Chance(0.5) ? 0 : s.I(), s.F(), s.F(),
                                                          s.F(), s.F(), s.I(), s.I(), s.I(), s.I(), s.F())),
        OP(CreateParticleInSystem,
           CreateParticleInSystem(s.System(), 0, s.Uniform(-3, 3), s.Uniform(0, 5), 0, 0, 0, 0, 255, 255, 0)),
        OP(ApplyForceToSelectedParticles,
           ApplyForceToSelectedParticles(s.System(), s.IndexArray().data(), s.F(), s.F())),
        OP(ApplyLinearImpulseToSelectedParticles,
           ApplyLinearImpulseToSelectedParticles(s.System(), s.IndexArray().data(), s.F(), s.F())),
        OP(GetSelectedParticlesDetails, GetSelectedParticlesDetails(s.System(), s.IndexArray().data(), s.B(),
                                                                    s.B(), s.B(), s.B(), s.B(), s.B())),
        OP(SetSelectedParticleColor,
           SetSelectedParticleColor(s.System(), s.IndexArray().data(), s.I(), s.I(), s.I(), s.I())),
        OP(SetSelectedParticleUserData,
           SetSelectedParticleUserData(s.System(), s.IndexArray().data(), s.I())),
        OP(SetSelectedParticleFlags, SetSelectedParticleFlags(s.System(), s.IndexArray().data(), s.I())),
        OP(DestroySelectedParticles, DestroySelectedParticles(s.System(), s.IndexArray().data())),
        OP(ExplodeSelectedParticles,
           ExplodeSelectedParticles(s.System(), s.IndexArray().data(), s.F(), s.F(), s.F())),
        // joints
        OP(CreateRevoluteJoint, Keep(s.joints_, CreateRevoluteJoint(s.World(), s.Body(), s.Body(), s.C(),
                                                                    s.C(), s.C(), s.C(), s.B()))),
        OP(CreateDistanceJoint, Keep(s.joints_, CreateDistanceJoint(s.World(), s.Body(), s.Body(), s.C(),
                                                                    s.C(), s.C(), s.C(), s.C(), s.B()))),
        OP(CreatePrismaticJoint,
           Keep(s.joints_, CreatePrismaticJoint(s.World(), s.Body(), s.Body(), s.C(), s.C(), s.C(), s.C(),
                                                s.C(), s.C(), s.B()))),
        OP(CreatePulleyJoint,
           Keep(s.joints_, CreatePulleyJoint(s.World(), s.Body(), s.Body(), s.C(), s.C(), s.C(), s.C(), s.C(),
                                             s.C(), s.C(), s.C(), s.C(), s.C(), s.C(), s.B()))),
        OP(CreateGearJoint, Keep(s.joints_, CreateGearJoint(s.World(), s.Body(), s.Body(), s.Joint(), s.B(),
                                                            s.Joint(), s.B(), s.C(), s.B()))),
        OP(CreateWheelJoint, Keep(s.joints_, CreateWheelJoint(s.World(), s.Body(), s.Body(), s.C(), s.C(),
                                                              s.C(), s.C(), s.C(), s.C(), s.B()))),
        OP(CreateWeldJoint, Keep(s.joints_, CreateWeldJoint(s.World(), s.Body(), s.Body(), s.C(), s.C(),
                                                            s.C(), s.C(), s.B()))),
        OP(CreateFrictionJoint, Keep(s.joints_, CreateFrictionJoint(s.World(), s.Body(), s.Body(), s.C(),
                                                                    s.C(), s.C(), s.C(), s.B()))),
        OP(CreateRopeJoint, Keep(s.joints_, CreateRopeJoint(s.World(), s.Body(), s.Body(), s.C(), s.C(),
                                                            s.C(), s.C(), s.C(), s.B()))),
        OP(CreateMouseJoint,
           Keep(s.joints_, CreateMouseJoint(s.World(), s.Body(), s.Body(), s.C(), s.C(), s.B()))),
        OP(DeleteJoint, DeleteJoint(s.World(), s.Joint())),
        OP(GetJointCollideConnected, GetJointCollideConnected(s.Joint())),
        OP(ShiftJointOrigin, ShiftJointOrigin(s.Joint(), s.F(), s.F())),
        OP(SetRevoluteJointLimits, SetRevoluteJointLimits(s.Joint(), s.F(), s.F())),
        OP(SetRevoluteJointMotorSpeed, SetRevoluteJointMotorSpeed(s.Joint(), s.F())),
        OP(SetRevoluteJointMaxMotorTorque, SetRevoluteJointMaxMotorTorque(s.Joint(), s.F())),
        OP(EnableRevoluteJointMotor, EnableRevoluteJointMotor(s.Joint(), s.B())),
        OP(EnableRevoluteJointLimits, EnableRevoluteJointLimits(s.Joint(), s.B())),
        OP(GetRevoluteJointUpperLimit, GetRevoluteJointUpperLimit(s.Joint())),
        OP(GetRevoluteJointLowerLimit, GetRevoluteJointLowerLimit(s.Joint())),
        OP(IsRevoluteJointMotorEnabled, IsRevoluteJointMotorEnabled(s.Joint())),
        OP(GetRevoluteJointMotorSpeed, GetRevoluteJointMotorSpeed(s.Joint())),
        OP(GetRevoluteJointMotorTorque, GetRevoluteJointMotorTorque(s.Joint())),
        OP(GetRevoluteJointMaxMotorTorque, GetRevoluteJointMaxMotorTorque(s.Joint())),
        OP(SetDistanceJointFrequency, SetDistanceJointFrequency(s.Joint(), s.F())),
        OP(SetDistanceJointDampingRatio, SetDistanceJointDampingRatio(s.Joint(), s.F())),
        OP(GetDistanceJointFrequency, GetDistanceJointFrequency(s.Joint())),
        OP(GetDistanceJointDampingRatio, GetDistanceJointDampingRatio(s.Joint())),
        OP(SetDistanceJointLength, SetDistanceJointLength(s.Joint(), s.F())),
        OP(GetDistanceJointLength, GetDistanceJointLength(s.Joint())),
        OP(SetPrismaticJointLimits, SetPrismaticJointLimits(s.Joint(), s.F(), s.F())),
        OP(SetPrismaticJointMotorSpeed, SetPrismaticJointMotorSpeed(s.Joint(), s.F())),
        OP(SetPrismaticJointMaxMotorForce, SetPrismaticJointMaxMotorForce(s.Joint(), s.F())),
        OP(EnablePrismaticJointMotor, EnablePrismaticJointMotor(s.Joint(), s.B())),
        OP(EnablePrismaticJointLimits, EnablePrismaticJointLimits(s.Joint(), s.B())),
        OP(GetPrismaticJointUpperLimit, GetPrismaticJointUpperLimit(s.Joint())),
        OP(GetPrismaticJointLowerLimit, GetPrismaticJointLowerLimit(s.Joint())),
        OP(IsPrismaticJointMotorEnabled, IsPrismaticJointMotorEnabled(s.Joint())),
        OP(GetPrismaticJointMotorSpeed, GetPrismaticJointMotorSpeed(s.Joint())),
        OP(GetPrismaticJointMotorForce, GetPrismaticJointMotorForce(s.Joint())),
        OP(GetPrismaticJointMaxMotorForce, GetPrismaticJointMaxMotorForce(s.Joint())),
        OP(GetPrismaticJointSpeed, GetPrismaticJointSpeed(s.Joint())),
        OP(GetPulleyJointLengthA, GetPulleyJointLengthA(s.Joint())),
        OP(GetPulleyJointLengthB, GetPulleyJointLengthB(s.Joint())),
        OP(SetGearJointRatio, SetGearJointRatio(s.Joint(), s.F())),
        OP(GetGearJointRatio, GetGearJointRatio(s.Joint())),
        OP(SetWheelJointMotorSpeed, SetWheelJointMotorSpeed(s.Joint(), s.F())),
        OP(SetWheelJointMaxMotorTorque, SetWheelJointMaxMotorTorque(s.Joint(), s.F())),
        OP(EnableWheelJointMotor, EnableWheelJointMotor(s.Joint(), s.B())),
        OP(SetWheelJointSpringDampingRatio, SetWheelJointSpringDampingRatio(s.Joint(), s.F())),
        OP(SetWheelJointSpringFrequency, SetWheelJointSpringFrequency(s.Joint(), s.F())),
        OP(IsWheelJointMotorEnabled, IsWheelJointMotorEnabled(s.Joint())),
        OP(GetWheelJointMotorSpeed, GetWheelJointMotorSpeed(s.Joint())),
        OP(GetWheelJointMotorTorque, GetWheelJointMotorTorque(s.Joint())),
        OP(GetWheelJointMaxMotorTorque, GetWheelJointMaxMotorTorque(s.Joint())),
        OP(GetWheelJointSpringDampingRatio, GetWheelJointSpringDampingRatio(s.Joint())),
        OP(GetWheelJointSpringFrequency, GetWheelJointSpringFrequency(s.Joint())),
        OP(SetWeldJointDampingRatio, SetWeldJointDampingRatio(s.Joint(), s.F())),
        OP(GetWeldJointDampingRatio, GetWeldJointDampingRatio(s.Joint())),
        OP(SetWeldJointFrequency, SetWeldJointFrequency(s.Joint(), s.F())),
        OP(GetWeldJointFrequency, GetWeldJointFrequency(s.Joint())),
        OP(SetFrictionJointMaxTorque, SetFrictionJointMaxTorque(s.Joint(), s.F())),
        OP(SetFrictionJointMaxForce, SetFrictionJointMaxForce(s.Joint(), s.F())),
        OP(GetFrictionJointMaxTorque, GetFrictionJointMaxTorque(s.Joint())),
        OP(GetFrictionJointMaxForce, GetFrictionJointMaxForce(s.Joint())),
        OP(GetRopeJointMaxLength, GetRopeJointMaxLength(s.Joint())),
        OP(SetRopeJointMaxLength, SetRopeJointMaxLength(s.Joint(), s.F())),
        OP(SetMouseJointDampingRatio, SetMouseJointDampingRatio(s.Joint(), s.F())),
        OP(SetMouseJointFrequency, SetMouseJointFrequency(s.Joint(), s.F())),
        OP(SetMouseJointMaxForce, SetMouseJointMaxForce(s.Joint(), s.F())),
        OP(SetMouseJointTarget, SetMouseJointTarget(s.Joint(), s.F(), s.F())),
        OP(GetMouseJointDampingRatio, GetMouseJointDampingRatio(s.Joint())),
        OP(GetMouseJointFrequency, GetMouseJointFrequency(s.Joint())),
        OP(GetMouseJointMaxForce, GetMouseJointMaxForce(s.Joint())),
    };
    return ops;
}

#undef OP

// What the parent learned about one child. died covers more than a signal: a failed mapping, a
// failed fork and a non-zero exit count as well, so a run that did not take place cannot pass as a
// good one.
struct Outcome {
    bool died = false;
    // Stays empty unless died is set.
    std::string what;
};

// Runs one sequence in a child process; a child that hangs is ended by its own alarm.
Outcome RunInChild(uint32_t seed, int calls) {
    // Shared and anonymous: what the child writes is visible to the parent and remains after the
    // child is gone. In ordinary memory the child would write to its own copy and the parent would
    // still read zeros.
    void* page = mmap(nullptr, sizeof(Trace), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return {true, "no shared page"};
    // Clears the page before the fork, so the step is 0 and the name is empty even if the child
    // dies before its first write.
    auto* trace = new (page) Trace{};
    const pid_t pid = fork();
    if (pid == 0) {
        // Set in the child, so it does not touch the parent. After 60 seconds the default action
        // of SIGALRM ends the process, and the parent sees that as death by a signal.
        alarm(60);
        Sequence(seed, trace).Run(calls);
        // Leaves without running exit handlers or static destructors and without flushing output
        // buffers inherited from the parent, which could print test output twice. Status 0 is
        // reached just when the whole sequence, with its final End calls, has come back.
        _exit(0);
    }
    int status = 0;
    // Waits again when a signal interrupts the wait. The test on pid comes first because a failed
    // fork gives -1, which waitpid would take as "any child".
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome out;
    // A failed assertion aborts, so WIFEXITED is false for it. The fork failure is tested first,
    // as status is still 0 then and would look like a normal exit.
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out.died = true;
        // Gives a line such as "seed 7: Aborted in call 412 (SetBodyType)". With the seed and the
        // call number the same run can be repeated alone.
        out.what = "seed " + std::to_string(seed) + ": " +
                   (WIFSIGNALED(status) ? std::string(strsignal(WTERMSIG(status))) : std::string("exit")) +
                   " in call " + std::to_string(trace->step) + " (" + trace->call + ")";
    }
    // Comes after the message is built, since that reads the step and the name from this page.
    munmap(page, sizeof(Trace));
    return out;
}

} // namespace

TEST(CallSequences, RandomCallsWithDegenerateValuesNeverAbort) {
    int died = 0;
    // 64 seeds with 3000 calls apiece make 192,000 random calls. Each seed has its own process, so
    // one crash does not hide what the later seeds find, and a hanging child costs at most its 60
    // seconds.
    for (uint32_t seed = 1; seed <= 64; ++seed) {
        const Outcome o = RunInChild(seed, 3000);
        if (o.died) {
            // Records the failure and goes on with the next seed, so a single run lists the
            // failing seeds together.
            ADD_FAILURE() << o.what;
            ++died;
        }
    }
    // The failures above already fail the test; this adds how many of the children died.
    EXPECT_EQ(died, 0);
}
