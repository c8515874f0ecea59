/*
 * Simulates a two-dimensional particle fluid that pushes on Box2D bodies and is pushed back.
 * Particles live in parallel arrays addressed by slot number, while bonds, groups and contacts
 * refer to those slots. Solve ages the particles, compacts the arrays and splits the step into
 * sub-steps; a sub-step sorts the particles into grid cells, finds contacts, sums weights, lets
 * one pass after another change the velocities and only then moves the positions. Slots change
 * when RemoveZombies compacts, so contacts are dropped there and lasting identity is kept in
 * serials. Bodies are not moved here: they receive impulses, and subTime predicts where they
 * stand.
 */
#include "ParticleSystem.h"

#include <algorithm>
#include <set>

namespace lf {
namespace {

// On a square grid at rest spacing a particle has four neighbours at 0.75 diameters, each giving a
// contact weight of 1 - 0.75 = 0.25, so they sum to 1. The diagonal neighbours are 1.06 diameters
// away and add nothing.
constexpr float kMinWeight = 1.0f;       // the weight of a particle at rest spacing
constexpr float kMaxWeight = 5.0f;       // pressure stops growing above this weight
constexpr float kMaxPressure = 0.25f;    // in units of the critical pressure
constexpr float kMaxForce = 0.5f;        // surface tension, in units of the critical velocity
constexpr float kStrideFraction = 0.75f; // rest spacing in diameters
// Cell coordinates stay within this limit on both sides of zero, so MakeKey's offset of 2^31
// leaves them positive and within 32 bits, even for a neighbour one cell further out.
constexpr int64_t kCellLimit = int64_t(1) << 30;
constexpr float kHydrostaticRelaxation = 1.5f; // of the hydrostatic support's relaxation
constexpr int32_t kHydrostaticRounds = 3;      // relaxation rounds per sub-step

// Floors rather than truncates, so that the cells on both sides of zero stay distinct: -0.6 gives
// cell -1, not 0. The negated comparisons also catch NaN, which lands in the lowest cell, and keep
// out-of-range floats away from the integer cast, where they would be undefined behaviour.
int64_t CellCoord(float v, float inv) {
    const float c = std::floor(v * inv);
    if (!(c > -static_cast<float>(kCellLimit)))
        return -kCellLimit;
    if (!(c < static_cast<float>(kCellLimit)))
        return kCellLimit;
    return static_cast<int64_t>(c);
}

// The row fills the high 32 bits and the column the low 32, both shifted to be non-negative, so
// sorting keys orders cells row by row from left to right. The cell to the right is key + 1 and
// the cell above is key + 2^32; FindContacts depends on both.
uint64_t MakeKey(int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(cy + (int64_t(1) << 31)) << 32) |
           static_cast<uint64_t>(cx + (int64_t(1) << 31));
}

// Gathers the candidates of a world query, leaving sensors out because they must not push
// particles. Box2D matches its own enlarged boxes, so a fixture found here still needs an exact
// distance or ray test. Returning true keeps the query going.
struct FixtureQuery : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* fixture) override {
        if (!fixture->IsSensor())
            found.push_back(fixture);
        return true;
    }
};

b2Vec2 Rotate(float c, float s, const b2Vec2& v) {
    return b2Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

// Rigid bodies move only after the particles have been solved for the whole step; within the
// step a body stands where its velocities will carry it after t seconds.
b2Transform BodyAt(const b2Body* body, float t) {
    b2Transform xf = body->GetTransform();
    // A body at rest gets its stored transform back untouched. SolveCollision uses the same
    // conditions for its moving flag, so for such a body the start and end frames are identical.
    if (t == 0.0f || body->GetType() == b2_staticBody)
        return xf;
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    if (v.x == 0.0f && v.y == 0.0f && w == 0.0f)
        return xf;
    xf.q.Set(body->GetAngle() + t * w);
    // A body turns about its centre of mass, not its origin, so the centre is moved first and the
    // origin derived from it. With the centre at local (1, 0), no linear velocity and a quarter
    // turn, the centre stays at (1, 0) and the origin goes from (0, 0) to (1, -1).
    xf.p = body->GetWorldCenter() + t * v - b2Mul(xf.q, body->GetLocalCenter());
    return xf;
}

} // namespace

ParticleSystem::ParticleSystem(World* w, const ParticleDef& d)
    : Object(Kind::ParticleSystem), world(w), def(d) {}

// Cells are one diameter wide, so two particles in contact lie in the same cell or in adjacent
// ones. ForEachInBox derives its cells from the same width; the two must stay equal or its
// searches would look in the wrong rows.
uint64_t ParticleSystem::CellKey(const b2Vec2& p) const {
    const float inv = 1.0f / Diameter();
    return MakeKey(CellCoord(p.x, inv), CellCoord(p.y, inv));
}

// Zero, a negative value or NaN makes the particle immortal. Its life is then stored as 0, which
// is why code comparing lives must look at mortal first.
void ParticleSystem::SetLifetime(int32_t i, float lifetime) {
    mortal[i] = lifetime > 0.0f ? 1 : 0;
    life[i] = lifetime > 0.0f ? lifetime : 0.0f;
}

// allFlags is the union of the particles' flags and decides which solver passes run. Bits are only
// added here; one that no particle carries any more lingers until Solve rebuilds the union, which
// costs an idle pass but changes no result.
void ParticleSystem::SetFlags(int32_t i, uint32_t f) {
    flags[i] = f;
    allFlags |= f;
}

// Returns the slot of the new particle, or -1 when the system is full and may not replace old
// ones. A maxCount of zero or less means no limit. The slot may change at the next compaction and
// may be handed out again, so it is no lasting identity.
int32_t ParticleSystem::CreateParticle(uint32_t f, const b2Vec2& p, const b2Vec2& v, const Color& c,
                                       float lifetime, int32_t ud, int32_t g) {
    int32_t i = Count();
    if (maxCount > 0 && Count() >= maxCount) {
        if (!def.destroyByAge)
            return -1;
        // Full: the new particle takes the slot of one that is already destroyed, else of the
        // one closest to the end of its life, else of the earliest made.
        int32_t victim = -1;
        for (int32_t k = 0; k < Count() && victim < 0; ++k)
            if (flags[k] & kZombieParticle)
                victim = k;
        // Immortal particles store a life of 0 and would win this comparison every time, so only
        // mortal ones take part. With lives of 5 and 0.5 seconds the second is replaced; on a tie
        // the lower slot goes.
        if (victim < 0)
            for (int32_t k = 0; k < Count(); ++k)
                if (mortal[k] && (victim < 0 || life[k] < life[victim]))
                    victim = k;
        if (victim < 0)
            for (int32_t k = 0; k < Count(); ++k)
                if (victim < 0 || serial[k] < serial[victim])
                    victim = k;
        if (victim < 0)
            return -1;
        i = victim;
        // Bonds name their particles by slot. Left in place, they would tie the newcomer to the
        // former occupant's partners at the former rest distances.
        pairs.erase(
            std::remove_if(pairs.begin(), pairs.end(), [i](const Pair& q) { return q.a == i || q.b == i; }),
            pairs.end());
        triads.erase(std::remove_if(triads.begin(), triads.end(),
                                    [i](const Triad& t) { return t.a == i || t.b == i || t.c == i; }),
                     triads.end());
    } else {
        // The per-particle arrays must keep equal lengths, since one slot number indexes them all.
        // A new per-particle field has to be added here, reset below for reused slots, and both
        // copied and resized in RemoveZombies.
        pos.emplace_back();
        vel.emplace_back();
        force.emplace_back(0.0f, 0.0f);
        flags.push_back(0);
        color.emplace_back();
        userData.push_back(0);
        group.push_back(-1);
        life.push_back(0.0f);
        weight.push_back(0.0f);
        mortal.push_back(0);
        serial.push_back(0);
        accumulation.push_back(0.0f);
        staticPressure.push_back(0.0f);
        hydro.push_back(0.0f);
        depth.push_back(0.0f);
        accumulation2.emplace_back(0.0f, 0.0f);
        stuckSteps.push_back(0);
    }
    pos[i] = p;
    vel[i] = v;
    force[i].SetZero();
    flags[i] = f;
    allFlags |= f;
    color[i] = c;
    userData[i] = ud;
    group[i] = g;
    SetLifetime(i, lifetime);
    weight[i] = 0.0f;
    // Serials only count up and travel with the particle through compaction, so bond and listener
    // keys built from them still mean the same particle after its slot has changed.
    serial[i] = nextSerial++;
    staticPressure[i] = 0.0f;
    hydro[i] = 0.0f;
    depth[i] = 0.0f;
    stuckSteps[i] = 0;
    return i;
}

// ---------------------------------------------------------------- groups

ParticleGroup* FindGroup(const void* handle) {
    // A handle may lead to an alias that names another handle, so the chain is followed until a
    // real group turns up. The limit of 64 lookups ends a chain that loops back on itself; a dead
    // handle or one of another kind gives null.
    for (int hops = 0; hops < 64; ++hops) {
        Object* o = Registry::Find(handle);
        if (!o)
            return nullptr;
        if (o->kind == Kind::ParticleGroup)
            return static_cast<ParticleGroup*>(o);
        if (o->kind != Kind::GroupAlias)
            return nullptr;
        handle = Registry::AsHandle(static_cast<GroupAlias*>(o)->target);
    }
    return nullptr;
}

