// Lua-bound behaviours in a real Lua machine of the Lua host: instances built from scene
// descriptions and from code, their life steps, their injected variables, and ReSetLua.

#include <gtest/gtest.h>

#include <string>

#include "LuaHostFixture.h"
#include "framework/behaviours/DataConverter.h"
#include "framework/behaviours/LuaBehaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/addressables/AssetLoading.h"

namespace {

using namespace Orbina::Framework::Lunexs::Views;

// A class that logs each life step with the instance's name into the global "trace".
const char* kClass = R"(
    local Class = {}
    function Class.newWith(class, env)
        env.class = class
        trace = (trace or '') .. env.name .. ':new;'
    end
    local function step(what)
        return function(self) trace = (trace or '') .. self.name .. ':' .. what .. ';' end
    end
    Class.awake = step('awake')
    Class.onEnable = step('enable')
    Class.start = step('start')
    Class.onDisable = step('disable')
    Class.onDestroy = step('destroy')
    return Class
)";

// Boots the scripts for each test and registers the logging class as "Game.Views.Panel". Tests set
// up a behaviour, let activation, frames or ReSetLua drive it, and then compare the trace and the
// behaviour's public flags.
class LuaBehaviourTest : public LuaHostTests::LuaHostTest {
protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        BootScripts();
        Script("Game.Views.Panel", kClass);
        // Set from C++ after the boot, because some test scripts append to "trace" without first
        // checking for nil.
        Env()->Global().Set("trace", std::string());
    }
    std::string Trace() { return Global("trace"); }
    void ClearTrace() { Env()->Global().Set("trace", std::string()); }

    // The data is the base64 text of DataConverter for the given type. Object kinds leave it empty
    // and receive their object through SetValue.
    static Variable Var(const std::string& name, VariableType type, const std::string& data = {}) {
        Variable v;
        v.name = name;
        v.variableType = type;
        v.dataValue = data;
        return v;
    }
    // An object (inactive while set up) with a LuaBehaviour for the module.
    Engine::Ref<LuaBehaviour> Add(const std::string& module, bool activate = true) {
        // Awake waits until the object is first active. Keeping it inactive gives time to fill in
        // the script, since a behaviour that woke without one would have no class to load. Pass
        // activate as false to set variables as well, and activate the object afterwards.
        auto go = Engine::GameObject::Create("Holder");
        go->SetActive(false);
        auto lb = go->AddComponent<LuaBehaviour>();
        lb->script = std::make_shared<ScriptReference>();
        lb->script->filename = module;
        lb->script->path = module;
        if (activate)
            go->SetActive(true);
        return lb;
    }
};

