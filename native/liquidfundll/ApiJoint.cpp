// Joints. Box2D 2.4 describes springs by stiffness and damping and has no rope joint; the
// frequency and damping-ratio settings are kept here and converted whenever they change, and a
// rope is a distance joint that only limits the maximum length.
#include "Objects.h"
#include "liquidfundll.h"

using namespace lf;

namespace {

// Box2D's largest length, for a distance joint without an upper limit.
constexpr float kHuge = 100000.0f * b2_lengthUnitsPerMeter;

// Resolves the three handles for the Create functions. The out pointers are written before the
// test, so after false some may be null and must not be used. Passing one body twice, or a body of
// another world, fails.
bool Bodies(LfHandle world, LfHandle bodyA, LfHandle bodyB, World*& w, Body*& a, Body*& b) {
    w = Registry::Get<World>(world);
    a = Registry::Get<Body>(bodyA);
    b = Registry::Get<Body>(bodyB);
    return w && a && b && a != b && a->world == w && b->world == w;
}

// Shared last step of the Create functions: the caller fills the fields special to its joint type,
// and this adds the bodies, the collision flag and the back pointer, creates the Box2D joint and
// registers the wrapper. Arguments must already be checked, as a and b are dereferenced at once.
LfHandle Make(World* w, b2JointDef& def, JointKind type, Body* a, Body* b, LfBool collide,
              Joint** out = nullptr) {
    auto joint = std::make_unique<Joint>();
    Joint* raw = joint.get();
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.collideConnected = collide != 0;
    // The wrapper is allocated before the Box2D joint so that its address can go into the
    // definition; from then on a b2Joint leads back to its Joint.
    def.userData.pointer = reinterpret_cast<uintptr_t>(raw);
    raw->world = w;
    raw->type = type;
    raw->joint = w->world->CreateJoint(&def);
    raw->worldHandle = w->handle;
    uintptr_t id = Registry::Add(std::move(joint));
    // raw is still good after the move, since moving a unique_ptr hands over the pointer and
    // leaves the object where it is. The world notes the id among those it owns.
    w->owned.push_back(id);
    if (out)
        *out = raw;
    return Registry::AsHandle(id);
}

// Null for a handle that is no joint, and also for a joint of another kind. This check is what
// lets callers cast j->joint to a concrete Box2D class.
Joint* Of(LfHandle h, JointKind type) {
    Joint* j = Registry::Get<Joint>(h);
    return j && j->type == type ? j : nullptr;
}

// The cast itself is unchecked, so T has to be the class that belongs to the kind passed. Distance
// and Rope share b2DistanceJoint but stay separate kinds, so a distance function given a rope
// handle gets null.
template <class T>
T* As(LfHandle h, JointKind type) {
    Joint* j = Of(h, type);
    return j ? static_cast<T*>(j->joint) : nullptr;
}

// Used for lengths, forces, torques and spring settings. Zero passes; NaN and infinity fail at the
// first test.
bool NonNegative(float v) {
    return Finite(v) && v >= 0.0f;
}

// The spring settings turn into a stiffness and a damping from the bodies' masses; a pair that
// overflows would turn the joint's impulses to NaN inside Box2D's solver, so it is not applied
// (the Apply functions then return false and the setters keep the previous settings).
bool Finite2(float k, float c) {
    return Finite({k, c});
}

// Pushes the kept frequency and damping ratio into the Box2D joint. The overflow test comes before
// the first setter, so a false return leaves the joint as it was.
bool ApplyDistanceSpring(Joint* j) {
    auto* d = static_cast<b2DistanceJoint*>(j->joint);
    if (j->frequency > 0.0f) {
        float k, c;
        // Box2D combines both bodies' masses here. Two bodies of mass 2 act as mass 1, so a
        // frequency of 1 and a ratio of 0.5 give k of about 39.5 and c of about 6.28.
        b2LinearStiffness(k, c, j->frequency, j->dampingRatio, d->GetBodyA(), d->GetBodyB());
        if (!Finite2(k, c))
            return false;
        d->SetStiffness(k);
        d->SetDamping(c);
        // The limits are opened wide, or the equal minimum and maximum of a rigid joint would keep
        // the spring from stretching.
        d->SetMinLength(0.0f);
        d->SetMaxLength(kHuge);
    } else { // rigid at its length, as a frequency of zero meant
        d->SetStiffness(0.0f);
        d->SetDamping(0.0f);
        // Box2D clamps a new minimum to the current maximum, so the maximum is raised first. Going
        // from length 2 to 5 without this, SetMinLength(5) would stop at 2 and leave a range of 2
        // to 5 in place of a fixed length.
        d->SetMaxLength(kHuge);
        d->SetMinLength(d->GetLength());
        d->SetMaxLength(d->GetLength());
    }
    return true;
}

// With a frequency of 0 the conversion is skipped and both values stay 0, which switches the
// suspension spring off and lets the wheel slide freely along its axis.
bool ApplyWheelSpring(Joint* j) {
    auto* wj = static_cast<b2WheelJoint*>(j->joint);
    float k = 0.0f, c = 0.0f;
    if (j->frequency > 0.0f)
        b2LinearStiffness(k, c, j->frequency, j->dampingRatio, wj->GetBodyA(), wj->GetBodyB());
    if (!Finite2(k, c))
        return false;
    wj->SetStiffness(k);
    wj->SetDamping(c);
    return true;
}

// Same pattern as the wheel, but the conversion is angular and so uses the bodies' rotational
// inertia. Zero means the opposite here: a weld without stiffness is rigid, not loose.
bool ApplyWeldSpring(Joint* j) {
    auto* wj = static_cast<b2WeldJoint*>(j->joint);
    float k = 0.0f, c = 0.0f;
    if (j->frequency > 0.0f)
        b2AngularStiffness(k, c, j->frequency, j->dampingRatio, wj->GetBodyA(), wj->GetBodyB());
    if (!Finite2(k, c))
        return false;
    wj->SetStiffness(k);
    wj->SetDamping(c);
    return true;
}

// The mouse spring acted on body B's mass alone.
bool ApplyMouseSpring(Joint* j) {
    // Works out the spring by hand, since b2LinearStiffness would bring in body A's mass as well.
    auto* mj = static_cast<b2MouseJoint*>(j->joint);
    const float mass = mj->GetBodyB()->GetMass();
    // For a mass of 2, a frequency of 5 and a ratio of 0.7, omega is about 31.4, k about 1974 and
    // c about 88. The frequency enters k squared, so a large finite setting can still overflow,
    // which the next test catches.
    const float omega = 2.0f * b2_pi * j->frequency;
    const float k = mass * omega * omega, c = 2.0f * mass * j->dampingRatio * omega;
    if (!Finite2(k, c))
        return false;
    mj->SetStiffness(k);
    mj->SetDamping(c);
    return true;
}

} // namespace

