/*
 * Shows particles as pooled sprites. Each update first adjusts the pool to the number of records,
 * then takes sprites from the front of the active queue, places and colours them, and puts them at
 * the back. The drawer variants share this path through Draw and differ only in the colour
 * function they pass. Initialise has to come before the first update, because new sprites take
 * their image and size from the texture and system it stores.
 */
#include "physics/components/HYDrawParticleSystem.h"

#include <typeindex>

#include "framework/resources/AddressablesManager.h"
#include "physics/components/HYParticleSystem.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Transform.h"

namespace Orbina::Physics {

void HYDrawParticleSystem::Initialise(HYParticleSystem& partsys) {
    sys = Engine::Ref<HYParticleSystem>(&partsys);
    if (!DropTexture) {
        // A failed load leaves the drawer without a sprite.
        DropTexture =
            std::dynamic_pointer_cast<Engine::Sprite>(Modules::Addressable::AddressablesManager::LoadAsset(
                kDefaultDropTexture, typeid(Engine::Sprite), Modules::Addressable::LoadType::Follow));
    }
}

Engine::Ref<Engine::SpriteRenderer> HYDrawParticleSystem::CreateParticle() {
    auto object = Engine::GameObject::Create("WaterDrop").Lock();
    // Without a "Water" layer the drops stay on the default layer.
    if (const int water = Engine::LayerMask::NameToLayer("Water"); water >= 0)
        object->SetLayer(water);
    auto renderer = object->AddComponent<Engine::SpriteRenderer>().Lock();
    object->Transform()->SetParent(Transform());
    renderer->sprite = DropTexture;
    auto system = sys.Lock();
    if (DropTexture && system) {
        // The scale works out as 800 * radius / width: a texture 100 wide and a radius of 0.1 give
        // 0.8. It is set once here, so a later change of radius or texture does not reach sprites
        // that already exist.
        const float w = DropTexture->Rect().width;
        const float s = 2.0f * (2.0f / (w / 200.0f)) * system->ParticleRadius;
        object->Transform()->SetLocalScale({s, s, 1.0f});
    }
    return renderer;
}

// With 5 sprites in use, 2 hidden and 8 records, both hidden ones are shown again and one is
// created. Afterwards the active queue holds at least as many entries as there are records, which
// Draw relies on when it pops.
void HYDrawParticleSystem::UpdatePool(const std::vector<std::shared_ptr<HYParticle>>& partdata) {
    const std::size_t n = partdata.size();
    const std::size_t a = activePool.size();
    if (a < n) {
        // Counted before the loop, because the queue shrinks while i grows; comparing i with the
        // live size would stop the reuse too early.
        const std::size_t hidden = deactivePool.size();
        for (std::size_t i = 0; i < n - a; ++i) {
            if (i < hidden) {
                Engine::Ref<Engine::SpriteRenderer> sprite = std::move(deactivePool.front());
                deactivePool.pop_front();
                if (auto renderer = sprite.Lock())
                    renderer->GameObject()->SetActive(true);
                activePool.push_back(std::move(sprite));
            } else {
                activePool.push_back(CreateParticle());
            }
        }
    } else if (a > n) {
        // One sprite is hidden per call: going from 10 in use to 7 records takes three calls.
        Engine::Ref<Engine::SpriteRenderer> sprite = std::move(activePool.front());
        activePool.pop_front();
        if (auto renderer = sprite.Lock())
            renderer->GameObject()->SetActive(false);
        deactivePool.push_back(std::move(sprite));
    }
}

// Taking from the front and returning to the back leaves the sprites not drawn this time at the
// front, so they are the first to be hidden if the next call still has too many. With six sprites
// A to F and four records, A is hidden, B to E are drawn, and F is then next in line.
template <class ColorOf>
void HYDrawParticleSystem::Draw(const std::vector<std::shared_ptr<HYParticle>>& partdata, ColorOf colorOf) {
    UpdatePool(partdata);
    for (const auto& record : partdata) {
        Engine::Ref<Engine::SpriteRenderer> sprite = std::move(activePool.front());
        activePool.pop_front();
        // A sprite destroyed from outside is simply skipped.
        if (Engine::SpriteRenderer* renderer = sprite.Get()) {
            renderer->Transform()->SetPosition({record->Position.x, record->Position.y, 0.0f});
            renderer->color = colorOf(*record);
        }
        // A dead reference goes back too, so the queue keeps its length; the record it was paired
        // with is not drawn in this call.
        activePool.push_back(std::move(sprite));
    }
}

void HYDrawParticleSystem::UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata) {
    Draw(partdata, [](const HYParticle& p) { return p._Color; });
}

void HYDrawParticleSystem::UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& allpartdata,
                                           bool multi) {
    (void)multi;
    std::vector<std::shared_ptr<HYParticle>> mine;
    for (const auto& record : allpartdata) {
        if (record->UserData == DrawParticlesWithThisUserData)
            mine.push_back(record);
    }
    // This goes through the virtual overload, so a derived drawer filters by user data and still
    // uses its own colouring.
    UpdateParticles(mine);
}

// The sprites in both queues are destroyed, hidden ones included, and clearing the queues leaves
// no references to them behind.
void HYDrawParticleSystem::OnDestroy() {
    for (auto* pool : {&activePool, &deactivePool}) {
        for (const auto& sprite : *pool) {
            if (auto renderer = sprite.Lock())
                Engine::Object::Destroy(renderer->GameObject());
        }
        pool->clear();
    }
}

void FoamWeightDrawer::UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata) {
    Draw(partdata,
         [this](const HYParticle& p) { return Engine::Color::Lerp(Foam, Liquid, curve.Evaluate(p.Weight)); });
}

// With a linear curve and the default divisor 5 and threshold 0.8, weight 2.5 gives a = 0.5, which
// is 0.625 of the way from Low to Mid; weight 0.5 gives a = 0.9, halfway from Mid to High. Both
// branches meet at Mid when a equals the threshold, so the colour does not jump.
Engine::Color ThreeColorFoamWeightDrawer::ColorOf(float weight) const {
    const float a = 1.0f - curve.Evaluate(weight / divisor);
    if (a < threshold)
        return Engine::Color::Lerp(Low, Mid, a / threshold);
    return Engine::Color::Lerp(Mid, High, (a - threshold) / (1.0f - threshold));
}

void ThreeColorFoamWeightDrawer::UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata) {
    Draw(partdata, [this](const HYParticle& p) { return ColorOf(p.Weight); });
}

// At the threshold the particle keeps its own colour. With a linear curve and the defaults, weight
// 3 gives a = 0.4, halfway between c - SubtractColor and c.
Engine::Color WeightAndColorDrawer::ColorOf(const Engine::Color& c, float weight) const {
    const float a = 1.0f - curve.Evaluate(weight / divisor);
    if (a < threshold)
        return Engine::Color::Lerp(c - SubtractColor, c, a / threshold);
    return Engine::Color::Lerp(c, c + AddColor, (a - threshold) / (1.0f - threshold));
}

void WeightAndColorDrawer::UpdateParticles(const std::vector<std::shared_ptr<HYParticle>>& partdata) {
    Draw(partdata, [this](const HYParticle& p) { return ColorOf(p._Color, p.Weight); });
}

} // namespace Orbina::Physics
