// World, bodies, fixtures, shapes, contacts and ray casts.
#include <algorithm>

#include "ParticleSystem.h"
#include "liquidfundll.h"

namespace lf {
namespace {

// World handles in creation order: CreateWorld appends, End erases, and CurrentWorld reads the
// last one. The vector is allocated once and not deleted, so it stays usable while static objects
// are being destroyed at exit.
std::vector<uintptr_t>& LiveWorlds() {
    static auto* worlds = new std::vector<uintptr_t>();
    return *worlds;
}

// Hands a new wrapper to the registry and notes its id in the world's owned list, which is how End
// finds it later. With a null world the wrapper gets world handle 0 and no list entry, so End does
// not reach it.
template <class T>
T* Own(World* world, std::unique_ptr<T> object) {
    // The raw pointer has to be taken first: the move below empties the unique_ptr but leaves the
    // object at the same address, so raw stays valid for the caller.
    T* raw = object.get();
    raw->worldHandle = world ? world->handle : 0;
    uintptr_t id = Registry::Add(std::move(object));
    if (world)
        world->owned.push_back(id);
    return raw;
}

// Box2D recomputes a body's mass from its fixtures in single precision and aborts when the
// rotational inertia about the centre cancels to zero or below (tiny shapes far from the body's
// origin). The same sums, in the same order, tell beforehand whether a change is safe. Masses
// beyond Box2D's float range are refused too: its joint and contact solvers invert sums of
// inverse masses, which underflow for bodies heavier than about 1e19 and overflow for a mass
// that is nearly zero, and the NaN that follows trips its solver's assertions.
constexpr float kMinPartMass = 1e-20f;
constexpr float kMaxBodyMass = 1e15f;

// The shape is borrowed, not copied, so a list of parts is good only while the fixtures or shapes
// it was built from are alive.
struct MassPart {
    const b2Shape* shape;
    float density;
};

// Dry run of the mass sums for a proposed set of parts. Callers run it before touching the Box2D
// body, because afterwards it is too late to refuse. Static and kinematic bodies pass at once,
// since Box2D takes no mass from their fixtures.
bool MassSafe(b2BodyType type, bool fixedRotation, const std::vector<MassPart>& parts) {
    if (type != b2_dynamicBody)
        return true;
    float mass = 0.0f, inertia = 0.0f;
    b2Vec2 center(0.0f, 0.0f);
    for (const MassPart& part : parts) {
        // Box2D skips zero-density fixtures in its own sum too. Without this line their mass of 0
        // would fail the minimum test below and a weightless fixture would be refused.
        if (part.density == 0.0f)
            continue;
        b2MassData md;
        part.shape->ComputeMass(&md, part.density);
        // The comparison is written negated so that a NaN mass, for which each comparison is
        // false, is refused as well.
        if (!(md.mass >= kMinPartMass) || !Finite({md.mass, md.center.x, md.center.y, md.I}))
            return false;
        mass += md.mass;
        // Adds up mass-weighted centres; the division by the total mass comes after the loop.
        // Parts of mass 1 at x = 0 and mass 3 at x = 4 sum to 12, which gives a centre of 3.
        center += md.mass * md.center;
        inertia += md.I;
    }
    if (!(mass <= kMaxBodyMass) || !Finite({center.x, center.y, inertia}))
        return false;
    if (mass > 0.0f)
        center *= 1.0f / mass;
    if (inertia > 0.0f && !fixedRotation) {
        // ComputeMass gives inertia about the body's origin, so the share due to the centre's
        // distance is taken off. A circle of mass 2 and radius 1 at distance 3 has 2 * (0.5 + 9) =
        // 19, less 2 * 9 leaves 1 and passes. With radius 0.00001 the 0.5 r² term is lost in
        // rounding, the result is 0 and the change is refused.
        inertia -= mass * b2Dot(center, center);
        return inertia > 0.0f;
    }
    return true;
}

// The body's current fixtures in Box2D's list order, with one fixture left out or one
// density changed, and optionally a new one in front (Box2D prepends new fixtures).
std::vector<MassPart> PartsOf(b2Body* body, const b2Fixture* skip = nullptr,
                              const b2Fixture* changed = nullptr, float newDensity = 0.0f) {
    std::vector<MassPart> parts;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (f == skip)
            continue;
        parts.push_back({f->GetShape(), f == changed ? newDensity : f->GetDensity()});
    }
    return parts;
}

// Lower bound for a step that is not zero; a step of exactly zero is let through separately in
// StepWithParticleIterations.
constexpr float kMinTimeStep = 1e-5f;
constexpr float kMaxTimeStep = 1.0f;

// Box2D's solvers multiply velocities and accumulated forces by masses, lever arms and the
// step; once one overflows the body turns to NaN, on which the solver asserts. A velocity, or
// the change of velocity per second a force gives, beyond this is refused (a tiny body far
// more easily reaches it than a heavy one).
constexpr float kMaxRate = 1e28f;

// True when no value exceeds kMaxRate in size. The negated test also turns away NaN and infinity,
// so callers may pass products that have overflowed.
bool Within(std::initializer_list<float> vs) {
    for (float v : vs)
        if (!(std::fabs(v) <= kMaxRate))
            return false;
    return true;
}

// Zero stands for "cannot be accelerated", the convention Box2D uses itself, so bodies without
// mass need no special case in the force checks.
struct Inverse {
    float mass = 0.0f, inertia = 0.0f;
};

// The body's inverse mass and inverse rotational inertia about its centre of mass.
Inverse InverseMass(const b2Body* body) {
    Inverse inv;
    // Static and kinematic bodies keep both zeros. A finite force times zero then passes Within,
    // and Box2D ignores forces and impulses on such bodies anyway.
    if (body->GetType() != b2_dynamicBody)
        return inv;
    b2MassData md;
    body->GetMassData(&md);
    if (md.mass > 0.0f)
        inv.mass = 1.0f / md.mass;
    // GetMassData reports inertia about the body's origin, while torque acts about the centre of
    // mass, so the same shift as in MassSafe is needed here.
    const float central = md.I - md.mass * b2Dot(md.center, md.center);
    if (!body->IsFixedRotation() && central > 0.0f)
        inv.inertia = 1.0f / central;
    return inv;
}

// Callers must test the result: a handle that does not lead to a live body comes back as null, and
// the functions below then do nothing or return zeros.
Body* GetBody(LfHandle h) {
    return Registry::Get<Body>(h);
}
Fixture* GetFixture(LfHandle h) {
    return Registry::Get<Fixture>(h);
}

} // namespace