// The anchors are in each body's own coordinates. A null handle comes back when a handle or a
// number is refused, and then nothing has been created.
LfHandle CreateRevoluteJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX, float anchorAY,
                             float anchorBX, float anchorBY, LfBool collideConnected) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) || !InReach({anchorAX, anchorAY, anchorBX, anchorBY}))
        return nullptr;
    b2RevoluteJointDef def;
    def.localAnchorA.Set(anchorAX, anchorAY);
    def.localAnchorB.Set(anchorBX, anchorBY);
    // Makes the present pose the joint's zero angle. With A at 0.5 and B at 2.0 radians the
    // reference is 1.5, and the limits are measured from there.
    def.referenceAngle = b->body->GetAngle() - a->body->GetAngle();
    return Make(w, def, JointKind::Revolute, a, b, collideConnected);
}

// The length is given by the caller and not measured from the anchors, so bodies that stand at
// another distance are pulled to it by the solver.
LfHandle CreateDistanceJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX, float anchorAY,
                             float anchorBX, float anchorBY, float length, LfBool collideConnected) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) || !InReach({anchorAX, anchorAY, anchorBX, anchorBY}) ||
        !NonNegative(length))
        return nullptr;
    b2DistanceJointDef def;
    def.localAnchorA.Set(anchorAX, anchorAY);
    def.localAnchorB.Set(anchorBX, anchorBY);
    def.length = length;
    // Equal minimum and maximum make a rigid rod; ApplyDistanceSpring below then settles the
    // limits and stiffness from the frequency a new Joint starts with.
    def.minLength = length;
    def.maxLength = length;
    Joint* j;
    LfHandle h = Make(w, def, JointKind::Distance, a, b, collideConnected, &j);
    (void)ApplyDistanceSpring(j);
    return h;
}

