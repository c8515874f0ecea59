/*
 * Passes commands from the automation listener on to a Lua function. Startup checks for the marker
 * file and calls Initialize, which builds the listener object and subscribes the shared handler;
 * from then on OnCommandReceived runs for each command. The static _instance tells whether a
 * listener exists and is what keeps a second call from building another.
 */
#include "modules/devtools/AirTest.h"

#include "foundation/logging/LogManager.h"
#include "framework/lua/LunexManager.h"
#include "framework/package/TessaloomLoader.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Orbina::Modules {

namespace {

using Framework::Lunexs::LunexManager;

// The one handler on the listener's event, so that a recreated listener gets it once.
const Runtime::Delegate<void(const std::string&, const std::string&, const std::string&)>& CommandHandler() {
    static const Runtime::Delegate<void(const std::string&, const std::string&, const std::string&)> handler(
        &AirTest::OnCommandReceived);
    return handler;
}

} // namespace

const std::shared_ptr<Log::ILog>& AirTest::Logger() {
    static const auto log = Log::LogManager::GetLogger("Orbina.Modules.AirTest");
    return log;
}

void AirTest::Startup() {
    if (!StreamingAssets::TessaloomLoader::FileExists("airtest.json"))
        return;
    Logger()->Info("Startup");
    Initialize(false);
}

void AirTest::Initialize(bool force) {
    if (force && _instance) {
        // Destroyed at once rather than at the end of the frame, so the old listener is gone
        // before its replacement is created under the same name.
        Engine::Object::DestroyImmediate(_instance->GameObject());
        _instance = nullptr;
    }
    if (_instance)
        return;
    auto object = Engine::GameObject::Create(kListenerName);
    _instance = object->AddComponent<Automation::AutomationManager>();
    _instance->OnCommandReceived += CommandHandler();
    Engine::Object::DontDestroyOnLoad(object);
}

void AirTest::OnCommandReceived(const std::string& groupName, const std::string& buttonName,
                                const std::string& arg) {
    // Checked before GetInstance, so a command that arrives too early does not touch the host.
    if (!LunexManager::IsInit)
        return;
    const auto lunex = LunexManager::GetInstance();
    if (!lunex || !lunex->HasGameStart() || !lunex->LuaEnvInstance() || lunex->LuaEnvInstance()->IsDisposed())
        return;
    try {
        // Looked up for each command and held only for this call, so no delegate outlives its Lua
        // machine.
        const auto handler =
            lunex->LuaEnvInstance()->GetDelegate<void(std::string, std::string, std::string)>(
                "ob.Cheat.onCommandReceived");
        if (!handler)
            return;
        handler(groupName, buttonName, arg);
    } catch (const std::exception& e) {
        auto [message, stackTrace] = LunexManager::DescribeError(e);
        Logger()->ErrorFormat("LUA: {0}\n {1}", message, stackTrace);
    }
}

} // namespace Orbina::Modules
