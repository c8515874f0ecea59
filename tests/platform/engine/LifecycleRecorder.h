/*
 * Records engine callbacks as text so that tests can compare their order. Each override of the
 * recorder appends one entry to a list shared with the test, and several recorders may share one
 * list, which then shows how their calls interleave. TagsOf filters such a list by callback and
 * returns the tags that received it.
 */
#pragma once
// A behaviour that writes each callback it receives, as "<tag>.<Callback>", into a shared list.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"

namespace EngineTests {

using Calls = std::vector<std::string>;

class Recorder : public Engine::Behaviour {
public:
    // The list is held by shared pointer, so a test can still read it after the component is
    // destroyed, and a copied recorder writes to the same list.
    Recorder(std::shared_ptr<Calls> calls, std::string tag)
        : calls_(std::move(calls)), tag_(std::move(tag)) {}

    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override { Add("Update"); }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }
    // The argument is part of the entry, so TagsOf must be asked for "Focus(true)", not "Focus".
    void OnApplicationFocus(bool focus) override { Add(focus ? "Focus(true)" : "Focus(false)"); }
    void OnApplicationPause(bool paused) override { Add(paused ? "Pause(true)" : "Pause(false)"); }
    void OnApplicationQuit() override { Add("Quit"); }

    const std::string& Tag() const { return tag_; }

private:
    void Add(const char* what) { calls_->push_back(tag_ + "." + what); }

    std::shared_ptr<Calls> calls_;
    std::string tag_;
};

// The calls of one kind ("Update", ...) in the list, in order, as their tags.
inline std::vector<std::string> TagsOf(const Calls& calls, const std::string& what) {
    std::vector<std::string> tags;
    for (const auto& c : calls) {
        // Splits at the last dot, so a tag may contain dots itself: "a.b.Update" gives the tag
        // "a.b". The comparison covers the whole name, so "Update" does not pick up "LateUpdate".
        auto dot = c.rfind('.');
        if (c.substr(dot + 1) == what) {
            tags.push_back(c.substr(0, dot));
        }
    }
    return tags;
}

} // namespace EngineTests
