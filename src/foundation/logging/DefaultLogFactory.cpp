/*
 * Hands out named loggers from a cache and turns each accepted message into one line of text for
 * the engine log or standard output. A call on a logger passes the level test first, then Write
 * builds the line through Format and picks the output. The forms taking an exception or a format
 * string first reduce their input to a single text and then go through the plain form of the same
 * level. Loggers hold the factory's switch block by shared pointer, not the factory itself.
 */
#include "foundation/logging/DefaultLogFactory.h"

#include <cstdio>

#include "platform/engine/Debug.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Log {

namespace {

// One mutex for the whole process, so loggers of different factories also take turns on standard
// output. As a function-local static it is built on first use, which lets code running during
// static initialisation log as well.
std::mutex& StdoutLock() {
    static std::mutex lock;
    return lock;
}

// The text of "{0} Exception:{1}" for a message and an exception.
std::string WithException(const ILog::Message& message, const std::exception& exception) {
    const std::string text = Runtime::ExceptionText(exception);
    // A message "load failed" and an exception text "disk full" give "load failed Exception:disk
    // full".
    return Runtime::Format("{0} Exception:{1}", message, text);
}

} // namespace

// --- DefaultLogFactory ---------------------------------------------------------------------------

DefaultLogFactory::DefaultLogFactory() : switches_(std::make_shared<Switches>()), constSwitches_(switches_) {}

std::shared_ptr<ILog> DefaultLogFactory::GetLogger(const Runtime::TypeInfo& type) {
    return Get(type.FullName(), type.Name());
}

// Names and type full names share one map. Asking by name for a string equal to a type's full name
// returns that type's logger if it was cached first, and it still prints the short name.
std::shared_ptr<ILog> DefaultLogFactory::GetLogger(std::string_view name) {
    return Get(std::string(name), name);
}

std::shared_ptr<ILog> DefaultLogFactory::Get(const std::string& key, std::string_view name) {
    // Held across search and insertion, so two threads asking for the same new key get the same
    // logger. The LogImpl constructor runs under this lock, so it must not call back into
    // GetLogger; GetSwitches takes no lock.
    std::lock_guard guard(repositoriesLock_);
    auto it = repositories.find(key);
    if (it != repositories.end())
        return it->second;
    auto log = std::make_shared<LogImpl>(std::string(name), *this);
    repositories.emplace(key, log);
    return log;
}

// --- LogImpl -------------------------------------------------------------------------------------

LogImpl::LogImpl(std::string name, const DefaultLogFactory& factory)
    : name(std::move(name)), _factory(factory.GetSwitches()) {}

// Virtual, so an override changes the text for both outputs. The level word is only printed here;
// filtering has already happened in the caller.
std::string LogImpl::Format(const Message& message, std::string_view levelWord) const {
    const Runtime::DateTime now = Runtime::DateTime::Now();
    return Runtime::Format("{0:yyyy-MM-dd HH:mm:ss.fff} [{1}] {2} - {3}", now, levelWord, name, message);
}

void LogImpl::Write(const Message& message, std::string_view levelWord, Severity severity) const {
    // Built outside the try block: an exception from formatting the message does reach the caller,
    // unlike one from the output.
    const std::string line = Format(message, levelWord);
    // A failing output never reaches the caller.
    try {
        // Relaxed order is enough because the flag publishes no other data. It is read once per
        // line, so a switch made meanwhile affects the next line.
        if (_factory->inVireo.load(std::memory_order_relaxed)) {
            switch (severity) {
            case Severity::Plain:
                Engine::Debug::Log(line);
                break;
            case Severity::Warning:
                Engine::Debug::LogWarning(line);
                break;
            case Severity::Error:
                Engine::Debug::LogError(line);
                break;
            }
        } else {
            // Text, newline and flush stay under one lock so that lines from different threads do
            // not mix.
            std::lock_guard guard(StdoutLock());
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
    } catch (...) {
    }
}

void LogImpl::Debug(const Message& message) {
    // The test passes when the factory's level is at or below the message's. With WARN (3) set,
    // Info (2) is dropped and Error (4) is written; OFF (6) lies above FATAL (5) and stops
    // everything.
    if (!IsDebugEnabled())
        return;
    Write(message, "DEBUG", Severity::Plain);
}
void LogImpl::Info(const Message& message) {
    if (!IsInfoEnabled())
        return;
    Write(message, "INFO", Severity::Plain);
}
void LogImpl::Warn(const Message& message) {
    if (!IsWarnEnabled())
        return;
    Write(message, "WARN", Severity::Warning);
}
void LogImpl::Error(const Message& message) {
    if (!IsErrorEnabled())
        return;
    Write(message, "ERROR", Severity::Error);
}
void LogImpl::Fatal(const Message& message) {
    if (!IsFatalEnabled())
        return;
    // Fatal shares the engine's error channel with Error; only the printed word tells them apart.
    Write(message, "FATAL", Severity::Error);
}

// The exception and format forms build their text before the level test, so a bad format string
// is reported whatever the level.
void LogImpl::Debug(const Message& message, const std::exception& exception) {
    // The Message views the temporary string, which lives until the end of this full expression
    // and so outlasts the nested call. A Message kept for later would dangle.
    Debug(Message(WithException(message, exception)));
}
void LogImpl::Info(const Message& message, const std::exception& exception) {
    Info(Message(WithException(message, exception)));
}
void LogImpl::Warn(const Message& message, const std::exception& exception) {
    Warn(Message(WithException(message, exception)));
}
void LogImpl::Error(const Message& message, const std::exception& exception) {
    Error(Message(WithException(message, exception)));
}
void LogImpl::Fatal(const Message& message, const std::exception& exception) {
    Fatal(Message(WithException(message, exception)));
}

void LogImpl::DebugFormat(std::string_view format, Args args) {
    Debug(Message(Runtime::FormatArray(format, args)));
}
void LogImpl::InfoFormat(std::string_view format, Args args) {
    Info(Message(Runtime::FormatArray(format, args)));
}
void LogImpl::WarnFormat(std::string_view format, Args args) {
    Warn(Message(Runtime::FormatArray(format, args)));
}
void LogImpl::ErrorFormat(std::string_view format, Args args) {
    Error(Message(Runtime::FormatArray(format, args)));
}
void LogImpl::FatalFormat(std::string_view format, Args args) {
    Fatal(Message(Runtime::FormatArray(format, args)));
}

} // namespace Orbina::Log