// The most recently created world that has not been ended, or null when there is none. Shape
// constructors use it because they take no world argument.
World* CurrentWorld() {
    auto& worlds = LiveWorlds();
    return worlds.empty() ? nullptr : Registry::Get<World>(Registry::AsHandle(worlds.back()));
}

// Appends one record of 11 floats to fixFix for a contact event. UpdateContactListener divides the
// length by 11 to get the count, so the record size must change in both places together. Nothing
// is written if either fixture has no wrapper.
void ContactListener::Record(b2Contact* contact, float touching) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Fixture* wa = FixtureOf(fa);
    Fixture* wb = FixtureOf(fb);
    if (!wa || !wb)
        return;
    b2WorldManifold wm;
    // GetWorldManifold fills only the points the contact has, so the manifold is zeroed beforehand
    // to keep stale stack values out of the record.
    wm.normal.SetZero();
    for (auto& p : wm.points)
        p.SetZero();
    // An ended contact has no points any more (a destroyed one keeps a stale manifold).
    const int32 n = touching > 0.0f ? contact->GetManifold()->pointCount : 0;
    // A sensor contact touches with zero points; it skips this call and is recorded with zero
    // points and a zero normal.
    if (n > 0)
        contact->GetWorldManifold(&wm);
    // Order of the record: user data of body A and B, user data of fixture A and B, first point,
    // second point, normal, then the touching value. User data travels as float, so integers
    // beyond 16777216 in size may be rounded.
    const float words[11] = {static_cast<float>(wa->body->userData),
                             static_cast<float>(wb->body->userData),
                             static_cast<float>(wa->userData),
                             static_cast<float>(wb->userData),
                             n > 0 ? wm.points[0].x : 0.0f,
                             n > 0 ? wm.points[0].y : 0.0f,
                             n > 1 ? wm.points[1].x : 0.0f,
                             n > 1 ? wm.points[1].y : 0.0f,
                             n > 0 ? wm.normal.x : 0.0f,
                             n > 0 ? wm.normal.y : 0.0f,
                             touching};
    fixFix.insert(fixFix.end(), words, words + 11);
}

// Removes a fixture wrapper together with each Box2D fixture behind it. The wrapper leaves the
// registry last, because destroying a Box2D fixture can report an ended contact, and Record then
// still reads the wrapper through its user data.
void DestroyFixture(Fixture* fixture) {
    Body* body = fixture->body;
    b2Body* b = body->body;
    // The check looks at the body as it will be without these parts and must come first, since
    // Box2D recomputes the mass inside DestroyFixture.
    if (b->GetType() == b2_dynamicBody) {
        std::vector<MassPart> parts;
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            if (std::find(fixture->parts.begin(), fixture->parts.end(), f) == fixture->parts.end())
                parts.push_back({f->GetShape(), f->GetDensity()});
        // Removing the fixture would leave an inertia Box2D cannot accept: keep the body from
        // turning instead of aborting.
        if (!MassSafe(b2_dynamicBody, b->IsFixedRotation(), parts))
            b->SetFixedRotation(true);
    }
    for (b2Fixture* part : fixture->parts)
        b->DestroyFixture(part);
    // The body's own list holds raw pointers, so the entry has to go before the registry frees the
    // wrapper.
    auto& list = body->fixtures;
    list.erase(std::remove(list.begin(), list.end(), fixture), list.end());
    Registry::Remove(fixture->handle);
}

// Recursive: the gears that couple this joint are destroyed before it. The loop runs over a copy
// of the list because each nested call erases its own handle from joint->gears, which would upset
// iteration over the original.
void DestroyJoint(Joint* joint) {
    // Gear joints hold pointers to the joints they couple: they go first.
    for (uintptr_t g : std::vector<uintptr_t>(joint->gears))
        if (Joint* gear = Registry::Get<Joint>(Registry::AsHandle(g)))
            DestroyJoint(gear);
    // If this joint is itself a gear, it takes its handle out of the lists of the two joints it
    // couples. Otherwise HoldsGearedJoint would go on treating them as geared.
    for (uintptr_t dep : {joint->gearA, joint->gearB})
        if (Joint* d = Registry::Get<Joint>(Registry::AsHandle(dep)))
            d->gears.erase(std::remove(d->gears.begin(), d->gears.end(), joint->handle), d->gears.end());
    joint->world->world->DestroyJoint(joint->joint);
    Registry::Remove(joint->handle);
}

// Joints go first, through DestroyJoint, because Box2D would otherwise delete them with the body
// and leave their wrappers pointing at freed memory.
void DestroyBody(Body* body) {
    // Handles are collected instead of pointers: destroying a joint unlinks it from the list being
    // walked, and may also take along a gear joint that appears later in it. Such a handle then
    // looks up as null and is skipped.
    std::vector<uintptr_t> joints;
    for (b2JointEdge* je = body->body->GetJointList(); je; je = je->next)
        joints.push_back(reinterpret_cast<Joint*>(je->joint->GetUserData().pointer)->handle);
    for (uintptr_t j : joints)
        if (Joint* joint = Registry::Get<Joint>(Registry::AsHandle(j)))
            DestroyJoint(joint);
    // The handles are copied out so that the wrappers can be removed after the Box2D body is gone
    // without going through body->fixtures.
    std::vector<uintptr_t> fixtures;
    for (Fixture* f : body->fixtures)
        fixtures.push_back(f->handle);
    body->world->world->DestroyBody(body->body); // may report ended contacts: wrappers still live
    for (uintptr_t f : fixtures)
        Registry::Remove(f);
    Registry::Remove(body->handle);
}

} // namespace lf

using namespace lf;

// ---------------------------------------------------------------- world

LfHandle CreateWorld(float gravityX, float gravityY) {
    if (!Finite({gravityX, gravityY}))
        return nullptr;
    auto w = std::make_unique<World>();
    w->world = std::make_unique<b2World>(b2Vec2(gravityX, gravityY));
    World* raw = w.get();
    Registry::Add(std::move(w));
    // The world is its own world handle. It bypasses Own so that it does not land in its own owned
    // list; End removes it separately, after everything it owns.
    raw->worldHandle = raw->handle;
    LiveWorlds().push_back(raw->handle);
    return Registry::AsHandle(raw->handle);
}

