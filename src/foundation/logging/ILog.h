#pragma once
// The logging contract: levels, the named logger (ILog) and the factory that hands loggers out.
//
// A message is any value with a text form (strings, numbers, Boxed values, exceptions of the
// runtime, anything Runtime::Format knows); it is passed as a Runtime::FormatArg, a view that
// copies nothing, so a message stopped by the level filter costs no text at all. The *Format
// operations take a composite format string and its arguments, either as a span of FormatArgs or
// as a plain argument list.

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/Format.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Log {

enum class Level : std::int32_t {
    ALL = 0,
    DEBUG = 1,
    INFO = 2,
    WARN = 3,
    ERROR = 4,
    FATAL = 5,
    OFF = 6,
};

class ILog {
public:
    using Message = Runtime::FormatArg;
    using Args = std::span<const Runtime::FormatArg>;

    virtual ~ILog() = default;

    virtual void Debug(const Message& message) = 0;
    virtual void Debug(const Message& message, const std::exception& exception) = 0;
    virtual void DebugFormat(std::string_view format, Args args) = 0;
    virtual void Info(const Message& message) = 0;
    virtual void Info(const Message& message, const std::exception& exception) = 0;
    virtual void InfoFormat(std::string_view format, Args args) = 0;
    virtual void Warn(const Message& message) = 0;
    virtual void Warn(const Message& message, const std::exception& exception) = 0;
    virtual void WarnFormat(std::string_view format, Args args) = 0;
    virtual void Error(const Message& message) = 0;
    virtual void Error(const Message& message, const std::exception& exception) = 0;
    virtual void ErrorFormat(std::string_view format, Args args) = 0;
    virtual void Fatal(const Message& message) = 0;
    virtual void Fatal(const Message& message, const std::exception& exception) = 0;
    virtual void FatalFormat(std::string_view format, Args args) = 0;
    virtual bool IsDebugEnabled() const = 0;
    virtual bool IsInfoEnabled() const = 0;
    virtual bool IsWarnEnabled() const = 0;
    virtual bool IsErrorEnabled() const = 0;
    virtual bool IsFatalEnabled() const = 0;

    // The same operations with the format arguments written out: log->InfoFormat("{0} of {1}", a, b).
    template <class... A>
    void DebugFormat(std::string_view format, const A&... args) {
        const std::array<Runtime::FormatArg, sizeof...(A)> list{Runtime::FormatArg(args)...};
        DebugFormat(format, Args(list));
    }
    template <class... A>
    void InfoFormat(std::string_view format, const A&... args) {
        const std::array<Runtime::FormatArg, sizeof...(A)> list{Runtime::FormatArg(args)...};
        InfoFormat(format, Args(list));
    }
    template <class... A>
    void WarnFormat(std::string_view format, const A&... args) {
        const std::array<Runtime::FormatArg, sizeof...(A)> list{Runtime::FormatArg(args)...};
        WarnFormat(format, Args(list));
    }
    template <class... A>
    void ErrorFormat(std::string_view format, const A&... args) {
        const std::array<Runtime::FormatArg, sizeof...(A)> list{Runtime::FormatArg(args)...};
        ErrorFormat(format, Args(list));
    }
    template <class... A>
    void FatalFormat(std::string_view format, const A&... args) {
        const std::array<Runtime::FormatArg, sizeof...(A)> list{Runtime::FormatArg(args)...};
        FatalFormat(format, Args(list));
    }
};

class ILogFactory {
public:
    virtual ~ILogFactory() = default;

    // The logger of a registered type, and the logger of a name.
    virtual std::shared_ptr<ILog> GetLogger(const Runtime::TypeInfo& type) = 0;
    virtual std::shared_ptr<ILog> GetLogger(std::string_view name) = 0;

    // The logger of the registered type T.
    template <class T>
    std::shared_ptr<ILog> GetLogger() {
        return GetLogger(Runtime::TypeOf<T>());
    }
};

} // namespace Orbina::Log
