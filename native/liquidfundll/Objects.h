// The library's own objects behind the handles, the registry of live handles and the result
// buffers. Everything here runs on the caller's one thread.
#pragma once

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace lf {

enum class Kind : uint8_t {
    World,
    Body,
    Fixture,
    Shape,
    Joint,
    Listener,
    ParticleSystem,
    ParticleGroup,
    GroupAlias
};

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    uintptr_t handle = 0;
    uintptr_t worldHandle = 0; // the world this object ends with (0: none)
};

// Handles are ids from a counter that only grows, so a handle is never reused and a stale one is
// recognised by a failed lookup; no handle is ever cast back to memory.
class Registry {
public:
    static uintptr_t Add(std::unique_ptr<Object> object);
    static Object* Find(const void* handle);
    static void Remove(uintptr_t handle);
    // Puts another object behind an existing handle (the handle keeps its value).
    static void Replace(uintptr_t handle, std::unique_ptr<Object> object);
    template <class T>
    static T* Get(const void* handle) {
        Object* o = Find(handle);
        return (o && o->kind == T::kKind) ? static_cast<T*>(o) : nullptr;
    }
    static void* AsHandle(uintptr_t id) { return reinterpret_cast<void*>(id); }
    static size_t LiveCount();
};

// ---- numbers and buffers ----
inline bool Finite(float v) {
    return std::isfinite(v);
}
inline bool Finite(std::initializer_list<float> vs) {
    for (float v : vs)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Positions, shape coordinates and joint anchors are held to this distance from the origin.
// Box2D computes in single precision in world coordinates: far out a float's spacing passes its
// linear slop, its time-of-impact search then meets contradictory distances and asserts, and
// lever arms squared overflow in the joint solvers.
constexpr float kMaxCoordinate = 1e5f;
inline bool InReach(std::initializer_list<float> vs) {
    for (float v : vs)
        if (!(std::fabs(v) <= kMaxCoordinate))
            return false;
    return true;
}

// One scratch area of 32-bit words reused by every buffer-returning call: a buffer stays valid
// until the next call, which is all the callers need.
float* FloatBuffer(const std::vector<float>& words);
float* FloatBuffer(std::initializer_list<float> words);
int32_t* IntBuffer(const std::vector<int32_t>& words);
void** HandleBuffer(const std::vector<void*>& handles);

// ---- rigid-body side ----
struct Body;
struct Fixture;
struct Joint;
struct ContactListener;
class ParticleSystem;

struct World : Object {
    static constexpr Kind kKind = Kind::World;
    World() : Object(Kind::World) {}
    std::unique_ptr<b2World> world;
    std::vector<uintptr_t> owned; // every handle made in this world, in creation order
    std::vector<ParticleSystem*> systems;
    ContactListener* listener = nullptr;
    float lastInvDt = 0.0f;
};

struct Body : Object {
    static constexpr Kind kKind = Kind::Body;
    Body() : Object(Kind::Body) {}
    World* world = nullptr;
    b2Body* body = nullptr;
    int32_t userData = 0;
    std::vector<Fixture*> fixtures;
};

// One fixture of the interface may stand for several Box2D fixtures: a chain becomes one
// two-sided edge per segment, as chains collided on both sides in the engine callers expect.
struct Fixture : Object {
    static constexpr Kind kKind = Kind::Fixture;
    Fixture() : Object(Kind::Fixture) {}
    Body* body = nullptr;
    std::vector<b2Fixture*> parts;
    int32_t userData = 0;
    int32_t shapeType = 0;
};

enum ShapeType : int32_t { kPolygonShape = 0, kCircleShape = 1, kEdgeShape = 2, kChainShape = 3 };

struct Shape : Object {
    static constexpr Kind kKind = Kind::Shape;
    Shape() : Object(Kind::Shape) {}
    int32_t type = kPolygonShape;
    b2PolygonShape polygon;
    b2CircleShape circle;
    b2EdgeShape edge;
    std::vector<b2Vec2> chain; // chain points (welded), for kChainShape
    bool loop = false;
    const b2Shape* Solid() const { // the Box2D shape for area tests, or null for edges and chains
        if (type == kPolygonShape)
            return &polygon;
        if (type == kCircleShape)
            return &circle;
        return nullptr;
    }
    // Segments of an edge or chain (closed when looping).
    std::vector<std::pair<b2Vec2, b2Vec2>> Segments() const;
};

enum class JointKind { Revolute, Distance, Prismatic, Pulley, Gear, Wheel, Weld, Friction, Rope, Mouse };

struct Joint : Object {
    static constexpr Kind kKind = Kind::Joint;
    Joint() : Object(Kind::Joint) {}
    World* world = nullptr;
    b2Joint* joint = nullptr;
    JointKind type = JointKind::Weld;
    float frequency = 0.0f; // spring settings in the older form (Hz and damping ratio)
    float dampingRatio = 0.0f;
    float ropeLength = 0.0f;
    std::vector<uintptr_t> gears;   // gear joints that depend on this joint
    uintptr_t gearA = 0, gearB = 0; // for a gear: the joints it depends on
};

struct FixFixRecord {
    float words[11];
};

struct ContactListener : Object, b2ContactListener {
    static constexpr Kind kKind = Kind::Listener;
    ContactListener() : Object(Kind::Listener) {}
    World* world = nullptr;
    std::vector<float> fixFix;   // 11 words per record
    std::vector<float> partFix;  // 6 words per record
    std::vector<float> partPart; // 3 words per record
    void BeginContact(b2Contact* contact) override { Record(contact, 1.0f); }
    void EndContact(b2Contact* contact) override { Record(contact, 0.0f); }
    void Record(b2Contact* contact, float touching);
    void Clear() {
        fixFix.clear();
        partFix.clear();
        partPart.clear();
    }
};

// Wrapper lookups from Box2D's user data.
inline Fixture* FixtureOf(b2Fixture* f) {
    return reinterpret_cast<Fixture*>(f->GetUserData().pointer);
}
inline Body* BodyOf(b2Body* b) {
    return reinterpret_cast<Body*>(b->GetUserData().pointer);
}

// Deletions shared by the interface functions and the end of a world.
void DestroyJoint(Joint* joint);
void DestroyBody(Body* body);
void DestroyFixture(Fixture* fixture);
World* CurrentWorld();

// Geometry helpers.
bool ReadVertexArray(const float* vertexArray, std::vector<b2Vec2>& points, int32_t maxCount);
std::vector<b2Vec2> WeldPoints(const std::vector<b2Vec2>& points, bool closed);
bool MakePolygon(const std::vector<b2Vec2>& points, b2PolygonShape& out);
// Signed distance from a point to a shape placed by xf (negative inside), with the unit normal
// pointing from the shape towards the point.
void ShapeDistance(const b2Shape* shape, const b2Transform& xf, int32_t childIndex, const b2Vec2& p,
                   float& distance, b2Vec2& normal);

} // namespace lf
