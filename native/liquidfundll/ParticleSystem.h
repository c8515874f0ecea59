// The particle-fluid solver: particles on a spatial hash, pair weights w = 1 - d / diameter, a
// pressure from each particle's accumulated weight, damping, the per-flag forces, a speed limit
// of one diameter per sub-step and continuous collision with the world's fixtures, repeated for
// each particle iteration of a step. Indices stay valid for a whole step: destruction only marks
// particles, and they are removed (with the remaining ones moved down in order) when the next
// step begins.
#pragma once

#include <array>
#include <unordered_set>

#include "Objects.h"

namespace lf {

enum ParticleFlag : uint32_t {
    kZombieParticle = 1u << 1,
    kWallParticle = 1u << 2,
    kSpringParticle = 1u << 3,
    kElasticParticle = 1u << 4,
    kViscousParticle = 1u << 5,
    kPowderParticle = 1u << 6,
    kTensileParticle = 1u << 7,
    kColorMixingParticle = 1u << 8,
    kDestructionListenerParticle = 1u << 9,
    kBarrierParticle = 1u << 10,
    kStaticPressureParticle = 1u << 11,
    kReactiveParticle = 1u << 12,
    kRepulsiveParticle = 1u << 13,
    kFixtureContactListenerParticle = 1u << 14,
    kParticleContactListenerParticle = 1u << 15,
};

enum GroupFlag : uint32_t { kSolidGroup = 1u << 0, kRigidGroup = 1u << 1 };

struct ParticleDef {
    float radius = 0.1f;
    float density = 1.0f;
    float gravityScale = 1.0f;
    float pressureStrength = 0.05f;
    float dampingStrength = 1.0f;
    float elasticStrength = 0.25f;
    float springStrength = 0.25f;
    float viscousStrength = 0.25f;
    float surfaceTensionPressureStrength = 0.2f;
    float surfaceTensionNormalStrength = 0.2f;
    float repulsiveStrength = 1.0f;
    float powderStrength = 0.5f;
    float ejectionStrength = 0.5f;
    float staticPressureStrength = 0.2f;
    float staticPressureRelaxation = 0.2f;
    int32_t staticPressureIterations = 8;
    float colorMixingStrength = 0.5f;
    float hydrostaticStrength = 0.45f; // 0 gives the plain weight pressure
    bool destroyByAge = true;
};

using Color = std::array<uint8_t, 4>;

class ParticleSystem;

struct ParticleGroup : Object {
    static constexpr Kind kKind = Kind::ParticleGroup;
    ParticleGroup() : Object(Kind::ParticleGroup) {}
    ParticleSystem* system = nullptr;
    int32_t id = -1; // slot in the system's group list
    uint32_t groupFlags = 0;
    float strength = 1.0f;
    int32_t userData = 0;
    b2Transform transform; // starts where the group was made; rigid motion moves it
    b2Vec2 center{0, 0}, linearVelocity{0, 0};
    float angularVelocity = 0.0f, mass = 0.0f, inertia = 0.0f;
    bool needsDepth = false;
    std::vector<uintptr_t> aliases; // the handles of the groups joined into this one
};

// After a join the second group's handle stays usable and names the merged group; it ends with
// that group.
struct GroupAlias : Object {
    static constexpr Kind kKind = Kind::GroupAlias;
    GroupAlias() : Object(Kind::GroupAlias) {}
    uintptr_t target = 0;
};

ParticleGroup* FindGroup(const void* handle);

struct ParticleContact {
    int32_t a, b;
    float weight;
    b2Vec2 normal;  // unit, from a to b
    uint32_t flags; // both particles' flags or'ed
};

struct BodyContact {
    int32_t index;
    b2Body* body; // valid inside the step that found it only
    b2Fixture* fixture;
    int32_t bodyUserData, fixtureUserData;
    float weight;
    b2Vec2 normal; // unit, from the particle towards the fixture
    float mass;
};

struct RayHit {
    int32_t index;
    b2Vec2 point, normal;
    float fraction;
};

class ParticleSystem : public Object {
public:
    static constexpr Kind kKind = Kind::ParticleSystem;
    ParticleSystem(World* world, const ParticleDef& def);

    World* world;
    ParticleDef def;
    int32_t index = 0;
    int32_t maxCount = 0; // 0: no limit
    int32_t stuckThreshold = 0;

    int32_t Count() const { return static_cast<int32_t>(pos.size()); }
    float Diameter() const { return 2.0f * def.radius; }
    float Stride() const { return 0.75f * Diameter(); }
    float ParticleMass() const { return def.density * Stride() * Stride(); }