// Membership is stored only in the group array, so each call scans the particles. The slots come
// out in ascending order and hold until the next compaction.
std::vector<int32_t> ParticleSystem::Members(const ParticleGroup* g) const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < Count(); ++i)
        if (group[i] == g->id)
            out.push_back(i);
    return out;
}

// Particles of a system share one mass, so the plain mean is also the velocity of the group's
// centre of mass. An empty group gives zero instead of a division by zero.
b2Vec2 ParticleSystem::GroupVelocity(const ParticleGroup* g) const {
    b2Vec2 sum(0.0f, 0.0f);
    int32_t n = 0;
    for (int32_t i = 0; i < Count(); ++i)
        if (group[i] == g->id) {
            sum += vel[i];
            ++n;
        }
    return n ? (1.0f / static_cast<float>(n)) * sum : sum;
}

// Places points inside a solid shape or along an edge or chain, rotates them by the angle, and
// turns each into a particle of a new group. Null comes back before anything has been created when
// the point count would be too large. The group enters groups before its particles are made
// because MakeBonds reads its strength from there.
ParticleGroup* ParticleSystem::CreateGroup(uint32_t particleFlags, uint32_t groupFlags, const Shape& shape,
                                           float angle, float strength, float angularVelocity,
                                           const b2Vec2& linearVelocity, const Color& c, float stride,
                                           float lifetime, int32_t ud) {
    // The negated test sends NaN to the default spacing along with zero and negative strides.
    if (!(stride > 0.0f))
        stride = Stride();
    const b2Transform xf(b2Vec2(0.0f, 0.0f), b2Rot(angle));
    std::vector<b2Vec2> points;
    if (const b2Shape* solid = shape.Solid()) {
        b2AABB box;
        solid->ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
        // The estimate is made in double before any loop runs, and an infinite or NaN result fails
        // the comparison below. A 10 by 10 box with stride 0.1 gives 101 * 101 = 10201 points and
        // passes; with stride 0.004 it gives about 6.26 million and is refused.
        const double cells = (static_cast<double>(box.upperBound.x - box.lowerBound.x) / stride + 1) *
                             (static_cast<double>(box.upperBound.y - box.lowerBound.y) / stride + 1);
        if (!(cells < 4.0e6))
            return nullptr;
        const b2Transform identity(b2Vec2(0, 0), b2Rot(0));
        // A grid aligned on multiples of the stride in the shape's own frame. Far from the origin
        // a stride can be below the spacing of floats: the grid then ends where it stops moving.
        auto advance = [stride](float& v) {
            const float next = v + stride;
            const bool moved = next > v;
            v = next;
            return moved;
        };
        // Starting on a multiple of the stride puts shapes made with the same stride and angle on
        // one common lattice. For a lower bound of -1 and a stride of 0.3 the first row is
        // floor(-3.33) * 0.3 = -1.2; points outside the shape are dropped by TestPoint.
        for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y;) {
            for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x;) {
                if (solid->TestPoint(identity, b2Vec2(x, y)))
                    points.push_back(b2Mul(xf, b2Vec2(x, y)));
                if (!advance(x))
                    break;
            }
            if (!advance(y))
                break;
        }
    } else {
        float along = 0.0f;
        double total = 0.0;
        for (auto& seg : shape.Segments())
            total += (seg.second - seg.first).Length();
        if (!(total / stride < 4.0e6))
            return nullptr;
        for (auto& seg : shape.Segments()) {
            const b2Vec2 d = seg.second - seg.first;
            const float len = d.Length();
            while (along < len) {
                points.push_back(b2Mul(xf, seg.first + (along / len) * d));
                const float next = along + stride;
                if (!(next > along))
                    break;
                along = next;
            }
            // The remainder carries over, so the spacing runs on evenly around corners. With two
            // segments of length 1 and a stride of 0.4, the first gets points at 0, 0.4 and 0.8,
            // leaving 1.2 - 1 = 0.2 as the first position on the second. A segment of zero length
            // gets no point, so len never divides as zero.
            along -= len;
        }
    }
    auto g = std::make_unique<ParticleGroup>();
    ParticleGroup* raw = g.get();
    raw->system = this;
    // A slot freed by a group that ended holds no particle any more: it is used again.
    auto slot = std::find(groups.begin(), groups.end(), nullptr);
    // When no slot is free the search returns the end, so the id equals the current size and
    // matches the position that push_back fills below.
    raw->id = static_cast<int32_t>(slot - groups.begin());
    raw->groupFlags = groupFlags;
    raw->strength = strength;
    raw->userData = ud;
    raw->transform = xf;
    raw->needsDepth = (groupFlags & kSolidGroup) != 0;
    if (slot == groups.end())
        groups.push_back(raw);
    else
        *slot = raw;
    raw->worldHandle = world->handle;
    // The registry takes ownership and raw stays usable until the handle is removed. Listing the
    // handle in the world ties the group to the world's end.
    world->owned.push_back(Registry::Add(std::move(g)));

    std::vector<int32_t> made;
    for (const b2Vec2& p : points) {
        // Each particle starts with the velocity of a rigid body turning about the shape's origin.
        // An angular velocity of 2 adds (0, 2) at the point (1, 0).
        const b2Vec2 v = linearVelocity + b2Cross(angularVelocity, p - xf.p);
        const int32_t i = CreateParticle(particleFlags, p, v, c, lifetime, ud, raw->id);
        if (i >= 0)
            made.push_back(i);
    }
    // A full system hands the same slots out again: each particle of the group is bonded once.
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end()), made.end());
    // On a square lattice 1.5 strides takes in the direct neighbours and the diagonals at 1.41
    // strides, but not the particles two strides away. The reach is at least a diameter, so that
    // spring pairs up to that distance are found.
    MakeBonds(made, std::max(1.5f * stride, Diameter()), false);
    return raw;
}

// Moves the particles of b into a and bonds them along the seam. The bonds must come before the
// relabelling, because MakeBonds tells the two sides apart by their group numbers. Only b's slot
// in groups is freed here; its object stays in the registry. Joining a group to itself or to one
// of another system does nothing.
void ParticleSystem::JoinGroups(ParticleGroup* a, ParticleGroup* b) {
    if (a == b || a->system != this || b->system != this)
        return;
    std::vector<int32_t> both;
    for (int32_t i = 0; i < Count(); ++i)
        if (group[i] == a->id || group[i] == b->id)
            both.push_back(i);
    MakeBonds(both, 1.5f * Stride(), true);
    for (int32_t i : both)
        group[i] = a->id;
    a->groupFlags |= b->groupFlags;
    a->needsDepth = (a->groupFlags & kSolidGroup) != 0;
    groups[b->id] = nullptr;
}

// The particles are only marked and keep their slots until the next RemoveZombies. Marking has to
// precede EndGroup, which erases the membership it goes by. After the call g no longer exists.
void ParticleSystem::DestroyGroupParticles(ParticleGroup* g) {
    for (int32_t i = 0; i < Count(); ++i)
        if (group[i] == g->id) {
            flags[i] |= kZombieParticle;
            allFlags |= kZombieParticle;
        }
    EndGroup(g);
}

void ParticleSystem::EndGroup(ParticleGroup* g) {
    for (int32_t i = 0; i < Count(); ++i)
        if (group[i] == g->id)
            group[i] = -1;
    if (g->id >= 0 && g->id < static_cast<int32_t>(groups.size()))
        groups[g->id] = nullptr;
    // The aliases are moved out of g first, because removing g's own handle destroys the object
    // and would take the list away in the middle of the loop.
    std::vector<uintptr_t> gone = std::move(g->aliases);
    gone.push_back(g->handle);
    for (uintptr_t h : gone)
        Registry::Remove(h); // g itself goes last
}

// A group whose particles are all gone ends with them, as in LiquidFun, so that groups made and
// emptied again and again (a spawner pouring into a drain) take no memory for good.
void ParticleSystem::EndEmptyGroups() {
    // Ending a group empties its slot but never shortens groups, so the ids stored in particles
    // stay valid. RemoveZombies calls this only when it removed something, so a group created
    // without particles lasts until some particle is removed.
    std::vector<uint8_t> used(groups.size(), 0);
    for (int32_t g : group)
        if (g >= 0 && g < static_cast<int32_t>(used.size()))
            used[static_cast<size_t>(g)] = 1;
    for (size_t id = 0; id < groups.size(); ++id)
        if (groups[id] && !used[id])
            EndGroup(groups[id]);
}

