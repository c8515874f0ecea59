// Particle systems, groups and particles.
#include <algorithm>

#include "ParticleSystem.h"
#include "liquidfundll.h"

using namespace lf;

namespace {

// Null for a handle that names no particle system, which each caller has to test before use.
ParticleSystem* Sys(LfHandle h) {
    return Registry::Get<ParticleSystem>(h);
}

// Clamped before the cast, because a plain cast would wrap: 300 becomes 255 and not 44, and -5
// becomes 0.
uint8_t Channel(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

Color MakeColor(int32_t r, int32_t g, int32_t b, int32_t a) {
    return {Channel(r), Channel(g), Channel(b), Channel(a)};
}

// The valid indices of an index array [n, i1, ..., in]; a count below zero or above the
// particle count makes the whole array unreadable. Actions on particles skip invalid entries;
// a caller that pairs its answer with the entries one for one (allValid) takes the array only
// when every entry names a particle, since a dropped entry would shift every later one.
bool ReadIndices(const ParticleSystem* s, const int32_t* indexArray, std::vector<int32_t>& out,
                 bool allValid = false) {
    out.clear();
    if (!s || !indexArray)
        return false;
    // The first element is the count and the caller must supply that many entries after it, since
    // the array's real size cannot be checked here.
    const int32_t n = indexArray[0];
    if (n < 0 || n > s->Count())
        return false;
    // With 5 particles, [3, 4, 9, 0] yields 4 and 0, the 9 being skipped; with allValid the same
    // array is refused. Order and duplicates are kept. After a refusal out may hold the entries
    // read so far, so it counts only when the answer is true.
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = indexArray[1 + k];
        if (i >= 0 && i < s->Count())
            out.push_back(i);
        else if (allValid)
            return false;
    }
    return true;
}

// Lays the data out in blocks, not particle by particle: the count, then x and y for the whole
// list, then four colour channels each, and so on in the order of the parameters. Blocks not asked
// for take no space, so a reader has to know the flags used. The indices must be valid.
std::vector<float> Details(const ParticleSystem* s, const std::vector<int32_t>& list, bool position,
                           bool color, bool age, bool weight, bool velocity, bool userdata) {
    const size_t n = list.size();
    std::vector<float> out;
    // 11 is the most one particle can need: 2 for position, 4 for colour, 1 each for age, weight
    // and user data, and 2 for velocity. Two particles with position and age come to 1 + 4 + 2 = 7
    // floats.
    out.reserve(1 + n * 11);
    out.push_back(static_cast<float>(n));
    if (position)
        for (int32_t i : list)
            out.insert(out.end(), {s->pos[i].x, s->pos[i].y});
    if (color)
        for (int32_t i : list)
            for (uint8_t ch : s->color[i])
                out.push_back(static_cast<float>(ch));
    if (age)
        for (int32_t i : list)
            out.push_back(s->RemainingLifetime(i));
    if (weight)
        for (int32_t i : list)
            out.push_back(s->weight[i]);
    if (velocity)
        for (int32_t i : list)
            out.insert(out.end(), {s->vel[i].x, s->vel[i].y});
    if (userdata)
        for (int32_t i : list)
            out.push_back(static_cast<float>(s->userData[i]));
    return out;
}

// Lists the indices 0 to Count() - 1, including particles already marked as zombies, so position k
// in the answer is particle k.
std::vector<int32_t> All(const ParticleSystem* s) {
    std::vector<int32_t> list(s->Count());
    for (int32_t i = 0; i < s->Count(); ++i)
        list[i] = i;
    return list;
}

// Finds the particles whose centre lies inside the shape at the given position and rotation (in
// radians). Their radius does not count, and a shape without a solid form matches nothing.
std::vector<int32_t> InShape(const ParticleSystem* s, const Shape* shape, float x, float y, float rotation) {
    std::vector<int32_t> out;
    const b2Shape* solid = shape->Solid();
    if (!solid)
        return out;
    const b2Transform xf(b2Vec2(x, y), b2Rot(rotation));
    b2AABB box;
    // The bounding box is computed once and turns most distant particles away by plain comparisons
    // before the costlier TestPoint.
    solid->ComputeAABB(&box, xf, 0);
    for (int32_t i = 0; i < s->Count(); ++i) {
        // Particles already marked for destruction are left out, so they are neither reported nor
        // destroyed a second time.
        if (s->flags[i] & kZombieParticle)
            continue;
        const b2Vec2& p = s->pos[i];
        if (p.x < box.lowerBound.x || p.x > box.upperBound.x || p.y < box.lowerBound.y ||
            p.y > box.upperBound.y)
            continue;
        if (solid->TestPoint(xf, p))
            out.push_back(i);
    }
    return out;
}

// The registry takes over the object, while the world keeps both its id in owned and a plain
// pointer in systems. DeleteParticleSystem has to undo the pointer before the object goes.
LfHandle NewSystem(LfHandle worldPointer, const ParticleDef& def, int32_t number) {
    World* w = Registry::Get<World>(worldPointer);
    if (!w)
        return nullptr;
    auto s = std::make_unique<ParticleSystem>(w, def);
    ParticleSystem* raw = s.get();
    raw->index = number;
    raw->worldHandle = w->handle;
    w->owned.push_back(Registry::Add(std::move(s)));
    w->systems.push_back(raw);
    return Registry::AsHandle(raw->handle);
}

} // namespace