// Advances particles first, then the rigid bodies, by one step. It returns the step taken, or 0
// when the world or the step is refused. A zero step also returns 0, so the result alone does not
// tell the two apart.
float StepWithParticleIterations(LfHandle world, float timeStep, int32_t velocityIterations,
                                 int32_t positionIterations, int32_t particleIterations) {
    World* w = Registry::Get<World>(world);
    // Box2D divides by the step and scales the carried-over impulses by the ratio of one step
    // to the last; the particle solver divides by its sub-steps. Outside these bounds those
    // numbers overflow and the state turns to NaN, which Box2D's solver asserts on. A step of
    // zero advances nothing.
    if (!w || !Finite(timeStep) || timeStep < 0.0f || timeStep > kMaxTimeStep ||
        (timeStep > 0.0f && timeStep < kMinTimeStep))
        return 0.0f;
    // Events of the previous step are dropped here, so they have to be read with
    // UpdateContactListener between two steps. Contacts ended by deletions between steps are
    // cleared here as well if nobody has read them.
    if (w->listener)
        w->listener->Clear();
    // Iteration counts are clamped, not refused: 5000 velocity iterations become 1000 and negative
    // counts become 0. The particle count starts at 1 because it is used as a divisor.
    const int32_t vi = std::clamp(velocityIterations, 0, 1000);
    const int32_t pi = std::clamp(positionIterations, 0, 1000);
    const int32_t parts = std::clamp(particleIterations, 1, 64);
    if (timeStep > 0.0f)
        for (ParticleSystem* s : w->systems)
            s->Solve(timeStep, parts);
    w->world->Step(timeStep, vi, pi);
    // Kept for use after the step: a step of 0.02 stores 50. A zero step stores 0 instead of
    // dividing by zero.
    w->lastInvDt = timeStep > 0.0f ? 1.0f / timeStep : 0.0f;
    return timeStep;
}

// Tears a world down in a fixed order: listener, Box2D world, wrappers, world entry. Handles of
// its bodies, fixtures, joints and shapes are dead afterwards. Returns 1 on success and 0 for an
// unknown handle.
int32_t End(LfHandle worldPointer) {
    World* w = Registry::Get<World>(worldPointer);
    if (!w)
        return 0;
    // Detached first so that no contact callback can reach a wrapper while the Box2D world is
    // being taken apart.
    w->world->SetContactListener(nullptr);
    w->world.reset(); // every Box2D object of the world goes with it
    std::vector<uintptr_t> owned = std::move(w->owned);
    // Newest first, so an object that refers to an earlier one is removed before the one it refers
    // to.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        Registry::Remove(*it);
    // This must happen while w is still alive, since its handle is the search key. If worlds 1, 2
    // and 3 exist and 3 ends, CurrentWorld falls back to 2.
    auto& worlds = LiveWorlds();
    worlds.erase(std::remove(worlds.begin(), worlds.end(), w->handle), worlds.end());
    Registry::Remove(w->handle);
    return 1;
}

LfBool GetAllowSleeping(LfHandle world) {
    World* w = Registry::Get<World>(world);
    return w && w->world->GetAllowSleeping() ? 1 : 0;
}

void SetAllowSleeping(LfHandle world, LfBool allowSleep) {
    if (World* w = Registry::Get<World>(world))
        w->world->SetAllowSleeping(allowSleep != 0);
}

float* GetWorldGravity(LfHandle world) {
    World* w = Registry::Get<World>(world);
    if (!w)
        return FloatBuffer({0.0f, 0.0f});
    b2Vec2 g = w->world->GetGravity();
    return FloatBuffer({g.x, g.y});
}

void SetWorldGravity(LfHandle world, float gravityX, float gravityY) {
    World* w = Registry::Get<World>(world);
    if (w && Finite({gravityX, gravityY}))
        w->world->SetGravity(b2Vec2(gravityX, gravityY));
}

// ---------------------------------------------------------------- bodies

LfHandle CreateBody(LfHandle world, int32_t bodyType, float xPosition, float yPosition, float angleInRadians,
                    float linearDamping, float angularDamping, LfBool allowSleep, LfBool fixedRotation,
                    LfBool bullet, float gravityScale, int32_t userData) {
    World* w = Registry::Get<World>(world);
    // The caller's type numbers are 0 static, 1 dynamic, 2 kinematic; the last two are swapped
    // against Box2D's, so the value must not simply be cast.
    if (!w || bodyType < 0 || bodyType > 2)
        return nullptr;
    if (!InReach({xPosition, yPosition}) ||
        !Finite({angleInRadians, linearDamping, angularDamping, gravityScale}))
        return nullptr;
    // Box2D asserts that damping is not negative when it builds a body, so such values are turned
    // away here.
    if (linearDamping < 0.0f || angularDamping < 0.0f)
        return nullptr;
    auto body = std::make_unique<Body>();
    Body* raw = body.get();
    b2BodyDef def;
    // Box2D numbers its types static 0, kinematic 1, dynamic 2.
    def.type = bodyType == 0 ? b2_staticBody : bodyType == 1 ? b2_dynamicBody : b2_kinematicBody;
    def.position.Set(xPosition, yPosition);
    def.angle = angleInRadians;
    def.linearDamping = linearDamping;
    def.angularDamping = angularDamping;
    def.allowSleep = allowSleep != 0;
    def.fixedRotation = fixedRotation != 0;
    def.bullet = bullet != 0;
    def.gravityScale = gravityScale;
    // This back pointer leads from a Box2D body to its wrapper. It must be set before CreateBody,
    // which copies it from the definition, and it stays valid when the unique_ptr is moved into
    // the registry.
    def.userData.pointer = reinterpret_cast<uintptr_t>(raw);
    raw->world = w;
    raw->userData = userData;
    raw->body = w->world->CreateBody(&def);
    Own(w, std::move(body));
    return Registry::AsHandle(raw->handle);
}

void DeleteBody(LfHandle worldPointer, LfHandle bodyPointer) {
    World* w = Registry::Get<World>(worldPointer);
    Body* b = GetBody(bodyPointer);
    // The body must belong to the world passed in; a pair that does not match is ignored.
    if (w && b && b->world == w)
        DestroyBody(b);
}

// Writes x, y and angle for each handle at the index it has in the input: body 2 fills floats 6, 7
// and 8. Dead handles leave zeros there, so later bodies do not shift. A null array gives zeros
// for the clamped count, which is at most 1048576 bodies.
float* GetAllBodyInfo(const LfHandle* bodyArray, int32_t numbodies) {
    const int32_t n = std::clamp(numbodies, 0, 1 << 20);
    std::vector<float> out(3 * static_cast<size_t>(n), 0.0f);
    if (bodyArray)
        for (int32_t i = 0; i < n; ++i)
            if (Body* b = GetBody(bodyArray[i])) {
                out[3 * i] = b->body->GetPosition().x;
                out[3 * i + 1] = b->body->GetPosition().y;
                out[3 * i + 2] = b->body->GetAngle();
            }
    return FloatBuffer(out);
}

