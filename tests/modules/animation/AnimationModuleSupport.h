#pragma once
// A catalog of clips ("Assets/Anim/<name>.anim", each with a marker at its start that calls
// DoStringAction with its name) and an animated object to play them on.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/resources/ResourcesFixture.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/animation/AnimationTestSupport.h"
#include "platform/engine/animation/Animator.h"

namespace AnimationModuleTests {

using AnimationTests::ClipReceiver;

inline std::string ClipKey(const std::string& name) {
    return "Assets/Anim/" + name + ".anim";
}

class AnimationModuleTest : public ResourcesTesting::CatalogTest {
protected:
    // Clips of 1 s (those named in `looping` loop).
    void BuildClips(const std::vector<std::string>& names) {
        Files files;
        for (const auto& name : names) {
            files["anim"][ClipKey(name)] =
                R"({"length": 1, "events": [{"time": 0, "functionName": "DoStringAction", "stringParameter": ")" +
                name + R"("}]})";
        }
        Build(files);
    }

    // An active object with an animator and a marker receiver, under `parent` when given.
    std::shared_ptr<Engine::GameObject>
    Animated(const std::string& name, const std::shared_ptr<Engine::GameObject>& parent = nullptr) {
        auto go = Engine::GameObject::Create(name).Lock();
        if (parent) {
            go->Transform()->SetParent(parent->Transform(), false);
        }
        go->AddComponent<Engine::Animator>();
        go->AddComponent<ClipReceiver>();
        return go;
    }

    static std::vector<std::string> Calls(const std::shared_ptr<Engine::GameObject>& go) {
        return go->GetComponent<ClipReceiver>()->calls;
    }
};

} // namespace AnimationModuleTests