// ---------------------------------------------------------------- systems

LfHandle CreateParticleSystem(LfHandle worldPointer, float radius, float damping, float gravityScale,
                              int32_t number) {
    // The radius must be above 0.0001 and the damping not negative. The gravity scale may have
    // either sign.
    if (!Finite({radius, damping, gravityScale}) || !(radius > 1e-4f) || damping < 0.0f)
        return nullptr;
    ParticleDef def;
    def.radius = radius;
    def.dampingStrength = damping;
    def.gravityScale = gravityScale;
    return NewSystem(worldPointer, def, number);
}

// Differs from CreateParticleSystem in setting the two surface tension strengths and the viscous
// strength, which that one leaves at ParticleDef's defaults. Those three need only be finite.
LfHandle CreateParticleSystem2(LfHandle worldPointer, float radius, float damping, float gravityScale,
                               int32_t number, float surfaceTensionNormalStrength,
                               float surfaceTensionPressureStrength, float viscousStrength) {
    if (!Finite({radius, damping, gravityScale, surfaceTensionNormalStrength, surfaceTensionPressureStrength,
                 viscousStrength}) ||
        !(radius > 1e-4f) || damping < 0.0f)
        return nullptr;
    ParticleDef def;
    def.radius = radius;
    def.dampingStrength = damping;
    def.gravityScale = gravityScale;
    def.surfaceTensionNormalStrength = surfaceTensionNormalStrength;
    def.surfaceTensionPressureStrength = surfaceTensionPressureStrength;
    def.viscousStrength = viscousStrength;
    return NewSystem(worldPointer, def, number);
}

void DeleteParticleSystem(LfHandle worldPointer, LfHandle particleSystemPointer) {
    World* w = Registry::Get<World>(worldPointer);
    ParticleSystem* s = Sys(particleSystemPointer);
    if (!w || !s || s->world != w)
        return;
    // Groups have handles of their own, so removing the system alone would leave those registered.
    // Empty slots in the list are skipped.
    for (ParticleGroup* g : s->groups)
        if (g)
            Registry::Remove(g->handle);
    // Comes before the removal from the registry, or the world would be left with a pointer to a
    // destroyed system.
    w->systems.erase(std::remove(w->systems.begin(), w->systems.end(), s), w->systems.end());
    Registry::Remove(s->handle);
}

void SetParticleSystemIndex(LfHandle partsysPointer, int32_t userData) {
    if (ParticleSystem* s = Sys(partsysPointer))
        s->index = userData;
}

