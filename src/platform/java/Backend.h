#pragma once
// The seam between the bridge's handles and whatever answers them. Three backends exist or are
// planned: none (the editor case: no class is bound), the in-process desktop host (C++ classes
// registered under Java class names, see InProcessBackend.h), and a JNI backend to a real JVM.
//
// A JNI backend implements these three interfaces over JNIEnv: FindClass maps to FindClass (a
// pending ClassNotFoundException cleared, null returned); CallStatic / Call build the method
// descriptor from the argument types and the expected result (MethodDescriptor), look the method
// up with GetStaticMethodID / GetMethodID and call the Call<Type>Method variant for the result
// type; GetStatic / Get use GetStaticFieldID / GetFieldID with Descriptor(type). A pending Java
// exception becomes a JavaException carrying the throwable's toString(); returned objects are
// wrapped as global references in an ObjectPeer and boxed as JavaObject.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/java/JavaTypes.h"

namespace Java {

// One Java object. Calls raise JavaException for a missing member or a failure on the Java side.
class ObjectPeer {
public:
    virtual ~ObjectPeer() = default;
    virtual std::string ClassName() const = 0;
    // An instance method returning `result` (Void for none); the arguments are already checked to
    // be of the kinds JavaTypes.h lists.
    virtual Runtime::Boxed Call(std::string_view method, JavaType result,
                                std::span<const Runtime::Boxed> args) = 0;
    virtual Runtime::Boxed Get(std::string_view field, JavaType type) = 0;
};

// One Java class: its static members.
class ClassPeer {
public:
    virtual ~ClassPeer() = default;
    virtual std::string Name() const = 0;
    virtual Runtime::Boxed CallStatic(std::string_view method, JavaType result,
                                      std::span<const Runtime::Boxed> args) = 0;
    virtual Runtime::Boxed GetStatic(std::string_view field, JavaType type) = 0;
    // A new object (a boxed JavaObject) made by the constructor these arguments fit.
    virtual Runtime::Boxed New(std::span<const Runtime::Boxed> args) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // "none", "desktop", "jni", ...
    virtual std::string Name() const = 0;
    // The class of that fully qualified, dotted name, or null when there is none.
    virtual std::shared_ptr<ClassPeer> FindClass(std::string_view className) = 0;
};

// The editor case: no class exists.
class NoneBackend final : public Backend {
public:
    std::string Name() const override { return "none"; }
    std::shared_ptr<ClassPeer> FindClass(std::string_view) override { return nullptr; }
};

} // namespace Java
