#pragma once
// A frame-rate and memory read-out in the text of its object, refreshed at most every 0.05 s of
// real time while shown. A long press on the detector found on its parent (or among the parent's
// descendants) shows or hides it, and every change is announced on the event bus under
// "DebugInfo" with the payload {"ShowDebug": <shown>}. Without a text on its object it warns and
// disables itself. Once started, its object is kept across scene loads.

#include <cstdint>
#include <string>

#include "framework/tools/TouchTools.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Tools {

class DebugInfo : public Engine::Behaviour {
public:
    // The name of CustomEventMsg::DebugInfo, under which the shown state is announced.
    static constexpr const char* kEventName = "DebugInfo";

    float m_lastUpdateShowTime = 0.0f;
    const float m_updateTime = 0.05f;
    int m_frames = 0;
    float m_frameDeltaTime = 0.0f;
    float m_FPS = 0.0f;
    bool isShow = true;
    Engine::Ref<DILongPress> _diLongPress;
    Engine::Ref<Engine::Text> _text;
    std::int64_t _maxAllocatedMemory = 0;
    float _maxReservedMemory = 0.0f;

    DebugInfo() = default;
    DebugInfo(const DebugInfo& other) : Behaviour(other) {}

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Shows or hides the read-out and announces the new state.
    void OnHandle();
    // Empties the text while hidden.
    void HandleText();
    // Applies a {"ShowDebug": bool} payload; any other text changes nothing.
    void OnHandleDebugInfo(const std::string& data);

    // The read-out being composed (one builder for every refresh).
    const std::string& Text() const { return m_debugino; }

private:
    void Refresh();

    std::string m_debugino;
};

ORBINA_TYPE(DebugInfo, "Orbina.Framework.Tools.DebugInfo", "orbina_framework_tools") {
    t.Base<Engine::Object>();
}

} // namespace Orbina::Framework::Tools