// Suggests how many particle iterations a step needs: more for stronger gravity, smaller particles
// or longer steps. Input it cannot work with gives the minimum of 1.
int32_t GetParticleIterations(float gravity, float particleRadius, float timeStep) {
    if (!Finite({gravity, particleRadius, timeStep}) || !(particleRadius > 0.0f) || !(timeStep > 0.0f))
        return 1;
    // For gravity -10, radius 0.1 and a step of 1/60 the root is 100, times the step about 1.67,
    // rounded up to 2.
    const double n = std::ceil(std::sqrt(std::fabs(gravity) / (0.01 * particleRadius)) * timeStep);
    // The clamp is done in double before the cast, so a huge result becomes 8 and does not
    // overflow the integer.
    return static_cast<int32_t>(std::clamp(n, 1.0, 8.0));
}

void SetDestructionByAge(LfHandle particleSystemPointer, LfBool isSet) {
    if (ParticleSystem* s = Sys(particleSystemPointer))
        s->def.destroyByAge = isSet != 0;
}

LfBool GetDestructionByAge(LfHandle particleSystemPointer) {
    ParticleSystem* s = Sys(particleSystemPointer);
    return s && s->def.destroyByAge ? 1 : 0;
}

void SetMaxParticleCount(LfHandle particleSystemPointer, int32_t maxParticleCount) {
    // A negative maximum is stored as 0. Particles that already exist are not touched here.
    if (ParticleSystem* s = Sys(particleSystemPointer))
        s->maxCount = std::max(maxParticleCount, 0);
}

int32_t GetMaxParticleCount(LfHandle particleSystemPointer) {
    ParticleSystem* s = Sys(particleSystemPointer);
    return s ? s->maxCount : 0;
}

int32_t GetNumberOfParticles(LfHandle particlePointer) {
    ParticleSystem* s = Sys(particlePointer);
    // Counts zombies too, unlike GetparticleGroupCount, and so matches the number of entries in
    // the position and detail arrays.
    return s ? s->Count() : 0;
}

float* GetParticlePositions(LfHandle particlePointer) {
    ParticleSystem* s = Sys(particlePointer);
    // An unknown system gives an array holding just the count 0, so a reader that starts with the
    // count needs no special case.
    if (!s)
        return FloatBuffer({0.0f});
    return FloatBuffer(Details(s, All(s), true, false, false, false, false, false));
}

float* GetParticlePositionsAndColors(LfHandle particlePointer) {
    ParticleSystem* s = Sys(particlePointer);
    if (!s)
        return FloatBuffer({0.0f});
    return FloatBuffer(Details(s, All(s), true, true, false, false, false, false));
}

// The blocks come in the order of the flags, whichever are set. The colour channels and user data
// are converted to float, which holds integers exactly only up to 16777216.
float* GetParticlesDetails(LfHandle particlePointer, LfBool position, LfBool color, LfBool age, LfBool weight,
                           LfBool velocity, LfBool userdata) {
    ParticleSystem* s = Sys(particlePointer);
    if (!s)
        return FloatBuffer({0.0f});
    return FloatBuffer(Details(s, All(s), position, color, age, weight, velocity, userdata));
}

int32_t* GetParticlesInShape(LfHandle particleSystemPointer, LfHandle shapePointer, float shapeX,
                             float shapeY, float shapeRotation) {
    ParticleSystem* s = Sys(particleSystemPointer);
    Shape* shape = Registry::Get<Shape>(shapePointer);
    // The answer has the form [n, i1, ..., in] that ReadIndices takes, so it can be passed on to
    // the functions for selected particles as long as the indices still hold.
    std::vector<int32_t> out{0};
    if (s && shape && Finite({shapeX, shapeY, shapeRotation})) {
        std::vector<int32_t> found = InShape(s, shape, shapeX, shapeY, shapeRotation);
        out[0] = static_cast<int32_t>(found.size());
        out.insert(out.end(), found.begin(), found.end());
    }
    return IntBuffer(out);
}