TEST_F(LuaBehaviourTest, ASceneDescriptionRunsTheLifeStepsWithVariablesOfEveryKindInjected) {
    // Injected values are copied into the global "seen" during awake, which proves that they were
    // in place by then and not merely later. The comparison of self.print with print checks that
    // names not found in the instance fall back to the machine's globals.
    Script("Game.Views.Probe", R"(
        local Probe = {}
        function Probe.newWith(class, env) end
        function Probe.awake(self)
            seen = {
                flag = self.flag, count = self.count, ratio = self.ratio, label = self.label,
                tint = self.tint.g, at2 = self.at2.y, at3 = self.at3.z, at4 = self.at4.w,
                ref = self.ref == nil, none = self.none == nil, counts = self.counts[1],
                name = self.name, path = self.path, me = self.monoBehaviour == nil,
                go = self.gameObject.name, global = self.print == print,
            }
            trace = trace .. 'awake;'
        end
        function Probe.onEnable(self) trace = trace .. 'enable;' end
        function Probe.start(self) trace = trace .. 'start;' end
        function Probe.onDisable(self) trace = trace .. 'disable;' end
        function Probe.onDestroy(self) trace = trace .. 'destroy;' end
        return Probe
    )");
    const std::string V = "Orbina.Framework.Lunexs.Views.";
    // The description stores values as encoded texts, as a saved scene would. " count " has spaces
    // around it and is read back as self.count, so names are trimmed. The variable whose name is
    // all spaces must not keep the instance from being built.
    const std::string scene = R"({"roots": [{"name": "Board", "components": [{
        "type": "Orbina.Framework.Lunexs.Views.LuaBehaviour",
        "fields": {
            "script": {"filename": "Game.Views.Probe", "path": "Game/Views/Probe.lua", "type": "Filename"},
            "variables": {"variables": [
                {"name": "flag", "variableType": "Boolean", "dataValue": "AQ=="},
                {"name": " count ", "variableType": "Integer", "dataValue": "/v///w=="},
                {"name": "ratio", "variableType": "Float", "dataValue": "AADAPw=="},
                {"name": "label", "variableType": "String", "dataValue": "aMOpbGxv"},
                {"name": "tint", "variableType": "Color", "dataValue": "AAAAPwAAgD4AAIA/AABAPw=="},
                {"name": "at2", "variableType": "Vector2", "dataValue": "AACAPwAAAMA="},
                {"name": "at3", "variableType": "Vector3", "dataValue": "AACAPwAAAEAAAEBA"},
                {"name": "at4", "variableType": "Vector4", "dataValue": "AACAPwAAAEAAAEBAAACAQA=="},
                {"name": "ref", "variableType": "AssetReference"},
                {"name": "none", "variableType": "GameObject"},
                {"name": "   ", "variableType": "Integer", "dataValue": "AQAAAA=="}
            ]},
            "obVariableses": {"oBVariableses": [
                {"name": "counts", "variableType": "Integer", "dataValues": ["AQAAAA==", "AgAAAA=="]}
            ]}
        }}]}]})";
    // The callback holds the description by reference, so this scene may be loaded only while the
    // test is running.
    Engine::SceneManager::RegisterScene("Described", [&scene](Engine::Scene&) {
        Engine::AddressableAssets::Detail::BuildScene(Runtime::Json::Parse(scene));
    });
    Engine::SceneManager::LoadScene("Described");
    Step();
    // Awake and enable come from building the active object, and start follows in the frame.
    EXPECT_EQ(Trace(), "awake;enable;start;");
    auto r = Env()->DoString(R"(
        return seen.flag, seen.count, seen.ratio, seen.label, seen.tint, seen.at2, seen.at3, seen.at4,
               seen.ref, seen.none, seen.counts, seen.name, seen.path, seen.me, seen.go, seen.global
    )");
    // Stops the test if values are missing, since the checks below index up to 15.
    ASSERT_EQ(r.size(), 16u);
    EXPECT_TRUE(r[0].ToBoolean());
    EXPECT_EQ(r[1].ToInt32(), -2);
    EXPECT_EQ(r[2].ToDouble(), 1.5);
    EXPECT_EQ(r[3].StringView(), "h\xc3\xa9llo");
    EXPECT_EQ(r[4].ToDouble(), 0.25);
    EXPECT_EQ(r[5].ToDouble(), -2.0);
    EXPECT_EQ(r[6].ToDouble(), 3.0);
    EXPECT_EQ(r[7].ToDouble(), 4.0);
    EXPECT_TRUE(r[8].ToBoolean()); // no reference stored
    EXPECT_TRUE(r[9].ToBoolean());
    EXPECT_EQ(r[10].ToInt32(), 2); // arrays reach Lua as lists counted from 0
    // The name is the script's file name without its last dotted part, so "Game.Views.Probe" gives
    // "Game.Views". The path in Lua is the whole file name and not the "path" field of the
    // description.
    EXPECT_EQ(r[11].StringView(), "Game.Views");
    EXPECT_EQ(r[12].StringView(), "Game.Views.Probe");
    EXPECT_FALSE(r[13].ToBoolean());
    EXPECT_EQ(r[14].StringView(), "Board");
    EXPECT_TRUE(r[15].ToBoolean());
    Engine::Object::DestroyImmediate(Engine::GameObject::Find("Board"));
    // Destroying an active object disables it first, so the class sees both steps in that order.
    EXPECT_EQ(Trace(), "awake;enable;start;disable;destroy;");
}