float* GetBodyInfo(LfHandle body) {
    Body* b = GetBody(body);
    // A dead handle reads the same as a body at the origin with angle zero.
    if (!b)
        return FloatBuffer({0.0f, 0.0f, 0.0f});
    return FloatBuffer({b->body->GetPosition().x, b->body->GetPosition().y, b->body->GetAngle()});
}

LfBool GetBodyAwake(LfHandle body) {
    Body* b = GetBody(body);
    return b && b->body->IsAwake() ? 1 : 0;
}

void SetBodyAwake(LfHandle body, LfBool isAwake) {
    if (Body* b = GetBody(body))
        b->body->SetAwake(isAwake != 0);
}

LfBool GetBodyActive(LfHandle body) {
    Body* b = GetBody(body);
    return b && b->body->IsEnabled() ? 1 : 0;
}

// A gear reads the first body of each joint it couples from the step's island; a disabled body
// is left out of every island, so the gear would read past the island's arrays.
static bool HoldsGearedJoint(b2Body* body) {
    for (b2JointEdge* je = body->GetJointList(); je; je = je->next) {
        // Only joints in which this body is the first one matter, because that is the body a gear
        // looks up.
        if (je->joint->GetBodyA() != body)
            continue;
        const auto* joint = reinterpret_cast<const Joint*>(je->joint->GetUserData().pointer);
        if (joint && !joint->gears.empty())
            return true;
    }
    return false;
}

void SetBodyActive(LfHandle body, LfBool isActive) {
    Body* b = GetBody(body);
    // Only disabling is refused for geared joints; enabling goes through. To disable such a body,
    // its gear joint has to be destroyed first.
    if (!b || (isActive == 0 && HoldsGearedJoint(b->body)))
        return;
    b->body->SetEnabled(isActive != 0);
}

void SetBodyType(LfHandle body, int32_t bodyType) {
    Body* b = GetBody(body);
    if (!b || bodyType < 0 || bodyType > 2)
        return;
    const b2BodyType type = bodyType == 0 ? b2_staticBody : bodyType == 1 ? b2_dynamicBody : b2_kinematicBody;
    // Switching to dynamic makes Box2D compute the mass from the fixtures already there, which
    // were not checked for a static body. The other two types pass without a look at the parts.
    if (!MassSafe(type, b->body->IsFixedRotation(), PartsOf(b->body)))
        return;
    b->body->SetType(type);
}

// User data of the bodies touching this one, in contact-list order. Duplicates are found by body,
// not by number: two fixtures resting on one ground body give two contacts but one entry, while
// two bodies that share a user data value give two.
static std::vector<int32_t> TouchingBodies(b2Body* body) {
    std::vector<int32_t> out;
    std::vector<const b2Body*> seen;
    for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next) {
        // Box2D lists a contact as soon as two bounding boxes overlap, so those whose shapes do
        // not meet have to be skipped.
        if (!ce->contact->IsTouching())
            continue;
        if (std::find(seen.begin(), seen.end(), ce->other) != seen.end())
            continue;
        seen.push_back(ce->other);
        out.push_back(BodyOf(ce->other)->userData);
    }
    return out;
}

// The first integer is the count, then come the values: touching bodies with user data 7 and 9
// give 2, 7, 9. A dead handle gives a single 0.
int32_t* GetBodyContacts(LfHandle body) {
    Body* b = GetBody(body);
    std::vector<int32_t> out{0};
    if (b) {
        std::vector<int32_t> others = TouchingBodies(b->body);
        out[0] = static_cast<int32_t>(others.size());
        out.insert(out.end(), others.begin(), others.end());
    }
    return IntBuffer(out);
}

int32_t GetBodyContactsCount(LfHandle body) {
    Body* b = GetBody(body);
    // Runs the same walk as GetBodyContacts, so the two counts agree as long as nothing changes in
    // between.
    return b ? static_cast<int32_t>(TouchingBodies(b->body).size()) : 0;
}

void SetBodyTransform(LfHandle bodyPointer, float xPos, float yPos, float angle) {
    Body* b = GetBody(bodyPointer);
    if (b && InReach({xPos, yPos}) && Finite(angle))
        b->body->SetTransform(b2Vec2(xPos, yPos), angle);
}

void SetBodyPosition(LfHandle bodyPointer, float xPos, float yPos) {
    Body* b = GetBody(bodyPointer);
    if (b && InReach({xPos, yPos}))
        b->body->SetTransform(b2Vec2(xPos, yPos), b->body->GetAngle());
}

void SetBodyRotation(LfHandle bodyPointer, float angle) {
    Body* b = GetBody(bodyPointer);
    if (b && Finite(angle))
        b->body->SetTransform(b->body->GetPosition(), angle);
}

void SetBodyLinearVelocity(LfHandle bodyPointer, float x, float y) {
    Body* b = GetBody(bodyPointer);
    if (b && Within({x, y}))
        b->body->SetLinearVelocity(b2Vec2(x, y));
}

float* GetBodyLinearVelocity(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    if (!b)
        return FloatBuffer({0.0f, 0.0f});
    return FloatBuffer({b->body->GetLinearVelocity().x, b->body->GetLinearVelocity().y});
}

void SetBodyAngularVelocity(LfHandle bodyPointer, float velocity) {
    Body* b = GetBody(bodyPointer);
    if (b && Within({velocity}))
        b->body->SetAngularVelocity(velocity);
}

float GetBodyAngularVelocity(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    return b ? b->body->GetAngularVelocity() : 0.0f;
}

int32_t GetBodyUserData(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    return b ? b->userData : 0;
}

// Despite the parameter names the values are applied as a force, which acts over the next step and
// does not change the velocity at once. The body is woken.
void ApplyForceToCentreOfBody(LfHandle bodyPointer, float impulseX, float impulseY) {
    Body* b = GetBody(bodyPointer);
    if (!b || !Finite({impulseX, impulseY}))
        return;
    const Inverse inv = InverseMass(b->body);
    // Tests acceleration, not force: 1e20 on a body of mass 1 passes, but on a mass of 1e-10 it
    // would give 1e30, above kMaxRate, and is ignored.
    if (Within({inv.mass * impulseX, inv.mass * impulseY}))
        b->body->ApplyForceToCenter(b2Vec2(impulseX, impulseY), true);
}