// The shape is tested against the particles before the first one is destroyed. The result counts
// those newly hit and leaves out earlier zombies.
int32_t DestroyParticlesInShape(LfHandle particleSystemPointer, LfHandle shapePointer, float shapeX,
                                float shapeY, float shapeRotation, LfBool callDestructionListener) {
    (void)callDestructionListener; // there is no destruction listener to call
    ParticleSystem* s = Sys(particleSystemPointer);
    Shape* shape = Registry::Get<Shape>(shapePointer);
    if (!s || !shape || !Finite({shapeX, shapeY, shapeRotation}))
        return 0;
    std::vector<int32_t> found = InShape(s, shape, shapeX, shapeY, shapeRotation);
    for (int32_t i : found)
        s->DestroyParticle(i);
    return static_cast<int32_t>(found.size());
}

float* GetParticleSystemBodyContacts(LfHandle particleSystemPointer) {
    ParticleSystem* s = Sys(particleSystemPointer);
    std::vector<float> out{0.0f};
    if (s) {
        out[0] = static_cast<float>(s->bodyContacts.size());
        // Seven floats for each contact: particle index, its user data, body and fixture user
        // data, the normal's x and y, and the weight. Two contacts make an array of 15.
        for (const BodyContact& c : s->bodyContacts)
            out.insert(out.end(), {static_cast<float>(c.index), static_cast<float>(s->userData[c.index]),
                                   static_cast<float>(c.bodyUserData), static_cast<float>(c.fixtureUserData),
                                   c.normal.x, c.normal.y, c.weight});
    }
    return FloatBuffer(out);
}

int32_t* GetParticleSystemContacts(LfHandle particleSystemPointer) {
    ParticleSystem* s = Sys(particleSystemPointer);
    std::vector<int32_t> out{0};
    if (s) {
        out[0] = static_cast<int32_t>(s->contacts.size());
        // Four integers for each contact: the two particle indices, then their user data in the
        // same order.
        for (const ParticleContact& c : s->contacts)
            out.insert(out.end(), {c.a, c.b, s->userData[c.a], s->userData[c.b]});
    }
    return IntBuffer(out);
}

void SetAllParticleFlags(LfHandle particleSystemPointer, int32_t flags) {
    ParticleSystem* s = Sys(particleSystemPointer);
    if (!s)
        return;
    // The new flags replace the old ones except for the zombie bit, which is carried over;
    // otherwise a particle waiting to be destroyed would come back to life.
    for (int32_t i = 0; i < s->Count(); ++i)
        s->SetFlags(i, static_cast<uint32_t>(flags) | (s->flags[i] & kZombieParticle));
}

void SetParticleFlagsUpToLimit(LfHandle particleSystemPointer, int32_t flags, int32_t upToIndex) {
    ParticleSystem* s = Sys(particleSystemPointer);
    if (!s)
        return;
    // The limit is exclusive and bounded by the particle count: with 10 particles, 4 changes 0 to
    // 3, 25 changes all ten and -3 none.
    const int32_t n = std::clamp(upToIndex, 0, s->Count());
    for (int32_t i = 0; i < n; ++i)
        s->SetFlags(i, static_cast<uint32_t>(flags) | (s->flags[i] & kZombieParticle));
}

int32_t GetStuckCandidateCount(LfHandle particleSystemPointer) {
    ParticleSystem* s = Sys(particleSystemPointer);
    return s ? s->StuckCandidates() : 0;
}

void SetStuckThreshold(LfHandle particleSystemPointer, int32_t iterations) {
    // Negative thresholds are stored as 0.
    if (ParticleSystem* s = Sys(particleSystemPointer))
        s->stuckThreshold = std::max(iterations, 0);
}

void SetAllParticleLifetimes(LfHandle particleSystemPointer, float lifetime) {
    ParticleSystem* s = Sys(particleSystemPointer);
    if (!s || !Finite(lifetime))
        return;
    for (int32_t i = 0; i < s->Count(); ++i)
        s->SetLifetime(i, lifetime);
}

// ---------------------------------------------------------------- groups