// A script reference loaded from a description keeps only the member its type uses: a TextAsset
// reference loses the file name it was described with (its "name" and "path" are empty).
TEST_F(LuaBehaviourTest, ADescribedScriptReferenceKeepsOnlyTheMemberItsTypeUses) {
    // Both cases describe the same file name; the expected one shows whether the type lets it
    // through.
    struct Case {
        const char* type;
        const char* filename;
    } cases[] = {{"TextAsset", ""}, {"Filename", "Game.Views.Panel"}};
    for (const auto& c : cases) {
        const std::string object = std::string("Described_") + c.type;
        const std::string scene = R"({"roots": [{"name": ")" + object +
                                  R"(", "components": [{
            "type": "Orbina.Framework.Lunexs.Views.LuaBehaviour",
            "fields": {"script": {"filename": "Game.Views.Panel", "path": "p", "type": ")" +
                                  c.type + R"("}}}]}]})";
        // The text is copied into the callback, because it is local to one pass of the loop while
        // the scene stays registered.
        Engine::SceneManager::RegisterScene(object, [scene](Engine::Scene&) {
            Engine::AddressableAssets::Detail::BuildScene(Runtime::Json::Parse(scene));
        });
        Engine::SceneManager::LoadScene(object);
        auto go = Engine::GameObject::Find(object);
        ASSERT_TRUE(go) << c.type;
        auto lb = go->GetComponent<LuaBehaviour>().Lock();
        ASSERT_TRUE(lb && lb->script) << c.type;
        EXPECT_EQ(lb->script->Filename(), c.filename) << c.type;
        EXPECT_EQ(lb->GetFileName(), c.filename) << c.type;
        // The path is kept for both types, unlike the file name.
        EXPECT_EQ(lb->GetLuaPath(), "p") << c.type;
    }
}

TEST_F(LuaBehaviourTest, ObjectVariablesInjectTheObjectsAndLaterNamesWin) {
    auto lb = Add("Game.Views.Panel", false);
    auto target = Engine::GameObject::Create("Target");
    auto v = Var("target", VariableType::GameObject);
    v.SetValue(Runtime::Box(target.Lock()));
    // "dup " and " dup" become the same name once trimmed, as does the array variable below, so
    // three values compete for one field.
    lb->variables.variables = {v, Var("dup ", VariableType::Integer, "AQAAAA=="),
                               Var(" dup", VariableType::Integer, "AgAAAA=="),
                               Var("name", VariableType::String, "aMOpbGxv")};
    OBVariables arr;
    arr.name = "dup";
    arr.variableType = VariableType::Integer;
    arr.SetValue(Runtime::Box(Runtime::Array<std::int32_t>{7, 8}));
    lb->obVariableses.oBVariableses = std::vector<OBVariables>{arr};
    // Activation builds the instance, so the variables had to be complete by now.
    lb->GameObject()->SetActive(true);
    auto env = lb->GetLuaTable();
    ASSERT_TRUE(env.IsValid());
    auto t = env.Get<std::shared_ptr<Engine::GameObject>>("target");
    // Lua holds the object itself: the pointer that comes back is the same one.
    EXPECT_EQ(t.get(), target.Get());
    // The array variable comes after the single ones and wins the shared trimmed name.
    auto dup = env.Get<Runtime::Boxed>("dup");
    ASSERT_TRUE(dup.As<Runtime::Array<std::int32_t>>());
    EXPECT_EQ(*dup.As<Runtime::Array<std::int32_t>>(), (Runtime::Array<std::int32_t>{7, 8}));
    // A variable overwrites the fields the behaviour set, before the class's "newWith" runs.
    EXPECT_EQ(env.Get<std::string>("name"), "h\xc3\xa9llo");
    // The replaced name is already used in "new", and awake and enable follow with it. There is no
    // start because no frame has passed.
    EXPECT_EQ(Trace(), "h\xc3\xa9llo:new;h\xc3\xa9llo:awake;h\xc3\xa9llo:enable;");
}

TEST_F(LuaBehaviourTest, ReSetLuaTwiceTearsDownTheFirstInstanceBeforeBuildingTheSecond) {
    auto lb = Add("Game.Views.Panel");
    Step();
    // The class logs "Game.Views" because the instance name leaves out the last part of the module
    // name.
    EXPECT_EQ(Trace(), "Game.Views:new;Game.Views:awake;Game.Views:enable;Game.Views:start;");
    ClearTrace();
    auto first = lb->GetLuaTable();
    // An empty module name keeps the current script, so the same class is built again.
    lb->ReSetLua("");
    // No frame passes between the call and this check. On an active object ReSetLua runs all the
    // steps at once, start included, without waiting for the engine.
    EXPECT_EQ(Trace(),
              "Game.Views:disable;Game.Views:destroy;Game.Views:new;Game.Views:awake;Game.Views:enable;"
              "Game.Views:start;");
    // The handle taken earlier still refers to the old instance's table. Code that keeps the
    // result of GetLuaTable has to fetch it again after a reset.
    EXPECT_FALSE(lb->GetLuaTable() == first);
    EXPECT_TRUE(lb->isAwake && lb->isStar);
}