// The axis is given in body A's coordinates and may have any usable length, since it is normalised
// before use.
LfHandle CreatePrismaticJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX, float anchorAY,
                              float anchorBX, float anchorBY, float axisX, float axisY,
                              LfBool collideConnected) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) || !InReach({anchorAX, anchorAY, anchorBX, anchorBY}) ||
        !Finite({axisX, axisY}))
        return nullptr;
    b2Vec2 axis(axisX, axisY);
    // Normalize returns the length it found: (3, 4) gives 5 and becomes (0.6, 0.8). A vector close
    // to zero has no direction to slide along and is refused.
    if (axis.Normalize() < b2_epsilon)
        return nullptr;
    b2PrismaticJointDef def;
    def.localAnchorA.Set(anchorAX, anchorAY);
    def.localAnchorB.Set(anchorBX, anchorBY);
    def.localAxisA = axis;
    def.referenceAngle = b->body->GetAngle() - a->body->GetAngle();
    return Make(w, def, JointKind::Prismatic, a, b, collideConnected);
}

// The ground anchors are points in the world, the other two are local to their bodies. Box2D keeps
// lengthA + ratio * lengthB constant: with 4, 3 and a ratio of 2 the sum is 10, so when side A
// shortens to 2, side B grows to 4. The ratio must be above zero, or side B would drop out of that
// sum.
LfHandle CreatePulleyJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float groundAnchorAX,
                           float groundAanchorAY, float groundAnchorBX, float groundAanchorBY, float anchorAX,
                           float anchorAY, float anchorBX, float anchorBY, float ratio, float lengthA,
                           float lengthB, LfBool collideConnect) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) ||
        !InReach({groundAnchorAX, groundAanchorAY, groundAnchorBX, groundAanchorBY, anchorAX, anchorAY,
                  anchorBX, anchorBY, ratio}) ||
        !NonNegative(lengthA) || !NonNegative(lengthB) || !(ratio > b2_epsilon))
        return nullptr;
    b2PulleyJointDef def;
    def.groundAnchorA.Set(groundAnchorAX, groundAanchorAY);
    def.groundAnchorB.Set(groundAnchorBX, groundAanchorBY);
    def.localAnchorA.Set(anchorAX, anchorAY);
    def.localAnchorB.Set(anchorBX, anchorBY);
    def.lengthA = lengthA;
    def.lengthB = lengthB;
    def.ratio = ratio;
    return Make(w, def, JointKind::Pulley, a, b, collideConnect);
}

// Couples two existing revolute or prismatic joints of the same world. Box2D takes the gear's
// working bodies from those joints, so bodyA and bodyB serve for the checks and the definition.
LfHandle CreateGearJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, LfHandle jointA,
                         LfBool isJointARevolute, LfHandle jointB, LfBool isJointBRevolute, float ratio,
                         LfBool collideConnected) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) || !Finite(ratio))
        return nullptr;
    // The flag picks the kind to look for, so a flag that does not match the joint yields null and
    // the call is refused before anything is cast.
    Joint* ja = Of(jointA, isJointARevolute ? JointKind::Revolute : JointKind::Prismatic);
    Joint* jb = Of(jointB, isJointBRevolute ? JointKind::Revolute : JointKind::Prismatic);
    if (!ja || !jb || ja == jb || ja->world != w || jb->world != w)
        return nullptr;
    // Box2D drives the second body of each coupled joint and asserts that it is dynamic.
    if (ja->joint->GetBodyB()->GetType() != b2_dynamicBody ||
        jb->joint->GetBodyB()->GetType() != b2_dynamicBody)
        return nullptr;
    // Nor may the first body of either joint be disabled: the gear reads it from the step's island.
    if (!ja->joint->GetBodyA()->IsEnabled() || !jb->joint->GetBodyA()->IsEnabled())
        return nullptr;
    b2GearJointDef def;
    def.joint1 = ja->joint;
    def.joint2 = jb->joint;
    def.ratio = ratio;
    Joint* g;
    LfHandle h = Make(w, def, JointKind::Gear, a, b, collideConnected, &g);
    // Links are kept both ways, by handle: the gear names its two joints and each joint lists its
    // gears. Box2D needs a gear destroyed before a joint it couples, and these lists are how the
    // gears of a joint can be found. They are filled after Make because the gear has no handle
    // until it is registered.
    g->gearA = ja->handle;
    g->gearB = jb->handle;
    ja->gears.push_back(g->handle);
    jb->gears.push_back(g->handle);
    return h;
}

