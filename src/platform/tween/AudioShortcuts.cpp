/*
 * Starts volume fades on audio sources and ends running tweens by their target. DOFade builds a
 * tween from a getter and a setter and files it in one shared table under the source's instance
 * id; DOKill looks tweens up there by that id.
 */
#include "platform/tween/AudioShortcuts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/tween/Tweening.h"

namespace Tween {

namespace {

// The weak pointer keeps the table from prolonging a tween's life.
struct Filed {
    int target;
    std::weak_ptr<Tween> tween;
};

// Main thread only, as every tween.
std::vector<Filed>& Table() {
    static std::vector<Filed> table;
    return table;
}

void File(int target, const std::shared_ptr<Tween>& tween) {
    auto& table = Table();
    // Finished tweens of every target are swept out here, so the table does not grow with each
    // fade ever started.
    std::erase_if(table, [](const Filed& f) {
        auto t = f.tween.lock();
        return !t || !t->IsActive();
    });
    table.push_back({target, tween});
}

} // namespace

std::shared_ptr<FloatTweener> AudioShortcuts::DOFade(const std::shared_ptr<Engine::AudioSource>& target,
                                                     float endValue, float duration) {
    if (!target) {
        throw Runtime::ArgumentNullException("target");
    }
    // The getter and setter hold the source weakly, so they do not keep it alive; once it is gone
    // they read 0 and write nothing.
    std::weak_ptr<Engine::AudioSource> weak = target;
    auto tween = Tweening::To(
        [weak] {
            auto source = weak.lock();
            return source && !source->IsDestroyed() ? source->volume() : 0.0f;
        },
        [weak](float value) {
            auto source = weak.lock();
            if (source && !source->IsDestroyed()) {
                source->Setvolume(value);
            }
        },
        endValue, duration);
    // A source destroyed while the fade runs ends the fade.
    tween->SetTarget(Engine::Ref<Engine::Object>(std::static_pointer_cast<Engine::Object>(target)));
    File(target->GetInstanceID(), tween);
    return tween;
}

int AudioShortcuts::DOKill(const Engine::Object& object, bool complete) {
    const int target = object.GetInstanceID();
    // The tweens are collected and their entries removed before the first Kill, so nothing walks
    // the table if a kill leads to new filings. The strong pointers keep each tween alive until
    // the loop ends.
    std::vector<std::shared_ptr<Tween>> running;
    for (const auto& f : Table()) {
        auto t = f.tween.lock();
        if (f.target == target && t && t->IsActive()) {
            running.push_back(std::move(t));
        }
    }
    std::erase_if(Table(), [target](const Filed& f) { return f.target == target; });
    for (const auto& t : running) {
        t->Kill(complete);
    }
    return static_cast<int>(running.size());
}

} // namespace Tween