// Spring and barrier pairs between neighbours closer than a diameter; elastic triads from each
// pair and the neighbour that sees it under the widest angle on either side (the triangles of
// the local Delaunay triangulation).
void ParticleSystem::MakeBonds(const std::vector<int32_t>& list, float reach, bool acrossGroups) {
    if (list.size() < 2)
        return;
    uint32_t any = 0;
    for (int32_t i : list)
        any |= flags[i];
    // Ordinary fluid leaves here before the grid is built, so groups without bonded kinds pay only
    // for this scan.
    if (!(any & (kSpringParticle | kBarrierParticle | kElasticParticle)))
        return;
    // A cell at least as wide as the reach guarantees that a particle's possible partners lie in
    // the three by three block around its own cell.
    const float cell = std::max(reach, Diameter());
    const float inv = 1.0f / cell;
    std::unordered_map<uint64_t, std::vector<int32_t>> grid;
    for (int32_t i : list)
        grid[MakeKey(CellCoord(pos[i].x, inv), CellCoord(pos[i].y, inv))].push_back(i);
    const float d2 = Diameter() * Diameter();
    const float r2 = reach * reach;
    auto groupStrength = [&](int32_t i) {
        const int32_t g = group[i];
        return g >= 0 && g < static_cast<int32_t>(groups.size()) && groups[g] ? groups[g]->strength : 1.0f;
    };
    std::set<std::array<uint64_t, 3>> seenTriads;
    std::vector<int32_t> near;
    for (int32_t a : list) {
        near.clear();
        const int64_t cx = CellCoord(pos[a].x, inv), cy = CellCoord(pos[a].y, inv);
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                auto it = grid.find(MakeKey(cx + dx, cy + dy));
                if (it == grid.end())
                    continue;
                for (int32_t b : it->second)
                    if (b != a && b2DistanceSquared(pos[a], pos[b]) < r2)
                        near.push_back(b);
            }
        // Sorting makes the outcome independent of the order in which cells were visited, and an
        // exact tie between angles goes to the lower slot.
        std::sort(near.begin(), near.end());
        for (int32_t b : near) {
            // Each pair is handled once, from its lower slot. The third corner of a triangle is
            // still sought among all of a's neighbours, lower slots included.
            if (b < a)
                continue;
            // When two groups join, only pairs spanning the seam are wanted, since pairs inside
            // either group had their chance when that group was made. In the other calls this is
            // true for any pair.
            const bool across = !acrossGroups || group[a] != group[b];
            const float dist2 = b2DistanceSquared(pos[a], pos[b]);
            if (across && dist2 < d2 && ((flags[a] | flags[b]) & (kSpringParticle | kBarrierParticle))) {
                // The smaller serial goes into the high half, so both orders of a pair give the
                // same key. The set outlives the call, which stops reactive particles that stay
                // close from gaining another spring in each sub-step.
                const uint64_t key =
                    serial[a] < serial[b] ? (serial[a] << 32) ^ serial[b] : (serial[b] << 32) ^ serial[a];
                if (bonded.insert(key).second)
                    pairs.push_back({a, b, std::min(groupStrength(a), groupStrength(b)), std::sqrt(dist2),
                                     flags[a] | flags[b]});
            }
            if (!((flags[a] | flags[b]) & kElasticParticle))
                continue;
            // The widest-angle neighbour on each side of a->b.
            int32_t best[2] = {-1, -1};
            // Cosines never exceed 1, so starting at 2 lets the first candidate win. A smaller
            // cosine is a wider angle: a corner seeing the pair under 90 degrees (cosine 0) beats
            // one at 60 degrees (0.5).
            float bestCos[2] = {2.0f, 2.0f};
            for (int32_t c : near) {
                if (c == b || b2DistanceSquared(pos[b], pos[c]) >= r2)
                    continue;
                const b2Vec2 ca = pos[a] - pos[c], cb = pos[b] - pos[c];
                const float side = b2Cross(pos[b] - pos[a], pos[c] - pos[a]);
                // Three points in a line make a triangle with no area and no side. This also drops
                // a third particle lying exactly on a or b, for which the cosine below would
                // divide by zero.
                if (side == 0.0f)
                    continue;
                const float cosine = b2Dot(ca, cb) / std::sqrt(b2Dot(ca, ca) * b2Dot(cb, cb));
                const int k = side > 0.0f ? 0 : 1;
                if (cosine < bestCos[k]) {
                    bestCos[k] = cosine;
                    best[k] = c;
                }
            }
            for (int32_t c : best) {
                if (c < 0)
                    continue;
                if (acrossGroups && group[a] == group[b] && group[b] == group[c])
                    continue;
                // One triangle can be met from each of its three edges; sorting the serials gives
                // it a single key whichever edge finds it first.
                std::array<uint64_t, 3> key{serial[a], serial[b], serial[c]};
                std::sort(key.begin(), key.end());
                if (!seenTriads.insert(key).second)
                    continue;
                // Rest corners are stored relative to their centre, as SolveElastic does with the
                // current ones, so moving the triangle as a whole creates no force. The weakest of
                // the three group strengths applies.
                const b2Vec2 m = (1.0f / 3.0f) * (pos[a] + pos[b] + pos[c]);
                triads.push_back({a, b, c, std::min({groupStrength(a), groupStrength(b), groupStrength(c)}),
                                  pos[a] - m, pos[b] - m, pos[c] - m});
            }
        }
    }
}

void ParticleSystem::MakeReactiveBonds() {
    std::vector<int32_t> list;
    for (const ParticleContact& c : contacts)
        if (c.flags & kReactiveParticle) {
            list.push_back(c.a);
            list.push_back(c.b);
        }
    // A particle appears once per contact in the list, so duplicates are removed first; otherwise
    // MakeBonds would see it as several particles in the grid.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    // Triads of reactive particles are only made once per triangle per call; pairs are kept
    // unique across calls.
    std::vector<Triad> before = triads;
    MakeBonds(list, 1.5f * Stride(), false);
    if (triads.size() > before.size()) {
        std::set<std::array<uint64_t, 3>> old;
        for (const Triad& t : before) {
            std::array<uint64_t, 3> k{serial[t.a], serial[t.b], serial[t.c]};
            std::sort(k.begin(), k.end());
            old.insert(k);
        }
        std::vector<Triad> merged = std::move(before);
        // MakeBonds only appends, so the first entries of triads are those saved in before. merged
        // starts with exactly these, which makes its size the index of the first new triad; only
        // the new tail needs checking against the known triangles.
        for (size_t i = merged.size(); i < triads.size(); ++i) {
            const Triad& t = triads[i];
            std::array<uint64_t, 3> k{serial[t.a], serial[t.b], serial[t.c]};
            std::sort(k.begin(), k.end());
            if (old.insert(k).second)
                merged.push_back(t);
        }
        triads = std::move(merged);
    }
}

// ---------------------------------------------------------------- step

void ParticleSystem::RemoveZombies() {
    bool any = false;
    for (uint32_t f : flags)
        if (f & kZombieParticle) {
            any = true;
            break;
        }
    if (!any)
        return;
    const int32_t n = Count();
    // Maps an old slot to its new one, or to -1 for a removed particle. With slot 1 of four
    // destroyed the map reads 0, -1, 1, 2. The target is never above the source, so copying
    // forward overwrites nothing still to be read, and the survivors keep their order.
    std::vector<int32_t> remap(n, -1);
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (flags[i] & kZombieParticle)
            continue;
        remap[i] = k;
        if (k != i) {
            pos[k] = pos[i];
            vel[k] = vel[i];
            force[k] = force[i];
            flags[k] = flags[i];
            color[k] = color[i];
            userData[k] = userData[i];
            group[k] = group[i];
            life[k] = life[i];
            weight[k] = weight[i];
            mortal[k] = mortal[i];
            serial[k] = serial[i];
            accumulation[k] = accumulation[i];
            staticPressure[k] = staticPressure[i];
            hydro[k] = hydro[i];
            depth[k] = depth[i];
            accumulation2[k] = accumulation2[i];
            stuckSteps[k] = stuckSteps[i];
        }
        ++k;
    }
    for (auto* v : {&pos, &vel, &force, &accumulation2})
        v->resize(k);
    for (auto* v : {&life, &weight, &accumulation, &staticPressure, &hydro, &depth})
        v->resize(k);
    flags.resize(k);
    color.resize(k);
    userData.resize(k);
    group.resize(k);
    mortal.resize(k);
    serial.resize(k);
    stuckSteps.resize(k);
    // Does two jobs: it renumbers the index in place and reports whether that particle survived. A
    // bond is kept only when all its ends did, and its indices are then already the new ones.
    auto alive = [&](int32_t& i) {
        return (i = remap[i]) >= 0;
    };
    pairs.erase(
        std::remove_if(pairs.begin(), pairs.end(), [&](Pair& p) { return !(alive(p.a) & alive(p.b)); }),
        pairs.end());
    triads.erase(std::remove_if(triads.begin(), triads.end(),
                                [&](Triad& t) { return !(alive(t.a) & alive(t.b) & alive(t.c)); }),
                 triads.end());
    // The proxies are filtered rather than rebuilt, so they stay nearly sorted and UpdateProxies
    // can take its cheap path.
    proxies.erase(std::remove_if(proxies.begin(), proxies.end(), [&](Proxy& p) { return !alive(p.index); }),
                  proxies.end());
    // Contacts still carry the old slot numbers and cannot be used after compaction. The next
    // sub-step finds them anew.
    contacts.clear();
    bodyContacts.clear();
    EndEmptyGroups();
}

