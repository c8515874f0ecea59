#pragma once
// The default logger factory and its logger.
//
// Loggers are cached by key for the life of the factory: a type's logger is filed under the type's
// full name and prints its short name; a logger fetched by name is filed under and prints that
// name. Every logger reads its factory's level and output switch on every call, so changing either
// takes effect at once for all of them. Loggers are fetched and written from any thread: the cache
// is guarded by a mutex and the switches are atomics.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/logging/ILog.h"

namespace Orbina::Log {

class DefaultLogFactory : public ILogFactory {
public:
    // The switches a factory shares with the loggers it made; a logger that outlives its factory
    // keeps reading the last settings.
    struct Switches {
        std::atomic<Orbina::Log::Level> level{Orbina::Log::Level::ALL};
        std::atomic<bool> inVireo{true};
    };

    DefaultLogFactory();

    std::shared_ptr<ILog> GetLogger(const Runtime::TypeInfo& type) override;
    std::shared_ptr<ILog> GetLogger(std::string_view name) override;
    using ILogFactory::GetLogger;

    // True: lines go to the engine's log; false: to standard output.
    bool InVireo() const { return switches_->inVireo.load(std::memory_order_relaxed); }
    void SetInVireo(bool value) { switches_->inVireo.store(value, std::memory_order_relaxed); }
    // The minimum level a line must have to be written.
    Orbina::Log::Level Level() const { return switches_->level.load(std::memory_order_relaxed); }
    void SetLevel(Orbina::Log::Level value) { switches_->level.store(value, std::memory_order_relaxed); }

    const std::shared_ptr<const Switches>& GetSwitches() const { return constSwitches_; }

private:
    std::shared_ptr<ILog> Get(const std::string& key, std::string_view name);

    std::shared_ptr<Switches> switches_;
    std::shared_ptr<const Switches> constSwitches_;
    std::mutex repositoriesLock_;
    std::unordered_map<std::string, std::shared_ptr<ILog>> repositories;
};

class LogImpl : public ILog {
public:
    LogImpl(std::string name, const DefaultLogFactory& factory);

    const std::string& Name() const { return name; }

    // The line for a message at a level word: "yyyy-MM-dd HH:mm:ss.fff [LEVEL] name - message",
    // in local time.
    virtual std::string Format(const Message& message, std::string_view levelWord) const;

    void Debug(const Message& message) override;
    void Debug(const Message& message, const std::exception& exception) override;
    void DebugFormat(std::string_view format, Args args) override;
    void Info(const Message& message) override;
    void Info(const Message& message, const std::exception& exception) override;
    void InfoFormat(std::string_view format, Args args) override;
    void Warn(const Message& message) override;
    void Warn(const Message& message, const std::exception& exception) override;
    void WarnFormat(std::string_view format, Args args) override;
    void Error(const Message& message) override;
    void Error(const Message& message, const std::exception& exception) override;
    void ErrorFormat(std::string_view format, Args args) override;
    void Fatal(const Message& message) override;
    void Fatal(const Message& message, const std::exception& exception) override;
    void FatalFormat(std::string_view format, Args args) override;
    using ILog::DebugFormat;
    using ILog::ErrorFormat;
    using ILog::FatalFormat;
    using ILog::InfoFormat;
    using ILog::WarnFormat;

    bool IsDebugEnabled() const override { return IsEnabled(Orbina::Log::Level::DEBUG); }
    bool IsInfoEnabled() const override { return IsEnabled(Orbina::Log::Level::INFO); }
    bool IsWarnEnabled() const override { return IsEnabled(Orbina::Log::Level::WARN); }
    bool IsErrorEnabled() const override { return IsEnabled(Orbina::Log::Level::ERROR); }
    bool IsFatalEnabled() const override { return IsEnabled(Orbina::Log::Level::FATAL); }

    bool IsEnabled(Orbina::Log::Level level) const {
        return _factory->level.load(std::memory_order_relaxed) <= level;
    }

private:
    enum class Severity { Plain, Warning, Error };
    void Write(const Message& message, std::string_view levelWord, Severity severity) const;

    const std::string name;
    const std::shared_ptr<const DefaultLogFactory::Switches> _factory;
};

} // namespace Orbina::Log