// axisA and axisB are the x and y of one axis in body A's coordinates, not one axis for each body.
LfHandle CreateWheelJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX, float anchorAY,
                          float anchorBX, float anchorBY, float axisA, float axisB, LfBool collideConnect) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) || !InReach({anchorAX, anchorAY, anchorBX, anchorBY}) ||
        !Finite({axisA, axisB}))
        return nullptr;
    b2Vec2 axis(axisA, axisB);
    if (axis.Normalize() < b2_epsilon)
        return nullptr;
    b2WheelJointDef def;
    def.localAnchorA.Set(anchorAX, anchorAY);
    def.localAnchorB.Set(anchorBX, anchorBY);
    def.localAxisA = axis;
    Joint* j;
    LfHandle h = Make(w, def, JointKind::Wheel, a, b, collideConnect, &j);
    // The definition leaves the spring at zero, so the settings are stored first and
    // ApplyWheelSpring then derives stiffness and damping from them.
    j->frequency = 2.0f; // the older wheel's default suspension
    j->dampingRatio = 0.7f;
    (void)ApplyWheelSpring(j);
    return h;
}

// No spring is applied here, so the weld starts rigid and softens once SetWeldJointFrequency gives
// it a frequency above zero.
LfHandle CreateWeldJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX, float anchorAY,
                         float anchorBX, float anchorBY, LfBool collideConnected) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) || !InReach({anchorAX, anchorAY, anchorBX, anchorBY}))
        return nullptr;
    b2WeldJointDef def;
    def.localAnchorA.Set(anchorAX, anchorAY);
    def.localAnchorB.Set(anchorBX, anchorBY);
    // Holds the bodies at the relative rotation they have now; without it the weld would turn them
    // until their angles matched.
    def.referenceAngle = b->body->GetAngle() - a->body->GetAngle();
    return Make(w, def, JointKind::Weld, a, b, collideConnected);
}

// Box2D's default maximum force and torque are both 0, so the new joint has no effect until
// SetFrictionJointMaxForce or SetFrictionJointMaxTorque raises one.
LfHandle CreateFrictionJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX, float anchorAY,
                             float anchorBX, float anchorBY, LfBool collideConnected) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) || !InReach({anchorAX, anchorAY, anchorBX, anchorBY}))
        return nullptr;
    b2FrictionJointDef def;
    def.localAnchorA.Set(anchorAX, anchorAY);
    def.localAnchorB.Set(anchorBX, anchorBY);
    return Make(w, def, JointKind::Friction, a, b, collideConnected);
}

// With no stiffness and a minimum of 0 the bodies move freely until they reach the maximum: for a
// length of 3 they are slack at 1 apart and held at 3.
LfHandle CreateRopeJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX, float anchorAY,
                         float anchorBX, float anchorBY, float maxLength, LfBool collideConnect) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) || !InReach({anchorAX, anchorAY, anchorBX, anchorBY}) ||
        !NonNegative(maxLength))
        return nullptr;
    b2DistanceJointDef def;
    def.localAnchorA.Set(anchorAX, anchorAY);
    def.localAnchorB.Set(anchorBX, anchorBY);
    def.length = maxLength;
    def.minLength = 0.0f;
    def.maxLength = maxLength;
    Joint* j;
    LfHandle h = Make(w, def, JointKind::Rope, a, b, collideConnect, &j);
    // Kept beside the Box2D joint so that GetRopeJointMaxLength gives back the very value passed
    // in, even where Box2D raises a tiny length.
    j->ropeLength = maxLength;
    return h;
}

// The target is a point in the world. Box2D also takes its position at creation as the spot on
// body B that is held, so it should lie where the body is to be grabbed.
LfHandle CreateMouseJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float targetX, float targetY,
                          LfBool collideConnected) {
    World* w;
    Body *a, *b;
    if (!Bodies(world, bodyA, bodyB, w, a, b) || !InReach({targetX, targetY}))
        return nullptr;
    b2MouseJointDef def;
    def.target.Set(targetX, targetY);
    // With no force allowed the joint cannot pull yet; SetMouseJointMaxForce has to follow.
    def.maxForce = 0.0f;
    Joint* j;
    LfHandle h = Make(w, def, JointKind::Mouse, a, b, collideConnected, &j);
    j->frequency = 5.0f; // the older mouse joint's defaults
    j->dampingRatio = 0.7f;
    (void)ApplyMouseSpring(j);
    return h;
}

