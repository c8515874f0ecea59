#pragma once
// The application log: while enabled, every engine log message except warnings is appended to
// the file at `path` as "[MM/dd/yyyy HH:mm:ss Type] message\n<stack trace>\n" (the stack-trace line
// is empty for plain "Log" messages). Messages arrive on whatever thread logged them; one locked
// writer appends each whole message, so lines of several threads never interleave. A failed
// append is counted and dropped inside the writer: it never reaches the caller of the log and is
// never logged through the engine log (which would feed the writer again).
//
// ExecuteCommand runs a desktop tool without a shell: the input split at blanks is the program and
// its arguments. It is not reachable from scripts.

#include <atomic>
#include <optional>
#include <string>

#include "foundation/singletons/MonoSingleton.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::App {

class ApplicationHelper : public Base::Singleton::MonoSingleton<ApplicationHelper> {
public:
    // The log file: the persistent data folder's "app.log" on a mobile platform, else "app.log"
    // in the working folder; taken when the class is first used, unless set before.
    static std::string path();
    static void SetPath(std::string value);

    // Appends one message as the log file holds it (what the log subscription does); false when
    // the append failed.
    static bool Append(const std::string& message, const std::string& stackTrace, Engine::LogType type);
    // Appends that failed since the start.
    static int FailedAppends() { return failedAppends_.load(); }

    // The program's standard output, read to its end after it has exited. The input's first
    // blank-separated piece is the program (looked up on the PATH), the rest its arguments; with a
    // workspace the program runs there. A program that cannot start is an InvalidOperationException.
    static std::string ExecuteCommand(const std::string& input,
                                      const std::optional<std::string>& workspace = std::nullopt);
    // Whether this runs in the engine's editor; nothing else.
    static bool AddSceneToBuildSettings(const std::string& scenePath);

    void OnEnable() override;
    void OnDisable() override;
    void Dispose() override {}

private:
    static inline std::atomic<int> failedAppends_{0};
    Runtime::Delegate<void(const std::string&, const std::string&, Engine::LogType)> handler_;
};

ORBINA_TYPE(ApplicationHelper, "Orbina.Framework.App.ApplicationHelper", "orbina_framework_app") {
    t.Base<Engine::Object>();
    t.Property<&ApplicationHelper::path>("path");
    t.Method<&ApplicationHelper::AddSceneToBuildSettings>("AddSceneToBuildSettings",
                                                          Runtime::MemberFlags::Static);
}

} // namespace Orbina::Framework::App