TEST_F(LuaBehaviourTest, ReSetLuaOnAnInactiveObjectOwesStartToTheNextEnabling) {
    auto go = Engine::GameObject::Create("Added");
    go->SetActive(false);
    auto lb = go->AddComponent<LuaBehaviour>();
    // A behaviour added from code has no script reference until ReSetLua makes one, with the type
    // set to Filename.
    EXPECT_FALSE(lb->script);
    lb->ReSetLua("Game.Views.Panel");
    ASSERT_TRUE(lb->script);
    EXPECT_EQ(lb->script->filename, "Game.Views.Panel");
    EXPECT_EQ(lb->script->type, ScriptReferenceType::Filename);
    // The instance is built and awakened even though the object is inactive; enable and start are
    // held back.
    EXPECT_EQ(Trace(), "Game.Views:new;Game.Views:awake;");
    // Marks that a start is still owed, to be paid as soon as the behaviour is enabled.
    EXPECT_TRUE(lb->isEnableStar);
    ClearTrace();
    go->SetActive(true);
    // Start runs straight after enable, before any frame, because the flag was set.
    EXPECT_EQ(Trace(), "Game.Views:enable;Game.Views:start;");
    Step();
    EXPECT_EQ(Trace(), "Game.Views:enable;Game.Views:start;"); // the engine's start finds it done
}

TEST_F(LuaBehaviourTest, AScriptThatReturnsNoSingleTableFailsAwakeAndLeavesNoCallables) {
    // One script returns two values and the other a table without newWith, so the instance cannot
    // be built from either.
    Script("Game.Views.Nothing", "return 1, 2");
    Script("Game.Views.NoNew", "return {}");
    for (const char* module : {"Game.Views.Nothing", "Game.Views.NoNew"}) {
        Harness().ClearLog();
        auto lb = Add(module);
        EXPECT_FALSE(lb->onAwake) << module;
        EXPECT_FALSE(lb->isAwake) << module;
        // The two failures log different texts. Adding the counts lets one check serve both
        // modules and requires exactly one message for each.
        EXPECT_EQ(CountLog("error" + std::string(module)) + CountLog("has no newWith"), 1) << module;
    }
}

// A life-step function that fails leaves its step with the error: the flag set after the call
// stays unset, and the steps before it have run.
TEST_F(LuaBehaviourTest, AFailingLifeStepFunctionLeavesItsFlagUnset) {
    // A failed awake does not hold back enable and start, and a failed start leaves isAwake set.
    // onEnable has no flag in this table, so both flags are expected to be true when it fails.
    struct Case {
        const char* failing;
        bool awake, started;
        const char* trace;
    } cases[] = {
        {"awake", false, true, "enable;start;"},
        {"start", true, false, "awake;enable;"},
        {"onEnable", true, true, "awake;start;"},
    };
    for (const auto& c : cases) {
        const std::string module = std::string("Game.Views.Failing_") + c.failing;
        // All three steps are first set to working functions and then the failing one is replaced,
        // so the trace lacks just that step.
        Script(module, std::string(R"(
            local C = {}
            function C.newWith(class, env) end
            local function step(what)
                return function(self) trace = trace .. what .. ';' end
            end
            C.awake, C.onEnable, C.start = step('awake'), step('enable'), step('start')
            C.)") + c.failing +
                           R"( = function(self) error('step failed') end
            return C
        )");
        ClearTrace();
        Harness().ClearLog();
        auto lb = Add(module);
        // Start belongs to the first frame, so isStar and the "start;" entry can be checked only
        // after it.
        Step();
        EXPECT_EQ(lb->isAwake, c.awake) << c.failing;
        EXPECT_EQ(lb->isStar, c.started) << c.failing;
        EXPECT_EQ(Trace(), c.trace) << c.failing;
        EXPECT_EQ(CountLog("step failed"), 1) << c.failing;
    }
}