void ParticleSystem::UpdateProxies() {
    const int32_t n = Count();
    // There is one proxy per slot. New particles are appended and compaction keeps the order, so
    // the slots lacking a proxy are the highest ones and the loop below can simply continue from
    // the current size.
    if (static_cast<int32_t>(proxies.size()) > n)
        proxies.clear();
    for (int32_t i = static_cast<int32_t>(proxies.size()); i < n; ++i)
        proxies.push_back({0, i});
    size_t descents = 0;
    for (size_t k = 0; k < proxies.size(); ++k) {
        proxies[k].key = CellKey(pos[proxies[k].index]);
        if (k > 0 && proxies[k].key < proxies[k - 1].key)
            ++descents;
    }
    auto less = [](const Proxy& a, const Proxy& b) {
        return a.key < b.key || (a.key == b.key && a.index < b.index);
    };
    // Insertion sort is close to linear on nearly sorted data but quadratic on shuffled data, so
    // it is used only when fewer than one in sixteen neighbours are out of order, below 100 of
    // 1600. Ties are broken by slot, so both branches give the same sequence.
    if (descents * 16 < proxies.size()) { // nearly sorted, as from one sub-step to the next
        for (size_t k = 1; k < proxies.size(); ++k) {
            Proxy p = proxies[k];
            size_t j = k;
            while (j > 0 && less(p, proxies[j - 1])) {
                proxies[j] = proxies[j - 1];
                --j;
            }
            proxies[j] = p;
        }
    } else {
        std::sort(proxies.begin(), proxies.end(), less);
    }
}

void ParticleSystem::FindContacts() {
    contacts.clear();
    const float diameter = Diameter();
    const float d2 = diameter * diameter;
    const float invDiameter = 1.0f / diameter;
    const size_t n = proxies.size();
    auto test = [&](int32_t a, int32_t b) {
        const b2Vec2 d = pos[b] - pos[a];
        const float dist2 = b2Dot(d, d);
        if (dist2 >= d2)
            return;
        const float dist = std::sqrt(dist2);
        // The normal points from a to b. Two particles in the same place have no direction between
        // them, so they get a fixed one and can still be pushed apart. The weight falls linearly
        // with distance: 1 when coincident, 0.25 at three quarters of a diameter, 0 at a full one.
        const b2Vec2 normal = dist > b2_epsilon ? (1.0f / dist) * d : b2Vec2(1.0f, 0.0f);
        contacts.push_back({a, b, 1.0f - dist * invDiameter, normal, flags[a] | flags[b]});
    };
    size_t below = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = proxies[i].key;
        const int32_t a = proxies[i].index;
        // Only the rest of the own cell, the cell to the right and the three cells above are
        // searched. The cells left and below have already looked this way, so each pair is tested
        // once.
        for (size_t j = i + 1; j < n && proxies[j].key <= key + 1; ++j)
            test(a, proxies[j].index);
        // These are the keys of the upper left and upper right cells. Keys rise along the outer
        // loop, so the start of this range never moves back and below can be carried from one
        // particle to the next.
        const uint64_t lo = key + (uint64_t(1) << 32) - 1, hi = key + (uint64_t(1) << 32) + 1;
        while (below < n && proxies[below].key < lo)
            ++below;
        for (size_t j = below; j < n && proxies[j].key <= hi; ++j)
            test(a, proxies[j].index);
    }
}

// Calls f with the slot of each particle inside the box, borders included. The proxies must be
// sorted with keys matching the current positions, which holds from UpdateProxies until the
// positions move at the end of the sub-step. The callback may change velocities but not positions
// or proxies.
template <class F>
void ParticleSystem::ForEachInBox(const b2AABB& box, F&& f) const {
    if (proxies.empty())
        return;
    const float inv = 1.0f / Diameter();
    const int64_t x0 = CellCoord(box.lowerBound.x, inv), x1 = CellCoord(box.upperBound.x, inv);
    const int64_t y0 = CellCoord(box.lowerBound.y, inv), y1 = CellCoord(box.upperBound.y, inv);
    auto rowOf = [](uint64_t key) {
        return static_cast<int64_t>(key >> 32) - (int64_t(1) << 31);
    };
    auto from = [this](std::vector<Proxy>::const_iterator start, uint64_t key) {
        return std::lower_bound(start, proxies.cend(), key,
                                [](const Proxy& p, uint64_t k) { return p.key < k; });
    };
    // Row by row, skipping straight to the next row that holds particles: a box far larger than
    // the fluid (a huge fixture) costs no more than the rows the particles occupy.
    int64_t y = y0;
    auto it = from(proxies.cbegin(), MakeKey(x0, y));
    while (it != proxies.cend()) {
        const int64_t row = rowOf(it->key);
        if (row > y1)
            break;
        // The search can land in a later row when the wanted one has nothing from x0 on. It then
        // restarts at x0 of that row and is checked again, because that search may skip further
        // still.
        if (row != y) {
            y = row;
            it = from(it, MakeKey(x0, y));
            continue;
        }
        const uint64_t hi = MakeKey(x1, y);
        for (; it != proxies.cend() && it->key <= hi; ++it) {
            const b2Vec2& p = pos[it->index];
            if (p.x >= box.lowerBound.x && p.x <= box.upperBound.x && p.y >= box.lowerBound.y &&
                p.y <= box.upperBound.y)
                f(it->index);
        }
        if (y == y1)
            break;
        it = from(it, MakeKey(x0, ++y));
    }
}

void ParticleSystem::FindBodyContacts() {
    bodyContacts.clear();
    if (Count() == 0)
        return;
    const float diameter = Diameter();
    b2AABB all;
    all.lowerBound = all.upperBound = pos[0];
    for (const b2Vec2& p : pos) {
        all.lowerBound = b2Min(all.lowerBound, p);
        all.upperBound = b2Max(all.upperBound, p);
    }
    const b2Vec2 margin(diameter, diameter);
    all.lowerBound -= margin;
    all.upperBound += margin;
    FixtureQuery query;
    world->world->QueryAABB(&query, all);
    const float invParticleMass = 1.0f / ParticleMass();
    for (b2Fixture* fixture : query.found) {
        b2Body* body = fixture->GetBody();
        // All contact geometry uses the pose predicted for this sub-step, since the stored
        // transform still shows the start of the whole step.
        const b2Transform xf = BodyAt(body, subTime);
        float bodyInvMass = 0.0f, bodyInvI = 0.0f;
        if (body->GetType() == b2_dynamicBody) {
            b2MassData md;
            body->GetMassData(&md);
            // Box2D reports the inertia about the body's origin, and the parallel axis term turns
            // it into the one about the centre of mass. With mass 2, centre (3, 0) and a reported
            // 20 this leaves 20 - 2 * 9 = 2. Static and kinematic bodies keep inverse values of 0
            // and act as infinitely heavy.
            const float ic = md.I - md.mass * b2Dot(md.center, md.center);
            bodyInvMass = md.mass > 0.0f ? 1.0f / md.mass : 0.0f;
            bodyInvI = ic > 0.0f ? 1.0f / ic : 0.0f;
        }
        const b2Vec2 center = b2Mul(xf, body->GetLocalCenter());
        Fixture* wrapper = FixtureOf(fixture);
        const int32_t bodyUd = wrapper ? wrapper->body->userData : 0;
        const int32_t fixtureUd = wrapper ? wrapper->userData : 0;
        const b2Shape* shape = fixture->GetShape();
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB box;
            shape->ComputeAABB(&box, xf, child);
            box.lowerBound -= margin;
            box.upperBound += margin;
            ForEachInBox(box, [&](int32_t i) {
                float d;
                b2Vec2 n;
                ShapeDistance(shape, xf, child, pos[i], d, n);
                if (!(d < diameter))
                    return;
                // Turned round to point from the particle to the body, matching the a to b
                // direction of particle contacts, so subtracting along it drives the particle out.
                // The weight passes 1 once the centre is inside: half a diameter deep gives 1.5.
                const b2Vec2 normal = -n;
                const float invA = (flags[i] & kWallParticle) ? 0.0f : invParticleMass;
                const float rpn = b2Cross(pos[i] - center, normal);
                // Combines the inverse masses of both sides, including the body's resistance to
                // turning at this lever arm. A particle of mass 1 against a body of mass 3, pushed
                // through its centre, gives 1 / (1 + 1/3) = 0.75. A wall particle against an
                // immovable body has a sum of 0 and gets mass 0, so no impulse passes.
                const float invM = invA + bodyInvMass + bodyInvI * rpn * rpn;
                bodyContacts.push_back({i, body, fixture, bodyUd, fixtureUd, 1.0f - d / diameter, normal,
                                        invM > 0.0f ? 1.0f / invM : 0.0f});
            });
        }
    }
}

// The weight measures how crowded a particle is and feeds the pressure passes. Body contacts count
// too, so fluid lying against a surface is not taken for thin fluid.
void ParticleSystem::ComputeWeights() {
    std::fill(weight.begin(), weight.end(), 0.0f);
    for (const BodyContact& c : bodyContacts)
        weight[c.index] += c.weight;
    for (const ParticleContact& c : contacts) {
        weight[c.a] += c.weight;
        weight[c.b] += c.weight;
    }
}

