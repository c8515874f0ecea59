// Scripts reach the trigger, its seventeen chains and the scene-transition events.

#include <gtest/gtest.h>

#include <memory>

#include "framework/ui/SceneManager.h"
#include "framework/ui/UIEventTrigger.h"
#include "platform/engine/GameObject.h"
#include "platform/lua/LuaEnv.h"
#include "support/EngineHarness.h"

namespace {

// Runs one script against the Lua bindings of the event trigger and the scene manager, and checks
// the counts it returns. The C++ side puts the object and one record of each event data type into
// the globals. The script then subscribes, raises, unsubscribes and raises again for every kind of
// event. Assertions inside the script check identity, and the three returned values show how often
// listeners ran and what state a press left behind.
class UIEventTriggerLuaTest : public Orbina::Testing::EngineTest {};

TEST_F(UIEventTriggerLuaTest, EveryKindReachesItsLuaListenerWithTheObjectAndTheRecord) {
    Lua::LuaEnv env;
    auto go = Engine::GameObject::Create("target").Lock();
    env.Global().Set("go", go);
    // One record serves all kinds that take the same data type. The listener compares it by raw
    // equality, so the same userdata has to come back, not a fresh wrapper around it.
    env.Global().Set("pointer", std::make_shared<Engine::PointerEventData>(nullptr));
    env.Global().Set("base", std::make_shared<Engine::BaseEventData>(nullptr));
    env.Global().Set("axis", std::make_shared<Engine::AxisEventData>(nullptr));
    // PassType is set to None so that raising an event reaches only the trigger's own listeners.
    // Instance chains take the trigger as first argument, while the static scene event takes just
    // '+' or '-' and the function.
    auto r = env.DoString(R"(
        local U = CS.Orbina.Framework.UIEvent
        local t = U.UIEventTrigger.Get(go)
        assert(rawequal(t, U.EventTrigger2dExtensions.OnEventTrigger2d(go)))
        t.PassType = U.PassEventType.None
        local kinds = {
            {'onEnter', 'OnPointerEnter', pointer}, {'onExit', 'OnPointerExit', pointer},
            {'onDown', 'OnPointerDown', pointer}, {'onUp', 'OnPointerUp', pointer},
            {'onClick', 'OnPointerClick', pointer},
            {'onInitializePotentialDrag', 'OnInitializePotentialDrag', pointer},
            {'onBeginDrag', 'OnBeginDrag', pointer}, {'onDrag', 'OnDrag', pointer},
            {'onEndDrag', 'OnEndDrag', pointer}, {'onDrop', 'OnDrop', pointer},
            {'onScroll', 'OnScroll', pointer}, {'onUpdateSelected', 'OnUpdateSelected', base},
            {'onSelect', 'OnSelect', base}, {'onDeselect', 'OnDeselect', base},
            {'onMove', 'OnMove', axis}, {'onSubmit', 'OnSubmit', base}, {'onCancel', 'OnCancel', base},
        }
        local heard = 0
        for _, k in ipairs(kinds) do
            local function listener(obj, data)
                assert(rawequal(obj, go) and rawequal(data, k[3]), k[1])
                heard = heard + 1
            end
            t[k[1]](t, '+', listener)
            t[k[2]](t, k[3])
            t[k[1]](t, '-', listener)
            t[k[2]](t, k[3])
        end
        t:OnPointerDown(pointer)
        local locked = t.touchLock
        t.touchLock = false
        local entered = 0
        local S = CS.Orbina.Framework.App.SceneManager
        local function onEnter() entered = entered + 1 end
        S.onEnterTransitionFinish('+', onEnter)
        S.OnEnterTransitionFinish()
        S.onEnterTransitionFinish('-', onEnter)
        S.OnEnterTransitionFinish()
        return heard, locked, entered
    )",
                          "trigger");
    ASSERT_EQ(r.size(), 3u);
    // Each kind is raised twice but heard once, because the second raise comes after the '-'. A
    // removal that failed would give up to 34.
    EXPECT_EQ(r[0].ToInt64(), 17);
    // Read right after OnPointerDown and before the script clears the field.
    EXPECT_TRUE(r[1].ToBoolean());
    // The transition event is also raised twice, with its listener removed in between.
    EXPECT_EQ(r[2].ToInt64(), 1);
    EXPECT_TRUE(HasLog("=====OnEnterTransitionFinish======"));
}

} // namespace