LfHandle CreateParticleGroup(LfHandle particlePointer, int32_t types, int32_t groupTypes, float angle,
                             float strength, float angularVelocity, float linearVelocityX,
                             float linearVelocityY, LfHandle shape, int32_t r, int32_t g, int32_t b,
                             int32_t a, float stride, float lifetime, int32_t userdata) {
    ParticleSystem* s = Sys(particlePointer);
    Shape* sh = Registry::Get<Shape>(shape);
    if (!s || !sh ||
        !Finite({angle, strength, angularVelocity, linearVelocityX, linearVelocityY, stride, lifetime}))
        return nullptr;
    // Numbers and handles are checked above, and colours are clamped by MakeColor. The system may
    // still return no group, which is passed on as a null handle.
    ParticleGroup* group =
        s->CreateGroup(static_cast<uint32_t>(types), static_cast<uint32_t>(groupTypes), *sh, angle, strength,
                       angularVelocity, b2Vec2(linearVelocityX, linearVelocityY), MakeColor(r, g, b, a),
                       stride, lifetime, userdata);
    return group ? Registry::AsHandle(group->handle) : nullptr;
}

void DeleteParticlesInGroup(LfHandle particleGroupPointer) {
    ParticleGroup* g = FindGroup(particleGroupPointer);
    if (!g)
        return;
    // Destroys the group's particles; the group object and its handle are not removed in this
    // call.
    g->system->DestroyGroupParticles(g);
}

// Merges b into a and keeps the old handles of b usable. Two handles that already lead to one
// group are caught by a == b, so joining the same pair again does nothing.
void JoinParticleGroups(LfHandle particleSystemPointer, LfHandle groupAPointer, LfHandle groupBPointer) {
    ParticleSystem* s = Sys(particleSystemPointer);
    ParticleGroup* a = FindGroup(groupAPointer);
    ParticleGroup* b = FindGroup(groupBPointer);
    if (!s || !a || !b || a == b || a->system != s || b->system != s)
        return;
    s->JoinGroups(a, b);
    // b's handle, and those joined into b before, now name the merged group and end with it.
    std::vector<uintptr_t> joined = std::move(b->aliases);
    joined.push_back(b->handle);
    // If c was joined into b before and b now goes into a, the list is c, b. The alias of c is
    // pointed straight at a, so no chain through b remains; b's own handle still names the real
    // group at this stage and is dealt with below.
    for (uintptr_t h : joined) {
        if (h != b->handle)
            if (auto* earlier = Registry::Get<GroupAlias>(Registry::AsHandle(h)))
                earlier->target = a->handle;
        a->aliases.push_back(h);
    }
    auto alias = std::make_unique<GroupAlias>();
    alias->target = a->handle;
    // Copied while b still exists; the Replace below ends it, so nothing may read b afterwards.
    alias->worldHandle = b->worldHandle;
    Registry::Replace(b->handle, std::move(alias)); // b itself goes
}

float* GetParticleGroupPosition(LfHandle particleGroupPointer) {
    ParticleGroup* g = FindGroup(particleGroupPointer);
    if (!g)
        return FloatBuffer({0.0f, 0.0f});
    // Two floats without a leading count, unlike the particle arrays. An unknown group also reads
    // as (0, 0), the same as a group at the origin.
    return FloatBuffer({g->transform.p.x, g->transform.p.y});
}

float* GetParticleGroupVelocity(LfHandle particleGroupPointer) {
    ParticleGroup* g = FindGroup(particleGroupPointer);
    if (!g)
        return FloatBuffer({0.0f, 0.0f});
    // The system works the velocity out for the group; it is not a value stored on the group and
    // read back.
    const b2Vec2 v = g->system->GroupVelocity(g);
    return FloatBuffer({v.x, v.y});
}

int32_t GetparticleGroupCount(LfHandle particleGroupPointer) {
    ParticleGroup* g = FindGroup(particleGroupPointer);
    if (!g)
        return 0;
    int32_t n = 0;
    // Members can include zombies, so they are filtered out and the result is the number of living
    // particles.
    for (int32_t i : g->system->Members(g))
        if (!(g->system->flags[i] & kZombieParticle))
            ++n;
    return n;
}