void ParticleSystem::ComputeDepth() {
    std::vector<uint8_t> want(Count(), 0);
    bool any = false;
    for (int32_t i = 0; i < Count(); ++i) {
        const int32_t g = group[i];
        if (g >= 0 && groups[g] && groups[g]->needsDepth)
            want[i] = 1, any = true;
    }
    if (!any)
        return;
    std::vector<float> inner(Count(), 0.0f);
    for (const ParticleContact& c : contacts)
        if (want[c.a] && group[c.a] == group[c.b]) {
            inner[c.a] += c.weight;
            inner[c.b] += c.weight;
        }
    // A particle with too little weight from its own group is taken as surface at depth 0; the
    // others start at the largest float and are brought down by the rounds below.
    for (int32_t i = 0; i < Count(); ++i)
        if (want[i])
            depth[i] = inner[i] < 0.8f ? 0.0f : b2_maxFloat;
    // Shortest-path relaxation over the contacts, where 1 - weight is the distance in diameters.
    // In a row at 0.75 spacing the depths become 0, 0.75 and 1.5. A shortest path has fewer links
    // than there are particles, which bounds the rounds; normally an unchanged round ends them
    // sooner.
    for (int32_t round = 0; round < Count(); ++round) {
        bool changed = false;
        for (const ParticleContact& c : contacts) {
            if (!want[c.a] || group[c.a] != group[c.b])
                continue;
            const float r = 1.0f - c.weight;
            if (depth[c.a] > depth[c.b] + r)
                depth[c.a] = depth[c.b] + r, changed = true;
            if (depth[c.b] > depth[c.a] + r)
                depth[c.b] = depth[c.a] + r, changed = true;
        }
        if (!changed)
            break;
    }
    // Depths become lengths here. A particle no surface was reached from is set to 0 rather than
    // left with a huge value that SolveSolid would turn into a huge speed.
    for (int32_t i = 0; i < Count(); ++i)
        if (want[i])
            depth[i] = depth[i] < b2_maxFloat ? depth[i] * Diameter() : 0.0f;
    // Depth is computed once per request and then kept, so code that alters a solid group's
    // make-up has to set needsDepth again, as JoinGroups does.
    for (ParticleGroup* g : groups)
        if (g)
            g->needsDepth = false;
}

void ParticleSystem::Solve(float dt, int32_t iterations) {
    if (!(dt > 0.0f))
        return;
    // Ageing runs once per step with the full dt, whatever the iteration count. Expired particles
    // go before the first sub-step; without destroyByAge the life simply runs below zero.
    for (int32_t i = 0; i < Count(); ++i)
        if (mortal[i]) {
            life[i] -= dt;
            if (def.destroyByAge && life[i] <= 0.0f)
                flags[i] |= kZombieParticle;
        }
    RemoveZombies();
    allFlags = 0;
    for (uint32_t f : flags)
        allFlags |= f;
    if (Count() == 0) {
        contacts.clear();
        bodyContacts.clear();
        proxies.clear();
        return;
    }
    // A step of 1/60 with three iterations gives sub-steps of 1/180 in which bodies are seen at 0,
    // 1/180 and 2/180 seconds. The iteration count has to be at least 1 for anything to move.
    const float sub = dt / static_cast<float>(iterations);
    for (int32_t it = 0; it < iterations; ++it) {
        subTime = sub * static_cast<float>(it);
        stepDt = dt;
        SolveSubStep(sub, it == 0, dt);
    }
    subTime = 0.0f;
    // The contacts of the last sub-step are the ones the queries and listeners report.
    RecordListenerContacts();
    UpdateStuck();
}

void ParticleSystem::SolveSubStep(float dt, bool first, float fullDt) {
    // These calls build on each other: contacts need sorted proxies, weights and depths need
    // contacts, and the force passes below need them all. Positions stay fixed until the last
    // loop, so the results hold for the whole sub-step.
    UpdateProxies();
    FindContacts();
    FindBodyContacts();
    ComputeWeights();
    ComputeDepth();
    if (allFlags & kReactiveParticle)
        MakeReactiveBonds();
    // Applied forces act once with the whole step's time and are then cleared, so their effect
    // does not depend on the number of sub-steps.
    if (first) {
        const float k = fullDt / ParticleMass();
        for (int32_t i = 0; i < Count(); ++i)
            if (force[i].x != 0.0f || force[i].y != 0.0f) {
                vel[i] += k * force[i];
                force[i].SetZero();
            }
    }
    if (allFlags & kViscousParticle)
        SolveViscous();
    if (allFlags & kRepulsiveParticle)
        SolveRepulsive(dt);
    if (allFlags & kPowderParticle)
        SolvePowder(dt);
    if (allFlags & kTensileParticle)
        SolveTensile(dt);
    bool solid = false, rigid = false;
    for (ParticleGroup* g : groups)
        if (g)
            solid |= (g->groupFlags & kSolidGroup) != 0, rigid |= (g->groupFlags & kRigidGroup) != 0;
    if (solid)
        SolveSolid(dt);
    if (allFlags & kColorMixingParticle)
        SolveColorMixing();
    // Gravity is added before the pressure passes, so they can answer it within the same sub-step
    // and a resting fluid does not first start to fall.
    const b2Vec2 gravity = dt * def.gravityScale * world->world->GetGravity();
    for (b2Vec2& v : vel)
        v += gravity;
    // Both relaxations have to run before SolvePressure, which adds their results to its own
    // pressure.
    if (allFlags & kStaticPressureParticle)
        SolveStaticPressure(dt);
    if (def.hydrostaticStrength > 0.0f)
        SolveHydrostatic(dt);
    SolvePressure(dt);
    SolveDamping(dt);
    if (allFlags & kElasticParticle)
        SolveElastic(dt);
    if (allFlags & kSpringParticle)
        SolveSpring(dt);
    // No particle travels more than one diameter in a sub-step.
    const float maxV = Diameter() / dt;
    // The cap keeps a particle's path inside the search margins of the barrier and collision
    // passes. SolveBarrier hands out blends of capped velocities, so it does not break the limit.
    const float maxV2 = maxV * maxV;
    for (b2Vec2& v : vel) {
        const float v2 = b2Dot(v, v);
        if (v2 > maxV2)
            v *= maxV / std::sqrt(v2);
    }
    // Wall particles never move; a barrier made of them must be seen standing still.
    auto stopWalls = [this] {
        if (allFlags & kWallParticle)
            for (int32_t i = 0; i < Count(); ++i)
                if (flags[i] & kWallParticle)
                    vel[i].SetZero();
    };
    if (allFlags & kBarrierParticle) {
        stopWalls();
        SolveBarrier(dt);
    }
    SolveCollision(dt);
    // Rigid groups come after the collision pass, so a correction to one member becomes motion of
    // the whole group.
    if (rigid)
        SolveRigid(dt);
    // Walls are stopped again because the collision and rigid passes may have given them a
    // velocity, and the loop below would move them.
    stopWalls();
    for (int32_t i = 0; i < Count(); ++i)
        pos[i] += dt * vel[i];
}

void ParticleSystem::SolveViscous() {
    const float s = def.viscousStrength;
    const float invMass = 1.0f / ParticleMass();
    for (const BodyContact& c : bodyContacts) {
        if (!(flags[c.index] & kViscousParticle))
            continue;
        const b2Vec2 p = pos[c.index];
        // The body's velocity is taken at the particle's position, so a spinning body drags fluid
        // round with it. What the particle gains is taken from the body as an opposite impulse.
        const b2Vec2 rel = c.body->GetLinearVelocityFromWorldPoint(p) - vel[c.index];
        const b2Vec2 f = (s * c.mass * c.weight) * rel;
        vel[c.index] += invMass * f;
        c.body->ApplyLinearImpulse(-f, p, true);
    }
    for (const ParticleContact& c : contacts) {
        if (!(c.flags & kViscousParticle))
            continue;
        // Equal masses let velocities stand in for impulses. With strength 0.25, weight 0.5 and
        // velocities 0 and 4 each side changes by 0.5, giving 0.5 and 3.5. Later contacts already
        // see the changed values.
        const b2Vec2 f = (s * c.weight) * (vel[c.b] - vel[c.a]);
        vel[c.a] += f;
        vel[c.b] -= f;
    }
}

void ParticleSystem::SolveRepulsive(float dt) {
    const float s = def.repulsiveStrength * Diameter() / dt;
    for (const ParticleContact& c : contacts) {
        // Only different groups repel each other. Particles without a group share the number -1,
        // so they count as one group and do not repel among themselves.
        if (!(c.flags & kRepulsiveParticle) || group[c.a] == group[c.b])
            continue;
        const b2Vec2 f = (s * c.weight) * c.normal;
        vel[c.a] -= f;
        vel[c.b] += f;
    }
}

void ParticleSystem::SolvePowder(float dt) {
    const float s = def.powderStrength * Diameter() / dt;
    // This is the contact weight at rest spacing, 0.25. Powder pushes only when closer than that
    // and never pulls: at half a diameter the weight is 0.5 and the push uses the excess of 0.25.
    const float minW = 1.0f - kStrideFraction;
    const float mass = ParticleMass();
    for (const BodyContact& c : bodyContacts) {
        if (!(flags[c.index] & kPowderParticle) || c.weight <= minW)
            continue;
        const b2Vec2 dv = (s * (c.weight - minW)) * c.normal;
        vel[c.index] -= dv;
        c.body->ApplyLinearImpulse(mass * dv, pos[c.index], true);
    }
    for (const ParticleContact& c : contacts) {
        if (!(c.flags & kPowderParticle) || c.weight <= minW)
            continue;
        const b2Vec2 f = (s * (c.weight - minW)) * c.normal;
        vel[c.a] -= f;
        vel[c.b] += f;
    }
}