// Answers 1 when the joint was destroyed and 0 when nothing was done, which includes a joint that
// belongs to a world other than the one named.
float DeleteJoint(LfHandle world, LfHandle joint) {
    World* w = Registry::Get<World>(world);
    Joint* j = Registry::Get<Joint>(joint);
    if (!w || !j || j->world != w)
        return 0.0f;
    DestroyJoint(j);
    return 1.0f;
}

// 0 means either that the bodies do not collide or that the handle is no joint.
LfBool GetJointCollideConnected(LfHandle joint) {
    Joint* j = Registry::Get<Joint>(joint);
    return j && j->joint->GetCollideConnected() ? 1 : 0;
}

// Box2D subtracts the point from what a joint stores in world coordinates. That concerns the
// pulley's ground anchors and the mouse target; the other kinds hold local anchors and are
// unaffected.
void ShiftJointOrigin(LfHandle joint, float x, float y) {
    Joint* j = Registry::Get<Joint>(joint);
    if (j && InReach({x, y}))
        j->joint->ShiftOrigin(b2Vec2(x, y));
}

// ---- revolute
void SetRevoluteJointLimits(LfHandle joint, float lowerLimit, float upperLimit) {
    auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute);
    // The limits are radians from the reference angle. A reversed pair such as 1 and -1 is
    // ignored, not swapped, because Box2D asserts that the lower one comes first.
    if (j && Finite({lowerLimit, upperLimit}) && lowerLimit <= upperLimit)
        j->SetLimits(lowerLimit, upperLimit);
}
void SetRevoluteJointMotorSpeed(LfHandle joint, float speed) {
    auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute);
    // The sign gives the direction of turning, so negative speeds pass, unlike the torque below.
    if (j && Finite(speed))
        j->SetMotorSpeed(speed);
}
void SetRevoluteJointMaxMotorTorque(LfHandle joint, float torque) {
    auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute);
    if (j && NonNegative(torque))
        j->SetMaxMotorTorque(torque);
}
void EnableRevoluteJointMotor(LfHandle joint, LfBool isEnabled) {
    // The motor turns the bodies only while it is enabled and its maximum torque is above 0, so
    // this goes together with the two setters above.
    if (auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute))
        j->EnableMotor(isEnabled != 0);
}
void EnableRevoluteJointLimits(LfHandle joint, LfBool isLimited) {
    if (auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute))
        j->EnableLimit(isLimited != 0);
}
float GetRevoluteJointUpperLimit(LfHandle joint) {
    auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute);
    return j ? j->GetUpperLimit() : 0.0f;
}
float GetRevoluteJointLowerLimit(LfHandle joint) {
    auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute);
    return j ? j->GetLowerLimit() : 0.0f;
}
LfBool IsRevoluteJointMotorEnabled(LfHandle joint) {
    auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute);
    return j && j->IsMotorEnabled() ? 1 : 0;
}
float GetRevoluteJointMotorSpeed(LfHandle joint) {
    auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute);
    return j ? j->GetMotorSpeed() : 0.0f;
}
float GetRevoluteJointMotorTorque(LfHandle joint) {
    // Of is used in place of As because the wrapper is needed too: w is the Joint, and its world
    // supplies lastInvDt.
    Joint* w = Of(joint, JointKind::Revolute);
    // Box2D stores the impulse of the last step and multiplies it by the inverse time step: an
    // impulse of 0.5 at 60 steps a second reads as 30.
    return w ? static_cast<b2RevoluteJoint*>(w->joint)->GetMotorTorque(w->world->lastInvDt) : 0.0f;
}
float GetRevoluteJointMaxMotorTorque(LfHandle joint) {
    auto* j = As<b2RevoluteJoint>(joint, JointKind::Revolute);
    return j ? j->GetMaxMotorTorque() : 0.0f;
}