TEST_F(LuaBehaviourTest, ATextAssetScriptRunsInItsOwnEnvironmentAndModuleNamesStayValues) {
    auto go = Engine::GameObject::Create("Texted");
    go->SetActive(false);
    auto lb = go->AddComponent<LuaBehaviour>();
    lb->script = std::make_shared<ScriptReference>();
    lb->script->type = ScriptReferenceType::TextAsset;
    lb->script->filename = "Inline.lua";
    // The script comes from the asset's text, so no module is registered. Setting "leaked" to
    // false is enough for the later check, because false is still a value and would not read as
    // null.
    lb->script->text = std::make_shared<Engine::TextAsset>(
        "leaked = false\nlocal C = {}\nfunction C.newWith(c, env) end\nreturn C");
    go->SetActive(true);
    EXPECT_TRUE(lb->isAwake);
    // "Inline.lua" without its last extension gives "Inline".
    EXPECT_EQ(lb->GetLuaTable().Get<std::string>("name"), "Inline");
    // The chunk's globals went to the instance's environment, not the machine's globals.
    EXPECT_TRUE(Env()->Global().Get<Runtime::Boxed>("leaked").IsNull());
    // A module name with quotes is looked up as it is, never spliced into source text.
    Harness().ClearLog();
    // If this name were pasted into a quoted string in Lua source, its first quote would end the
    // string and the rest would run as code.
    auto odd = Add("a\")os.exit(\"");
    EXPECT_FALSE(odd->isAwake);
    // The message repeats the name unchanged, quotes included, which shows that it reached the
    // lookup as a plain value.
    EXPECT_GE(CountLog("module 'a\")os.exit(\"' not found"), 1);
}

TEST(VariablesTest, ValuesByKindCastsAndTypes) {
    Variable f;
    f.variableType = VariableType::Float;
    f.dataValue = "not base64!";
    // Broken data gives the default of the kind and no exception, just as the converter answers.
    EXPECT_EQ(f.GetValue().ToSingle(), 0.0f);
    Variable c;
    c.variableType = VariableType::Color;
    c.dataValue = "AAAAPwAAAD8="; // 8 bytes
    EXPECT_EQ(c.GetValue<Engine::Color>(), Engine::Color(1, 1, 1, 1));
    EXPECT_EQ(c.ValueType(), std::type_index(typeid(Engine::Color)));
    // Storing a value of another type is refused and not converted, unlike bad stored data, which
    // is read as a default.
    EXPECT_THROW(c.SetValue(Runtime::Boxed(1.0)), Runtime::InvalidCastException);
    Variable i;
    i.variableType = VariableType::Integer;
    // A 64-bit integer is accepted for the Integer kind and written as four bytes: 12 becomes 0C
    // 00 00 00, or "DAAAAA==".
    i.SetValue(Runtime::Boxed(std::int64_t{12}));
    EXPECT_EQ(i.dataValue, "DAAAAA==");
    // Text is not parsed into a number, even when it holds one.
    EXPECT_THROW(i.SetValue(Runtime::Boxed("12")), Runtime::InvalidCastException);
    Variable bad;
    bad.variableType = static_cast<VariableType>(42);
    // A number that matches no supported kind is an error, not a default value.
    EXPECT_THROW(bad.GetValue(), Runtime::NotSupportedException);
    Variable o;
    o.variableType = VariableType::Component;
    // With no object stored, the type comes from the kind alone.
    EXPECT_EQ(o.ValueType(), std::type_index(typeid(Engine::Component)));

    // The array gets a copy of the variable, so the renaming through list[0] below changes the
    // array's element and leaves "i" as it was.
    VariableArray list({Variable(i)});
    list[0].name = "count";
    EXPECT_EQ(list.Get("count").ToInt32(), 12);
    // Lookup compares names exactly. Trimming belongs to the injection into Lua, so a padded name
    // does not match here. A miss gives null, while an index past the end throws.
    EXPECT_TRUE(list.Get(" count").IsNull());
    EXPECT_THROW(list[1], Runtime::ArgumentOutOfRangeException);

    OBVariables ints;
    ints.variableType = VariableType::Integer;
    ints.SetValue(Runtime::Box(Runtime::Array<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(ints.GetValue<std::int32_t>(), (Runtime::Array<std::int32_t>{1, 2, 3}));
    // The size is the number of stored elements, here the three integers just set.
    EXPECT_EQ(ints.Size(), 3);
    OBVariables objects;
    objects.variableType = VariableType::GameObject;
    // No stored object: the kind's own type, without an error.
    EXPECT_EQ(objects.ValueType(), std::type_index(typeid(Engine::GameObject)));
    OBVariables refs;
    refs.variableType = VariableType::AssetReference;
    // Asset references are supported as single variables but not as arrays.
    EXPECT_THROW(refs.GetValue(), Runtime::NotSupportedException);
    OBVariableses none;
    // A set that was never filled has no list at all, and looking up a name in it must still
    // answer null.
    EXPECT_FALSE(none.Variables());
    EXPECT_TRUE(none.Get("x").IsNull());
}

} // namespace
