// Flat C interface of the 2D physics library: rigid bodies, fixtures, shapes, joints, contacts and
// ray casts over Box2D, plus a particle-fluid solver of our own.
//
// Conventions: every object is named by an opaque handle (zero means none); handles are never
// reused, and a zero or stale handle is ignored (functions then return zero, or a result buffer
// with zero counts). Bools are 32-bit integers. Result buffers belong to the library and stay
// valid until the next call into it. Vertex arrays are float [n, x0, y0, ...]; index arrays are
// int32 [n, i1, ..., in].
#pragma once

#include <stdint.h>

#ifdef __cplusplus
// C linkage keeps the exported names unmangled, so a lookup by plain string, as the recorder does
// with dlsym, finds them. It also rules out overloads: each function needs a name of its own.
// Default visibility keeps the symbols exported even when the build hides the rest.
#define LFDLL_API extern "C" __attribute__((visibility("default")))
#else
// A C compiler has no linkage to choose, so only the visibility is left; both branches name the
// same symbols.
#define LFDLL_API __attribute__((visibility("default")))
#endif

// As wide as a pointer but not an address: the registry hands out counter values such as 0x100010.
// It must not be dereferenced, only passed back.
typedef void* LfHandle;
// A fixed width keeps both sides of the interface agreed on the argument size, which the C++ bool
// type would not promise. Pass 1 for true; the recorder logs any argument other than 0 or 1 as a
// number.
typedef int32_t LfBool;

// ---- World ----
LFDLL_API LfHandle CreateWorld(float gravityX, float gravityY);
// A time step of zero advances nothing; one below 1e-5 s or above 1 s is refused (returns 0).
LFDLL_API float StepWithParticleIterations(LfHandle world, float timeStep, int32_t velocityIterations,
                                           int32_t positionIterations, int32_t particleIterations);
LFDLL_API int32_t End(LfHandle worldPointer);
LFDLL_API LfBool GetAllowSleeping(LfHandle world);
// Box2D stops simulating bodies that have come to rest until something disturbs them. Turning this
// off for a world wakes its bodies, and steps then cost more.
LFDLL_API void SetAllowSleeping(LfHandle world, LfBool allowSleep);
// Copy both components before calling anything else. Holding this pointer across
// GetBodyLinearVelocity, for example, leaves it pointing at storage that may have been overwritten
// or moved.
LFDLL_API float* GetWorldGravity(LfHandle world);
// Box2D does not itself wake sleeping bodies when gravity changes, so a resting body may need
// SetBodyAwake before it responds.
LFDLL_API void SetWorldGravity(LfHandle world, float gravityX, float gravityY);

// ---- Bodies ----
LFDLL_API LfHandle CreateBody(LfHandle world, int32_t bodyType, float xPosition, float yPosition,
                              float angleInRadians, float linearDamping, float angularDamping,
                              LfBool allowSleep, LfBool fixedRotation, LfBool bullet, float gravityScale,
                              int32_t userData);
