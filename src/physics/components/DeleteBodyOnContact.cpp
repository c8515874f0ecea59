#include "physics/components/DeleteBodyOnContact.h"

#include <vector>

#include "physics/components/HYBody.h"
#include "physics/components/HYManager.h"
#include "platform/engine/Debug.h"

namespace Orbina::Physics {

void DeleteBodyOnContact::Start() {
    bod = GetComponent<HYBody>();
    lpman = Engine::Object::FindObjectOfType<HYManager>();
    if (auto manager = lpman.Lock(); manager && !manager->UseContactListener)
        Engine::Debug::LogError(
            "This body destroyer needs 'Use Contact Listener' in the HYManager component in "
            "this scene to be set to reue in order to work");
}

void DeleteBodyOnContact::FixedUpdate() {
    auto manager = lpman.Lock();
    auto body = bod.Lock();
    // A body never created has no index of its own to match.
    if (!manager || !body || !body->Initialised || !manager->ContactListener())
        return;
    const auto& contacts = manager->ContactListener()->FixtureFixtureContacts;
    if (!contacts)
        return;
    // A deletion removes the body from the manager's map, so later records naming it are skipped.
    const std::vector<HYContactFixFix> records = *contacts;
    const std::int32_t own = body->myIndex();
    for (const HYContactFixFix& record : records) {
        if (record.BodyAIndex == own) {
            if (HYBody* other = manager->FindBody(record.BodyBIndex))
                other->Delete();
        }
        if (record.BodyBIndex == own) {
            if (HYBody* other = manager->FindBody(record.BodyAIndex))
                other->Delete();
        }
    }
}

} // namespace Orbina::Physics