void ParticleSystem::SolveTensile(float dt) {
    std::fill(accumulation2.begin(), accumulation2.end(), b2Vec2(0.0f, 0.0f));
    for (const ParticleContact& c : contacts) {
        if (!(c.flags & kTensileParticle))
            continue;
        // The factor vanishes both at full distance and at zero distance and peaks at half a
        // diameter. Inside the fluid the contributions from all sides cancel, while at the surface
        // the sum points outwards.
        const b2Vec2 wn = ((1.0f - c.weight) * c.weight) * c.normal;
        accumulation2[c.a] -= wn;
        accumulation2[c.b] += wn;
    }
    const float cv = Diameter() / dt;
    const float pressure = def.surfaceTensionPressureStrength * cv;
    const float normal = def.surfaceTensionNormalStrength * cv;
    const float limit = kMaxForce * cv;
    for (const ParticleContact& c : contacts) {
        if (!(c.flags & kTensileParticle))
            continue;
        const float h = weight[c.a] + weight[c.b];
        const b2Vec2 s = accumulation2[c.b] - accumulation2[c.a];
        // Two particles at rest weight give h = 2 and no pressure part; with weights of 0.5 each
        // the term is -1 and draws them together. The limit caps only the repelling side, and the
        // normal part evens out a curved surface.
        const float fn = std::min(pressure * (h - 2.0f) + normal * b2Dot(s, c.normal), limit) * c.weight;
        const b2Vec2 f = fn * c.normal;
        vel[c.a] -= f;
        vel[c.b] += f;
    }
}

void ParticleSystem::SolveSolid(float dt) {
    const float s = def.ejectionStrength / dt;
    for (const ParticleContact& c : contacts) {
        if (group[c.a] == group[c.b])
            continue;
        // Pushes foreign particles out of a solid group, harder the deeper they sit. Two particles
        // at depth 0 are left alone, so touching the surface causes no ejection.
        const float h = depth[c.a] + depth[c.b];
        if (h == 0.0f)
            continue;
        const b2Vec2 f = (s * h * c.weight) * c.normal;
        vel[c.a] -= f;
        vel[c.b] += f;
    }
}

void ParticleSystem::SolveColorMixing() {
    const int32_t k = static_cast<int32_t>(def.colorMixingStrength * 128.0f);
    for (const ParticleContact& c : contacts) {
        if (!(flags[c.a] & flags[c.b] & kColorMixingParticle))
            continue;
        Color& ca = color[c.a];
        Color& cb = color[c.b];
        for (int ch = 0; ch < 4; ++ch) {
            // At strength 1, k is 128 and half the difference moves across. With strength 0.5 and
            // channels 100 and 200 it is 100 * 64 / 256 = 25, giving 125 and 175. What one side
            // gains the other loses, so the sum is kept; differences too small for a whole unit
            // stay.
            const int32_t dc = ((static_cast<int32_t>(cb[ch]) - static_cast<int32_t>(ca[ch])) * k) / 256;
            ca[ch] = static_cast<uint8_t>(ca[ch] + dc);
            cb[ch] = static_cast<uint8_t>(cb[ch] - dc);
        }
    }
}

void ParticleSystem::SolveStaticPressure(float dt) {
    const float cv = Diameter() / dt;
    const float critical = def.density * cv * cv;
    const float perWeight = def.staticPressureStrength * critical;
    const float maxP = kMaxPressure * critical;
    const float relax = def.staticPressureRelaxation;
    // Each round sums the neighbours' pressures of the previous round before changing any, so the
    // order of the particles does not matter. The values remain between sub-steps and serve as the
    // next starting point.
    for (int32_t round = 0; round < def.staticPressureIterations; ++round) {
        std::fill(accumulation.begin(), accumulation.end(), 0.0f);
        for (const ParticleContact& c : contacts)
            if (c.flags & kStaticPressureParticle) {
                accumulation[c.a] += c.weight * staticPressure[c.b];
                accumulation[c.b] += c.weight * staticPressure[c.a];
            }
        for (int32_t i = 0; i < Count(); ++i) {
            if (flags[i] & kStaticPressureParticle) {
                const float w = weight[i];
                // A positive relaxation keeps the divisor above zero for a particle without
                // neighbours. The clamp rules out negative pressure, which would suck thin fluid
                // together.
                const float h = (accumulation[i] + perWeight * (w - kMinWeight)) / (w + relax);
                staticPressure[i] = b2Clamp(h, 0.0f, maxP);
            } else {
                staticPressure[i] = 0.0f;
            }
        }
    }
}

// A weak hydrostatic support for every particle: a relaxation of the same kind as the static
// pressure, warm-started from the previous sub-step and run close to convergence within each
// one, so a resting column carries its own weight with less compression than the weight
// pressure alone gives. The support must follow the current packing: a single gentle pass per
// sub-step left it many sub-steps behind, a delayed spring that kept a settled fluid sloshing.
// A strong relaxation cuts the remaining error by more than half each round.
void ParticleSystem::SolveHydrostatic(float dt) {
    const float cv = Diameter() / dt;
    const float critical = def.density * cv * cv;
    // Expressed in the sub-step's critical pressure, the strength shrinks with the square of the
    // iteration count. A strength of 0.2 at four iterations gives 0.2 / 16 = 0.0125 and stays as
    // it is; at one iteration it would be 0.2 and is held at 0.05.
    const float stepCv = Diameter() / stepDt;
    // The converged support per unit of compression: scaled on the whole step, so it does not
    // depend on the iteration count, but never stiffer than a sub-step can carry without jitter.
    const float support = std::min(def.hydrostaticStrength * def.density * stepCv * stepCv, 0.05f * critical);
    // Multiplying by the relaxation cancels the divisor used below: in an even packing the rounds
    // settle at support * (w - 1). The error shrinks by w / (w + 1.5) per round, which is 0.4 at
    // weight 1, so three rounds leave about 6 percent.
    const float perWeight = support * kHydrostaticRelaxation;
    const float maxP = kMaxPressure * critical;
    for (int32_t round = 0; round < kHydrostaticRounds; ++round) {
        std::fill(accumulation.begin(), accumulation.end(), 0.0f);
        for (const ParticleContact& c : contacts) {
            accumulation[c.a] += c.weight * hydro[c.b];
            accumulation[c.b] += c.weight * hydro[c.a];
        }
        for (int32_t i = 0; i < Count(); ++i) {
            const float w = weight[i];
            hydro[i] = b2Clamp(
                (accumulation[i] + perWeight * (w - kMinWeight)) / (w + kHydrostaticRelaxation), 0.0f, maxP);
        }
    }
}

void ParticleSystem::SolvePressure(float dt) {
    const float cv = Diameter() / dt;
    const float critical = def.density * cv * cv;
    const float perWeight = def.pressureStrength * critical;
    const float maxP = kMaxPressure * critical;
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        // Two caps apply, and the strength decides which bites first. At 0.05 the weight cap holds
        // the pressure to 0.05 * 4 = 0.2 of critical; at 0.1 the pressure cap of 0.25 is already
        // reached at weight 3.5.
        const float w = std::min(weight[i], kMaxWeight);
        accumulation[i] = std::min(perWeight * std::max(0.0f, w - kMinWeight), maxP);
    }
    if (allFlags & kStaticPressureParticle)
        for (int32_t i = 0; i < n; ++i)
            if (flags[i] & kStaticPressureParticle)
                accumulation[i] += staticPressure[i];
    if (def.hydrostaticStrength > 0.0f && hydro.size() == static_cast<size_t>(n))
        for (int32_t i = 0; i < n; ++i)
            accumulation[i] += hydro[i];
    // Converts pressure to velocity. At the critical pressure the product with density and
    // diameter cancels to diameter / dt, one diameter per sub-step, before the contact weight
    // scales it.
    const float perPressure = dt / (def.density * Diameter());
    const float invMass = 1.0f / ParticleMass();
    for (const BodyContact& c : bodyContacts) {
        // A body has no pressure of its own, so the closeness of the contact stands in for its
        // half. The particle is driven back and the body receives the same impulse forwards.
        const float h = accumulation[c.index] + perWeight * c.weight;
        const b2Vec2 f = (perPressure * c.weight * c.mass * h) * c.normal;
        vel[c.index] -= invMass * f;
        c.body->ApplyLinearImpulse(f, pos[c.index], true);
    }
    for (const ParticleContact& c : contacts) {
        const float h = accumulation[c.a] + accumulation[c.b];
        const b2Vec2 f = (perPressure * c.weight * h) * c.normal;
        vel[c.a] -= f;
        vel[c.b] += f;
    }
}