void ApplyForceToBody(LfHandle bodyPointer, float forceX, float forceY, float pointX, float pointY,
                      LfBool wake) {
    Body* b = GetBody(bodyPointer);
    if (!b || !Finite({forceX, forceY, pointX, pointY}))
        return;
    const Inverse inv = InverseMass(b->body);
    const b2Vec2 f(forceX, forceY), p(pointX, pointY);
    // Torque is the lever arm from the centre of mass crossed with the force: (0, 2) applied 3
    // units to the right gives 3 * 2 = 6. If this overflows, the product below is infinite or NaN
    // and Within refuses the call.
    const float torque = b2Cross(p - b->body->GetWorldCenter(), f);
    if (Within({inv.mass * forceX, inv.mass * forceY, inv.inertia * torque}))
        b->body->ApplyForce(f, p, wake != 0);
}

void ApplyLinearImpulseToBody(LfHandle bodyPointer, float impulseX, float impulseY, float pointX,
                              float pointY, LfBool wake) {
    Body* b = GetBody(bodyPointer);
    if (!b || !Finite({impulseX, impulseY, pointX, pointY}))
        return;
    const Inverse inv = InverseMass(b->body);
    const b2Vec2 j(impulseX, impulseY), p(pointX, pointY);
    // An impulse changes velocity immediately, so the check is on the resulting velocity and not
    // just the change. With mass 2, speed 3 and impulse 4 the new speed is 3 + 0.5 * 4 = 5.
    const b2Vec2 v = b->body->GetLinearVelocity() + inv.mass * j;
    const float w = b->body->GetAngularVelocity() + inv.inertia * b2Cross(p - b->body->GetWorldCenter(), j);
    if (Within({v.x, v.y, w}))
        b->body->ApplyLinearImpulse(j, p, wake != 0);
}

void ApplyAngularImpulseToBody(LfHandle bodyPointer, float impulse, LfBool wake) {
    Body* b = GetBody(bodyPointer);
    // Same idea as for the linear impulse: the spin after the impulse must stay in range. With
    // fixed rotation the inverse inertia is 0, so only the present spin is tested.
    if (b && Finite(impulse) &&
        Within({b->body->GetAngularVelocity() + InverseMass(b->body).inertia * impulse}))
        b->body->ApplyAngularImpulse(impulse, wake != 0);
}

void ApplyTorqueToBody(LfHandle bodyPointer, float torque, LfBool wake) {
    Body* b = GetBody(bodyPointer);
    if (b && Finite(torque) && Within({InverseMass(b->body).inertia * torque}))
        b->body->ApplyTorque(torque, wake != 0);
}

float GetBodyMass(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    return b ? b->body->GetMass() : 0.0f;
}

float GetBodyInertia(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    // Box2D reports this about the body's origin, not the centre of mass, so it is larger than the
    // central value InverseMass works with whenever the centre is off the origin.
    return b ? b->body->GetInertia() : 0.0f;
}

void SetBodyLinearDamping(LfHandle bodyPointer, float damping) {
    Body* b = GetBody(bodyPointer);
    if (b && Finite(damping) && damping >= 0.0f)
        b->body->SetLinearDamping(damping);
}

float GetBodyLinearDamping(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    return b ? b->body->GetLinearDamping() : 0.0f;
}

void SetBodyAngularDamping(LfHandle bodyPointer, float damping) {
    Body* b = GetBody(bodyPointer);
    if (b && Finite(damping) && damping >= 0.0f)
        b->body->SetAngularDamping(damping);
}

float GetBodyAngularDamping(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    return b ? b->body->GetAngularDamping() : 0.0f;
}

void SetBodyGravityScale(LfHandle bodyPointer, float gravityScale) {
    Body* b = GetBody(bodyPointer);
    // Negative scales are accepted and make gravity push the body the other way.
    if (b && Finite(gravityScale))
        b->body->SetGravityScale(gravityScale);
}

float GetBodyGravityScale(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    return b ? b->body->GetGravityScale() : 0.0f;
}

void SetBodyIsBullet(LfHandle bodyPointer, LfBool isBullet) {
    if (Body* b = GetBody(bodyPointer))
        b->body->SetBullet(isBullet != 0);
}

LfBool GetBodyIsBullet(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    return b && b->body->IsBullet() ? 1 : 0;
}

void SetBodyFixedRotation(LfHandle bodyPointer, LfBool fixedRotation) {
    Body* b = GetBody(bodyPointer);
    if (!b)
        return;
    // Fixing the rotation drops the inertia test, but releasing it brings the test back. A body
    // that DestroyFixture has locked therefore stays locked until its fixtures give a usable
    // inertia again.
    if (!MassSafe(b->body->GetType(), fixedRotation != 0, PartsOf(b->body)))
        return;
    b->body->SetFixedRotation(fixedRotation != 0);
}

LfBool GetBodyFixedRotation(LfHandle bodyPointer) {
    Body* b = GetBody(bodyPointer);
    return b && b->body->IsFixedRotation() ? 1 : 0;
}

// One handle per wrapper, in the order of adding. A chain counts once however many Box2D fixtures
// it is made of, and GetBodyFixturesCount counts in the same way.
LfHandle* GetBodyFixtures(LfHandle body) {
    std::vector<void*> out;
    if (Body* b = GetBody(body))
        for (Fixture* f : b->fixtures)
            out.push_back(Registry::AsHandle(f->handle));
    return HandleBuffer(out);
}

int32_t GetBodyFixturesCount(LfHandle body) {
    Body* b = GetBody(body);
    return b ? static_cast<int32_t>(b->fixtures.size()) : 0;
}

// ---------------------------------------------------------------- fixtures