// ---- distance
void SetDistanceJointFrequency(LfHandle joint, float frequency) {
    Joint* j = Of(joint, JointKind::Distance);
    if (!j || !NonNegative(frequency))
        return;
    // The field has to change before the Apply call, which reads it from the joint. If the result
    // overflows, Box2D still has the old spring, and putting the old value back keeps the getter
    // in line with it.
    const float previous = j->frequency;
    j->frequency = frequency;
    if (!ApplyDistanceSpring(j))
        j->frequency = previous;
}
void SetDistanceJointDampingRatio(LfHandle joint, float dampingRatio) {
    Joint* j = Of(joint, JointKind::Distance);
    if (!j || !NonNegative(dampingRatio))
        return;
    const float previous = j->dampingRatio;
    // While the frequency is 0 the joint is rigid and the ratio has no effect, but it is kept and
    // counts as soon as a frequency is set.
    j->dampingRatio = dampingRatio;
    if (!ApplyDistanceSpring(j))
        j->dampingRatio = previous;
}
float GetDistanceJointFrequency(LfHandle joint) {
    Joint* j = Of(joint, JointKind::Distance);
    // Reads the kept setting, since Box2D holds only the stiffness made from it.
    return j ? j->frequency : 0.0f;
}
float GetDistanceJointDampingRatio(LfHandle joint) {
    Joint* j = Of(joint, JointKind::Distance);
    return j ? j->dampingRatio : 0.0f;
}
void SetDistanceJointLength(LfHandle joint, float length) {
    Joint* j = Of(joint, JointKind::Distance);
    if (!j || !NonNegative(length))
        return;
    // The rest length changes first, because for a rigid joint ApplyDistanceSpring copies it into
    // the minimum and maximum. A springy joint keeps its open limits and only gets a new rest
    // length.
    static_cast<b2DistanceJoint*>(j->joint)->SetLength(length);
    (void)ApplyDistanceSpring(j);
}
float GetDistanceJointLength(LfHandle joint) {
    auto* j = As<b2DistanceJoint>(joint, JointKind::Distance);
    // Box2D's own value, which can differ from the one set: lengths below its linear slop are
    // raised to it.
    return j ? j->GetLength() : 0.0f;
}

// ---- prismatic
void SetPrismaticJointLimits(LfHandle joint, float lowerLimit, float upperLimit) {
    auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic);
    // These are distances along the axis, counted from where the two anchors meet; a reversed pair
    // is ignored as for the revolute joint.
    if (j && Finite({lowerLimit, upperLimit}) && lowerLimit <= upperLimit)
        j->SetLimits(lowerLimit, upperLimit);
}
void SetPrismaticJointMotorSpeed(LfHandle joint, float speed) {
    auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic);
    if (j && Finite(speed))
        j->SetMotorSpeed(speed);
}
void SetPrismaticJointMaxMotorForce(LfHandle joint, float force) {
    auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic);
    // A negative force is refused, since the solver uses the value as a bound in both directions;
    // the direction comes from the speed.
    if (j && NonNegative(force))
        j->SetMaxMotorForce(force);
}
void EnablePrismaticJointMotor(LfHandle joint, LfBool isEnabled) {
    if (auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic))
        j->EnableMotor(isEnabled != 0);
}
void EnablePrismaticJointLimits(LfHandle joint, LfBool isLimited) {
    if (auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic))
        j->EnableLimit(isLimited != 0);
}
float GetPrismaticJointUpperLimit(LfHandle joint) {
    auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic);
    return j ? j->GetUpperLimit() : 0.0f;
}
float GetPrismaticJointLowerLimit(LfHandle joint) {
    auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic);
    return j ? j->GetLowerLimit() : 0.0f;
}
LfBool IsPrismaticJointMotorEnabled(LfHandle joint) {
    auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic);
    return j && j->IsMotorEnabled() ? 1 : 0;
}
float GetPrismaticJointMotorSpeed(LfHandle joint) {
    auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic);
    return j ? j->GetMotorSpeed() : 0.0f;
}
float GetPrismaticJointMotorForce(LfHandle joint) {
    Joint* w = Of(joint, JointKind::Prismatic);
    // As with the revolute torque, the last step's impulse times the inverse time step, here
    // giving a force.
    return w ? static_cast<b2PrismaticJoint*>(w->joint)->GetMotorForce(w->world->lastInvDt) : 0.0f;
}
float GetPrismaticJointMaxMotorForce(LfHandle joint) {
    auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic);
    return j ? j->GetMaxMotorForce() : 0.0f;
}
float GetPrismaticJointSpeed(LfHandle joint) {
    auto* j = As<b2PrismaticJoint>(joint, JointKind::Prismatic);
    // Worked out by Box2D from the bodies' present velocities along the axis; it is not the motor
    // speed that was asked for.
    return j ? j->GetJointSpeed() : 0.0f;
}

