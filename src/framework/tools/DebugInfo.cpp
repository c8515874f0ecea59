/*
 * Shows frame rate and memory figures in a text component and lets a long press switch them on and
 * off. Awake finds the text and the press source, Update counts frames, and once per interval
 * Refresh rebuilds the whole text. The flag isShow controls all of this: a press flips it,
 * announces it as a JSON event and feeds the same JSON to the handler that applies it.
 */
#include "framework/tools/DebugInfo.h"

#include <algorithm>

#include "foundation/json/OBJson.h"
#include "hostbridge/events/CustomEventListener.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Profiler.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/Format.h"

namespace Orbina::Framework::Tools {

using namespace Engine;
using Modules::EventListener::CustomEventListener;

namespace {

// Real time ignores the game's time scale, so the figures stay right while the game is paused or
// slowed.
float RealTime() {
    return static_cast<float>(Time::RealtimeSinceStartup());
}

// Bytes to whole MiB, each division truncating.
std::int64_t Mebibytes(std::int64_t bytes) {
    // For example 1572864 bytes become 1536 KiB and then 1, not 1.5.
    return bytes / 1024 / 1024;
}

} // namespace

void DebugInfo::Awake() {
    Application::SetTargetFrameRate(60);
    _text = GetComponent<Engine::Text>();
    if (!_text.Lock()) {
        Debug::LogWarning("FPSCounter requires a GUIText component.");
        // Returning here also skips the long-press binding, so without a text the display cannot
        // be toggled by a press.
        SetEnabled(false);
        return;
    }
    // The press source is looked up from the parent down, so it may sit on a sibling object.
    auto parent = Transform().Lock()->Parent().Lock();
    if (parent) {
        _diLongPress = parent->GetComponentInChildren<DILongPress>();
    }
    if (auto press = _diLongPress.Lock()) {
        press->onLongPress().Add(DILongPress::ButtonClickedEvent::Handler::Bind(this, &DebugInfo::OnHandle));
    }
}

void DebugInfo::OnDestroy() {
    if (auto press = _diLongPress.Lock()) {
        // Binds the same object and method again, since Remove has to find the handler that Awake
        // added. Leaving it in place would let a press call a destroyed object.
        press->onLongPress().Remove(
            DILongPress::ButtonClickedEvent::Handler::Bind(this, &DebugInfo::OnHandle));
    }
}

void DebugInfo::Start() {
    Object::DontDestroyOnLoad(Ref<Object>(GameObject().Lock()));
    m_lastUpdateShowTime = RealTime();
}

void DebugInfo::Update() {
    if (!isShow) {
        return;
    }
    ++m_frames;
    if (RealTime() - m_lastUpdateShowTime < m_updateTime) {
        return;
    }
    // Uses the time really passed, which can exceed the interval. 30 frames in 0.5 s give 60 FPS
    // and 0.0167 s a frame.
    const float elapsed = RealTime() - m_lastUpdateShowTime;
    m_FPS = static_cast<float>(m_frames) / elapsed;
    m_frameDeltaTime = elapsed / static_cast<float>(m_frames);
    m_frames = 0;
    m_lastUpdateShowTime = RealTime();
    Refresh();
}

void DebugInfo::Refresh() {
    const std::int64_t allocated = Mebibytes(Profiler::TotalAllocatedMemory());
    const float reserved = static_cast<float>(Mebibytes(Profiler::TotalReservedMemory()));
    // Peaks are sampled only at a refresh, so a short spike between two refreshes is not seen.
    _maxAllocatedMemory = std::max(_maxAllocatedMemory, allocated);
    _maxReservedMemory = std::max(_maxReservedMemory, reserved);
    // Divides to whole KiB first and then as a float, which keeps the fraction: 1572864 bytes show
    // as 1.50.
    const float heapUsed = static_cast<float>(Profiler::ManagedHeapUsedSize() / 1024) / 1024.0f;

    m_debugino.clear();
    m_debugino += Runtime::Format(" MaxAllocated:{0}M\n", _maxAllocatedMemory);
    m_debugino += Runtime::Format(" MaxReserved:{0}M\n", _maxReservedMemory);
    m_debugino += Runtime::Format(" AllMemory:{0}M\n", allocated);
    m_debugino += Runtime::Format(" MonoUsed:{0:F2}M\n", heapUsed);
    // White from 40 FPS up, red below; the unrounded value decides, so 39.996 prints as 40.00 in
    // red.
    m_debugino += m_FPS >= 40.0f ? "<color='#FFFFFF'>" : "<color='#FF0000'>";
    m_debugino += Runtime::Format(" FPS:{0:F2}\n", m_FPS);
    m_debugino += "</color>";
    m_debugino += Runtime::Format(" 间隔:{0:F3}", m_frameDeltaTime);
    if (auto text = _text.Lock()) {
        text->text = m_debugino;
    }
}

void DebugInfo::OnHandle() {
    isShow = !isShow;
    HandleText();
    Runtime::BoxedDictionary payload;
    payload.Set("ShowDebug", Runtime::Boxed(isShow));
    const std::string data = OBJson::Serialize(Runtime::Boxed::NewDictionary(std::move(payload)));
    CustomEventListener::DispatchEvent(kEventName, data);
    OnHandleDebugInfo(data);
}

// Clears the text on hiding, because Update then stops writing and the last figures would stay on
// screen. On showing, the next Refresh fills it.
void DebugInfo::HandleText() {
    if (isShow) {
        return;
    }
    if (auto text = _text.Lock()) {
        text->text.clear();
    }
}

void DebugInfo::OnHandleDebugInfo(const std::string& data) {
    const auto parsed = OBJson::DeserializeSafeMode(data);
    // Unusable data, like a missing key below, leaves isShow as it was.
    if (!parsed || !parsed->IsDictionary()) {
        return;
    }
    const auto values = parsed->AsDictionary<bool>();
    if (const bool* show = values.Find(std::string("ShowDebug"))) {
        isShow = *show;
        HandleText();
    }
}

} // namespace Orbina::Framework::Tools
