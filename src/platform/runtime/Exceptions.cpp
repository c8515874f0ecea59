/*
 * Turns exceptions into log text and looks into exceptions held by an exception_ptr. Such a
 * pointer gives no direct access to its object, so the helpers rethrow it and let the catch
 * clauses pick out the type, with null handled first. ToString and ExceptionText call each other,
 * which walks a chain of inner exceptions to its end. The null and range argument kinds build a
 * default message from the parameter name or take the caller's message as given.
 */
#include "platform/runtime/Exceptions.h"

namespace Runtime {

Exception::Exception(std::string message, std::exception_ptr inner)
    : message_(std::move(message)), inner_(std::move(inner)) {}

std::string Exception::ToString() const {
    std::string text = TypeName();
    if (!message_.empty()) {
        text += ": ";
        text += message_;
    }
    if (inner_) {
        // The inner text brings its own "; caused by " part, so three nested exceptions read "A:
        // x; caused by B: y; caused by C: z".
        text += "; caused by ";
        text += ExceptionText(inner_);
    }
    return text;
}

std::string ExceptionText(const std::exception& e) {
    if (auto* ours = dynamic_cast<const Exception*>(&e)) {
        return ours->ToString();
    }
    return e.what();
}

std::string ExceptionText(const std::exception_ptr& e) {
    // Null has to be answered here, because std::rethrow_exception requires a non-null pointer.
    if (!e) {
        return {};
    }
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ExceptionText(ex);
    } catch (...) {
        return "unknown exception";
    }
}

bool IsOperationCanceled(const std::exception_ptr& e) {
    if (!e) {
        return false;
    }
    try {
        std::rethrow_exception(e);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string ExceptionMessage(const std::exception_ptr& e) {
    if (!e) {
        return {};
    }
    try {
        // This clause must stand before the one for std::exception, its base class. Message() also
        // keeps text behind an embedded zero byte, where what() would end.
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        return ex.Message();
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

ArgumentException::ArgumentException(std::string message, std::string paramName, std::exception_ptr inner)
    : Exception(std::move(message), std::move(inner)), paramName_(std::move(paramName)) {}

ArgumentNullException::ArgumentNullException(const std::string& paramName)
    : ArgumentException("No value for '" + paramName + "': it is null.", paramName) {}

ArgumentNullException::ArgumentNullException(const std::string& paramName, const std::string& message)
    : ArgumentException(message, paramName) {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::string& paramName)
    : ArgumentException("The argument '" + paramName + "' is out of range.", paramName) {}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::string& paramName,
                                                         const std::string& message)
    : ArgumentException(message, paramName) {}

} // namespace Runtime
