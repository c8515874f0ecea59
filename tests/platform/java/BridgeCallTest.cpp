/*
 * Exercises calls from C++ into Java classes through class and object handles, and checks values,
 * overload choice, null handling and error texts. MakeBackend builds a small set of classes from
 * lambdas, and the parameterized cases run once against it and once against a real VM, so one set
 * of expectations holds both to the same behaviour. A handle binds when it is made, so SetUp
 * installs the backend before a test body creates one. TearDown installs null, which brings back
 * the backend named "none" that the unparameterized tests at the end start from.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/java/Bridge.h"
#include "platform/java/InProcessBackend.h"
#include "platform/java/JavaObject.h"
#include "platform/java/JniTestSupport.h"

namespace JavaTests {
namespace {

using ::testing::HasSubstr;
using namespace Java;
using Runtime::Boxed;

// Registers one overload of "reversed" for the element type T. The array type is both parameter
// and result, so int32 gives ([I)[I, and overloads differ by the element type alone.
template <class T>
void AddReversed(MemberTable& members) {
    // The Java type comes from T at compile time, so the registered signature cannot drift from
    // the type the body unboxes.
    constexpr JavaType array = detail::JavaTypeOf<T>::array;
    members.Method("reversed", {array}, array, [](auto a) {
        auto items = Runtime::Unbox<Runtime::Array<T>>(a[0]);
        std::reverse(items.begin(), items.end());
        return Runtime::Box(items);
    });
}

// getString takes a key and a fallback. Only "channel" is known and gives "store"; for another key
// the second argument is returned as it came, so ("other", "dflt") gives "dflt". The size is
// captured by value because the field is read long after this function has returned.
std::shared_ptr<InProcessObject> MakeBundle(int size) {
    auto bundle = std::make_shared<InProcessObject>("com.example.Bundle");
    bundle->Members()
        .Method("getString", {JavaType::String, JavaType::String}, JavaType::String,
                [](auto a) { return a[0].StringView() == "channel" ? Boxed("store") : a[1]; })
        .Field("size", JavaType::Int, [size] { return Boxed(size); });
    return bundle;
}

// A small Java world: a utility class with one method per value type, overloads, static fields,
// a method returning an object, and an object with constructors, instance methods and fields.
std::shared_ptr<InProcessBackend> MakeBackend() {
    auto backend = std::make_shared<InProcessBackend>("test");
    // This reference is used again after com.example.Bundle is defined further down, so defining
    // another class must not move the members of an earlier one.
    auto& util = backend->DefineClass("com.example.Util").Members();
    // An entry gives the name, the parameter types, the result type and the body. The types form
    // the lookup key, so two "half" entries can stand side by side, one for float and one for
    // double.
    util.Method("twice", {JavaType::Int}, JavaType::Int, [](auto a) { return Boxed(a[0].ToInt32() * 2); })
        .Method("not", {JavaType::Boolean}, JavaType::Boolean,
                [](auto a) { return Boxed(!a[0].ToBoolean()); })
        .Method("half", {JavaType::Float}, JavaType::Float, [](auto a) { return Boxed(a[0].ToSingle() / 2); })
        .Method("half", {JavaType::Double}, JavaType::Double,
                [](auto a) { return Boxed(a[0].ToDouble() / 2); })
        .Method("join", {JavaType::String, JavaType::Int}, JavaType::String,
                [](auto a) {
                    // A null String is spelled out as "null", as string concatenation in Java
                    // does, so join(null, 1) gives "null:1" in both backends.
                    return Boxed((a[0].IsNull() ? std::string("null") : std::string(a[0].StringView())) +
                                 ":" + std::to_string(a[1].ToInt32()));
                })
        .Method("nothing", {}, JavaType::String, [](auto) { return Boxed(); })
        .Method("boom", {}, JavaType::Void, [](auto) -> Boxed { throw std::runtime_error("disk on fire"); })
        .Method("fail", {}, JavaType::Void,
                [](auto) -> Boxed { throw JavaException("java.lang.IllegalStateException: closed"); })
        .Method("liar", {}, JavaType::Int, [](auto) { return Boxed("not a number"); })
        .Field("LIMIT", JavaType::Int, [] { return Boxed(128); })
        .Field("NAME", JavaType::String, [] { return Boxed("util"); });

    // "touch" and "touched" need one common count that outlives this function, hence the shared
    // pointer captured by both lambdas. A new backend starts again from 0.
    auto counter = std::make_shared<int>(0);
    util.Method("touch", {}, JavaType::Void,
                [counter](auto) {
                    ++*counter;
                    // An empty Boxed is what a void method answers with.
                    return Boxed();
                })
        .Method("touched", {}, JavaType::Int, [counter](auto) { return Boxed(*counter); });

    // This one object is handed out by both the "bundle" method and the "current" field, whereas
    // the constructors below make a new object on each call.
    auto bundle = MakeBundle(1);
    // The constructor without arguments gives size 1, the same size as the shared bundle has.
    backend->DefineClass("com.example.Bundle")
        .Members()
        .Constructor({}, [](auto) { return InProcessObject::Box(MakeBundle(1)); })
        .Constructor({JavaType::Int},
                     [](auto a) { return InProcessObject::Box(MakeBundle(a[0].ToInt32())); });
    util.Method("bundle", {}, JavaType::Object, [bundle](auto) { return InProcessObject::Box(bundle); })
        .Method("noBundle", {}, JavaType::Object, [](auto) { return Boxed(); })
        .Field("current", JavaType::Object, [bundle] { return InProcessObject::Box(bundle); });

    // Adding 1 to a byte, short or char is done in int, so the cast back is needed twice over: it
    // gives the boxed value the declared width, and it produces Java's wrap-around, as in 127 + 1
    // = 128, which becomes -128 as a byte.
    util.Method("next", {JavaType::Byte}, JavaType::Byte,
                [](auto a) { return Boxed(static_cast<std::int8_t>(a[0].ToSByte() + 1)); })
        .Method("next", {JavaType::Short}, JavaType::Short,
                [](auto a) { return Boxed(static_cast<std::int16_t>(a[0].ToInt16() + 1)); })
        .Method("next", {JavaType::Long}, JavaType::Long,
                [](auto a) { return Boxed(static_cast<std::int64_t>(a[0].ToInt64() + 1)); })
        .Method("next", {JavaType::Char}, JavaType::Char,
                [](auto a) { return Boxed(static_cast<char16_t>(a[0].ToChar() + 1)); })
        .Method("count", {JavaType::StringArray}, JavaType::Int,
                [](auto a) {
                    // -1 marks a null array, which keeps it apart from an empty one, whose count
                    // is 0.
                    return Boxed(
                        a[0].IsNull()
                            ? -1
                            : static_cast<int>(Runtime::Unbox<Runtime::Array<std::string>>(a[0]).size()));
                })
        .Method("noNumbers", {}, JavaType::IntArray, [](auto) { return Boxed(); })
        .Field("TINY", JavaType::Byte, [] { return Boxed(std::int8_t{-7}); })
        .Field("SMALL", JavaType::Short, [] { return Boxed(std::int16_t{-300}); })
        .Field("BIG", JavaType::Long, [] { return Boxed(std::int64_t{1} << 40); })
        .Field("LETTER", JavaType::Char, [] { return Boxed(u'\u00e9'); })
        .Field("PRIMES", JavaType::IntArray,
               [] {
                   return Runtime::Box(Runtime::Array<std::int32_t>{2, 3, 5});
               })
        .Field("NAMES", JavaType::StringArray, [] {
            // The middle element is empty text because std::string has no null.
            return Runtime::Box(Runtime::Array<std::string>{"a", "", "c"});
        });
    // These calls all add to the same method name, so a lookup must compare the array's element
    // type to choose between them.
    AddReversed<bool>(util);
    AddReversed<std::int8_t>(util);
    AddReversed<char16_t>(util);
    AddReversed<std::int16_t>(util);
    AddReversed<std::int32_t>(util);
    AddReversed<std::int64_t>(util);
    AddReversed<float>(util);
    AddReversed<double>(util);
    AddReversed<std::string>(util);
    AddReversed<JavaObject>(util);
    return backend;
}

// The same cases run over the in-process backend and over a real Java VM whose class path holds
// the Java counterparts of these classes (tests/platform/java/java).
class BridgeCallTest : public ::testing::TestWithParam<const char*> {
protected:
    // Runs before each test body, so handles made there bind to this backend. The in-process
    // backend is built afresh for each case, so a case cannot see counts left by an earlier one
    // there.
    void SetUp() override {
        if (IsJni())
            Bridge::SetBackend(JavaTests::TestJvm());
        else
            Bridge::SetBackend(MakeBackend());
    }
    // Dropping the backend after each case keeps later tests, which expect to start without one,
    // independent of the order in which the suites run.
    void TearDown() override { Bridge::SetBackend(nullptr); }
    // The string_view makes this a comparison of text; comparing the two char pointers directly
    // would compare addresses.
    static bool IsJni() { return std::string_view(GetParam()) == "Jni"; }
};

// The parameter doubles as the last part of the test name, so it must consist of characters
// allowed there. "Jni" must also match the text in IsJni, since another value selects the
// in-process backend.
INSTANTIATE_TEST_SUITE_P(Backends, BridgeCallTest, ::testing::Values("Desktop", "Jni"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(BridgeCallTest, StaticCallsPassAndReturnEveryValueType) {
    JavaClass util("com.example.Util");
    ASSERT_TRUE(util.IsBound());
    // The template argument is part of the request: with an int argument and an int result this
    // looks for twice(I)I.
    EXPECT_EQ(util.CallStatic<int>("twice", {Boxed(21)}), 42);
    EXPECT_FALSE(util.CallStatic<bool>("not", {Boxed(true)}));
    // Overloads are told apart by the argument types.
    EXPECT_FLOAT_EQ(util.CallStatic<float>("half", {Boxed(3.0f)}), 1.5f);
    // The literal 5.0 is a double and selects the second overload, as 3.0f selected the float one.
    EXPECT_DOUBLE_EQ(util.CallStatic<double>("half", {Boxed(5.0)}), 2.5);
    EXPECT_EQ(util.CallStatic<std::string>("join", {Boxed("k"), Boxed(7)}), "k:7");
    EXPECT_EQ(util.CallStatic<std::string>("join", {Boxed(), Boxed(1)}), "null:1");
    // A null String result: "" as std::string, kept as null in an optional.
    EXPECT_EQ(util.CallStatic<std::string>("nothing"), "");
    // Reading the same null as an optional is the way for a caller to tell it from empty text.
    EXPECT_EQ(util.CallStatic<std::optional<std::string>>("nothing"), std::nullopt);

    // The Java class's count lives as long as the VM, which the cases of one process share.
    const int before = util.CallStatic<int>("touched");
    // Leaving out the argument list and passing an empty one both find touch()V, so the count
    // rises by exactly two.
    util.CallStatic("touch");
    util.CallStatic("touch", {});
    EXPECT_EQ(util.CallStatic<int>("touched"), before + 2);
}

// Sends `items` to Util.reversed and checks that they come back in reverse order.
template <class T>
void ExpectReversed(const JavaClass& util, Runtime::Array<T> items) {
    // This helper serves many element types, so the trace names the array type in a failure
    // message.
    SCOPED_TRACE(Runtime::TypeOf<Runtime::Array<T>>().FullName());
    // The expectation is built from the reverse iterators, so {-128, 0, 127} must come back as
    // {127, 0, -128}.
    Runtime::Array<T> expected(items.rbegin(), items.rend());
    EXPECT_EQ(util.CallStatic<Runtime::Array<T>>("reversed", {Runtime::Box(items)}), expected);
}

TEST_P(BridgeCallTest, EveryIntegerWidthCharAndArrayCrossesBothWays) {
    JavaClass util("com.example.Util");
    // The overloads of "next" differ only in the width, which picks the method; Java's wrap-around.
    EXPECT_EQ(util.CallStatic<std::int8_t>("next", {Boxed(std::int8_t{-128})}), -127);
    EXPECT_EQ(util.CallStatic<std::int8_t>("next", {Boxed(std::int8_t{127})}), -128);
    EXPECT_EQ(util.CallStatic<std::int16_t>("next", {Boxed(std::int16_t{32767})}), -32768);
    // Starts one below the maximum because the long overload has no wider type to add in:
    // INT64_MAX + 1 would overflow a signed value in C++.
    EXPECT_EQ(util.CallStatic<std::int64_t>("next", {Boxed(INT64_MAX - 1)}), INT64_MAX);
    EXPECT_EQ(util.CallStatic<char16_t>("next", {Boxed(u'a')}), u'b');
    // 0xffff + 1 is 0x10000, and keeping the low 16 bits leaves 0.
    EXPECT_EQ(util.CallStatic<char16_t>("next", {Boxed(u'\xffff')}), u'\0');

    // The negative values show that the sign survives, and 1 << 40 does not fit in 32 bits, so a
    // read through int would lose it.
    EXPECT_EQ(util.GetStatic<std::int8_t>("TINY"), -7);
    EXPECT_EQ(util.GetStatic<std::int16_t>("SMALL"), -300);
    EXPECT_EQ(util.GetStatic<std::int64_t>("BIG"), std::int64_t{1} << 40);
    EXPECT_EQ(util.GetStatic<char16_t>("LETTER"), u'\u00e9');
    EXPECT_EQ(util.GetStatic<Runtime::Array<std::int32_t>>("PRIMES"),
              (Runtime::Array<std::int32_t>{2, 3, 5}));
    // A null element of a String[] reads as "", as a null String result does.
    EXPECT_EQ(util.GetStatic<Runtime::Array<std::string>>("NAMES"),
              (Runtime::Array<std::string>{"a", "", "c"}));

    // The lists of several elements here do not read the same backwards; otherwise a call that
    // returned its input unchanged would pass.
    ExpectReversed<bool>(util, {true, false, false});
    ExpectReversed<std::int8_t>(util, {-128, 0, 127});
    // A char array carries raw 16-bit units, so half of a surrogate pair and 0xffff must pass
    // through without being treated as text.
    ExpectReversed<char16_t>(util, {u'a', u'\xd83d', u'\xffff'});
    ExpectReversed<std::int16_t>(util, {-32768, 1, 32767});
    // The limits of the type stand at both ends, so a width or sign lost on the way shows up.
    ExpectReversed<std::int32_t>(util, {INT32_MIN, 7, INT32_MAX});
    ExpectReversed<std::int64_t>(util, {INT64_MIN, 7, INT64_MAX});
    ExpectReversed<float>(util, {-0.5f, 1e30f});
    ExpectReversed<double>(util, {1e-300, -2.5, 3.0});
    // The first string is one character of four UTF-8 bytes that becomes two UTF-16 units in Java,
    // so lengths differ on the two sides.
    ExpectReversed<std::string>(util, {"\xf0\x9f\x98\x80", "", "x y"});
    // An empty array still carries its element type, so the int overload is found and gives an
    // empty array back.
    ExpectReversed<std::int32_t>(util, {});

    // Objects go out and come back as themselves, a null element as a null handle.
    JavaObject bundle = util.CallStatic<JavaObject>("bundle");
    // The null handle is sent last and so must come back first, with the bundle second.
    auto objects = util.CallStatic<Runtime::Array<JavaObject>>(
        "reversed", {Runtime::Box(Runtime::Array<JavaObject>{bundle, JavaObject()})});
    // Stops the test on a wrong size, because the lines below index both elements.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_TRUE(objects[0].IsNull());
    // Calling a method on the returned element shows that it is still a working object and not
    // merely non-null.
    EXPECT_EQ(objects[1].Call<std::string>("getString", {Boxed("channel"), Boxed("")}), "store");

    // A null array argument and result.
    EXPECT_EQ(util.CallStatic<int>("count", {Boxed()}), -1);
    EXPECT_EQ(util.CallStatic<int>("count", {Runtime::Box(Runtime::Array<std::string>{"x", "y"})}), 2);
    // As an Array cannot be null, a null result is read as an empty array, just as a null String
    // is read as "".
    EXPECT_TRUE(util.CallStatic<Runtime::Array<std::int32_t>>("noNumbers").empty());
}

TEST_P(BridgeCallTest, ConstructorsAreFoundByTheirArguments) {
    JavaClass bundles("com.example.Bundle");
    // The int argument selects the constructor that sets the size, so reading back 5 proves that
    // the argument arrived.
    JavaObject made = bundles.New({Boxed(5)});
    ASSERT_FALSE(made.IsNull());
    EXPECT_EQ(made.ClassName(), "com.example.Bundle");
    EXPECT_EQ(made.Get<int>("size"), 5);
    EXPECT_EQ(bundles.New().Get<int>("size"), 1);
    // A constructor is looked up as a method named <init> with a void result, which is why the
    // message ends its signature in V.
    EXPECT_THAT([&] { bundles.New({Boxed("five")}); },
                testing::ThrowsMessage<JavaException>(testing::StrEq(
                    "java.lang.NoSuchMethodError: no method \"<init>(Ljava/lang/String;)V\" in class "
                    "com.example.Bundle")));
    // Making a handle for an unknown class does not raise; the error comes when New is called on
    // it.
    EXPECT_THAT([] { JavaClass("com.example.Missing").New(); },
                testing::ThrowsMessage<JavaException>(
                    testing::StrEq("java.lang.ClassNotFoundException: com.example.Missing")));
}

TEST_P(BridgeCallTest, StaticFieldsAreReadByType) {
    JavaClass util("com.example.Util");
    EXPECT_EQ(util.GetStatic<int>("LIMIT"), 128);
    EXPECT_EQ(util.GetStatic<std::string>("NAME"), "util");
    // LIMIT exists, but as an int. The type belongs to the lookup, so asking for a bool finds no
    // field and nothing is converted.
    EXPECT_THAT([&] { util.GetStatic<bool>("LIMIT"); },
                testing::ThrowsMessage<JavaException>(HasSubstr("java.lang.NoSuchFieldError")));
    EXPECT_THROW(util.GetStatic<int>("MISSING"), JavaException);
}

TEST_P(BridgeCallTest, MethodsAreFoundByNameArgumentsAndResultType) {
    JavaClass util("com.example.Util");
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // The expected texts hold the signature built from the call itself: letters such as I, J, C, S
    // and V stand for int, long, char, short and void, and [ marks an array. For example,
    // CallStatic<int> with Boxed("21") asks for twice(Ljava/lang/String;)I. Without a template
    // argument the result is void, hence the V for "missing".
    const Case cases[] = {
        {"unknown name", [&] { util.CallStatic("missing"); },
         "java.lang.NoSuchMethodError: no static method \"missing()V\" in class com.example.Util"},
        {"wrong argument type", [&] { util.CallStatic<int>("twice", {Boxed("21")}); },
         "no static method \"twice(Ljava/lang/String;)I\""},
        {"wrong argument count", [&] { util.CallStatic<int>("twice"); }, "\"twice()I\""},
        {"result asked of another type", [&] { util.CallStatic<std::string>("twice", {Boxed(1)}); },
         "\"twice(I)Ljava/lang/String;\""},
        {"a result dropped", [&] { util.CallStatic("twice", {Boxed(1)}); }, "\"twice(I)V\""},
        // Widths are never narrowed or widened to fit: a long is no int, a char no short.
        {"a long for an int", [&] { util.CallStatic<int>("twice", {Boxed(std::int64_t{1})}); },
         "\"twice(J)I\""},
        {"a char for a short", [&] { util.CallStatic<std::int16_t>("next", {Boxed(u'x')}); }, "\"next(C)S\""},
        {"an int[] for a long[]",
         [&] {
             util.CallStatic<Runtime::Array<std::int64_t>>("reversed",
                                                           {Runtime::Box(Runtime::Array<int>{1})});
         },
         "\"reversed([I)[J\""},
        // Java answers only with the declared type; the check matters for hand-written classes.
        {"a body answering another type", [&] { util.CallStatic<int>("liar"); },
         "java.lang.ClassCastException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case is recognised by its description, so this text must stay equal to the one in
        // the table; if they differ, the case also runs against the VM.
        if (IsJni() && std::string_view(c.what) == "a body answering another type")
            continue;
        EXPECT_THAT(c.call, testing::ThrowsMessage<JavaException>(HasSubstr(c.message)));
    }
}

TEST_P(BridgeCallTest, FailuresInsideTheJavaSideReachTheCaller) {
    JavaClass util("com.example.Util");
    // Written as try and catch because the inner exception and the type name are examined as well
    // as the message.
    try {
        util.CallStatic("boom");
        // Without this, a call that raised nothing would skip the handler and the test would pass.
        FAIL() << "no exception";
    } catch (const JavaException& e) {
        // The std::runtime_error thrown by the body is given a Java class name in front of its own
        // text.
        EXPECT_EQ(e.Message(), "java.lang.RuntimeException: disk on fire");
        // The in-process body's C++ exception travels along; a Java one stays in the VM.
        EXPECT_EQ(static_cast<bool>(e.InnerException()), !IsJni());
        EXPECT_EQ(std::string(e.TypeName()), "Java.JavaException");
    }
    // This body throws a JavaException whose message already names a Java class, so the text must
    // arrive without a second prefix.
    EXPECT_THAT([&] { util.CallStatic("fail"); }, testing::ThrowsMessage<JavaException>(testing::StrEq(
                                                      "java.lang.IllegalStateException: closed")));
}

TEST_P(BridgeCallTest, ArgumentsWithoutAJavaTypeAreRefusedBeforeTheCall) {
    JavaClass util("com.example.Util");
    const int before = util.CallStatic<int>("touched");
    // Java has no unsigned integers, decimals or dates; a list is no array, and an array of bytes
    // without sign is none of Java's arrays.
    for (Boxed bad :
         {Boxed(std::uint8_t{1}), Boxed(std::uint16_t{1}), Boxed(std::uint32_t{1}), Boxed(std::uint64_t{1}),
          Boxed(Runtime::Decimal{1.0}), Boxed::NewList(), Runtime::Box(Runtime::Array<std::uint8_t>{1})}) {
        SCOPED_TRACE(bad.Type().FullName());
        // The kind of exception tells two stages apart: a value with no Java type raises
        // ArgumentException, while one whose type fits no overload, such as a long passed to
        // "twice", raises JavaException.
        EXPECT_THROW(util.CallStatic<int>("twice", {bad}), Runtime::ArgumentException);
    }
    EXPECT_EQ(util.CallStatic<int>("touched"), before);
}

TEST_P(BridgeCallTest, ObjectsCarryInstanceCallsAndFields) {
    JavaClass util("com.example.Util");
    JavaObject bundle = util.CallStatic<JavaObject>("bundle");
    ASSERT_FALSE(bundle.IsNull());
    EXPECT_EQ(bundle.ClassName(), "com.example.Bundle");
    EXPECT_EQ(bundle.Call<std::string>("getString", {Boxed("channel"), Boxed("")}), "store");
    EXPECT_EQ(bundle.Call<std::string>("getString", {Boxed("other"), Boxed("dflt")}), "dflt");
    EXPECT_EQ(bundle.Get<int>("size"), 1);
    EXPECT_THAT(
        [&] {
            // The name and both arguments match, yet asking for an int result instead of a String
            // is enough to make the lookup fail.
            bundle.Call<int>("getString", {Boxed("a"), Boxed("b")});
        },
        testing::ThrowsMessage<JavaException>(
            HasSubstr("no method \"getString(Ljava/lang/String;Ljava/lang/String;)I\" in class "
                      "com.example.Bundle")));

    EXPECT_FALSE(util.GetStatic<JavaObject>("current").IsNull());
    // An object may be passed back as an argument.
    EXPECT_EQ(ArgumentType(bundle.Box()), JavaType::Object);

    // A null object result is a handle that answers IsNull, not an error; only using it raises.
    JavaObject none = util.CallStatic<JavaObject>("noBundle");
    EXPECT_TRUE(none.IsNull());
    // "size" is a field and not a method, but the null handle is noticed before a lookup, so the
    // error is NullReferenceException and not a missing method.
    EXPECT_THROW(none.Call<int>("size"), Runtime::NullReferenceException);
    EXPECT_THROW(none.Get<int>("size"), Runtime::NullReferenceException);
}

// Needs to start with no backend installed, which the fixture's TearDown and the final resets in
// the tests below provide.
TEST(BridgeNoneBackendTest, EveryClassIsUnboundAndEveryCallRaises) {
    EXPECT_EQ(Bridge::Backend()->Name(), "none");
    JavaClass platform("com.orbina.obmodule.system.jni.PlatformSystem");
    // An unbound handle still keeps its class name, so later errors can say which class was not
    // found.
    EXPECT_FALSE(platform.IsBound());
    EXPECT_EQ(platform.ClassName(), "com.orbina.obmodule.system.jni.PlatformSystem");
    const std::string notFound =
        "java.lang.ClassNotFoundException: com.orbina.obmodule.system.jni.PlatformSystem";
    EXPECT_THAT([&] { platform.CallStatic("startSplash"); },
                testing::ThrowsMessage<JavaException>(testing::StrEq(notFound)));
    EXPECT_THROW(platform.CallStatic<std::string>("openProtocol", {Boxed("orbina://x")}), JavaException);
    EXPECT_THROW(JavaClass(Bridge::kPlayerClassName).GetStatic<JavaObject>("currentActivity"), JavaException);
    // A handle made without a class name is unbound too, so IsBound can be asked of it.
    EXPECT_FALSE(JavaClass().IsBound());
}

TEST(BridgeBackendTest, HandlesBindWhenMadeAndKeepWhatTheyBound) {
    // Made before the backend is installed on purpose: a handle binds once, so this one stays
    // unbound afterwards.
    JavaClass early("com.example.Util");
    Bridge::SetBackend(MakeBackend());
    EXPECT_FALSE(early.IsBound());
    JavaClass late("com.example.Util");
    EXPECT_TRUE(late.IsBound());
    EXPECT_FALSE(JavaClass("com.example.Missing").IsBound());
    // Removes the bridge's backend while `late` is still bound. The call below must still give 4,
    // so whatever the handle bound has to stay alive without the bridge.
    Bridge::SetBackend(nullptr);
    EXPECT_EQ(Bridge::Backend()->Name(), "none");
    EXPECT_EQ(late.CallStatic<int>("twice", {Boxed(2)}), 4);
}

// A class kept for the process follows the bridge: unbound before any host, then bound through
// whichever backend is installed at each use.
TEST(BridgeBackendTest, CachedClassesBindAgainAfterTheBackendIsReplaced) {
    // Both backends define the same class and differ only in the value of NAME, so the value read
    // tells which of them answered.
    auto tagged = [](const std::string& tag) {
        auto backend = std::make_shared<InProcessBackend>(tag);
        backend->DefineClass("com.example.Tag").Members().Field("NAME", JavaType::String, [tag] {
            return Boxed(tag);
        });
        return backend;
    };
    const CachedClass cached("com.example.Tag");
    // Asking too early must not settle the matter: this unbound answer may not be kept once a
    // backend arrives.
    EXPECT_FALSE(cached.Get().IsBound());
    Bridge::SetBackend(tagged("first"));
    ASSERT_TRUE(cached.Get().IsBound());
    EXPECT_EQ(cached.Get().GetStatic<std::string>("NAME"), "first");
    // Goes straight from one backend to another with no null between, so the cached class must
    // notice a change of backend and not just whether one is present.
    Bridge::SetBackend(tagged("second"));
    EXPECT_EQ(cached.Get().GetStatic<std::string>("NAME"), "second");
    Bridge::SetBackend(nullptr);
    EXPECT_FALSE(cached.Get().IsBound());
    EXPECT_EQ(cached.Get().ClassName(), "com.example.Tag");
}

} // namespace
} // namespace JavaTests