void ParticleSystem::SolveDamping(float dt) {
    const float linear = def.dampingStrength;
    const float quadratic = dt / Diameter();
    const float invMass = 1.0f / ParticleMass();
    for (const BodyContact& c : bodyContacts) {
        const b2Vec2 p = pos[c.index];
        const b2Vec2 rel = c.body->GetLinearVelocityFromWorldPoint(p) - vel[c.index];
        const float vn = b2Dot(rel, c.normal);
        // The normal points towards the body, so a negative value means the two are closing in.
        // Separating contacts are left alone, since damping them would make the fluid stick.
        if (vn >= 0.0f)
            continue;
        const float damping = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
        const b2Vec2 f = (damping * c.mass * vn) * c.normal;
        vel[c.index] += invMass * f;
        c.body->ApplyLinearImpulse(-f, p, true);
    }
    for (const ParticleContact& c : contacts) {
        const float vn = b2Dot(vel[c.b] - vel[c.a], c.normal);
        if (vn >= 0.0f)
            continue;
        // The quadratic part is the closing distance per sub-step in diameters: closing by a
        // quarter gives 0.25, which wins over a linear part of 0.1. Its cap of 0.5 is where each
        // side gives up half and the closing speed is gone; more would make them bounce.
        const float damping = std::max(linear * c.weight, std::min(-quadratic * vn, 0.5f));
        const b2Vec2 f = (damping * vn) * c.normal;
        vel[c.a] += f;
        vel[c.b] -= f;
    }
}

void ParticleSystem::SolveElastic(float dt) {
    const float s = def.elasticStrength / dt;
    for (const Triad& t : triads) {
        b2Vec2 pa = pos[t.a] + dt * vel[t.a];
        b2Vec2 pb = pos[t.b] + dt * vel[t.b];
        b2Vec2 pc = pos[t.c] + dt * vel[t.c];
        const b2Vec2 m = (1.0f / 3.0f) * (pa + pb + pc);
        pa -= m;
        pb -= m;
        pc -= m;
        // These sums are proportional to the sine and cosine of the turn that best maps the rest
        // triangle onto the predicted one. A triangle that has only turned by 90 degrees gives a
        // zero cosine sum, matches its turned rest shape and receives no correction. Corners
        // collapsed into one point give no angle and are skipped.
        float rs = b2Cross(t.pa, pa) + b2Cross(t.pb, pb) + b2Cross(t.pc, pc);
        float rc = b2Dot(t.pa, pa) + b2Dot(t.pb, pb) + b2Dot(t.pc, pc);
        const float len2 = rs * rs + rc * rc;
        if (!(len2 > 0.0f))
            continue;
        const float inv = 1.0f / std::sqrt(len2);
        rs *= inv;
        rc *= inv;
        const float k = s * t.strength;
        vel[t.a] += k * (Rotate(rc, rs, t.pa) - pa);
        vel[t.b] += k * (Rotate(rc, rs, t.pb) - pb);
        vel[t.c] += k * (Rotate(rc, rs, t.pc) - pc);
    }
}

void ParticleSystem::SolveSpring(float dt) {
    const float s = def.springStrength / dt;
    for (const Pair& p : pairs) {
        if (!(p.flags & kSpringParticle))
            continue;
        const b2Vec2 d = (pos[p.b] + dt * vel[p.b]) - (pos[p.a] + dt * vel[p.a]);
        const float r1 = d.Length();
        if (!(r1 > b2_epsilon))
            continue;
        // Works on predicted positions, so it corrects the length the spring is about to have.
        // With strength 0.2, dt 0.01, rest length 1 and predicted length 1.5, each end gains a
        // speed of 10 and moves 0.1, closing 0.2 of the 0.5 stretch. A near-zero length has no
        // direction and is skipped above.
        const b2Vec2 f = (s * p.strength * (p.distance - r1) / r1) * d;
        vel[p.a] -= f;
        vel[p.b] += f;
    }
}

// A particle that would cross the moving segment between two bonded barrier particles during
// this sub-step takes the segment's velocity at the crossing instead.
void ParticleSystem::SolveBarrier(float dt) {
    const float margin = Diameter();
    for (const Pair& p : pairs) {
        // Current flags are tested here, while SolveSpring uses those stored with the pair, so a
        // barrier opens as soon as either end loses the flag.
        if (!(flags[p.a] & flags[p.b] & kBarrierParticle))
            continue;
        const b2Vec2 pa = pos[p.a], pb = pos[p.b];
        const b2Vec2 va = dt * vel[p.a], vb = dt * vel[p.b];
        b2AABB box;
        box.lowerBound = b2Min(b2Min(pa, pb), b2Min(pa + va, pb + vb)) - b2Vec2(margin, margin);
        box.upperBound = b2Max(b2Max(pa, pb), b2Max(pa + va, pb + vb)) + b2Vec2(margin, margin);
        const int32_t ga = group[p.a];
        ForEachInBox(box, [&](int32_t c) {
            // The segment's own ends and members of its group pass freely. The group test needs a
            // real group, or ungrouped barriers would ignore all ungrouped particles.
            if (c == p.a || c == p.b || (ga >= 0 && group[c] == ga))
                return;
            if (flags[c] & kBarrierParticle)
                return;
            // Motion is taken relative to end a, which leaves a turning segment and a moving
            // point. For a still segment (1, 0) and a point at (0.5, 0.2) moving by (0, -0.4), A
            // is 0, B is -0.4 and C is 0.2, so they meet at t = 0.5, halfway along.
            const b2Vec2 e0 = pb - pa, ev = vb - va;
            const b2Vec2 c0 = pos[c] - pa, cv = dt * vel[c] - va;
            // cross(e0 + t ev, c0 + t cv) = 0 for t in [0, 1]
            const float A = b2Cross(ev, cv), B = b2Cross(e0, cv) + b2Cross(ev, c0), C = b2Cross(e0, c0);
            float roots[2];
            int nr = 0;
            // Without a quadratic term the equation is linear and the quadratic formula would
            // divide by nearly zero. If the linear term vanishes too, the point keeps its distance
            // from the line and there is no crossing.
            if (std::fabs(A) < 1e-12f) {
                if (std::fabs(B) > 1e-12f)
                    roots[nr++] = -C / B;
            } else {
                const float disc = B * B - 4.0f * A * C;
                if (disc >= 0.0f) {
                    const float sq = std::sqrt(disc);
                    float t1 = (-B - sq) / (2.0f * A), t2 = (-B + sq) / (2.0f * A);
                    // A negative A reverses the two roots. They are put in order because the loop
                    // below stops at the first valid crossing, which has to be the earlier one.
                    if (t1 > t2)
                        std::swap(t1, t2);
                    roots[nr++] = t1;
                    roots[nr++] = t2;
                }
            }
            for (int r = 0; r < nr; ++r) {
                const float t = roots[r];
                if (!(t >= 0.0f && t <= 1.0f))
                    continue;
                const b2Vec2 e = e0 + t * ev, q = c0 + t * cv;
                const float ee = b2Dot(e, e);
                if (!(ee > 0.0f))
                    continue;
                const float s = b2Dot(q, e) / ee;
                if (!(s >= 0.0f && s <= 1.0f))
                    continue;
                // Moving with the segment from now on, the particle ends the sub-step on the side
                // it came from or on the segment itself instead of beyond it.
                vel[c] = vel[p.a] + s * (vel[p.b] - vel[p.a]);
                break;
            }
        });
    }
}