// Box2D destroys a body's fixtures and the joints attached to it along with the body. Drop those
// handles too, and don't delete the parts again afterwards.
LFDLL_API void DeleteBody(LfHandle worldPointer, LfHandle bodyPointer);
// Unlike the index arrays, bodyArray has no count in its first element: numbodies alone says how
// many handles may be read, so it must not exceed the array's real length.
LFDLL_API float* GetAllBodyInfo(const LfHandle* bodyArray, int32_t numbodies);
LFDLL_API float* GetBodyInfo(LfHandle body);
LFDLL_API LfBool GetBodyAwake(LfHandle body);
// In Box2D, putting a body to sleep also clears its velocities and pending forces, so waking it
// later does not resume the earlier motion.
LFDLL_API void SetBodyAwake(LfHandle body, LfBool isAwake);
LFDLL_API LfBool GetBodyActive(LfHandle body);
// An inactive Box2D body takes no part in collisions, ray casts or stepping, yet keeps its
// fixtures and joints for when it is made active again. A sleeping body, by contrast, can still be
// hit.
LFDLL_API void SetBodyActive(LfHandle body, LfBool isActive);
// Box2D recomputes the mass on a change of type, since only dynamic bodies have one, and discards
// the body's current contacts so that they are found afresh.
LFDLL_API void SetBodyType(LfHandle body, int32_t bodyType);
LFDLL_API int32_t* GetBodyContacts(LfHandle body);
// Ask for the count before fetching GetBodyContacts: calling this afterwards ends the validity of
// the buffer already returned.
LFDLL_API int32_t GetBodyContactsCount(LfHandle body);
// The body is placed, not moved, so nothing between the old and new positions is hit and it may
// start out overlapping another body. The angle is in radians, as in CreateBody.
LFDLL_API void SetBodyTransform(LfHandle bodyPointer, float xPos, float yPos, float angle);
LFDLL_API void SetBodyPosition(LfHandle bodyPointer, float xPos, float yPos);
LFDLL_API void SetBodyRotation(LfHandle bodyPointer, float angle);
// Box2D ignores a velocity given to a static body, and a nonzero one wakes a sleeping body.
LFDLL_API void SetBodyLinearVelocity(LfHandle bodyPointer, float x, float y);
LFDLL_API float* GetBodyLinearVelocity(LfHandle bodyPointer);
LFDLL_API void SetBodyAngularVelocity(LfHandle bodyPointer, float velocity);
LFDLL_API float GetBodyAngularVelocity(LfHandle bodyPointer);
// Holds 32 bits, too few for a pointer on a 64-bit platform; store an index or an identifier
// instead.
LFDLL_API int32_t GetBodyUserData(LfHandle bodyPointer);
LFDLL_API void ApplyForceToCentreOfBody(LfHandle bodyPointer, float impulseX, float impulseY);
// A force acts over the length of the step: 60 on a mass of 2 for 1/60 s changes the velocity by
// 0.5. The point is in world coordinates, and a force off the centre of mass also turns the body:
// (0, 10) applied 2 to the right of it gives a torque of 20. With wake false, Box2D leaves a
// sleeping body unaffected.
LFDLL_API void ApplyForceToBody(LfHandle bodyPointer, float forceX, float forceY, float pointX, float pointY,
                                LfBool wake);
// An impulse changes the velocity at once, whatever the step length: 60 on a mass of 2 adds 30.
// Use it for single kicks, and forces for pushes repeated every step.
LFDLL_API void ApplyLinearImpulseToBody(LfHandle bodyPointer, float impulseX, float impulseY, float pointX,
                                        float pointY, LfBool wake);
// Divided by the rotational inertia to give the change in angular velocity, so an impulse of 6 on
// an inertia of 3 adds 2 radians per second.
LFDLL_API void ApplyAngularImpulseToBody(LfHandle bodyPointer, float impulse, LfBool wake);
LFDLL_API void ApplyTorqueToBody(LfHandle bodyPointer, float torque, LfBool wake);
// Box2D gives static and kinematic bodies a mass of zero, so check before dividing by it.
LFDLL_API float GetBodyMass(LfHandle bodyPointer);
// Box2D reports inertia about the body's origin, not its centre of mass. A mass of 2 whose centre
// lies 3 from the origin adds 2 * 3 * 3 = 18 to the central value.
LFDLL_API float GetBodyInertia(LfHandle bodyPointer);
// Damping is a rate per second rather than a fraction of speed, so values above 1 are meaningful
// and the loss in one step depends on its length. Zero leaves the velocity alone.
LFDLL_API void SetBodyLinearDamping(LfHandle bodyPointer, float damping);
LFDLL_API float GetBodyLinearDamping(LfHandle bodyPointer);
LFDLL_API void SetBodyAngularDamping(LfHandle bodyPointer, float damping);
LFDLL_API float GetBodyAngularDamping(LfHandle bodyPointer);
// Multiplies the world's gravity for this body alone: with gravity -10, a scale of 0.5 gives -5,
// zero lets the body float and a negative scale makes it rise.
LFDLL_API void SetBodyGravityScale(LfHandle bodyPointer, float gravityScale);
LFDLL_API float GetBodyGravityScale(LfHandle bodyPointer);
// Bullets get continuous collision checks against other moving bodies as well, so that fast, small
// ones don't pass through them. This costs time, so keep it to the bodies that need it.
LFDLL_API void SetBodyIsBullet(LfHandle bodyPointer, LfBool isBullet);
LFDLL_API LfBool GetBodyIsBullet(LfHandle bodyPointer);
// Box2D treats such a body as having infinite rotational inertia, so torques and off-centre hits
// no longer turn it.
LFDLL_API void SetBodyFixedRotation(LfHandle bodyPointer, LfBool fixedRotation);
LFDLL_API LfBool GetBodyFixedRotation(LfHandle bodyPointer);
LFDLL_API LfHandle* GetBodyFixtures(LfHandle body);
// Call this before GetBodyFixtures, because any later call ends the validity of the returned
// handle array.
LFDLL_API int32_t GetBodyFixturesCount(LfHandle body);

