/*
 * Turns each log call into a type and a text and passes both to Write, which delivers them in a
 * fixed order: standard output, sink, log event. The output stream and the sink slot have a mutex
 * each, the standard-output switch is atomic, and the guard against re-entering the event is kept
 * per thread. Neither mutex is held while the sink or a listener runs.
 */
#include "platform/engine/Debug.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/engine/Application.h"
#include "platform/runtime/Exceptions.h"

namespace Engine {

namespace {

// A function-local static is built on first use, so logging works even from another file's static
// initialisers.
std::mutex& OutputMutex() {
    static std::mutex m;
    return m;
}

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const Debug::Sink>& SinkSlot() {
    static std::shared_ptr<const Debug::Sink> sink;
    return sink;
}

std::atomic<bool> g_stdout{true};

// Set while this thread runs the log event's handlers: a message logged by a handler still
// reaches standard output and the sink, but does not raise the event again (no endless loop).
thread_local bool t_inLogEvent = false;

// A failing sink or log listener must not turn logging into a failure of the caller.
void ReportListenerFailure(const char* who) {
    std::string line = "[Error] log ";
    line += who;
    line += " failed: ";
    // std::current_exception() is null outside a handler, so this function must be called from
    // within a catch block.
    line += Runtime::ExceptionText(std::current_exception());
    line += '\n';
    std::lock_guard lock(OutputMutex());
    // Goes straight to stderr instead of through Write, which would call the failing sink or
    // listener again.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
    case LogType::Error:
        return "Error";
    case LogType::Assert:
        return "Assert";
    case LogType::Warning:
        return "Warning";
    case LogType::Log:
        return "Log";
    case LogType::Exception:
        return "Exception";
    }
    // Reached only for a value outside the enum, such as a cast integer.
    return "Log";
}

void Debug::Log(std::string_view message) {
    Write(LogType::Log, std::string(message));
}
void Debug::LogWarning(std::string_view message) {
    Write(LogType::Warning, std::string(message));
}
void Debug::LogError(std::string_view message) {
    Write(LogType::Error, std::string(message));
}
void Debug::LogAssertion(std::string_view message) {
    Write(LogType::Assert, std::string(message));
}

void Debug::LogException(const std::exception_ptr& exception) {
    if (!exception) {
        return;
    }
    Write(LogType::Exception, Runtime::ExceptionText(exception));
}

void Debug::LogException(const std::exception& exception) {
    Write(LogType::Exception, Runtime::ExceptionText(exception));
}

void Debug::SetSink(Sink sink) {
    // An empty function is stored as a null pointer, so Write has only the pointer to test.
    std::shared_ptr<const Sink> next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    std::lock_guard lock(SinkMutex());
    SinkSlot() = std::move(next);
}

void Debug::SetStdoutEnabled(bool enabled) {
    g_stdout.store(enabled);
}
bool Debug::StdoutEnabled() {
    return g_stdout.load();
}

void Debug::Write(LogType type, std::string message) {
    if (g_stdout.load()) {
        // The whole line is built before locking and written in one call, so lines from different
        // threads do not mix.
        std::string line = "[";
        line += LogTypeName(type);
        line += "] ";
        line += message;
        line += '\n';
        std::lock_guard lock(OutputMutex());
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    // The local copy keeps the sink alive while it runs, even if another thread replaces it, and
    // lets the sink itself call SetSink without deadlocking on the mutex.
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = SinkSlot();
    }
    if (sink) {
        try {
            (*sink)(type, message);
        } catch (...) {
            ReportListenerFailure("sink");
        }
    }
    if (t_inLogEvent) {
        return;
    }
    t_inLogEvent = true;
    try {
        // No stack traces are collected in this runtime.
        static const std::string kNoStackTrace;
        Application::LogMessageReceived().Raise(message, kNoStackTrace, type);
    } catch (...) {
        ReportListenerFailure("listener");
    }
    t_inLogEvent = false;
}

} // namespace Engine
