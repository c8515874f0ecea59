#pragma once
// The rigid-body component: one native body in its manager's world. The native body starts at
// angle 0; the object's own rotation at creation (StartRotation) is added back to every pose copied.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "physics/components/HYContactListener.h"
#include "physics/components/HYPhysicsTypes.h"
#include "physics/components/HYThing.h"
#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Physics {

class HYManager;
class HYFixture;

class HYBody : public HYThing {
public:
    using Handler = std::function<void(const HYContactFixFix&)>;

    HYBodyTypes BodyType = HYBodyTypes::Static;
    float LinearDamping = 0.1f;
    float AngularDamping = 0.1f;
    bool AllowSleep = true;
    bool FixedRotation = false;
    bool IsBullet = false;
    float GravityScale = 1.0f;
    bool SpawnOnPlay = true;
    bool Initialised = false;
    Engine::Ref<HYManager> lpman;
    float StartRotation = 0.0f;
    Engine::Vector3 StartRotationInWorld;
    float diff = 0.0f;
    std::int32_t fixturesIndex = 0;
    // The body's fixtures by fixture index.
    std::map<std::int32_t, Engine::Ref<HYFixture>> myFixtures;
    Handler listener;

    std::int32_t myIndex() const { return myIndex_; }
    void SetmyIndex(std::int32_t index) { myIndex_ = index; }

    // Creates the native body, then every fixture component of the object in component order.
    void Initialise(HYManager& manager);
    // Stores the fixture under the next fixture index and returns that index.
    std::int32_t AddFixture(HYFixture& fixture);
    void RemoveFixture(std::int32_t index) { myFixtures.erase(index); }
    float GetDiff() const { return diff; }
    bool shouldUpdate() const;
    void HYmanUpdate(float x, float y, float ang);
    Engine::Color GetColor() const;
    std::vector<std::int32_t> GetContacts() const;
    void ApplyForceToCentreOfBody(const Engine::Vector2& force);
    void ApplyAngularImpulseToBody(float impulse, bool awake);
    void ApplyForceToBody(const Engine::Vector2& force, const Engine::Vector2& position, bool wake);
    void SetBodyTransform(const Engine::Vector3& position, const Engine::Vector3& rotation);
    void RegisterHandler(Handler callback) { listener = std::move(callback); }
    // Clears the handler whichever callback is passed: a body has one handler only.
    void UnRegisterHandler(const Handler& callback) {
        (void)callback;
        listener = nullptr;
    }
    void InvokeHandle(const HYContactFixFix& record);
    void Delete() override;
    void DeleteBody();

    void FixedUpdate() override;

private:
    std::int32_t myIndex_ = 0;
};

ORBINA_TYPE(HYBody, "Orbina.Physics.HYBody", "orbina_physics_components") {
    t.Base<HYThing>();
    ORBINA_FIELD(BodyType);
    ORBINA_FIELD(LinearDamping);
    ORBINA_FIELD(AngularDamping);
    ORBINA_FIELD(AllowSleep);
    ORBINA_FIELD(FixedRotation);
    ORBINA_FIELD(IsBullet);
    ORBINA_FIELD(GravityScale);
    ORBINA_FIELD(SpawnOnPlay);
    ORBINA_PROPERTY(myIndex);
    ORBINA_FIELD(Initialised);
    ORBINA_FIELD(StartRotation);
    ORBINA_FIELD(StartRotationInWorld);
    ORBINA_METHOD(GetDiff);
    ORBINA_METHOD(shouldUpdate);
    ORBINA_METHOD(GetColor);
    ORBINA_METHOD(GetContacts);
    ORBINA_METHOD(ApplyForceToCentreOfBody);
    ORBINA_METHOD(ApplyAngularImpulseToBody);
    ORBINA_METHOD(ApplyForceToBody);
    ORBINA_METHOD(SetBodyTransform);
    ORBINA_METHOD(RegisterHandler);
    ORBINA_METHOD(UnRegisterHandler);
    ORBINA_METHOD(DeleteBody);
    ORBINA_METHOD(RemoveFixture);
}

} // namespace Orbina::Physics
