/*
 * Exercises by-name access to fields, properties, methods and constructors on boxed objects, with
 * Derived, its base class and Point as subjects. Most tests box a new Derived, pass the box and a
 * member name to AccessExtensions, and compare the result as a Boxed value or as a typed one. A
 * name that cannot be found gives null or the type's default, while a null object, an ambiguous
 * call or a wrong cast throws. The GetMethod test also replaces the engine's log sink, which is
 * process-wide state, so it has to put it back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ReflectionTestTypes.h"
#include "foundation/reflection/AccessExtensions.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace {

using namespace Orbina::Tests::Reflect;
using Runtime::Boxed;
using Args = std::vector<Boxed>;

// Each call makes a new object, so what one test writes cannot be seen by another.
Boxed NewDerived() {
    return Runtime::Box(std::make_shared<Derived>());
}

TEST(AccessExtensionsTest, FieldReadsSeeOwnMembersAndInheritedPublicOnes) {
    const Boxed o = NewDerived();
    struct Case {
        const char* name;
        Boxed value; // null: not found
    };
    const Case cases[] = {
        {"name", "d"},        // own public
        {"hidden", 7},        // own non-public
        {"baseValue", 1},     // inherited public
        {"secret", nullptr},  // private to the base class
        {"counter", nullptr}, // a base class's static
        {"Size", nullptr},    // a property, not a field
        {"missing", nullptr}, {"", nullptr},
    };
    // A null in the table has to equal the null box that a failed lookup returns, so found and
    // missing names share one comparison.
    for (const Case& c : cases)
        EXPECT_EQ(AccessExtensions::GetFieldValue(o, c.name), c.value) << c.name;
}

TEST(AccessExtensionsTest, LenientSetsWriteFoundMembersAndIgnoreMissingOnes) {
    // The box shares the object with d, so writes made through the box can be checked on d
    // directly.
    auto d = std::make_shared<Derived>();
    const Boxed o = Runtime::Box(d);
    AccessExtensions::SetFieldValue(o, "name", "renamed");
    AccessExtensions::SetFieldValue(o, "baseValue", 5.0); // converted to the field's type
    AccessExtensions::SetFieldValue(o, "hidden", 8);
    // This call and the ones for missing names pass simply by returning without an exception.
    AccessExtensions::SetFieldValue(o, "secret", 0); // not visible: nothing happens
    AccessExtensions::SetFieldValue(o, "missing", 1);
    AccessExtensions::SetPropertyValue(o, "Size", 11);
    AccessExtensions::SetPropertyValue(o, "Level", 4); // inherited public property
    AccessExtensions::SetPropertyValue(o, "missing", 1);
    EXPECT_EQ(d->name, "renamed");
    EXPECT_EQ(d->baseValue, 5);
    // This field is non-public, so the value is read back by name instead of through d.
    EXPECT_EQ(AccessExtensions::GetFieldValue(o, "hidden"), Boxed(8));
    EXPECT_EQ(AccessExtensions::GetPropertyValue(o, "Size"), Boxed(11));
    EXPECT_EQ(d->Level(), 4);
}

TEST(AccessExtensionsTest, PropertyReads) {
    const Boxed o = NewDerived();
    EXPECT_EQ(AccessExtensions::GetPropertyValue(o, "Size"), Boxed(10));
    EXPECT_EQ(AccessExtensions::GetPropertyValue(o, "Level"), Boxed(3));
    EXPECT_EQ(AccessExtensions::GetPropertyValue(o, "Label"), Boxed("L")); // own static
    EXPECT_EQ(AccessExtensions::GetPropertyValue(o, "ReadOnly"), Boxed("fixed"));
    EXPECT_TRUE(AccessExtensions::GetPropertyValue(o, "missing").IsNull());
    EXPECT_TRUE(AccessExtensions::GetPropertyValue(o, "name").IsNull()); // a field, not a property
    // Writing a read-only property is the member's own failure.
    EXPECT_THROW(AccessExtensions::SetPropertyValue(o, "ReadOnly", "x"), Runtime::InvalidOperationException);
}

TEST(AccessExtensionsTest, InvokeCallsTheOneMethodOfTheName) {
    const Boxed o = NewDerived();
    // Derived and its base both have a method of this name. The nearer one wins and the pair does
    // not count as ambiguous.
    EXPECT_EQ(AccessExtensions::Invoke(o, "Greet"), Boxed("derived")); // hides the base method
    EXPECT_EQ(AccessExtensions::Invoke(o, "Shared"), Boxed("base shared"));
    EXPECT_EQ(AccessExtensions::Invoke(o, "Twice", Args{21}), Boxed(42));
    EXPECT_EQ(AccessExtensions::Invoke(o, "Secret"), Boxed(99));
    EXPECT_TRUE(AccessExtensions::Invoke(o, "Whisper").IsNull()); // private to the base class
    EXPECT_TRUE(AccessExtensions::Invoke(o, "missing").IsNull());
    // The arguments do not pick an overload: two ints are passed, and the name alone still makes
    // the call ambiguous.
    EXPECT_THROW(AccessExtensions::Invoke(o, "Add", Args{1, 2}), Runtime::AmbiguousMatchException);
    // A failure inside the called method reaches the caller and can be caught as
    // std::runtime_error.
    EXPECT_THROW(AccessExtensions::Invoke(o, "Fail"), std::runtime_error);
    // The name is found here, so a missing argument is an error and not the null result of an
    // unknown name.
    EXPECT_THROW(AccessExtensions::Invoke(o, "Twice"), Runtime::ArgumentException);
}

// Unlike Invoke, which gives null for the base class's private Whisper, GetMethod finds it, and it
// answers an ambiguous name with null and log entries instead of an exception.
TEST(AccessExtensionsTest, GetMethodWalksUpAndLogsAmbiguity) {
    std::vector<std::pair<Engine::LogType, std::string>> logged;
    Engine::Debug::SetStdoutEnabled(false);
    // The sink writes into a local vector by reference, so it must be removed before that vector
    // goes away.
    Engine::Debug::SetSink(
        [&](Engine::LogType type, const std::string& text) { logged.emplace_back(type, text); });

    const Boxed o = NewDerived();
    const Runtime::MethodInfo* greet = AccessExtensions::GetMethod(o, "Greet");
    ASSERT_NE(greet, nullptr);
    // Types are compared by address, which relies on TypeOf giving the same TypeInfo object for a
    // type each time.
    EXPECT_EQ(&greet->DeclaringType(), &Runtime::TypeOf<Derived>());
    const Runtime::MethodInfo* whisper = AccessExtensions::GetMethod(o, "Whisper");
    ASSERT_NE(whisper, nullptr);
    EXPECT_EQ(&whisper->DeclaringType(), &Runtime::TypeOf<Base>());
    EXPECT_EQ(AccessExtensions::GetMethod(o, "missing"), nullptr);
    // A plain miss is silent. Checking this before the ambiguous lookup also means that the two
    // entries below come from that lookup.
    EXPECT_TRUE(logged.empty());

    EXPECT_EQ(AccessExtensions::GetMethod(o, "Add"), nullptr);
    ASSERT_EQ(logged.size(), 2u);
    // The first entry names the full type and the method asked for, and the second carries the
    // exception itself.
    EXPECT_EQ(logged[0], std::make_pair(Engine::LogType::Error,
                                        std::string("GetMethod Orbina.Tests.Reflect.Derived, Add")));
    EXPECT_EQ(logged[1].first, Engine::LogType::Exception);
    EXPECT_NE(logged[1].second.find("Orbina.Runtime.AmbiguousMatchException"), std::string::npos);
    Engine::Debug::SetSink({});
}

TEST(AccessExtensionsTest, NullObjectIsANullReference) {
    const Boxed none;
    EXPECT_THROW(AccessExtensions::GetFieldValue(none, "name"), Runtime::NullReferenceException);
    EXPECT_THROW(AccessExtensions::SetFieldValue(none, "name", 1), Runtime::NullReferenceException);
    EXPECT_THROW(AccessExtensions::GetPropertyValue(none, "Size"), Runtime::NullReferenceException);
    EXPECT_THROW(AccessExtensions::SetPropertyValue(none, "Size", 1), Runtime::NullReferenceException);
    EXPECT_THROW(AccessExtensions::Invoke(none, "Greet"), Runtime::NullReferenceException);
    EXPECT_THROW(AccessExtensions::GetMethod(none, "Greet"), Runtime::NullReferenceException);
    // Values without members read as missing.
    EXPECT_TRUE(AccessExtensions::GetFieldValue(Boxed("text"), "Length").IsNull());
}

TEST(AccessExtensionsTest, InvokeConstructorNeedsExactParameterTypes) {
    // The parameter types choose the constructor and the arguments are passed separately, so both
    // lists have to agree in length and order.
    const Runtime::TypeInfo* intInt[] = {&Runtime::TypeOf<int>(), &Runtime::TypeOf<int>()};
    const Boxed p = AccessExtensions::InvokeConstructor(Runtime::TypeOf<Point>(), intInt, Args{3, 4});
    EXPECT_EQ(AccessExtensions::GetFieldValue(p, "y"), Boxed(4));
    const Runtime::TypeInfo* text[] = {&Runtime::TypeOf<std::string>()};
    EXPECT_EQ(AccessExtensions::InvokeConstructor<std::shared_ptr<Point>>(Runtime::TypeOf<Point>(), text,
                                                                          Args{"abc"})
                  ->x,
              3); // a non-public constructor
    // Two empty lists select the constructor without parameters, which leaves x at 0.
    EXPECT_EQ(
        AccessExtensions::InvokeConstructor<std::shared_ptr<Point>>(Runtime::TypeOf<Point>(), {}, {})->x, 0);
    // The values 3 and 4 would fit an int, but the listed types are long long, so no constructor
    // matches and the call ends in a null reference error.
    const Runtime::TypeInfo* longs[] = {&Runtime::TypeOf<long long>(), &Runtime::TypeOf<long long>()};
    EXPECT_THROW(AccessExtensions::InvokeConstructor(Runtime::TypeOf<Point>(), longs, Args{3LL, 4LL}),
                 Runtime::NullReferenceException);
}

TEST(AccessExtensionsTest, TypedFormsCastOrGiveTheDefault) {
    const Boxed o = NewDerived();
    EXPECT_EQ(AccessExtensions::GetFieldValue<int>(o, "baseValue"), 1);
    EXPECT_EQ(AccessExtensions::GetFieldValue<int>(o, "missing"), 0);
    EXPECT_EQ(AccessExtensions::GetFieldValue<std::string>(o, "missing"), "");
    EXPECT_EQ(AccessExtensions::GetPropertyValue<int>(o, "Size"), 10);
    EXPECT_EQ(AccessExtensions::Invoke<int>(o, "Twice", Args{5}), 10);
    EXPECT_EQ(AccessExtensions::Invoke<std::string>(o, "Kind"), "derived");
    EXPECT_EQ(AccessExtensions::GetFieldValue<Boxed>(o, "name"), Boxed("d"));
    // A value of another type is a cast failure, not a conversion.
    EXPECT_THROW(AccessExtensions::GetFieldValue<std::string>(o, "baseValue"), Runtime::InvalidCastException);
    // The stored int 1 would fit both long long and double without loss, and the cast is still
    // refused.
    EXPECT_THROW(AccessExtensions::GetFieldValue<long long>(o, "baseValue"), Runtime::InvalidCastException);
    EXPECT_THROW(AccessExtensions::GetFieldValue<double>(o, "baseValue"), Runtime::InvalidCastException);

    // Kind exists and returns text, so the wrong type throws. The missing name below has no value
    // to cast and gives the default, a null pointer.
    EXPECT_THROW(AccessExtensions::Invoke<std::shared_ptr<Derived>>(o, "Kind"),
                 Runtime::InvalidCastException);
    EXPECT_EQ(AccessExtensions::Invoke<std::shared_ptr<Derived>>(o, "missing"), nullptr);
}

} // namespace