// ---- pulley and gear
float GetPulleyJointLengthA(LfHandle joint) {
    auto* j = As<b2PulleyJoint>(joint, JointKind::Pulley);
    // The length given at creation, not the present distance from ground anchor to body.
    return j ? j->GetLengthA() : 0.0f;
}
float GetPulleyJointLengthB(LfHandle joint) {
    auto* j = As<b2PulleyJoint>(joint, JointKind::Pulley);
    return j ? j->GetLengthB() : 0.0f;
}
void SetGearJointRatio(LfHandle joint, float ratio) {
    auto* j = As<b2GearJoint>(joint, JointKind::Gear);
    // Zero and negative ratios are accepted here as in CreateGearJoint; a negative one reverses
    // the sense of the coupling.
    if (j && Finite(ratio))
        j->SetRatio(ratio);
}
float GetGearJointRatio(LfHandle joint) {
    auto* j = As<b2GearJoint>(joint, JointKind::Gear);
    return j ? j->GetRatio() : 0.0f;
}

// ---- wheel
void SetWheelJointMotorSpeed(LfHandle joint, float speed) {
    auto* j = As<b2WheelJoint>(joint, JointKind::Wheel);
    if (j && Finite(speed))
        j->SetMotorSpeed(speed);
}
void SetWheelJointMaxMotorTorque(LfHandle joint, float torque) {
    auto* j = As<b2WheelJoint>(joint, JointKind::Wheel);
    if (j && NonNegative(torque))
        j->SetMaxMotorTorque(torque);
}
void EnableWheelJointMotor(LfHandle joint, LfBool isEnabled) {
    if (auto* j = As<b2WheelJoint>(joint, JointKind::Wheel))
        j->EnableMotor(isEnabled != 0);
}
void SetWheelJointSpringDampingRatio(LfHandle joint, float ratio) {
    Joint* j = Of(joint, JointKind::Wheel);
    if (!j || !NonNegative(ratio))
        return;
    // Same store, apply and undo sequence as the distance setters, through ApplyWheelSpring.
    const float previous = j->dampingRatio;
    j->dampingRatio = ratio;
    if (!ApplyWheelSpring(j))
        j->dampingRatio = previous;
}
void SetWheelJointSpringFrequency(LfHandle joint, float frequency) {
    Joint* j = Of(joint, JointKind::Wheel);
    if (!j || !NonNegative(frequency))
        return;
    const float previous = j->frequency;
    // A frequency of 0 is a valid setting: it removes the suspension spring while the damping
    // ratio stays kept for later.
    j->frequency = frequency;
    if (!ApplyWheelSpring(j))
        j->frequency = previous;
}
LfBool IsWheelJointMotorEnabled(LfHandle joint) {
    auto* j = As<b2WheelJoint>(joint, JointKind::Wheel);
    return j && j->IsMotorEnabled() ? 1 : 0;
}
float GetWheelJointMotorSpeed(LfHandle joint) {
    auto* j = As<b2WheelJoint>(joint, JointKind::Wheel);
    return j ? j->GetMotorSpeed() : 0.0f;
}
float GetWheelJointMotorTorque(LfHandle joint) {
    Joint* w = Of(joint, JointKind::Wheel);
    // The torque of the motor in the last step, from its impulse and the world's lastInvDt.
    return w ? static_cast<b2WheelJoint*>(w->joint)->GetMotorTorque(w->world->lastInvDt) : 0.0f;
}
float GetWheelJointMaxMotorTorque(LfHandle joint) {
    auto* j = As<b2WheelJoint>(joint, JointKind::Wheel);
    return j ? j->GetMaxMotorTorque() : 0.0f;
}
float GetWheelJointSpringDampingRatio(LfHandle joint) {
    Joint* j = Of(joint, JointKind::Wheel);
    return j ? j->dampingRatio : 0.0f;
}
float GetWheelJointSpringFrequency(LfHandle joint) {
    Joint* j = Of(joint, JointKind::Wheel);
    return j ? j->frequency : 0.0f;
}

// ---- weld
void SetWeldJointDampingRatio(LfHandle joint, float ratio) {
    Joint* j = Of(joint, JointKind::Weld);
    if (!j || !NonNegative(ratio))
        return;
    const float previous = j->dampingRatio;
    // Has no visible effect while the frequency is 0, as ApplyWeldSpring then sets stiffness and
    // damping to 0 whatever the ratio is.
    j->dampingRatio = ratio;
    if (!ApplyWeldSpring(j))
        j->dampingRatio = previous;
}
float GetWeldJointDampingRatio(LfHandle joint) {
    Joint* j = Of(joint, JointKind::Weld);
    return j ? j->dampingRatio : 0.0f;
}
void SetWeldJointFrequency(LfHandle joint, float frequency) {
    Joint* j = Of(joint, JointKind::Weld);
    if (!j || !NonNegative(frequency))
        return;
    const float previous = j->frequency;
    // Going back to 0 makes the weld rigid again.
    j->frequency = frequency;
    if (!ApplyWeldSpring(j))
        j->frequency = previous;
}
float GetWeldJointFrequency(LfHandle joint) {
    Joint* j = Of(joint, JointKind::Weld);
    return j ? j->frequency : 0.0f;
}

