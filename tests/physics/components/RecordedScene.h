#pragma once
// The test fixture of scenes stepped through the recording build of the physics library.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "physics/api/HYNativeLibrary.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

namespace PhysicsTesting {

// A scene whose physics calls go through the recording build of the library (which forwards them
// to the real one), with the calls read back line by line.
class RecordedScene : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        if (Orbina::Physics::HYNativeLibrary::IsLoaded() &&
            Orbina::Physics::HYNativeLibrary::LibraryPath() != PHYSICS_RECORDING_LIBRARY)
            GTEST_SKIP() << "the binding opened another library in this process";
        Orbina::Physics::HYNativeLibrary::SetLibraryPath(PHYSICS_RECORDING_LIBRARY);
        library_ = dlopen(PHYSICS_RECORDING_LIBRARY, RTLD_NOW);
        ASSERT_NE(library_, nullptr) << dlerror();
        text_ = reinterpret_cast<const char* (*)()>(dlsym(library_, "LfRecording_Text"));
        clear_ = reinterpret_cast<void (*)()>(dlsym(library_, "LfRecording_Clear"));
        ASSERT_TRUE(text_ && clear_);
        clear_();
        Engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
    }
    void TearDown() override {
        if (library_)
            dlclose(library_);
    }

    // The calls recorded since the last Take, one per line.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        std::istringstream in(text_());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        clear_();
        return lines;
    }
    bool AnyCall() const { return *text_() != '\0'; }

    std::shared_ptr<Orbina::Physics::HYBody> Body(Engine::Vector3 position,
                                                  Orbina::Physics::HYBodyTypes type) {
        auto object = Engine::GameObject::Create("body").Lock();
        object->Transform()->SetPosition(position);
        auto body = object->AddComponent<Orbina::Physics::HYBody>().Lock();
        body->BodyType = type;
        return body;
    }
    std::shared_ptr<Orbina::Physics::HYManager> Manager(bool contacts) {
        managerObject_ = Engine::GameObject::Create("HYManager").Lock();
        managerObject_->SetActive(false);
        auto manager = managerObject_->AddComponent<Orbina::Physics::HYManager>().Lock();
        manager->UseContactListener = contacts;
        return manager;
    }
    void Wake() { managerObject_->SetActive(true); }

    std::shared_ptr<Engine::GameObject> managerObject_;

private:
    void* library_ = nullptr;
    const char* (*text_)() = nullptr;
    void (*clear_)() = nullptr;
};

} // namespace PhysicsTesting
