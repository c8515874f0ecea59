/*
 * Gives reflection tests a small family of types whose members return easily told-apart values, so
 * a result shows which member was reached. The ORBINA_TYPE block after each type names it, assigns
 * its module and lists the members to expose; what a block leaves out is not registered there.
 * Private members are listed with the NonPublic flag, and a friend line inside the class opens
 * them to the block. The three types in reflect_tests_b derive from types in reflect_tests_a, so
 * their base links cross the module boundary.
 */
#pragma once
// Registered types for the reflection helper tests, spread over two modules.

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Tests::Reflect {

using Runtime::MemberFlags;

class IShape {
public:
    virtual ~IShape() = default;
    virtual std::string Kind() const = 0;
};
ORBINA_TYPE(IShape, "Orbina.Tests.Reflect.IShape", "reflect_tests_a") {
    t.Interface();
}

class Base {
public:
    virtual ~Base() = default;
    int baseValue = 1;
    static inline int counter = 0;
    // Not virtual: Derived declares its own Greet, which hides this one. A call bound to Base
    // gives "base" even on a Derived object, while Shared has no counterpart there.
    std::string Greet() const { return "base"; }
    std::string Shared() const { return "base shared"; }
    int Level() const { return level_; }
    void SetLevel(int v) { level_ = v; }

private:
    int secret = 42;
    int level_ = 3;
    std::string Whisper() const { return "psst"; }
    // The registration block below takes the addresses of secret and Whisper, which are private,
    // so it needs this access to compile.
    ORBINA_TYPE_FRIEND(Base);
};
ORBINA_TYPE(Base, "Orbina.Tests.Reflect.Base", "reflect_tests_a") {
    ORBINA_FIELD(baseValue);
    t.Field<&Base::secret>("secret", MemberFlags::NonPublic);
    t.Field<&Base::counter>("counter");
    ORBINA_METHOD(Greet);
    ORBINA_METHOD(Shared);
    t.Method<&Base::Whisper>("Whisper", MemberFlags::NonPublic);
    ORBINA_PROPERTY(Level);
}

class Derived : public Base, public IShape {
public:
    std::string name = "d";
    std::string Kind() const override { return "derived"; }
    std::string Greet() const { return "derived"; }
    int Add(int a, int b) { return a + b; }
    std::string Add(std::string a) { return a + "!"; }
    std::string Echo(std::shared_ptr<Base> b) { return b ? "some" : "none"; }
    static int Twice(int x) { return 2 * x; }
    static std::string Label() { return label_; }
    static void SetLabel(std::string v) { label_ = std::move(v); }
    int Size() const { return size_; }
    void SetSize(int v) { size_ = v; }
    std::string ReadOnly() const { return "fixed"; }
    void Fail() { throw std::runtime_error("inside"); }

private:
    int hidden = 7;
    int size_ = 10;
    // Static, so a value set through SetLabel stays for the rest of the process; a test that
    // changes it affects later readers.
    static inline std::string label_ = "L";
    int Secret() const { return 99; }
    ORBINA_TYPE_FRIEND(Derived);
};
ORBINA_TYPE(Derived, "Orbina.Tests.Reflect.Derived", "reflect_tests_a") {
    t.Base<Base>();
    t.Implements<IShape>();
    ORBINA_FIELD(name);
    t.Field<&Derived::hidden>("hidden", MemberFlags::NonPublic);
    ORBINA_METHOD(Kind);
    ORBINA_METHOD(Greet);
    // Add is overloaded, so its plain address would be ambiguous. The cast selects one signature
    // for each entry under the same name: Add(2, 3) gives 5, Add("a") gives "a!".
    t.Method<static_cast<int (Derived::*)(int, int)>(&Derived::Add)>("Add");
    t.Method<static_cast<std::string (Derived::*)(std::string)>(&Derived::Add)>("Add");
    ORBINA_METHOD(Echo);
    ORBINA_METHOD(Twice);
    ORBINA_METHOD(Fail);
    t.Method<&Derived::Secret>("Secret", MemberFlags::NonPublic);
    ORBINA_PROPERTY(Size);
    ORBINA_PROPERTY(Label);
    ORBINA_GETTER(ReadOnly);
}

// Abstract: listed as a subtype, never instantiated.
class AbstractShape : public IShape {
public:
    virtual int Corners() const = 0;
};
ORBINA_TYPE(AbstractShape, "Orbina.Tests.Reflect.AbstractShape", "reflect_tests_a") {
    t.Implements<IShape>();
    t.Abstract();
}

class Point {
public:
    Point() = default;
    Point(int x, int y) : x(x), y(y) {}
    // Stores the length of the text in x and leaves y at 0, so "abc" gives (3, 0).
    explicit Point(std::string text) : x(static_cast<int>(text.size())) {}
    int x = 0, y = 0;
};
ORBINA_TYPE(Point, "Orbina.Tests.Reflect.Point", "reflect_tests_a") {
    t.Constructor<int, int>();
    // This constructor is public in C++, yet is registered as NonPublic: the flag comes from this
    // line, not from the access specifier.
    t.Constructor<std::string>(MemberFlags::NonPublic);
    ORBINA_FIELD(x);
    ORBINA_FIELD(y);
}

enum class Color { Red, Green };
ORBINA_TYPE(Color, "Orbina.Tests.Reflect.Color", "reflect_tests_a") {
    ORBINA_ENUM_VALUE(Red);
    ORBINA_ENUM_VALUE(Green);
}

// Second module: a concrete subclass, one without a parameterless constructor and one whose
// constructor throws.
class Far : public Derived {};
ORBINA_TYPE(Far, "Orbina.Tests.Reflect.Far", "reflect_tests_b") {
    t.Base<Derived>();
}

class NoDefault : public Base {
public:
    explicit NoDefault(int) {}
};
ORBINA_TYPE(NoDefault, "Orbina.Tests.Reflect.NoDefault", "reflect_tests_b") {
    t.Base<Base>();
}

class Throwing : public Base {
public:
    Throwing() { throw std::runtime_error("cannot make"); }
};
ORBINA_TYPE(Throwing, "Orbina.Tests.Reflect.Throwing", "reflect_tests_b") {
    t.Base<Base>();
}

} // namespace Orbina::Tests::Reflect