// ---- Fixtures ----
LFDLL_API LfHandle AddFixture(LfHandle bodyPointer, int32_t shapeType, LfHandle shapePointer, float density,
                              float friction, float restitution, LfBool isSensor, int32_t userData);
// Two fixtures sharing a nonzero group collide if it is positive and don't if it is negative.
// Otherwise each one's mask must contain the other's category: category 2 with mask 4 meets
// category 4 with mask 0xFFFF, since 4 & 4 and 0xFFFF & 2 are both nonzero. Clearing one side's
// bit is enough to stop the pair.
LFDLL_API void SetFixtureFilterData(LfHandle fixture, int16_t groupIndex, uint16_t categoryBits,
                                    uint16_t maskBits);
// Box2D recomputes the body's mass once the fixture is gone, so removing one can shift the centre
// of mass.
LFDLL_API void DeleteFixture(LfHandle bodyPointer, LfHandle fixturePointer);
LFDLL_API float* GetFixtureInfo(LfHandle fixture);
LFDLL_API int32_t GetFixtureUserData(LfHandle fixture);
LFDLL_API int16_t GetFixtureGroupIndex(LfHandle fixture);
LFDLL_API uint16_t GetFixtureCategoryBits(LfHandle fixture);
// Unsigned, so a mask that accepts every category reads as 65535 and not as -1.
LFDLL_API uint16_t GetFixtureMaskBits(LfHandle fixture);
// Box2D takes the point in world coordinates. Edges and chains have no interior, so no point lies
// inside them.
LFDLL_API LfBool TestPoint(LfHandle fixture, float x, float y);
// A sensor detects overlap but produces no collision response, so other bodies pass through it.
LFDLL_API void SetFixtureIsSensor(LfHandle fixture, LfBool isSensor);
LFDLL_API LfBool GetFixtureIsSensor(LfHandle fixture);
// Density is mass per unit of area: a 2 by 3 box at 0.5 contributes a mass of 3.
LFDLL_API void SetFixtureDensity(LfHandle fixture, float density);
LFDLL_API float GetFixtureDensity(LfHandle fixture);
LFDLL_API void SetFixtureFriction(LfHandle fixture, float friction);
LFDLL_API float GetFixtureFriction(LfHandle fixture);
// By default Box2D uses the larger of the two touching values, so 0.2 against 0.7 bounces at 0.7.
LFDLL_API void SetFixtureRestitution(LfHandle fixture, float restitution);
LFDLL_API float GetFixtureRestitution(LfHandle fixture);

// ---- Shapes ----
LFDLL_API LfHandle GetCircleShapeDef(float radius, float centreX, float centreY);
// The count is itself a float and counts points, not numbers: a triangle is [3, 0, 0, 1, 0, 0, 1],
// seven floats. No length is passed separately, so a count that is too large makes the reader run
// past the array. Box2D polygons are convex.
LFDLL_API LfHandle GetPolygonShapeDef(const float* vertexArray);
// With loop set, the last point is joined to the first, so the first is not repeated at the end. A
// chain encloses no area and adds no mass.
LFDLL_API LfHandle GetChainShapeDef(const float* vertexArray, LfBool loop);
LFDLL_API LfHandle GetEdgeShapeDef(float x1, float y1, float x2, float y2);
LFDLL_API LfHandle GetBoxShapeDef(float width, float height, float centreX, float centreY, float angle);
// Box2D has no ellipse shape, so numberOfVertices sets how many points stand in for the curve.
LFDLL_API LfHandle GetEllipseShapeDef(float radiusX, float radiusY, float centreX, float centreY,
                                      int32_t numberOfVertices);
