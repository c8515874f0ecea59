#pragma once
// The engine log. Every message goes to standard output as "[Log] msg", "[Warning] msg",
// "[Error] msg", "[Assert] msg" or "[Exception] text" (unless that is switched off), to the
// capture sink when one is set, and then to Application::LogMessageReceived() on the thread that
// logged it. Safe to call from any thread.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

enum class LogType { Error, Assert, Warning, Log, Exception };

// "Error", "Assert", "Warning", "Log" or "Exception".
const char* LogTypeName(LogType type);

class Debug {
public:
    using Sink = std::function<void(LogType, const std::string&)>;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogAssertion(std::string_view message);
    // Logged with the exception's text form ("Type: message; caused by inner"); a null pointer logs nothing.
    static void LogException(const std::exception_ptr& exception);
    static void LogException(const std::exception& exception);

    // Receives every message (its type and text) after the standard-output line; an empty
    // function removes it. Called on the logging thread, outside the log's locks.
    static void SetSink(Sink sink);
    // Standard output lines on (the default) or off.
    static void SetStdoutEnabled(bool enabled);
    static bool StdoutEnabled();

private:
    static void Write(LogType type, std::string message);
};

} // namespace Engine
