#pragma once
// Handles to Java classes and objects, as engine-side code holds them.
//
//   Java::JavaClass platform("com.orbina.obmodule.system.jni.PlatformSystem");
//   if (platform.IsBound()) reply = platform.CallStatic<std::optional<std::string>>("openProtocol", {url});
//
// A class handle is bound when it is made: it asks the bridge's current backend for the class and
// stays unbound when there is none (always so under the "none" backend). Every call on an unbound
// class raises JavaException ("java.lang.ClassNotFoundException: <name>"); every call on a null
// object handle raises Runtime::NullReferenceException. Failures on the Java side (a missing
// method or field, a result of another type than asked for, a Java exception) raise
// JavaException to the caller; the bridge never swallows them.
//
// Typed results: bool, std::int8_t (byte), char16_t (char), std::int16_t (short), int, std::int64_t
// (long), float, double, std::string (a null String reads as ""), std::optional<std::string> (null
// kept), JavaObject, and Runtime::Array of any of these element types but the optional (a null
// array reads as an empty one). A method is found by its name, the types
// of the arguments and the result type asked for, as over JNI: asking for a result of another
// type than the method's, or calling a method that returns something through the call without a
// result, is a NoSuchMethodError.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/java/Backend.h"
#include "platform/java/Bridge.h"
#include "platform/java/JavaTypes.h"
#include "platform/runtime/TypeRegistry.h"

namespace Java {

class JavaObject;

namespace detail {
// The Java type of a C++ element or result type.
template <class T>
struct JavaTypeOf;
#define ORBINA_JAVA_TYPE_OF(T, Scalar, ArrayOfIt)                                                            \
    template <>                                                                                              \
    struct JavaTypeOf<T> {                                                                                   \
        static constexpr JavaType type = JavaType::Scalar;                                                   \
        static constexpr JavaType array = JavaType::ArrayOfIt;                                               \
    };
ORBINA_JAVA_TYPE_OF(bool, Boolean, BooleanArray)
ORBINA_JAVA_TYPE_OF(std::int8_t, Byte, ByteArray)
ORBINA_JAVA_TYPE_OF(char16_t, Char, CharArray)
ORBINA_JAVA_TYPE_OF(std::int16_t, Short, ShortArray)
ORBINA_JAVA_TYPE_OF(std::int32_t, Int, IntArray)
ORBINA_JAVA_TYPE_OF(std::int64_t, Long, LongArray)
ORBINA_JAVA_TYPE_OF(float, Float, FloatArray)
ORBINA_JAVA_TYPE_OF(double, Double, DoubleArray)
ORBINA_JAVA_TYPE_OF(std::string, String, StringArray)
ORBINA_JAVA_TYPE_OF(JavaObject, Object, ObjectArray)
#undef ORBINA_JAVA_TYPE_OF

template <class T>
struct ResultOf {
    static constexpr JavaType type = JavaTypeOf<T>::type;
    static T From(const Runtime::Boxed& v) { return Runtime::Unbox<T>(v); }
};
template <>
struct ResultOf<std::string> {
    static constexpr JavaType type = JavaType::String;
    static std::string From(const Runtime::Boxed& v) { return std::string(v.StringView()); }
};
template <>
struct ResultOf<std::optional<std::string>> {
    static constexpr JavaType type = JavaType::String;
    static std::optional<std::string> From(const Runtime::Boxed& v) {
        if (v.IsNull())
            return std::nullopt;
        return std::string(v.StringView());
    }
};
template <>
struct ResultOf<JavaObject> {
    static constexpr JavaType type = JavaType::Object;
    static JavaObject From(const Runtime::Boxed& v);
};
// An array result; a null array reads as an empty one.
template <class T>
struct ResultOf<Runtime::Array<T>> {
    static constexpr JavaType type = JavaTypeOf<T>::array;
    static Runtime::Array<T> From(const Runtime::Boxed& v) {
        if (auto p = v.As<Runtime::Array<T>>())
            return *p;
        return {};
    }
};

// Checks the arguments' kinds (ArgumentException for a kind Java has no type for).
void CheckArguments(std::span<const Runtime::Boxed> args);
// Checks that the backend answered with a value of the expected type (JavaException otherwise).
void CheckResult(const Runtime::Boxed& value, JavaType expected, std::string_view owner,
                 std::string_view member);
} // namespace detail

class JavaObject {
public:
    // A null handle.
    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<ObjectPeer> peer) : peer_(std::move(peer)) {}