// Continuous collision: each particle's path over the sub-step is cast against the fixtures,
// seen from each body as it moves during the sub-step, so a body sweeping into resting
// particles pushes them ahead instead of swallowing them.
void ParticleSystem::SolveCollision(float dt) {
    const int32_t n = Count();
    b2AABB all;
    // Reading the first position needs at least one particle; Solve has already returned when
    // there is none.
    all.lowerBound = all.upperBound = pos[0];
    for (int32_t i = 0; i < n; ++i) {
        const b2Vec2 to = pos[i] + dt * vel[i];
        all.lowerBound = b2Min(all.lowerBound, b2Min(pos[i], to));
        all.upperBound = b2Max(all.upperBound, b2Max(pos[i], to));
    }
    const b2Vec2 margin(Diameter(), Diameter());
    all.lowerBound -= margin;
    all.upperBound += margin;
    FixtureQuery query;
    world->world->QueryAABB(&query, all);
    if (query.found.empty())
        return;
    struct Hit {
        float fraction;
        b2Vec2 point;  // where the particle ends, in world space at the end of the sub-step
        b2Vec2 normal; // surface normal there
        b2Fixture* fixture;
    };
    std::vector<int32_t> hitIndex(n, -1);
    std::vector<std::pair<int32_t, Hit>> hits;
    for (b2Fixture* fixture : query.found) {
        b2Body* body = fixture->GetBody();
        const b2Shape* shape = fixture->GetShape();
        // The body's frame at the start and at the end of this sub-step.
        const b2Transform xf = BodyAt(body, subTime);
        const b2Transform next = BodyAt(body, subTime + dt);
        const b2Vec2 bv = body->GetLinearVelocity();
        const float bw = body->GetAngularVelocity();
        const bool moving = body->GetType() != b2_staticBody && (bv.x != 0.0f || bv.y != 0.0f || bw != 0.0f);
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB box;
            shape->ComputeAABB(&box, xf, child);
            // Particles travel at most one diameter, and the small extra absorbs rounding. A
            // moving body adds its own travel and the sweep of its box while turning, or particles
            // it is about to reach would be missed.
            float reach = 1.01f * Diameter();
            if (moving) {
                const b2Vec2 ext = box.upperBound - box.lowerBound;
                reach += dt * (bv.Length() + std::fabs(bw) * ext.Length());
            }
            box.lowerBound -= b2Vec2(reach, reach);
            box.upperBound += b2Vec2(reach, reach);
            ForEachInBox(box, [&](int32_t i) {
                const b2Vec2 end = pos[i] + dt * vel[i];
                b2RayCastInput in;
                in.p1 = pos[i];
                // The end point is carried back into the body's starting frame, so one cast
                // against the unmoved shape covers both motions. For a body moving right by 1 and
                // a still particle at x = 2, the ray runs from 2 to 1 and meets a front face at
                // 1.5.
                in.p2 = moving ? b2Mul(xf, b2MulT(next, end)) : end;
                if (in.p1.x == in.p2.x && in.p1.y == in.p2.y)
                    return;
                if (!Finite({in.p1.x, in.p1.y, in.p2.x, in.p2.y}))
                    return;
                // A hit already found on another fixture shortens the ray, so later casts can only
                // report something nearer.
                in.maxFraction = hitIndex[i] >= 0 ? hits[hitIndex[i]].second.fraction : 1.0f;
                b2RayCastOutput out;
                if (!shape->RayCast(&out, in, xf, child))
                    return;
                const b2Vec2 local = b2MulT(xf, (1.0f - out.fraction) * in.p1 + out.fraction * in.p2 +
                                                    b2_linearSlop * out.normal);
                // The hit, lifted off the surface by the slop, is fixed to the body and carried to
                // the body's end pose. In the case of the face at 1.5 moving by 1, a slop of 0.005
                // puts the particle at 2.505, just ahead of the face.
                const Hit h{out.fraction, b2Mul(next, local), b2Mul(next.q, b2MulT(xf.q, out.normal)),
                            fixture};
                if (hitIndex[i] < 0) {
                    hitIndex[i] = static_cast<int32_t>(hits.size());
                    hits.push_back({i, h});
                } else if (out.fraction < hits[hitIndex[i]].second.fraction) {
                    hits[hitIndex[i]].second = h;
                }
            });
        }
    }
    const float mass = ParticleMass();
    const float invDt = 1.0f / dt;
    for (const auto& [i, h] : hits) {
        // This velocity brings the particle exactly to its hit point when the positions advance by
        // dt. The impulse must be taken before vel is overwritten, as it passes on the momentum
        // the particle loses. Wall particles give none, because they are stopped afterwards
        // anyway.
        const b2Vec2 v = invDt * (h.point - pos[i]);
        b2Body* body = h.fixture->GetBody();
        if (body->GetType() == b2_dynamicBody && !(flags[i] & kWallParticle))
            body->ApplyLinearImpulse(mass * (vel[i] - v), h.point, true);
        vel[i] = v;
    }
}

void ParticleSystem::SolveRigid(float dt) {
    const int32_t n = Count();
    std::vector<std::vector<int32_t>> members(groups.size());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t g = group[i];
        if (g >= 0 && groups[g] && (groups[g]->groupFlags & kRigidGroup))
            members[g].push_back(i);
    }
    const float m = ParticleMass();
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        ParticleGroup* g = groups[gi];
        if (!g || members[gi].empty())
            continue;
        b2Vec2 c(0, 0), v(0, 0);
        for (int32_t i : members[gi]) {
            c += pos[i];
            v += vel[i];
        }
        const float inv = 1.0f / static_cast<float>(members[gi].size());
        c *= inv;
        v *= inv;
        float inertia = 0.0f, momentum = 0.0f;
        for (int32_t i : members[gi]) {
            const b2Vec2 r = pos[i] - c;
            inertia += m * b2Dot(r, r);
            momentum += m * b2Cross(r, vel[i] - v);
        }
        // The group's spin is its angular momentum about the centre divided by its inertia. A
        // single particle, or several in one place, has no inertia and gets no spin.
        const float w = inertia > 0.0f ? momentum / inertia : 0.0f;
        g->center = c;
        g->linearVelocity = v;
        g->angularVelocity = w;
        g->mass = m * static_cast<float>(members[gi].size());
        g->inertia = inertia;
        const b2Rot q(dt * w);
        const b2Vec2 shift = c + dt * v;
        g->transform.p = b2Mul(q, g->transform.p - c) + shift;
        g->transform.q = b2Mul(q, g->transform.q);
        const float invDt = 1.0f / dt;
        // Each member gets the velocity leading straight to its turned position. Using v plus the
        // spin's tangent would stretch the group every step: a turn of 0.5 radians at radius 1
        // would put it at sqrt(1.25) = 1.118.
        for (int32_t i : members[gi])
            vel[i] = invDt * ((b2Mul(q, pos[i] - c) + shift) - pos[i]);
    }
}

void ParticleSystem::RecordListenerContacts() {
    ContactListener* listener = world->listener;
    if (!listener)
        return;
    if (allFlags & kFixtureContactListenerParticle) {
        std::vector<uint64_t> now;
        std::unordered_set<uint64_t> recorded;
        for (const BodyContact& c : bodyContacts) {
            if (!(flags[c.index] & kFixtureContactListenerParticle))
                continue;
            Fixture* f = FixtureOf(c.fixture);
            // One record per particle and interface fixture (a chain is several Box2D fixtures).
            const uint64_t key = (serial[c.index] << 24) ^ static_cast<uint64_t>(f ? f->handle >> 4 : 0);
            // A touch is noted before any test, so a lasting one stays known and is reported only
            // in the step it begins.
            now.push_back(key);
            if (std::binary_search(lastFixtureContacts.begin(), lastFixtureContacts.end(), key))
                continue;
            if (!recorded.insert(key).second)
                continue;
            listener->partFix.insert(listener->partFix.end(),
                                     {static_cast<float>(index), static_cast<float>(c.index),
                                      static_cast<float>(c.bodyUserData),
                                      static_cast<float>(c.fixtureUserData), c.normal.x, c.normal.y});
        }
        // The lookup in the next step is a binary search, so the list must be sorted before it is
        // kept.
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());
        lastFixtureContacts = std::move(now);
    } else {
        // Forgetting the old touches means that contacts present when the flag comes back are
        // reported as new.
        lastFixtureContacts.clear();
    }
    if (allFlags & kParticleContactListenerParticle) {
        std::vector<uint64_t> now;
        for (const ParticleContact& c : contacts) {
            if (!(c.flags & kParticleContactListenerParticle))
                continue;
            const uint64_t sa = serial[c.a], sb = serial[c.b];
            // The smaller serial leads, so the pair keeps its key when sorting swaps the two
            // particles between steps.
            const uint64_t key = sa < sb ? (sa << 32) ^ sb : (sb << 32) ^ sa;
            now.push_back(key);
            if (std::binary_search(lastParticleContacts.begin(), lastParticleContacts.end(), key))
                continue;
            listener->partPart.insert(
                listener->partPart.end(),
                {static_cast<float>(index), static_cast<float>(c.a), static_cast<float>(c.b)});
        }
        std::sort(now.begin(), now.end());
        lastParticleContacts = std::move(now);
    } else {
        lastParticleContacts.clear();
    }
}

void ParticleSystem::UpdateStuck() {
    stuckCount = 0;
    if (stuckThreshold <= 0)
        return;
    std::vector<const b2Body*> first(Count(), nullptr);
    std::vector<uint8_t> multiple(Count(), 0);
    for (const BodyContact& c : bodyContacts) {
        // Only a second, different body counts as being squeezed; several fixtures of one body do
        // not.
        if (!first[c.index])
            first[c.index] = c.body;
        else if (first[c.index] != c.body)
            multiple[c.index] = 1;
    }
    for (int32_t i = 0; i < Count(); ++i) {
        // Counts whole steps in a row, and one step without two bodies starts it over. With a
        // threshold of 3 a particle is counted from its fourth such step on.
        stuckSteps[i] = multiple[i] ? stuckSteps[i] + 1 : 0;
        if (stuckSteps[i] > stuckThreshold)
            ++stuckCount;
    }
}

// Tests the particles one by one without the grid, so it also sees particles created since the
// last step. Hits come in slot order, not by distance, and a ray of zero length finds nothing.
std::vector<RayHit> ParticleSystem::RayCast(const b2Vec2& p1, const b2Vec2& p2) const {
    std::vector<RayHit> out;
    const b2Vec2 d = p2 - p1;
    const float vv = b2Dot(d, d);
    if (!(vv > 0.0f))
        return out;
    const float r2 = def.radius * def.radius;
    for (int32_t i = 0; i < Count(); ++i) {
        if (flags[i] & kZombieParticle)
            continue;
        const b2Vec2 p = p1 - pos[i];
        const float b = b2Dot(p, d);
        const float c = b2Dot(p, p) - r2;
        const float det = b * b - vv * c;
        if (det < 0.0f)
            continue;
        // The smaller root is where the ray enters the circle. From (-2, 0) along (4, 0) towards
        // radius 0.5 at the origin, b is -8, c is 3.75 and det is 4, so t = (8 - 2) / 16 = 0.375,
        // at x = -0.5. A ray starting inside has a negative entry and gives no hit.
        const float t = (-b - std::sqrt(det)) / vv;
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        b2Vec2 n = p + t * d;
        n.Normalize();
        out.push_back({i, p1 + t * d, n, t});
    }
    return out;
}

} // namespace lf
