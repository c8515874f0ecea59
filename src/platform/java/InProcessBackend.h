#pragma once
// The in-process backend: Java classes and objects written in C++, registered under their Java
// names. The desktop host builds its classes with it; tests build small ones.
//
//   auto backend = std::make_shared<Java::InProcessBackend>();
//   auto& cls = backend->DefineClass("com.example.Util");
//   cls.Members().Method("twice", {JavaType::Int}, JavaType::Int,
//                        [](auto args) { return Runtime::Boxed(args[0].ToInt32() * 2); });
//   Java::Bridge::SetBackend(backend);
//
// Bodies receive the arguments as the caller boxed them (an int[] as a Runtime::Array<std::int32_t>,
// ...) and answer a value of the result's kind the same way.
//
// A method is found by name, parameter types and result type (overloads allowed). A missing one is
// a JavaException "java.lang.NoSuchMethodError: ..." naming the JNI descriptor asked for, a missing
// field "java.lang.NoSuchFieldError: ...". A body that throws a JavaException passes it on as it
// is; any other exception reaches the caller as a JavaException "java.lang.RuntimeException: ..."
// with the original as its inner exception.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/java/Backend.h"
#include "platform/java/JavaObject.h"

namespace Java {

class MemberTable {
public:
    using Body = std::function<Runtime::Boxed(std::span<const Runtime::Boxed> args)>;
    using Getter = std::function<Runtime::Boxed()>;

    MemberTable& Method(std::string name, std::vector<JavaType> params, JavaType result, Body body);
    MemberTable& Field(std::string name, JavaType type, Getter get);
    // A constructor: the body answers the new object (InProcessObject::Box). Kept as the method
    // "<init>" without a result, so a missing one reads as it does over JNI.
    MemberTable& Constructor(std::vector<JavaType> params, Body body);

    // Used by the peers: `owner` names the class in error texts, `isStatic` words them.
    Runtime::Boxed Invoke(const std::string& owner, bool isStatic, std::string_view name, JavaType result,
                          std::span<const Runtime::Boxed> args) const;
    Runtime::Boxed Read(const std::string& owner, bool isStatic, std::string_view name, JavaType type) const;

private:
    struct MethodDef {
        std::string name;
        std::vector<JavaType> params;
        JavaType result;
        Body body;
    };
    struct FieldDef {
        std::string name;
        JavaType type;
        Getter get;
    };
    std::vector<MethodDef> methods_;
    std::vector<FieldDef> fields_;
};

// A Java object made of a member table.
class InProcessObject final : public ObjectPeer {
public:
    explicit InProcessObject(std::string className) : className_(std::move(className)) {}
    MemberTable& Members() { return members_; }

    std::string ClassName() const override { return className_; }
    Runtime::Boxed Call(std::string_view method, JavaType result,
                        std::span<const Runtime::Boxed> args) override {
        return members_.Invoke(className_, false, method, result, args);
    }
    Runtime::Boxed Get(std::string_view field, JavaType type) override {
        return members_.Read(className_, false, field, type);
    }

    // The object as a boxed JavaObject, for a body to return.
    static Runtime::Boxed Box(std::shared_ptr<InProcessObject> object) {
        return JavaObject(std::move(object)).Box();
    }

private:
    std::string className_;
    MemberTable members_;
};

// A Java class made of a member table of static members.
class InProcessClass final : public ClassPeer {
public:
    explicit InProcessClass(std::string name) : name_(std::move(name)) {}
    MemberTable& Members() { return members_; }

    std::string Name() const override { return name_; }
    Runtime::Boxed CallStatic(std::string_view method, JavaType result,
                              std::span<const Runtime::Boxed> args) override {
        return members_.Invoke(name_, true, method, result, args);
    }
    Runtime::Boxed GetStatic(std::string_view field, JavaType type) override {
        return members_.Read(name_, true, field, type);
    }
    Runtime::Boxed New(std::span<const Runtime::Boxed> args) override {
        return members_.Invoke(name_, false, "<init>", JavaType::Void, args);
    }

private:
    std::string name_;
    MemberTable members_;
};

class InProcessBackend final : public Backend {
public:
    explicit InProcessBackend(std::string name = "desktop") : name_(std::move(name)) {}

    // The class of that name, created empty on first use. Define members before installing the
    // backend: tables are not locked against calls running at the same time.
    InProcessClass& DefineClass(const std::string& className);

    std::string Name() const override { return name_; }
    std::shared_ptr<ClassPeer> FindClass(std::string_view className) override;

private:
    std::string name_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<InProcessClass>, std::less<>> classes_;
};

} // namespace Java