LFDLL_API float* GetPolyShapeCentroid(LfHandle shape);

// ---- Utility ----
LFDLL_API int32_t ReleaseShape(LfHandle shape);
// Result buffers are storage the library keeps and refills, so they must not be handed to the C
// runtime's free.
LFDLL_API int32_t ReleaseFloatArray(float* floatArray);
LFDLL_API int32_t ReleaseIntArray(int32_t* intArray);

// ---- Contacts and ray casts ----
LFDLL_API LfHandle SetContactListener(LfHandle world);
// Takes the handle that SetContactListener returned, not the world's.
LFDLL_API float* UpdateContactListener(LfHandle contactListener);
// The ray is given by its two end points, not by a direction: to look 10 units along x from (1,
// 2), pass (11, 2) as the second point.
LFDLL_API float* RaycastWorld(LfHandle world, float x1, float y1, float x2, float y2, int32_t mode,
                              LfBool shouldQueryParticleSystem);

// ---- Particle systems ----
LFDLL_API LfHandle CreateParticleSystem(LfHandle worldPointer, float radius, float damping,
                                        float gravityScale, int32_t number);
LFDLL_API LfHandle CreateParticleSystem2(LfHandle worldPointer, float radius, float damping,
                                         float gravityScale, int32_t number,
                                         float surfaceTensionNormalStrength,
                                         float surfaceTensionPressureStrength, float viscousStrength);
LFDLL_API void DeleteParticleSystem(LfHandle worldPointer, LfHandle particleSystemPointer);
LFDLL_API void SetParticleSystemIndex(LfHandle partsysPointer, int32_t userData);
LFDLL_API int32_t GetParticleIterations(float gravity, float particleRadius, float timeStep);
LFDLL_API void SetDestructionByAge(LfHandle particleSystemPointer, LfBool isSet);
LFDLL_API LfBool GetDestructionByAge(LfHandle particleSystemPointer);
LFDLL_API void SetMaxParticleCount(LfHandle particleSystemPointer, int32_t maxParticleCount);
LFDLL_API int32_t GetMaxParticleCount(LfHandle particleSystemPointer);
LFDLL_API int32_t GetNumberOfParticles(LfHandle particlePointer);
LFDLL_API float* GetParticlePositions(LfHandle particlePointer);
LFDLL_API float* GetParticlePositionsAndColors(LfHandle particlePointer);
// The flags choose the fields that are returned, so unpack the buffer with the same set that was
// asked for.
LFDLL_API float* GetParticlesDetails(LfHandle particlePointer, LfBool position, LfBool color, LfBool age,
                                     LfBool weight, LfBool velocity, LfBool userdata);
// The position and rotation place the shape, on top of any offset it was built with: a circle
// centred at (1, 0) and placed at (5, 0) lies at (6, 0), or at (5, 1) after a quarter turn.
LFDLL_API int32_t* GetParticlesInShape(LfHandle particleSystemPointer, LfHandle shapePointer, float shapeX,
                                       float shapeY, float shapeRotation);
LFDLL_API int32_t DestroyParticlesInShape(LfHandle particleSystemPointer, LfHandle shapePointer, float shapeX,
                                          float shapeY, float shapeRotation, LfBool callDestructionListener);
LFDLL_API float* GetParticleSystemBodyContacts(LfHandle particleSystemPointer);
LFDLL_API int32_t* GetParticleSystemContacts(LfHandle particleSystemPointer);
LFDLL_API void SetAllParticleFlags(LfHandle particleSystemPointer, int32_t flags);
LFDLL_API void SetParticleFlagsUpToLimit(LfHandle particleSystemPointer, int32_t flags, int32_t upToIndex);
LFDLL_API int32_t GetStuckCandidateCount(LfHandle particleSystemPointer);
LFDLL_API void SetStuckThreshold(LfHandle particleSystemPointer, int32_t iterations);
LFDLL_API void SetAllParticleLifetimes(LfHandle particleSystemPointer, float lifetime);

