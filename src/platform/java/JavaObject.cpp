/*
 * Carries calls from class and object handles to their backend peers and checks what goes in and
 * what comes back. A call first makes sure there is a peer, then checks the arguments, runs the
 * peer and compares the answer with the type asked for. The typed templates unbox only after that
 * check has passed. A class handle gets its peer once, in its constructor, while an object handle
 * is given one.
 */
#include "platform/java/JavaObject.h"

#include "platform/java/Bridge.h"

namespace Java {

namespace detail {

JavaObject ResultOf<JavaObject>::From(const Runtime::Boxed& v) {
    if (auto p = v.As<JavaObject>())
        return *p;
    return JavaObject();
}

void CheckArguments(std::span<const Runtime::Boxed> args) {
    // Run for its exception alone; the type it answers is dropped. Checking here makes an
    // unsupported argument fail before the peer is reached, whichever backend is installed.
    for (const Runtime::Boxed& a : args)
        ArgumentType(a);
}

void CheckResult(const Runtime::Boxed& value, JavaType expected, std::string_view owner,
                 std::string_view member) {
    // A Void call accepts whatever the peer answers. Null passes for a reference type but not for
    // a primitive: a null answer to an Int call ends in the exception below, with "I" as the
    // expected type.
    if (expected == JavaType::Void || Matches(value, expected))
        return;
    throw JavaException("java.lang.ClassCastException: " + std::string(owner) + "." + std::string(member) +
                        " answered a value that is not of type " + std::string(Descriptor(expected)));
}

} // namespace detail

namespace {
[[noreturn]] void ThrowNull() {
    throw Runtime::NullReferenceException("No object: the reference is null.");
}
} // namespace

Runtime::Boxed JavaObject::Box() const {
    // A null handle becomes a plain null rather than a boxed JavaObject without a peer, so IsNull
    // on the boxed value tells the truth.
    if (!peer_)
        return Runtime::Boxed();
    // The boxed copy shares the peer, so it stands for the same Java object.
    return Runtime::Box(std::make_shared<JavaObject>(*this));
}

Runtime::Boxed JavaObject::Invoke(std::string_view method, JavaType result,
                                  const std::vector<Runtime::Boxed>& args) const {
    if (!peer_)
        ThrowNull();
    detail::CheckArguments(args);
    Runtime::Boxed value = peer_->Call(method, result, args);
    detail::CheckResult(value, result, peer_->ClassName(), method);
    return value;
}

Runtime::Boxed JavaObject::Read(std::string_view field, JavaType type) const {
    if (!peer_)
        ThrowNull();
    Runtime::Boxed value = peer_->Get(field, type);
    detail::CheckResult(value, type, peer_->ClassName(), field);
    return value;
}

JavaClass::JavaClass(std::string_view className) : name_(className) {
    // The name is kept even when no class is found, because ThrowUnbound needs it for the error
    // text.
    if (auto backend = Bridge::Backend())
        peer_ = backend->FindClass(className);
}

namespace {
[[noreturn]] void ThrowUnbound(const std::string& name) {
    throw JavaException("java.lang.ClassNotFoundException: " + name);
}
} // namespace

Runtime::Boxed JavaClass::Invoke(std::string_view method, JavaType result,
                                 const std::vector<Runtime::Boxed>& args) const {
    if (!peer_)
        ThrowUnbound(name_);
    detail::CheckArguments(args);
    Runtime::Boxed value = peer_->CallStatic(method, result, args);
    detail::CheckResult(value, result, name_, method);
    return value;
}

JavaObject JavaClass::New(const std::vector<Runtime::Boxed>& args) const {
    if (!peer_)
        ThrowUnbound(name_);
    detail::CheckArguments(args);
    Runtime::Boxed value = peer_->New(args);
    // Needs its own test because CheckResult lets null through for Object, and the caller would
    // get a null handle instead of an error.
    if (value.IsNull())
        throw JavaException("java.lang.InstantiationError: the constructor of " + name_ + " made no object");
    // The peer is asked for "<init>" with a Void result, which checks nothing, so the Object type
    // is enforced here; a constructor body that answers a string fails at this point.
    detail::CheckResult(value, JavaType::Object, name_, "<init>");
    return detail::ResultOf<JavaObject>::From(value);
}

Runtime::Boxed JavaClass::Read(std::string_view field, JavaType type) const {
    if (!peer_)
        ThrowUnbound(name_);
    Runtime::Boxed value = peer_->GetStatic(field, type);
    detail::CheckResult(value, type, name_, field);
    return value;
}

} // namespace Java