LfHandle AddFixture(LfHandle bodyPointer, int32_t shapeType, LfHandle shapePointer, float density,
                    float friction, float restitution, LfBool isSensor, int32_t userData) {
    (void)shapeType; // the shape knows its own kind
    Body* b = GetBody(bodyPointer);
    Shape* s = Registry::Get<Shape>(shapePointer);
    if (!b || !s || !Finite({density, friction, restitution}) || density < 0.0f || friction < 0.0f)
        return nullptr;
    std::vector<b2EdgeShape> edges;
    std::vector<const b2Shape*> shapes;
    // Chains and edges become separate two-sided segments, so one Fixture wrapper can stand for
    // several Box2D fixtures. That is why the setters below loop over parts.
    if (s->type == kChainShape || s->type == kEdgeShape) {
        for (auto& seg : s->Segments()) {
            edges.emplace_back();
            edges.back().SetTwoSided(seg.first, seg.second);
        }
        // Pointers are taken in a second pass, once the vector has stopped growing; taken earlier,
        // they would dangle when it reallocates.
        for (auto& e : edges)
            shapes.push_back(&e);
    } else {
        shapes.push_back(s->Solid());
    }
    if (shapes.empty())
        return nullptr;
    // Only circles and polygons add mass, since Box2D gives edges none. The new part goes in front
    // because Box2D prepends it, and the order affects how the float sums round.
    if (s->type == kPolygonShape || s->type == kCircleShape) {
        std::vector<MassPart> parts{{shapes[0], density}};
        for (const MassPart& p : PartsOf(b->body))
            parts.push_back(p);
        if (!MassSafe(b->body->GetType(), b->body->IsFixedRotation(), parts))
            return nullptr;
    }
    auto fixture = std::make_unique<Fixture>();
    Fixture* raw = fixture.get();
    raw->body = b;
    raw->userData = userData;
    raw->shapeType = s->type;
    // CreateFixture clones the shape, so the local edges may go out of scope and the caller may
    // release the Shape without affecting this fixture. The parts share one back pointer, so
    // contacts and ray hits on any of them lead to the same wrapper.
    for (const b2Shape* shape : shapes) {
        b2FixtureDef def;
        def.shape = shape;
        def.density = density;
        def.friction = friction;
        def.restitution = restitution;
        def.isSensor = isSensor != 0;
        def.userData.pointer = reinterpret_cast<uintptr_t>(raw);
        raw->parts.push_back(b->body->CreateFixture(&def));
    }
    b->fixtures.push_back(raw);
    Own(b->world, std::move(fixture));
    // The handle is read after Own, because the wrapper gets it on being registered.
    return Registry::AsHandle(raw->handle);
}

void SetFixtureFilterData(LfHandle fixture, int16_t groupIndex, uint16_t categoryBits, uint16_t maskBits) {
    Fixture* f = GetFixture(fixture);
    if (!f)
        return;
    b2Filter filter;
    filter.groupIndex = groupIndex;
    filter.categoryBits = categoryBits;
    filter.maskBits = maskBits;
    // The parts are kept identical, which lets the getters read the first one and speak for the
    // whole fixture.
    for (b2Fixture* part : f->parts)
        part->SetFilterData(filter);
}

void DeleteFixture(LfHandle bodyPointer, LfHandle fixturePointer) {
    Body* b = GetBody(bodyPointer);
    Fixture* f = GetFixture(fixturePointer);
    if (b && f && f->body == b)
        DestroyFixture(f);
}

// Nine floats: shape type, density, friction, restitution, sensor flag, user data, category bits,
// mask bits, group index. The 16-bit filter values are exact as floats; user data beyond 16777216
// in size may be rounded. A dead handle gives nine zeros.
float* GetFixtureInfo(LfHandle fixture) {
    Fixture* f = GetFixture(fixture);
    if (!f)
        return FloatBuffer(std::vector<float>(9, 0.0f));
    const b2Fixture* p = f->parts.front();
    const b2Filter& filter = p->GetFilterData();
    return FloatBuffer({static_cast<float>(f->shapeType), p->GetDensity(), p->GetFriction(),
                        p->GetRestitution(), p->IsSensor() ? 1.0f : 0.0f, static_cast<float>(f->userData),
                        static_cast<float>(filter.categoryBits), static_cast<float>(filter.maskBits),
                        static_cast<float>(filter.groupIndex)});
}

int32_t GetFixtureUserData(LfHandle fixture) {
    Fixture* f = GetFixture(fixture);
    return f ? f->userData : 0;
}

int16_t GetFixtureGroupIndex(LfHandle fixture) {
    Fixture* f = GetFixture(fixture);
    return f ? f->parts.front()->GetFilterData().groupIndex : 0;
}

uint16_t GetFixtureCategoryBits(LfHandle fixture) {
    Fixture* f = GetFixture(fixture);
    return f ? f->parts.front()->GetFilterData().categoryBits : 0;
}

uint16_t GetFixtureMaskBits(LfHandle fixture) {
    Fixture* f = GetFixture(fixture);
    return f ? f->parts.front()->GetFilterData().maskBits : 0;
}

LfBool TestPoint(LfHandle fixture, float x, float y) {
    Fixture* f = GetFixture(fixture);
    if (!f || !Finite({x, y}))
        return 0;
    // One part containing the point is enough. Box2D edges have no interior and answer false, so a
    // chain or edge fixture yields 0 here.
    for (b2Fixture* part : f->parts)
        if (part->TestPoint(b2Vec2(x, y)))
            return 1;
    return 0;
}

void SetFixtureIsSensor(LfHandle fixture, LfBool isSensor) {
    Fixture* f = GetFixture(fixture);
    // Returning early when nothing changes also avoids switching off contacts that are in order.
    if (!f || f->parts.front()->IsSensor() == (isSensor != 0))
        return;
    for (b2Fixture* part : f->parts)
        part->SetSensor(isSensor != 0);
    // A sensor's contacts touch without manifold points. Box2D refreshes a contact only while one
    // of its bodies is awake, but an island may still take it in that step (a body woken
    // through another contact), and a touching contact without points aborts its solver. Until
    // its next refresh, which enables it again, such a contact sits out.
    for (b2ContactEdge* ce = f->body->body->GetContactList(); ce; ce = ce->next) {
        b2Contact* c = ce->contact;
        // The body's contact list covers its other fixtures too, so a contact is disabled only if
        // one side of it is a part of this fixture.
        for (b2Fixture* part : f->parts)
            if (c->GetFixtureA() == part || c->GetFixtureB() == part)
                c->SetEnabled(false);
    }
}

LfBool GetFixtureIsSensor(LfHandle fixture) {
    Fixture* f = GetFixture(fixture);
    return f && f->parts.front()->IsSensor() ? 1 : 0;
}

// All or nothing: the body's mass is worked out with the new density on this fixture's parts and
// the old one elsewhere, and if that fails no part is changed.
void SetFixtureDensity(LfHandle fixture, float density) {
    Fixture* f = GetFixture(fixture);
    if (!f || !Finite(density) || density < 0.0f)
        return;
    b2Body* b = f->body->body;
    std::vector<MassPart> parts;
    for (b2Fixture* p = b->GetFixtureList(); p; p = p->GetNext()) {
        const bool mine = std::find(f->parts.begin(), f->parts.end(), p) != f->parts.end();
        parts.push_back({p->GetShape(), mine ? density : p->GetDensity()});
    }
    if (!MassSafe(b->GetType(), b->IsFixedRotation(), parts))
        return;
    for (b2Fixture* part : f->parts)
        part->SetDensity(density);
    // Box2D's SetDensity leaves the body's mass alone, so without this call the new density would
    // have no effect until something else recomputed it.
    b->ResetMassData();
}