    bool IsNull() const { return peer_ == nullptr; }
    explicit operator bool() const { return peer_ != nullptr; }
    const std::shared_ptr<ObjectPeer>& Peer() const { return peer_; }
    // The object's class name ("" for a null handle).
    std::string ClassName() const { return peer_ ? peer_->ClassName() : std::string(); }

    // An instance method without a result.
    void Call(std::string_view method, const std::vector<Runtime::Boxed>& args = {}) const {
        Invoke(method, JavaType::Void, args);
    }
    template <class T>
    T Call(std::string_view method, const std::vector<Runtime::Boxed>& args = {}) const {
        return detail::ResultOf<T>::From(Invoke(method, detail::ResultOf<T>::type, args));
    }
    // An instance field.
    template <class T>
    T Get(std::string_view field) const {
        return detail::ResultOf<T>::From(Read(field, detail::ResultOf<T>::type));
    }

    // The handle as an argument or result value (null for a null handle).
    Runtime::Boxed Box() const;

private:
    Runtime::Boxed Invoke(std::string_view method, JavaType result,
                          const std::vector<Runtime::Boxed>& args) const;
    Runtime::Boxed Read(std::string_view field, JavaType type) const;

    std::shared_ptr<ObjectPeer> peer_;
};

ORBINA_TYPE(JavaObject, "Java.JavaObject", "orbina_java") {}

class JavaClass {
public:
    // An unbound handle.
    JavaClass() = default;
    // Binds the class of that name through the bridge's current backend; unbound when it has none.
    explicit JavaClass(std::string_view className);

    bool IsBound() const { return peer_ != nullptr; }
    const std::string& ClassName() const { return name_; }

    // A static method without a result.
    void CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args = {}) const {
        Invoke(method, JavaType::Void, args);
    }
    template <class T>
    T CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args = {}) const {
        return detail::ResultOf<T>::From(Invoke(method, detail::ResultOf<T>::type, args));
    }
    // A static field.
    template <class T>
    T GetStatic(std::string_view field) const {
        return detail::ResultOf<T>::From(Read(field, detail::ResultOf<T>::type));
    }
    // A new object of the class, made by the constructor these arguments fit (found as methods are:
    // "<init>" with the arguments' types and no result).
    JavaObject New(const std::vector<Runtime::Boxed>& args = {}) const;

private:
    Runtime::Boxed Invoke(std::string_view method, JavaType result,
                          const std::vector<Runtime::Boxed>& args) const;
    Runtime::Boxed Read(std::string_view field, JavaType type) const;

    std::string name_;
    std::shared_ptr<ClassPeer> peer_;
};

// A value made through the bridge's backend and kept for the life of the process (a function-static
// one, say): made at its first use, and made again at the first use after the bridge's backend was
// replaced. A value kept from before the host's backend was installed would otherwise stay unbound
// for ever, and one kept across a replacement would call a backend no longer installed. Thread-safe;
// `make` runs under the handle's lock (so it must not use the same handle), and one that throws
// leaves the handle to make the value again at the next use.
template <class T>
class BackendBound {
public:
    explicit BackendBound(std::function<T()> make) : make_(std::move(make)) {}
    BackendBound(const BackendBound&) = delete;
    BackendBound& operator=(const BackendBound&) = delete;

    // The value as made through the bridge's backend of now.
    T Get() const {
        std::shared_ptr<Backend> current = Bridge::Backend();
        std::lock_guard lock(mutex_);
        // Never made, or made through a backend since replaced: an expired one never equals the
        // current one, even where the new one reuses its address.
        if (backend_.lock() != current) {
            value_ = make_();
            backend_ = current;
        }
        return value_;
    }

private:
    std::function<T()> make_;
    mutable std::mutex mutex_;
    mutable std::weak_ptr<Backend> backend_;
    mutable T value_{};
};

// A class handle kept for the life of the process, bound again after the backend was replaced.
class CachedClass {
public:
    explicit CachedClass(std::string className)
        : bound_([name = std::move(className)] { return JavaClass(name); }) {}

    // The class as bound through the bridge's backend of now.
    JavaClass Get() const { return bound_.Get(); }

private:
    BackendBound<JavaClass> bound_;
};

} // namespace Java