// ---- Particle groups ----
LFDLL_API LfHandle CreateParticleGroup(LfHandle particlePointer, int32_t types, int32_t groupTypes,
                                       float angle, float strength, float angularVelocity,
                                       float linearVelocityX, float linearVelocityY, LfHandle shape,
                                       int32_t r, int32_t g, int32_t b, int32_t a, float stride,
                                       float lifetime, int32_t userdata);
LFDLL_API void DeleteParticlesInGroup(LfHandle particleGroupPointer);
LFDLL_API void JoinParticleGroups(LfHandle particleSystemPointer, LfHandle groupAPointer,
                                  LfHandle groupBPointer);
LFDLL_API float* GetParticleGroupPosition(LfHandle particleGroupPointer);
LFDLL_API float* GetParticleGroupVelocity(LfHandle particleGroupPointer);
// The lower-case p belongs to the exported symbol, and lookup by name is case-sensitive.
LFDLL_API int32_t GetparticleGroupCount(LfHandle particleGroupPointer);
LFDLL_API void SetParticleFlagsInGroup(LfHandle particleGroupPointer, int32_t flags);
LFDLL_API void SetParticleLifetimesInGroup(LfHandle particleGroupPointer, float lifetime);
LFDLL_API void ApplyForceToParticleGroup(LfHandle particleGroupPointer, float forceX, float forceY);
LFDLL_API void ApplyLinearImpulseToParticleGroup(LfHandle particleGroupPointer, float impulseX,
                                                 float impulseY);
LFDLL_API LfBool AreParticlesInGroup(LfHandle particleGroupPointer, const int32_t* indexArray);

// ---- Particles ----
LFDLL_API void CreateParticleInSystem(LfHandle systemPointer, int32_t flags, float positionX, float positionY,
                                      float velocityX, float velocityY, int32_t r, int32_t g, int32_t b,
                                      int32_t a, float lifetime);
// The leading count leaves itself out: [3, 4, 7, 9] selects three particles and takes four
// integers. These are indices, not handles, so the rule that handles are never reused does not
// cover them.
LFDLL_API void ApplyForceToSelectedParticles(LfHandle particleSystemPointer, const int32_t* indexArray,
                                             float forceX, float forceY);
LFDLL_API void ApplyLinearImpulseToSelectedParticles(LfHandle particleSystemPointer,
                                                     const int32_t* indexArray, float impulseX,
                                                     float impulseY);
LFDLL_API float* GetSelectedParticlesDetails(LfHandle particlePointer, const int32_t* indexArray,
                                             LfBool position, LfBool color, LfBool age, LfBool weight,
                                             LfBool velocity, LfBool userdata);
LFDLL_API void SetSelectedParticleColor(LfHandle particleSystemPointer, const int32_t* indexArray, int32_t r,
                                        int32_t g, int32_t b, int32_t a);
// One value goes to the whole selection; distinct values need a call for each.
LFDLL_API void SetSelectedParticleUserData(LfHandle particleSystemPointer, const int32_t* indexArray,
                                           int32_t userData);
LFDLL_API void SetSelectedParticleFlags(LfHandle particleSystemPointer, const int32_t* indexArray,
                                        int32_t flags);
LFDLL_API void DestroySelectedParticles(LfHandle particleSystemPointer, const int32_t* indexArray);
LFDLL_API void ExplodeSelectedParticles(LfHandle particleSystemPointer, const int32_t* indexArray,
                                        float centreX, float centreY, float strength);

// ---- Joints ----
LFDLL_API LfHandle CreateRevoluteJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX,
                                       float anchorAY, float anchorBX, float anchorBY,
                                       LfBool collideConnected);
LFDLL_API LfHandle CreateDistanceJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX,
                                       float anchorAY, float anchorBX, float anchorBY, float length,
                                       LfBool collideConnected);
LFDLL_API LfHandle CreatePrismaticJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX,
                                        float anchorAY, float anchorBX, float anchorBY, float axisX,
                                        float axisY, LfBool collideConnected);