void SetParticleFlagsInGroup(LfHandle particleGroupPointer, int32_t flags) {
    ParticleGroup* g = FindGroup(particleGroupPointer);
    if (!g)
        return;
    // Replaces the flags of each member but keeps its zombie bit, as SetAllParticleFlags does for
    // the whole system.
    for (int32_t i : g->system->Members(g))
        g->system->SetFlags(i, static_cast<uint32_t>(flags) | (g->system->flags[i] & kZombieParticle));
}

void SetParticleLifetimesInGroup(LfHandle particleGroupPointer, float lifetime) {
    ParticleGroup* g = FindGroup(particleGroupPointer);
    if (!g || !Finite(lifetime))
        return;
    for (int32_t i : g->system->Members(g))
        g->system->SetLifetime(i, lifetime);
}

// A group's force and impulse are shared out over its particles.
void ApplyForceToParticleGroup(LfHandle particleGroupPointer, float forceX, float forceY) {
    ParticleGroup* g = FindGroup(particleGroupPointer);
    if (!g || !Finite({forceX, forceY}))
        return;
    const std::vector<int32_t> members = g->system->Members(g);
    // Without members the share below would divide by zero.
    if (members.empty())
        return;
    // A force of (10, 0) on 4 members gives each (2.5, 0), so the total does not grow with the
    // size of the group.
    const b2Vec2 share = (1.0f / static_cast<float>(members.size())) * b2Vec2(forceX, forceY);
    for (int32_t i : members)
        g->system->ApplyForce(i, share);
}

void ApplyLinearImpulseToParticleGroup(LfHandle particleGroupPointer, float impulseX, float impulseY) {
    ParticleGroup* g = FindGroup(particleGroupPointer);
    if (!g || !Finite({impulseX, impulseY}))
        return;
    const std::vector<int32_t> members = g->system->Members(g);
    if (members.empty())
        return;
    // Split like the force: an impulse of (0, 6) on 3 members gives each (0, 2).
    const b2Vec2 share = (1.0f / static_cast<float>(members.size())) * b2Vec2(impulseX, impulseY);
    for (int32_t i : members)
        g->system->ApplyImpulse(i, share);
}

// Answers 1 when each valid index belongs to the group. Entries that name no particle are skipped
// and do not count against it, but a list with no valid entry gives 0.
LfBool AreParticlesInGroup(LfHandle particleGroupPointer, const int32_t* indexArray) {
    ParticleGroup* g = FindGroup(particleGroupPointer);
    std::vector<int32_t> list;
    if (!g || !ReadIndices(g->system, indexArray, list) || list.empty())
        return 0;
    for (int32_t i : list)
        if (g->system->group[i] != g->id)
            return 0;
    return 1;
}

// ---------------------------------------------------------------- particles

void CreateParticleInSystem(LfHandle systemPointer, int32_t flags, float positionX, float positionY,
                            float velocityX, float velocityY, int32_t r, int32_t g, int32_t b, int32_t a,
                            float lifetime) {
    // Nothing is returned, so the caller does not learn the index of the new particle or whether
    // one was made.
    ParticleSystem* s = Sys(systemPointer);
    if (!s || !Finite({positionX, positionY, velocityX, velocityY, lifetime}))
        return;
    s->CreateParticle(static_cast<uint32_t>(flags), b2Vec2(positionX, positionY),
                      b2Vec2(velocityX, velocityY), MakeColor(r, g, b, a), lifetime, 0, -1);
}

void ApplyForceToSelectedParticles(LfHandle particleSystemPointer, const int32_t* indexArray, float forceX,
                                   float forceY) {
    ParticleSystem* s = Sys(particleSystemPointer);
    std::vector<int32_t> list;
    if (!Finite({forceX, forceY}) || !ReadIndices(s, indexArray, list))
        return;
    // Each listed particle receives the full force, not a share as in the group version, and an
    // index listed twice receives it twice.
    for (int32_t i : list)
        s->ApplyForce(i, b2Vec2(forceX, forceY));
}