// ---- friction
void SetFrictionJointMaxTorque(LfHandle joint, float torque) {
    auto* j = As<b2FrictionJoint>(joint, JointKind::Friction);
    // Torque resists relative rotation and the force below resists relative sliding; each is a
    // bound of its own, and 0 turns that part off.
    if (j && NonNegative(torque))
        j->SetMaxTorque(torque);
}
void SetFrictionJointMaxForce(LfHandle joint, float force) {
    auto* j = As<b2FrictionJoint>(joint, JointKind::Friction);
    if (j && NonNegative(force))
        j->SetMaxForce(force);
}
float GetFrictionJointMaxTorque(LfHandle joint) {
    auto* j = As<b2FrictionJoint>(joint, JointKind::Friction);
    return j ? j->GetMaxTorque() : 0.0f;
}
float GetFrictionJointMaxForce(LfHandle joint) {
    auto* j = As<b2FrictionJoint>(joint, JointKind::Friction);
    return j ? j->GetMaxForce() : 0.0f;
}

// ---- rope
float GetRopeJointMaxLength(LfHandle joint) {
    Joint* j = Of(joint, JointKind::Rope);
    return j ? j->ropeLength : 0.0f;
}
void SetRopeJointMaxLength(LfHandle joint, float length) {
    Joint* j = Of(joint, JointKind::Rope);
    if (!j || !NonNegative(length))
        return;
    auto* d = static_cast<b2DistanceJoint*>(j->joint);
    j->ropeLength = length;
    // The range is opened to its full width before the new maximum goes in, so the result does not
    // depend on the old limits: the last call can shorten the rope as well as lengthen it.
    d->SetLength(length);
    d->SetMaxLength(kHuge);
    d->SetMinLength(0.0f);
    d->SetMaxLength(length);
}

// ---- mouse
void SetMouseJointDampingRatio(LfHandle joint, float ratio) {
    Joint* j = Of(joint, JointKind::Mouse);
    if (!j || !NonNegative(ratio))
        return;
    const float previous = j->dampingRatio;
    // The mouse spring is computed again from body B's mass at the time of this call.
    j->dampingRatio = ratio;
    if (!ApplyMouseSpring(j))
        j->dampingRatio = previous;
}
void SetMouseJointFrequency(LfHandle joint, float frequency) {
    Joint* j = Of(joint, JointKind::Mouse);
    if (!j || !NonNegative(frequency))
        return;
    const float previous = j->frequency;
    j->frequency = frequency;
    if (!ApplyMouseSpring(j))
        j->frequency = previous;
}
void SetMouseJointMaxForce(LfHandle joint, float maxForce) {
    auto* j = As<b2MouseJoint>(joint, JointKind::Mouse);
    // This bounds the pull of the spring, so a heavy body may lag behind the target however high
    // the frequency is.
    if (j && NonNegative(maxForce))
        j->SetMaxForce(maxForce);
}
void SetMouseJointTarget(LfHandle joint, float targetX, float targetY) {
    auto* j = As<b2MouseJoint>(joint, JointKind::Mouse);
    // Moves the point the held spot is drawn to; the spot on the body stays the one chosen at
    // creation. Box2D wakes the body when the target changes.
    if (j && InReach({targetX, targetY}))
        j->SetTarget(b2Vec2(targetX, targetY));
}
float GetMouseJointDampingRatio(LfHandle joint) {
    Joint* j = Of(joint, JointKind::Mouse);
    return j ? j->dampingRatio : 0.0f;
}
float GetMouseJointFrequency(LfHandle joint) {
    Joint* j = Of(joint, JointKind::Mouse);
    return j ? j->frequency : 0.0f;
}
float GetMouseJointMaxForce(LfHandle joint) {
    auto* j = As<b2MouseJoint>(joint, JointKind::Mouse);
    return j ? j->GetMaxForce() : 0.0f;
}