// Box2D keeps lengthA + ratio * lengthB constant: with ratio 2 and lengths 4 and 3 the total is
// 10, so when side A grows to 6, side B shrinks to 2. The ratio must not be zero.
LFDLL_API LfHandle CreatePulleyJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float groundAnchorAX,
                                     float groundAanchorAY, float groundAnchorBX, float groundAanchorBY,
                                     float anchorAX, float anchorAY, float anchorBX, float anchorBY,
                                     float ratio, float lengthA, float lengthB, LfBool collideConnect);
// Both joints must exist first, and each flag must match its joint, since an opaque handle doesn't
// show its type. Box2D's gear refers to the two joints, so delete the gear before either of them.
LFDLL_API LfHandle CreateGearJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, LfHandle jointA,
                                   LfBool isJointARevolute, LfHandle jointB, LfBool isJointBRevolute,
                                   float ratio, LfBool collideConnected);
LFDLL_API LfHandle CreateWheelJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX,
                                    float anchorAY, float anchorBX, float anchorBY, float axisA, float axisB,
                                    LfBool collideConnect);
LFDLL_API LfHandle CreateWeldJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX,
                                   float anchorAY, float anchorBX, float anchorBY, LfBool collideConnected);
LFDLL_API LfHandle CreateFrictionJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX,
                                       float anchorAY, float anchorBX, float anchorBY,
                                       LfBool collideConnected);
// Only the greatest distance is limited; a slack rope exerts nothing.
LFDLL_API LfHandle CreateRopeJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float anchorAX,
                                   float anchorAY, float anchorBX, float anchorBY, float maxLength,
                                   LfBool collideConnect);
// Box2D pulls bodyB towards the target; bodyA is commonly a static ground body.
LFDLL_API LfHandle CreateMouseJoint(LfHandle world, LfHandle bodyA, LfHandle bodyB, float targetX,
                                    float targetY, LfBool collideConnected);
LFDLL_API float DeleteJoint(LfHandle world, LfHandle joint);
LFDLL_API LfBool GetJointCollideConnected(LfHandle joint);
// Box2D subtracts the new origin from world points a joint stores, such as a mouse target: (10, 4)
// shifted by (3, 1) becomes (7, 3).
LFDLL_API void ShiftJointOrigin(LfHandle joint, float x, float y);

// Angles in radians, with lower not above upper. Box2D enforces them only while limits are
// enabled.
LFDLL_API void SetRevoluteJointLimits(LfHandle joint, float lowerLimit, float upperLimit);
LFDLL_API void SetRevoluteJointMotorSpeed(LfHandle joint, float speed);
// The motor needs a torque above zero as well as being enabled; otherwise the speed set has no
// effect.
LFDLL_API void SetRevoluteJointMaxMotorTorque(LfHandle joint, float torque);
LFDLL_API void EnableRevoluteJointMotor(LfHandle joint, LfBool isEnabled);
LFDLL_API void EnableRevoluteJointLimits(LfHandle joint, LfBool isLimited);
LFDLL_API float GetRevoluteJointUpperLimit(LfHandle joint);
LFDLL_API float GetRevoluteJointLowerLimit(LfHandle joint);
LFDLL_API LfBool IsRevoluteJointMotorEnabled(LfHandle joint);
LFDLL_API float GetRevoluteJointMotorSpeed(LfHandle joint);
LFDLL_API float GetRevoluteJointMotorTorque(LfHandle joint);
LFDLL_API float GetRevoluteJointMaxMotorTorque(LfHandle joint);

// Zero makes the Box2D joint rigid. Keep it below half the step rate: under 30 Hz at 60 steps per
// second.
LFDLL_API void SetDistanceJointFrequency(LfHandle joint, float frequency);
// Has no unit: zero keeps oscillating, 1 is critical damping.
LFDLL_API void SetDistanceJointDampingRatio(LfHandle joint, float dampingRatio);
LFDLL_API float GetDistanceJointFrequency(LfHandle joint);
LFDLL_API float GetDistanceJointDampingRatio(LfHandle joint);
LFDLL_API void SetDistanceJointLength(LfHandle joint, float length);
LFDLL_API float GetDistanceJointLength(LfHandle joint);