float GetFixtureDensity(LfHandle fixture) {
    Fixture* f = GetFixture(fixture);
    return f ? f->parts.front()->GetDensity() : 0.0f;
}

void SetFixtureFriction(LfHandle fixture, float friction) {
    Fixture* f = GetFixture(fixture);
    if (f && Finite(friction) && friction >= 0.0f)
        for (b2Fixture* part : f->parts)
            part->SetFriction(friction);
}

float GetFixtureFriction(LfHandle fixture) {
    Fixture* f = GetFixture(fixture);
    return f ? f->parts.front()->GetFriction() : 0.0f;
}

void SetFixtureRestitution(LfHandle fixture, float restitution) {
    Fixture* f = GetFixture(fixture);
    // Unlike friction, the sign is not checked. Here too, existing contacts keep the restitution
    // they were created with.
    if (f && Finite(restitution))
        for (b2Fixture* part : f->parts)
            part->SetRestitution(restitution);
}

float GetFixtureRestitution(LfHandle fixture) {
    Fixture* f = GetFixture(fixture);
    return f ? f->parts.front()->GetRestitution() : 0.0f;
}

// ---------------------------------------------------------------- shapes

static LfHandle AddShape(std::unique_ptr<Shape> shape) {
    // A shape belongs to the world that is current at this moment and is removed when that world
    // ends, even if its fixtures were meant for another one. If no world exists, it lives until
    // ReleaseShape.
    Shape* raw = Own(CurrentWorld(), std::move(shape));
    return Registry::AsHandle(raw->handle);
}

LfHandle GetCircleShapeDef(float radius, float centreX, float centreY) {
    if (!InReach({radius, centreX, centreY}) || !(radius > 0.0f))
        return nullptr;
    auto s = std::make_unique<Shape>();
    s->type = kCircleShape;
    s->circle.m_radius = radius;
    s->circle.m_p.Set(centreX, centreY);
    return AddShape(std::move(s));
}

LfHandle GetPolygonShapeDef(const float* vertexArray) {
    std::vector<b2Vec2> pts;
    if (!ReadVertexArray(vertexArray, pts, 4096))
        return nullptr;
    auto s = std::make_unique<Shape>();
    s->type = kPolygonShape;
    // On failure the unique_ptr frees the half-built shape; nothing has been registered yet, so
    // there is nothing to undo.
    if (!MakePolygon(pts, s->polygon))
        return nullptr;
    return AddShape(std::move(s));
}

LfHandle GetChainShapeDef(const float* vertexArray, LfBool loop) {
    std::vector<b2Vec2> pts;
    if (!ReadVertexArray(vertexArray, pts, 1 << 20))
        return nullptr;
    auto s = std::make_unique<Shape>();
    s->type = kChainShape;
    s->chain = WeldPoints(pts, loop != 0);
    // A loop needs three points left after welding. With only two the flag is dropped and the
    // shape becomes an open segment; with fewer than two it is refused.
    s->loop = loop != 0 && s->chain.size() >= 3;
    if (s->chain.size() < 2)
        return nullptr;
    return AddShape(std::move(s));
}

LfHandle GetEdgeShapeDef(float x1, float y1, float x2, float y2) {
    if (!InReach({x1, y1, x2, y2}))
        return nullptr;
    const b2Vec2 a(x1, y1), b(x2, y2);
    // Compares squared lengths to avoid a square root. Edges no longer than Box2D's linear slop
    // are refused.
    if (b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop)
        return nullptr;
    auto s = std::make_unique<Shape>();
    s->type = kEdgeShape;
    s->edge.SetTwoSided(a, b);
    return AddShape(std::move(s));
}

LfHandle GetBoxShapeDef(float width, float height, float centreX, float centreY, float angle) {
    if (!InReach({width, height, centreX, centreY}) || !Finite(angle) || !(width > 0.0f) || !(height > 0.0f))
        return nullptr;
    const b2Transform xf(b2Vec2(centreX, centreY), b2Rot(angle));
    std::vector<b2Vec2> pts;
    // Unit corners in counterclockwise order are scaled to half the size, rotated, then moved to
    // the centre. Width 4 and height 2 give (-2, -1), (2, -1), (2, 1), (-2, 1) before the
    // rotation.
    for (b2Vec2 c : {b2Vec2(-1, -1), b2Vec2(1, -1), b2Vec2(1, 1), b2Vec2(-1, 1)})
        pts.push_back(b2Mul(xf, b2Vec2(0.5f * width * c.x, 0.5f * height * c.y)));
    auto s = std::make_unique<Shape>();
    if (!MakePolygon(pts, s->polygon))
        return nullptr;
    return AddShape(std::move(s));
}

LfHandle GetEllipseShapeDef(float radiusX, float radiusY, float centreX, float centreY,
                            int32_t numberOfVertices) {
    if (!InReach({radiusX, radiusY, centreX, centreY}) || !(radiusX > 0.0f) || !(radiusY > 0.0f))
        return nullptr;
    // Box2D limits the vertices of a polygon, so a request for more is cut down to that limit
    // without notice, and fewer than 3 become 3.
    const int32_t n = std::clamp(numberOfVertices, 3, static_cast<int32_t>(b2_maxPolygonVertices));
    std::vector<b2Vec2> pts;
    for (int32_t k = 0; k < n; ++k) {
        // The angle stops one step short of the full circle, so the first point is not repeated.
        // Radii 2 and 1 with 4 vertices give, around the centre, (2, 0), (0, 1), (-2, 0), (0, -1).
        const float t = 2.0f * b2_pi * static_cast<float>(k) / static_cast<float>(n);
        pts.emplace_back(centreX + radiusX * std::cos(t), centreY + radiusY * std::sin(t));
    }
    auto s = std::make_unique<Shape>();
    if (!MakePolygon(pts, s->polygon))
        return nullptr;
    return AddShape(std::move(s));
}

