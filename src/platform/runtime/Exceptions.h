#pragma once
// The error kinds the system raises inside a module. Each carries a message, an optional inner
// exception and a text form for logs in the "Type: message ---> inner" shape that log readers expect.

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace Runtime {

class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}, std::exception_ptr inner = nullptr);
    ~Exception() override = default;

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    const std::exception_ptr& InnerException() const { return inner_; }

    // Full type name as scripts and logs show it, e.g. "System.InvalidOperationException".
    virtual const char* TypeName() const { return "System.Exception"; }
    // "Type: message" followed by " ---> " and the inner exception's text form when there is one.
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

class ArgumentException : public Exception {
public:
    explicit ArgumentException(std::string message = "Value does not fall within the expected range.",
                               std::string paramName = {}, std::exception_ptr inner = nullptr);
    const std::string& ParamName() const { return paramName_; }
    const char* TypeName() const override { return "System.ArgumentException"; }

private:
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
public:
    // Message "Value cannot be null. (Parameter 'name')", as the runtime words it.
    explicit ArgumentNullException(const std::string& paramName);
    ArgumentNullException(const std::string& paramName, const std::string& message);
    const char* TypeName() const override { return "System.ArgumentNullException"; }
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    explicit ArgumentOutOfRangeException(const std::string& paramName);
    ArgumentOutOfRangeException(const std::string& paramName, const std::string& message);
    const char* TypeName() const override { return "System.ArgumentOutOfRangeException"; }
};

ORBINA_EXCEPTION(SystemException, Exception, "System.SystemException")
ORBINA_EXCEPTION(InvalidOperationException, Exception, "System.InvalidOperationException")
ORBINA_EXCEPTION(ObjectDisposedException, InvalidOperationException, "System.ObjectDisposedException")
ORBINA_EXCEPTION(NotSupportedException, Exception, "System.NotSupportedException")
ORBINA_EXCEPTION(NotImplementedException, Exception, "System.NotImplementedException")
ORBINA_EXCEPTION(NullReferenceException, Exception, "System.NullReferenceException")
ORBINA_EXCEPTION(InvalidCastException, Exception, "System.InvalidCastException")
ORBINA_EXCEPTION(ArithmeticException, Exception, "System.ArithmeticException")
ORBINA_EXCEPTION(OverflowException, ArithmeticException, "System.OverflowException")
ORBINA_EXCEPTION(DivideByZeroException, ArithmeticException, "System.DivideByZeroException")
ORBINA_EXCEPTION(FormatException, Exception, "System.FormatException")
ORBINA_EXCEPTION(IndexOutOfRangeException, Exception, "System.IndexOutOfRangeException")
ORBINA_EXCEPTION(KeyNotFoundException, Exception, "System.Collections.Generic.KeyNotFoundException")
ORBINA_EXCEPTION(IOException, Exception, "System.IO.IOException")
ORBINA_EXCEPTION(FileNotFoundException, IOException, "System.IO.FileNotFoundException")
ORBINA_EXCEPTION(DirectoryNotFoundException, IOException, "System.IO.DirectoryNotFoundException")
ORBINA_EXCEPTION(EndOfStreamException, IOException, "System.IO.EndOfStreamException")
ORBINA_EXCEPTION(UnauthorizedAccessException, Exception, "System.UnauthorizedAccessException")
ORBINA_EXCEPTION(TimeoutException, Exception, "System.TimeoutException")
ORBINA_EXCEPTION(OperationCanceledException, Exception, "System.OperationCanceledException")
// Whether `e` is an OperationCanceledException or a kind derived from it (false for null).
bool IsOperationCanceled(const std::exception_ptr& e);
ORBINA_EXCEPTION(TaskCanceledException, OperationCanceledException,
                 "System.Threading.Tasks.TaskCanceledException")
ORBINA_EXCEPTION(AmbiguousMatchException, Exception, "System.Reflection.AmbiguousMatchException")
ORBINA_EXCEPTION(MissingMemberException, Exception, "System.MissingMemberException")

} // namespace Runtime