// Distances along the joint's axis, not angles, with lower not above upper.
LFDLL_API void SetPrismaticJointLimits(LfHandle joint, float lowerLimit, float upperLimit);
LFDLL_API void SetPrismaticJointMotorSpeed(LfHandle joint, float speed);
LFDLL_API void SetPrismaticJointMaxMotorForce(LfHandle joint, float force);
LFDLL_API void EnablePrismaticJointMotor(LfHandle joint, LfBool isEnabled);
LFDLL_API void EnablePrismaticJointLimits(LfHandle joint, LfBool isLimited);
LFDLL_API float GetPrismaticJointUpperLimit(LfHandle joint);
LFDLL_API float GetPrismaticJointLowerLimit(LfHandle joint);
LFDLL_API LfBool IsPrismaticJointMotorEnabled(LfHandle joint);
LFDLL_API float GetPrismaticJointMotorSpeed(LfHandle joint);
LFDLL_API float GetPrismaticJointMotorForce(LfHandle joint);
LFDLL_API float GetPrismaticJointMaxMotorForce(LfHandle joint);
LFDLL_API float GetPrismaticJointSpeed(LfHandle joint);

LFDLL_API float GetPulleyJointLengthA(LfHandle joint);
LFDLL_API float GetPulleyJointLengthB(LfHandle joint);
LFDLL_API void SetGearJointRatio(LfHandle joint, float ratio);
LFDLL_API float GetGearJointRatio(LfHandle joint);

LFDLL_API void SetWheelJointMotorSpeed(LfHandle joint, float speed);
LFDLL_API void SetWheelJointMaxMotorTorque(LfHandle joint, float torque);
LFDLL_API void EnableWheelJointMotor(LfHandle joint, LfBool isEnabled);
LFDLL_API void SetWheelJointSpringDampingRatio(LfHandle joint, float ratio);
// Zero turns the suspension spring off in Box2D.
LFDLL_API void SetWheelJointSpringFrequency(LfHandle joint, float frequency);
LFDLL_API LfBool IsWheelJointMotorEnabled(LfHandle joint);
LFDLL_API float GetWheelJointMotorSpeed(LfHandle joint);
LFDLL_API float GetWheelJointMotorTorque(LfHandle joint);
LFDLL_API float GetWheelJointMaxMotorTorque(LfHandle joint);
LFDLL_API float GetWheelJointSpringDampingRatio(LfHandle joint);
LFDLL_API float GetWheelJointSpringFrequency(LfHandle joint);

LFDLL_API void SetWeldJointDampingRatio(LfHandle joint, float ratio);
LFDLL_API float GetWeldJointDampingRatio(LfHandle joint);
// Zero keeps the weld rigid; above zero it bends like a rotational spring.
LFDLL_API void SetWeldJointFrequency(LfHandle joint, float frequency);
LFDLL_API float GetWeldJointFrequency(LfHandle joint);

LFDLL_API void SetFrictionJointMaxTorque(LfHandle joint, float torque);
LFDLL_API void SetFrictionJointMaxForce(LfHandle joint, float force);
LFDLL_API float GetFrictionJointMaxTorque(LfHandle joint);
LFDLL_API float GetFrictionJointMaxForce(LfHandle joint);

LFDLL_API float GetRopeJointMaxLength(LfHandle joint);
LFDLL_API void SetRopeJointMaxLength(LfHandle joint, float length);

LFDLL_API void SetMouseJointDampingRatio(LfHandle joint, float ratio);
LFDLL_API void SetMouseJointFrequency(LfHandle joint, float frequency);
// Must exceed the weight to lift a body: over 20 for a mass of 2 under gravity 10.
LFDLL_API void SetMouseJointMaxForce(LfHandle joint, float maxForce);
LFDLL_API void SetMouseJointTarget(LfHandle joint, float targetX, float targetY);
LFDLL_API float GetMouseJointDampingRatio(LfHandle joint);
LFDLL_API float GetMouseJointFrequency(LfHandle joint);
LFDLL_API float GetMouseJointMaxForce(LfHandle joint);