float* GetPolyShapeCentroid(LfHandle shape) {
    Shape* s = Registry::Get<Shape>(shape);
    if (!s)
        return FloatBuffer({0.0f, 0.0f});
    b2Vec2 c(0.0f, 0.0f);
    if (s->type == kPolygonShape)
        c = s->polygon.m_centroid;
    if (s->type == kCircleShape)
        c = s->circle.m_p;
    if (s->type == kEdgeShape)
        c = 0.5f * (s->edge.m_vertex1 + s->edge.m_vertex2);
    // For a chain this is the plain mean of its points, not weighted by segment length: x values
    // 0, 3 and 9 give 4, not the midpoint 4.5. The division is sound because GetChainShapeDef
    // keeps at least two points.
    if (s->type == kChainShape) {
        for (const b2Vec2& p : s->chain)
            c += p;
        c *= 1.0f / static_cast<float>(s->chain.size());
    }
    return FloatBuffer({c.x, c.y});
}

// ---------------------------------------------------------------- utility

int32_t ReleaseShape(LfHandle shape) {
    Shape* s = Registry::Get<Shape>(shape);
    if (!s)
        return 0;
    // Existing fixtures go on working, as they hold Box2D's own clones of the shape.
    Registry::Remove(s->handle);
    return 1;
}

// Result buffers stay the library's: there is nothing for the caller to release.
int32_t ReleaseFloatArray(float*) {
    return 0;
}
int32_t ReleaseIntArray(int32_t*) {
    return 0;
}

// ---------------------------------------------------------------- contacts

LfHandle SetContactListener(LfHandle world) {
    World* w = Registry::Get<World>(world);
    if (!w)
        return nullptr;
    // Each world gets one listener; a second call returns the same handle and keeps the recorded
    // events. Contacts that began before the first call are not reported after the fact.
    if (!w->listener) {
        auto listener = std::make_unique<ContactListener>();
        listener->world = w;
        w->listener = listener.get();
        Own(w, std::move(listener));
        w->world->SetContactListener(w->listener);
    }
    return Registry::AsHandle(w->listener->handle);
}

// Three counts, then the fixture records of 11 floats, the particle-fixture records of 6 and the
// particle pairs of 3. Two fixture events and one particle-fixture event give 3 + 22 + 6 = 31
// floats. Reading does not clear, so a second call before the next step returns the events again.
float* UpdateContactListener(LfHandle contactListener) {
    ContactListener* l = Registry::Get<ContactListener>(contactListener);
    if (!l)
        return FloatBuffer({0.0f, 0.0f, 0.0f});
    std::vector<float> out{static_cast<float>(l->fixFix.size() / 11),
                           static_cast<float>(l->partFix.size() / 6),
                           static_cast<float>(l->partPart.size() / 3)};
    out.insert(out.end(), l->fixFix.begin(), l->fixFix.end());
    out.insert(out.end(), l->partFix.begin(), l->partFix.end());
    out.insert(out.end(), l->partPart.begin(), l->partPart.end());
    return FloatBuffer(out);
}

// ---------------------------------------------------------------- ray casts

namespace {

// Gathers fixture hits by mode: 0 stops at the first one reported, 1 collects them all, 2 keeps
// the nearest. Box2D does not report hits in order of distance, so the hit of mode 0 need not be
// the nearest.
struct RayCollector : b2RayCastCallback {
    int32_t mode = 1;
    // Shared by both kinds of hit. For a fixture, parent and index are the user data of the body
    // and of the fixture; for a particle, the index of its system and of the particle.
    struct Hit {
        int32_t parent, index;
        b2Vec2 point, normal;
        float fraction;
    };
    std::vector<Hit> hits;
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        Fixture* f = FixtureOf(fixture);
        Hit h{f->body->userData, f->userData, point, normal, fraction};
        if (mode == 2) { // keep the nearest, clip the ray to it
            if (hits.empty() || fraction < hits[0].fraction)
                hits.assign(1, h);
            // The return value steers Box2D: 0 ends the cast, 1 goes on at full length, and a
            // fraction shortens the ray. After a hit at 0.4, whatever lies beyond 0.4 is no longer
            // looked for.
            return fraction;
        }
        hits.push_back(h);
        return mode == 0 ? 0.0f : 1.0f;
    }
};

} // namespace

float* RaycastWorld(LfHandle world, float x1, float y1, float x2, float y2, int32_t mode,
                    LfBool shouldQueryParticleSystem) {
    World* w = Registry::Get<World>(world);
    const b2Vec2 p1(x1, y1), p2(x2, y2);
    // Box2D asserts on a ray of zero length, so equal end points give an empty result, as do an
    // unknown mode and a dead world handle.
    if (!w || !Finite({x1, y1, x2, y2}) || mode < 0 || mode > 2 || !((p2 - p1).LengthSquared() > 0.0f))
        return FloatBuffer({0.0f, 0.0f});
    RayCollector fixtures;
    fixtures.mode = mode;
    w->world->RayCast(&fixtures, p1, p2);
    std::vector<RayCollector::Hit> parts;
    // In mode 0 a single hit is enough, so the particle systems are not searched once a fixture
    // has been hit.
    if (shouldQueryParticleSystem && !(mode == 0 && !fixtures.hits.empty())) {
        for (ParticleSystem* s : w->systems) {
            for (const RayHit& h : s->RayCast(p1, p2)) {
                RayCollector::Hit hit{s->index, h.index, h.point, h.normal, h.fraction};
                // Mode 1 keeps each hit. Mode 0 takes only the first, through the empty test, and
                // mode 2 replaces the stored hit when a nearer one turns up, in this system or a
                // later one.
                if (mode == 1) {
                    parts.push_back(hit);
                } else if (parts.empty() || (mode == 2 && h.fraction < parts[0].fraction)) {
                    parts.assign(1, hit);
                }
            }
            if (mode == 0 && !parts.empty())
                break;
        }
        // Both sides hold one hit at most here, and only the nearer survives. On equal fractions
        // the fixture wins, because the comparison is strict.
        if (mode == 2 && !parts.empty() && !fixtures.hits.empty()) {
            if (parts[0].fraction < fixtures.hits[0].fraction)
                fixtures.hits.clear();
            else
                parts.clear();
        }
    }
    // Two counts, then seven floats per hit with fixtures before particles: parent, index, point,
    // normal, fraction. One fixture hit and two particle hits make 2 + 3 * 7 = 23 floats.
    std::vector<float> out{static_cast<float>(fixtures.hits.size()), static_cast<float>(parts.size())};
    for (auto* list : {&fixtures.hits, &parts})
        for (const auto& h : *list)
            out.insert(out.end(), {static_cast<float>(h.parent), static_cast<float>(h.index), h.point.x,
                                   h.point.y, h.normal.x, h.normal.y, h.fraction});
    return FloatBuffer(out);
}
