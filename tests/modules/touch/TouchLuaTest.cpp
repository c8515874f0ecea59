// Scripts bind receivers, add handlers whose result codes set the flags, and end a touch.

#include <gtest/gtest.h>

#include "../../platform/engine/ui/UiScene.h"
#include "modules/touch/OrbinaInputModule.h"
#include "modules/touch/TouchEvent.h"
#include "platform/lua/LuaEnv.h"
#include "support/EngineHarness.h"

namespace {

class TouchLuaTest : public Orbina::Testing::EngineTest {};

// The began code 2 has to clear both flags on the C++ receiver, and the script must see that
// through the same object: binding again gives back an equal reference, with its handlers kept.
TEST_F(TouchLuaTest, ScriptsBindReceiversAndTheirHandlersCodesSetTheFlags) {
    Engine::Input::Reset();
    auto es = UiScene::MakeEventSystem();
    es.Lock()->GameObject().Lock()->AddComponent<Orbina::Modules::Touch::OrbinaInputModule>();
    auto canvas = UiScene::MakeCanvas();
    auto go = UiScene::MakeImage(canvas, "target", 100, 100, 50, 50);
    Step();
    Lua::LuaEnv env;
    env.Global().Set("go", go.Lock());
    env.DoString(R"(
        local M = CS.Orbina.Modules.Touch.TouchManager
        assert(M.SleepTouch(go).isSleep)
        touch = M.BindTouch(go)
        assert(not touch.isSleep and rawequal(touch, M.AwakeTouch(go)))
        ended = 0
        touch:callbackBegan('+', function(position, finger) began = position.x; return 2 end)
        touch:SetEndedCallback(function(position, finger) ended = ended + 1; return 0 end)
    )",
                 "bind");
    // One frame is enough: the began handler stores x = 110 in a script global and returns 2.
    Engine::Input::SetTouches({Engine::Touch{0, {110, 100}, {}, Engine::TouchPhase::Began}});
    Step();
    // The flags are copied to a table before the script sets isPassEvent itself, so the results
    // show what the code did. Finger 0 is ended by force and calls the ended handler once; finger
    // 99 holds no touch, which keeps the count at 1.
    auto r = env.DoString(R"(
        local flags = { touch.isPassEvent, touch.isSwallowTouch }
        touch.isPassEvent = true
        touch:ForceEndTouch(0)
        touch:ForceEndTouch(99)
        return began, flags[1], flags[2], ended
    )",
                          "check");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].ToDouble(), 110.0);
    EXPECT_FALSE(r[1].ToBoolean());
    EXPECT_FALSE(r[2].ToBoolean());
    EXPECT_EQ(r[3].ToInt64(), 1);
}

} // namespace
