/* A stand-in for the physics library that exports only a few of its functions. It records what
 * the binding passes and hands back buffers that a test scripts, so tests can see the boundary
 * itself: what crosses it, what never reaches it, and what a missing function does. */
#include <stdint.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static float floats[64];
static int32_t ints[64];
static int32_t calls;
static int32_t lastInt;
static const void* lastPointer;
static int32_t awakeResult;

/* ---- test hooks ---- */
EXPORT void ScriptedPhysics_SetFloats(const float* words, int32_t count) {
    memcpy(floats, words, (size_t)count * sizeof(float));
}
EXPORT void ScriptedPhysics_SetInts(const int32_t* words, int32_t count) {
    memcpy(ints, words, (size_t)count * sizeof(int32_t));
}
EXPORT void ScriptedPhysics_SetBoolResult(int32_t value) {
    awakeResult = value;
}
EXPORT int32_t ScriptedPhysics_Calls(void) {
    return calls;
}
EXPORT int32_t ScriptedPhysics_LastInt(void) {
    return lastInt;
}
EXPORT const void* ScriptedPhysics_LastPointer(void) {
    return lastPointer;
}

/* ---- the few contract functions it has ---- */
EXPORT void* CreateWorld(float gravityX, float gravityY) {
    ++calls;
    lastInt = (int32_t)(gravityX + gravityY);
    return (void*)(intptr_t)0x5a0;
}
EXPORT int32_t End(void* worldPointer) {
    ++calls;
    lastPointer = worldPointer;
    return 7;
}
EXPORT int32_t GetAllowSleeping(void* world) {
    ++calls;
    lastPointer = world;
    return awakeResult;
}
EXPORT void SetAllowSleeping(void* world, int32_t allowSleep) {
    ++calls;
    lastPointer = world;
    lastInt = allowSleep;
}
EXPORT void* GetPolygonShapeDef(const float* vertexArray) {
    ++calls;
    lastPointer = vertexArray;
    return (void*)(intptr_t)0x5a1;
}
EXPORT void ApplyForceToSelectedParticles(void* particleSystemPointer, const int32_t* indexArray,
                                          float forceX, float forceY) {
    (void)particleSystemPointer;
    (void)forceX;
    (void)forceY;
    ++calls;
    lastPointer = indexArray;
}
EXPORT float* GetAllBodyInfo(void* const* bodyArray, int32_t numbodies) {
    ++calls;
    lastPointer = bodyArray;
    lastInt = numbodies;
    return floats;
}
EXPORT float* UpdateContactListener(void* contactListener) {
    (void)contactListener;
    ++calls;
    return floats;
}
EXPORT int32_t* GetBodyContacts(void* body) {
    (void)body;
    ++calls;
    return ints;
}