void ApplyLinearImpulseToSelectedParticles(LfHandle particleSystemPointer, const int32_t* indexArray,
                                           float impulseX, float impulseY) {
    ParticleSystem* s = Sys(particleSystemPointer);
    std::vector<int32_t> list;
    if (!Finite({impulseX, impulseY}) || !ReadIndices(s, indexArray, list))
        return;
    // The impulse too is given whole to each entry, so its total effect grows with the length of
    // the list.
    for (int32_t i : list)
        s->ApplyImpulse(i, b2Vec2(impulseX, impulseY));
}

float* GetSelectedParticlesDetails(LfHandle particlePointer, const int32_t* indexArray, LfBool position,
                                   LfBool color, LfBool age, LfBool weight, LfBool velocity,
                                   LfBool userdata) {
    ParticleSystem* s = Sys(particlePointer);
    std::vector<int32_t> list;
    // One bad entry refuses the whole list, so that value k in a block belongs to entry k of the
    // caller's array.
    if (!ReadIndices(s, indexArray, list, true))
        return FloatBuffer({0.0f});
    return FloatBuffer(Details(s, list, position, color, age, weight, velocity, userdata));
}

void SetSelectedParticleColor(LfHandle particleSystemPointer, const int32_t* indexArray, int32_t r, int32_t g,
                              int32_t b, int32_t a) {
    ParticleSystem* s = Sys(particleSystemPointer);
    std::vector<int32_t> list;
    if (!ReadIndices(s, indexArray, list))
        return;
    // Entries that name no particle have been dropped by ReadIndices, so indexing the array here
    // stays in range.
    for (int32_t i : list)
        s->color[i] = MakeColor(r, g, b, a);
}

void SetSelectedParticleUserData(LfHandle particleSystemPointer, const int32_t* indexArray,
                                 int32_t userData) {
    ParticleSystem* s = Sys(particleSystemPointer);
    std::vector<int32_t> list;
    if (!ReadIndices(s, indexArray, list))
        return;
    for (int32_t i : list)
        s->userData[i] = userData;
}

void SetSelectedParticleFlags(LfHandle particleSystemPointer, const int32_t* indexArray, int32_t flags) {
    ParticleSystem* s = Sys(particleSystemPointer);
    std::vector<int32_t> list;
    if (!ReadIndices(s, indexArray, list))
        return;
    // The zombie bit is kept here too, so changing flags cannot cancel a pending destruction.
    for (int32_t i : list)
        s->SetFlags(i, static_cast<uint32_t>(flags) | (s->flags[i] & kZombieParticle));
}

void DestroySelectedParticles(LfHandle particleSystemPointer, const int32_t* indexArray) {
    ParticleSystem* s = Sys(particleSystemPointer);
    std::vector<int32_t> list;
    if (!ReadIndices(s, indexArray, list))
        return;
    for (int32_t i : list)
        s->DestroyParticle(i);
}

void ExplodeSelectedParticles(LfHandle particleSystemPointer, const int32_t* indexArray, float centreX,
                              float centreY, float strength) {
    ParticleSystem* s = Sys(particleSystemPointer);
    std::vector<int32_t> list;
    if (!Finite({centreX, centreY, strength}) || !ReadIndices(s, indexArray, list))
        return;
    const b2Vec2 c(centreX, centreY);
    for (int32_t i : list) {
        // The push goes straight away from the centre and has the same size at any distance: with
        // the centre at (0, 0) and strength 10, a particle at (3, 4) gets (6, 8). A negative
        // strength pulls inwards.
        b2Vec2 d = s->pos[i] - c;
        // A particle at the centre has no direction to be pushed in and is left alone.
        if (d.Normalize() < b2_epsilon)
            continue;
        s->ApplyImpulse(i, strength * d);
    }
}