    // Returns the new index, or -1 when refused (full without destruction by age).
    int32_t CreateParticle(uint32_t flags, const b2Vec2& p, const b2Vec2& v, const Color& c, float lifetime,
                           int32_t userData, int32_t group);
    void DestroyParticle(int32_t i) { flags[i] |= kZombieParticle; }
    void SetLifetime(int32_t i, float lifetime);
    float RemainingLifetime(int32_t i) const { return mortal[i] ? life[i] : 0.0f; }

    ParticleGroup* CreateGroup(uint32_t particleFlags, uint32_t groupFlags, const Shape& shape, float angle,
                               float strength, float angularVelocity, const b2Vec2& linearVelocity,
                               const Color& c, float stride, float lifetime, int32_t userData);
    void JoinGroups(ParticleGroup* a, ParticleGroup* b);
    // Destroys the group's particles and ends the group.
    void DestroyGroupParticles(ParticleGroup* g);
    // The group's handle, and those joined into it, name nothing from now on; its particles no
    // longer belong to a group.
    void EndGroup(ParticleGroup* g);
    std::vector<int32_t> Members(const ParticleGroup* g) const;
    b2Vec2 GroupVelocity(const ParticleGroup* g) const;
    void ApplyForce(int32_t i, const b2Vec2& f) { force[i] += f; }
    void ApplyImpulse(int32_t i, const b2Vec2& impulse) { vel[i] += (1.0f / ParticleMass()) * impulse; }
    void SetFlags(int32_t i, uint32_t f);

    void Solve(float dt, int32_t iterations);
    std::vector<RayHit> RayCast(const b2Vec2& p1, const b2Vec2& p2) const;
    int32_t StuckCandidates() const { return stuckCount; }

    // Particle data, one entry per particle.
    std::vector<b2Vec2> pos, vel, force;
    std::vector<uint32_t> flags;
    std::vector<Color> color;
    std::vector<int32_t> userData, group;
    std::vector<float> life, weight;
    std::vector<uint8_t> mortal;
    std::vector<uint64_t> serial; // creation order, never reused

    std::vector<ParticleContact> contacts; // from the last sub-step
    std::vector<BodyContact> bodyContacts; // from the last sub-step
    std::vector<ParticleGroup*> groups;    // by group id (null once gone)

private:
    struct Pair {
        int32_t a, b;
        float strength, distance;
        uint32_t flags;
    };
    struct Triad {
        int32_t a, b, c;
        float strength;
        b2Vec2 pa, pb, pc;
    };
    struct Proxy {
        uint64_t key;
        int32_t index;
    };

    uint64_t CellKey(const b2Vec2& p) const;
    void RemoveZombies();
    void EndEmptyGroups();
    void UpdateProxies();
    void FindContacts();
    void FindBodyContacts();
    void ComputeWeights();
    void ComputeDepth();
    void MakeBonds(const std::vector<int32_t>& particles, float reach, bool acrossGroups);
    void MakeReactiveBonds();
    template <class F>
    void ForEachInBox(const b2AABB& box, F&& f) const;

    void SolveSubStep(float dt, bool first, float fullDt);
    void SolveViscous();
    void SolveRepulsive(float dt);
    void SolvePowder(float dt);
    void SolveTensile(float dt);
    void SolveSolid(float dt);
    void SolveColorMixing();
    void SolveStaticPressure(float dt);
    void SolvePressure(float dt);
    void SolveHydrostatic(float dt);
    void SolveDamping(float dt);
    void SolveElastic(float dt);
    void SolveSpring(float dt);
    void SolveBarrier(float dt);
    void SolveCollision(float dt);
    void SolveRigid(float dt);
    void RecordListenerContacts();
    void UpdateStuck();

    std::vector<float> accumulation, staticPressure, depth, hydro;
    std::vector<b2Vec2> accumulation2;
    std::vector<Proxy> proxies;
    std::vector<Pair> pairs;
    std::vector<Triad> triads;
    std::unordered_set<uint64_t> bonded; // serial pairs already joined by a pair bond
    std::vector<uint64_t> lastFixtureContacts, lastParticleContacts; // for begin-contact records
    std::vector<int32_t> stuckSteps;
    int32_t stuckCount = 0;
    uint64_t nextSerial = 1;
    uint32_t allFlags = 0;
    float stepDt = 1.0f;
    float subTime = 0.0f; // time from the start of the step to the current sub-step
};

} // namespace lf
