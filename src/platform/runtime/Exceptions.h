#pragma once
// The error kinds the system raises inside a module. Each carries a message, an optional inner
// exception and a text form for logs, "Type: message; caused by inner".

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

// Full name of one of the runtime's own error kinds: the kind under the runtime's namespace.
#define ORBINA_RUNTIME_TYPE_NAME(Kind) "Orbina.Runtime." #Kind

namespace Runtime {

class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}, std::exception_ptr inner = nullptr);
    ~Exception() override = default;

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    const std::exception_ptr& InnerException() const { return inner_; }

    // Full type name as scripts and logs show it, e.g. "Orbina.Runtime.InvalidOperationException".
    virtual const char* TypeName() const { return ORBINA_RUNTIME_TYPE_NAME(Exception); }
    // "Type: message" followed by "; caused by " and the inner exception's text form when there is one.
    std::string ToString() const;

private:
    std::string message_;
    std::exception_ptr inner_;
};

// Text form of any exception: Runtime exceptions give ToString(), others their what().
std::string ExceptionText(const std::exception& e);
std::string ExceptionText(const std::exception_ptr& e);
// Message of any exception (Message() or what()).
std::string ExceptionMessage(const std::exception_ptr& e);

#define ORBINA_EXCEPTION(Name, Base, FullName)                                                               \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        const char* TypeName() const override { return FullName; }                                           \
    };
// A kind of the runtime's own, named under the runtime's namespace.
#define ORBINA_RUNTIME_EXCEPTION(Name, Base) ORBINA_EXCEPTION(Name, Base, ORBINA_RUNTIME_TYPE_NAME(Name))

class ArgumentException : public Exception {
public:
    explicit ArgumentException(std::string message = "The argument is not valid.", std::string paramName = {},
                               std::exception_ptr inner = nullptr);
    const std::string& ParamName() const { return paramName_; }
    const char* TypeName() const override { return ORBINA_RUNTIME_TYPE_NAME(ArgumentException); }

private:
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
public:
    // Message "No value for 'name': it is null."
    explicit ArgumentNullException(const std::string& paramName);
    ArgumentNullException(const std::string& paramName, const std::string& message);
    const char* TypeName() const override { return ORBINA_RUNTIME_TYPE_NAME(ArgumentNullException); }
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(const std::string& paramName);
    ArgumentOutOfRangeException(const std::string& paramName, const std::string& message);
    const char* TypeName() const override { return ORBINA_RUNTIME_TYPE_NAME(ArgumentOutOfRangeException); }
};

ORBINA_RUNTIME_EXCEPTION(SystemException, Exception)
ORBINA_RUNTIME_EXCEPTION(InvalidOperationException, Exception)
ORBINA_RUNTIME_EXCEPTION(ObjectDisposedException, InvalidOperationException)
ORBINA_RUNTIME_EXCEPTION(NotSupportedException, Exception)
ORBINA_RUNTIME_EXCEPTION(NotImplementedException, Exception)
ORBINA_RUNTIME_EXCEPTION(NullReferenceException, Exception)
ORBINA_RUNTIME_EXCEPTION(InvalidCastException, Exception)
ORBINA_RUNTIME_EXCEPTION(ArithmeticException, Exception)
ORBINA_RUNTIME_EXCEPTION(OverflowException, ArithmeticException)
ORBINA_RUNTIME_EXCEPTION(DivideByZeroException, ArithmeticException)
ORBINA_RUNTIME_EXCEPTION(FormatException, Exception)
ORBINA_RUNTIME_EXCEPTION(IndexOutOfRangeException, Exception)
ORBINA_RUNTIME_EXCEPTION(KeyNotFoundException, Exception)
ORBINA_RUNTIME_EXCEPTION(IOException, Exception)
ORBINA_RUNTIME_EXCEPTION(FileNotFoundException, IOException)
ORBINA_RUNTIME_EXCEPTION(DirectoryNotFoundException, IOException)
ORBINA_RUNTIME_EXCEPTION(EndOfStreamException, IOException)
ORBINA_RUNTIME_EXCEPTION(UnauthorizedAccessException, Exception)
ORBINA_RUNTIME_EXCEPTION(TimeoutException, Exception)
ORBINA_RUNTIME_EXCEPTION(OperationCanceledException, Exception)
// Whether `e` is an OperationCanceledException or a kind derived from it (false for null).
bool IsOperationCanceled(const std::exception_ptr& e);
ORBINA_RUNTIME_EXCEPTION(TaskCanceledException, OperationCanceledException)
ORBINA_RUNTIME_EXCEPTION(AmbiguousMatchException, Exception)
ORBINA_RUNTIME_EXCEPTION(MissingMemberException, Exception)

} // namespace Runtime
