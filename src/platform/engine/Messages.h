#pragma once
// Engine messages to the behaviours of one object: the engine calls the handler interface on
// every enabled behaviour of the object that implements it, in component order, as it was when
// the message began; an exception is logged and the next behaviour still gets the message.

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectLifecycle.h"

namespace Engine {

class Messages {
public:
    Messages() = delete;

    template <class H>
    static void Send(const GameObject& go, const std::function<void(H&)>& call) {
        std::vector<std::shared_ptr<H>> targets;
        for (const auto& b : go.GetComponents<Behaviour>()) {
            auto behaviour = b.Lock();
            if (behaviour && behaviour->IsActiveAndEnabled())
                if (auto h = std::dynamic_pointer_cast<H>(behaviour))
                    targets.push_back(std::move(h));
        }
        for (const auto& h : targets) {
            auto asBehaviour = std::dynamic_pointer_cast<Behaviour>(h);
            if (asBehaviour && asBehaviour->IsActiveAndEnabled())
                ObjectLifecycle::Guard([&] { call(*h); });
        }
    }
};

} // namespace Engine
