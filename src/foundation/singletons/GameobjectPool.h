#pragma once
// A pool of scene objects made by a GameobjectFactory, optionally reset when they come back.
// Main thread only.

#include <memory>

#include "foundation/singletons/GameobjectFactory.h"
#include "foundation/singletons/PoolObject.h"
#include "platform/engine/GameObject.h"

namespace Orbina::Pool {

class GameobjectPool : public PoolObject<Engine::Ref<Engine::GameObject>> {
    using Base = PoolObject<Engine::Ref<Engine::GameObject>>;

public:
    GameobjectPool() = default;
    explicit GameobjectPool(std::shared_ptr<GameobjectFactory> factory);

    using Base::Request;
    using Base::Return;

    std::shared_ptr<Factory::IFactory<Engine::Ref<Engine::GameObject>>> Factory() const override;
    // Keeps the factory when it is a GameobjectFactory; anything else leaves the pool without one.
    void SetFactory(std::shared_ptr<Factory::IFactory<Engine::Ref<Engine::GameObject>>> factory) override;

    // Puts the member back; with IsRest it is reset (Rest) as well.
    void Return(Engine::Ref<Engine::GameObject> member) override;

    // Deactivates the member, renames it "GameObject" and puts it at the world origin, unrotated.
    virtual void Rest(const Engine::Ref<Engine::GameObject>& member);
    // Destroys the member; it is taken out of the pool (when it was there) so that it is never
    // handed out again.
    virtual void Destroy(const Engine::Ref<Engine::GameObject>& member);

    // Reset members when they come back.
    bool IsRest = false;

protected:
    std::shared_ptr<GameobjectFactory> _factory;
};

} // namespace Orbina::Pool
