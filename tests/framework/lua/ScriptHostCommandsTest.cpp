// The host command facade as scripts call it: defaults of left-out arguments, the overloads told
// apart by their arguments, and a script callback answered by the host.

#include <gtest/gtest.h>

#include "LuaHostFixture.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "hostbridge/native/NativeProtocol.h"
#include "platform/host/DesktopHost.h"

namespace LuaHostTests {
namespace {

class ScriptHostCommandsTest : public LuaHostTest {
protected:
    // The platform-class calls ("member(arg, ...)") and the command URLs since the last Clear.
    std::vector<std::string> Made() const {
        std::vector<std::string> out;
        for (const Host::HostCall& call : host->Calls()) {
            if (call.member == "openProtocol")
                continue;
            std::string text = call.member + "(";
            for (std::size_t i = 0; i < call.args.size(); ++i)
                text += (i ? ", " : "") + call.args[i].ToString();
            out.push_back(text + ")");
        }
        for (const std::string& url : host->Urls())
            out.push_back(url);
        return out;
    }
    std::shared_ptr<Host::DesktopHost> host;
};

TEST_F(ScriptHostCommandsTest, DefaultsOverloadsAndAnsweredCallbacksFromLua) {
    host = Host::DesktopHost::Create(Host::HostSettings::Parse("{}"));
    host->SetRecording(true);
    host->Install();
    BootScripts();
    ASSERT_TRUE(NativePluginEventHandler::Instance());
    Env()->DoString("NP = CS.Orbina.Modules.Native.NativeProtocol\nVT = CS.Orbina.Modules.Native.VerifyType");
    struct Case {
        const char* chunk;
        std::vector<std::string> made;
    } cases[] = {
        {"NP.AddAd()", {"addAd(2)"}},
        {"NP.AddAd(CS.Orbina.Modules.Native.ADLayout.BOTTOM_LEFT)", {"addAd(4)"}},
        {"NP.LaunchApp('com.k')", {"launchApp(com.k, True)"}},
        {"NP.ShowVerify(VT.WifiVerify)", {"showVerify(3, 0)"}},
        {"NP.ShowVerify(VT.KidVerify, '9')", {"showVerify(4, 9)"}},
        {"NP.ShowVerify(VT.KidVerify, function(r) end)", {}}, // the kept no-op form
        {"NP.ShowVerify('{\"kind\":3}', function(r) answer = r end)",
         {"orbina://business/showVerify?{\"kind\":3}"}},
        {"NP.ShowToast()", {R"(orbina://util/showToast?{"toastStr":"","isForce":"true"})"}},
        {"got = NP.GetSharedPreferences('missing')",
         {R"(orbina://base/getSharedPreferences?{"key":"missing"})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        host->ClearRecord();
        Env()->DoString(c.chunk);
        EXPECT_EQ(Made(), c.made);
    }
    EXPECT_EQ(Global("got"), "{}");
    // The host's answer reaches the script's function through the callback receiver.
    Java::Bridge::Deliver("NativePluginEventHandler", "VERIFY_CALLBACK", "passed");
    EXPECT_EQ(Global("answer"), "passed");
}

} // namespace
} // namespace LuaHostTests
