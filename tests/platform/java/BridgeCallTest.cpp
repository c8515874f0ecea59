#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// A small Java world: a utility class with one method per value type, overloads, static fields,
// a method returning an object, and an object with instance methods and fields.
std::shared_ptr<InProcessBackend> MakeBackend() {
    auto backend = std::make_shared<InProcessBackend>("test");
    auto& util = backend->DefineClass("com.example.Util").Members();
    util.Method("twice", {JavaType::Int}, JavaType::Int, [](auto a) { return Boxed(a[0].ToInt32() * 2); })
        .Method("not", {JavaType::Boolean}, JavaType::Boolean,
                [](auto a) { return Boxed(!a[0].ToBoolean()); })
        .Method("half", {JavaType::Float}, JavaType::Float, [](auto a) { return Boxed(a[0].ToSingle() / 2); })
        .Method("half", {JavaType::Double}, JavaType::Double,
                [](auto a) { return Boxed(a[0].ToDouble() / 2); })
        .Method("join", {JavaType::String, JavaType::Int}, JavaType::String,
                [](auto a) {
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

    auto counter = std::make_shared<int>(0);
    util.Method("touch", {}, JavaType::Void,
                [counter](auto) {
                    ++*counter;
                    return Boxed();
                })
        .Method("touched", {}, JavaType::Int, [counter](auto) { return Boxed(*counter); });

    auto bundle = std::make_shared<InProcessObject>("com.example.Bundle");
    bundle->Members()
        .Method("getString", {JavaType::String, JavaType::String}, JavaType::String,
                [](auto a) { return a[0].StringView() == "channel" ? Boxed("store") : a[1]; })
        .Field("size", JavaType::Int, [] { return Boxed(1); });
    util.Method("bundle", {}, JavaType::Object, [bundle](auto) { return InProcessObject::Box(bundle); })
        .Method("noBundle", {}, JavaType::Object, [](auto) { return Boxed(); })
        .Field("current", JavaType::Object, [bundle] { return InProcessObject::Box(bundle); });
    return backend;
}

// The same cases run over the in-process backend and over a real Java VM whose class path holds
// the Java counterparts of these classes (tests/platform/java/java).
class BridgeCallTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (IsJni())
            Bridge::SetBackend(JavaTests::TestJvm());
        else
            Bridge::SetBackend(MakeBackend());
    }
    void TearDown() override { Bridge::SetBackend(nullptr); }
    static bool IsJni() { return std::string_view(GetParam()) == "Jni"; }
};

INSTANTIATE_TEST_SUITE_P(Backends, BridgeCallTest, ::testing::Values("Desktop", "Jni"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(BridgeCallTest, StaticCallsPassAndReturnEveryValueType) {
    JavaClass util("com.example.Util");
    ASSERT_TRUE(util.IsBound());
    EXPECT_EQ(util.CallStatic<int>("twice", {Boxed(21)}), 42);
    EXPECT_FALSE(util.CallStatic<bool>("not", {Boxed(true)}));
    // Overloads are told apart by the argument types.
    EXPECT_FLOAT_EQ(util.CallStatic<float>("half", {Boxed(3.0f)}), 1.5f);
    EXPECT_DOUBLE_EQ(util.CallStatic<double>("half", {Boxed(5.0)}), 2.5);
    EXPECT_EQ(util.CallStatic<std::string>("join", {Boxed("k"), Boxed(7)}), "k:7");
    EXPECT_EQ(util.CallStatic<std::string>("join", {Boxed(), Boxed(1)}), "null:1");
    // A null String result: "" as std::string, kept as null in an optional.
    EXPECT_EQ(util.CallStatic<std::string>("nothing"), "");
    EXPECT_EQ(util.CallStatic<std::optional<std::string>>("nothing"), std::nullopt);

    // The Java class's count lives as long as the VM, which the cases of one process share.
    const int before = util.CallStatic<int>("touched");
    util.CallStatic("touch");
    util.CallStatic("touch", {});
    EXPECT_EQ(util.CallStatic<int>("touched"), before + 2);
}

TEST_P(BridgeCallTest, StaticFieldsAreReadByType) {
    JavaClass util("com.example.Util");
    EXPECT_EQ(util.GetStatic<int>("LIMIT"), 128);
    EXPECT_EQ(util.GetStatic<std::string>("NAME"), "util");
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
    const Case cases[] = {
        {"unknown name", [&] { util.CallStatic("missing"); },
         "java.lang.NoSuchMethodError: no static method \"missing()V\" in class com.example.Util"},
        {"wrong argument type", [&] { util.CallStatic<int>("twice", {Boxed("21")}); },
         "no static method \"twice(Ljava/lang/String;)I\""},
        {"wrong argument count", [&] { util.CallStatic<int>("twice"); }, "\"twice()I\""},
        {"result asked of another type", [&] { util.CallStatic<std::string>("twice", {Boxed(1)}); },
         "\"twice(I)Ljava/lang/String;\""},
        {"a result dropped", [&] { util.CallStatic("twice", {Boxed(1)}); }, "\"twice(I)V\""},
        // Java answers only with the declared type; the check matters for hand-written classes.
        {"a body answering another type", [&] { util.CallStatic<int>("liar"); },
         "java.lang.ClassCastException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (IsJni() && std::string_view(c.what) == "a body answering another type")
            continue;
        EXPECT_THAT(c.call, testing::ThrowsMessage<JavaException>(HasSubstr(c.message)));
    }
}

TEST_P(BridgeCallTest, FailuresInsideTheJavaSideReachTheCaller) {
    JavaClass util("com.example.Util");
    try {
        util.CallStatic("boom");
        FAIL() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.Message(), "java.lang.RuntimeException: disk on fire");
        // The in-process body's C++ exception travels along; a Java one stays in the VM.
        EXPECT_EQ(static_cast<bool>(e.InnerException()), !IsJni());
        EXPECT_EQ(std::string(e.TypeName()), "Java.JavaException");
    }
    EXPECT_THAT([&] { util.CallStatic("fail"); }, testing::ThrowsMessage<JavaException>(testing::StrEq(
                                                      "java.lang.IllegalStateException: closed")));
}

TEST_P(BridgeCallTest, ArgumentsWithoutAJavaTypeAreRefusedBeforeTheCall) {
    JavaClass util("com.example.Util");
    const int before = util.CallStatic<int>("touched");
    for (Boxed bad : {Boxed(std::int64_t{1}), Boxed(u'x'), Boxed(std::uint8_t{1}), Boxed::NewList()}) {
        SCOPED_TRACE(bad.Type().FullName());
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
            bundle.Call<int>("getString", {Boxed("a"), Boxed("b")});
        },
        testing::ThrowsMessage<JavaException>(
            HasSubstr("no method \"getString(Ljava/lang/String;Ljava/lang/String;)I\" in class "
                      "com.example.Bundle")));

    EXPECT_FALSE(util.GetStatic<JavaObject>("current").IsNull());
    // An object may be passed back as an argument.
    EXPECT_EQ(ArgumentType(bundle.Box()), JavaType::Object);

    JavaObject none = util.CallStatic<JavaObject>("noBundle");
    EXPECT_TRUE(none.IsNull());
    EXPECT_THROW(none.Call<int>("size"), Runtime::NullReferenceException);
    EXPECT_THROW(none.Get<int>("size"), Runtime::NullReferenceException);
}

TEST(BridgeNoneBackendTest, EveryClassIsUnboundAndEveryCallRaises) {
    EXPECT_EQ(Bridge::Backend()->Name(), "none");
    JavaClass platform("com.orbina.obmodule.system.jni.PlatformSystem");
    EXPECT_FALSE(platform.IsBound());
    EXPECT_EQ(platform.ClassName(), "com.orbina.obmodule.system.jni.PlatformSystem");
    const std::string notFound =
        "java.lang.ClassNotFoundException: com.orbina.obmodule.system.jni.PlatformSystem";
    EXPECT_THAT([&] { platform.CallStatic("startSplash"); },
                testing::ThrowsMessage<JavaException>(testing::StrEq(notFound)));
    EXPECT_THROW(platform.CallStatic<std::string>("openProtocol", {Boxed("orbina://x")}), JavaException);
    EXPECT_THROW(JavaClass(Bridge::kPlayerClassName).GetStatic<JavaObject>("currentActivity"), JavaException);
    EXPECT_FALSE(JavaClass().IsBound());
}

TEST(BridgeBackendTest, HandlesBindWhenMadeAndKeepWhatTheyBound) {
    JavaClass early("com.example.Util");
    Bridge::SetBackend(MakeBackend());
    EXPECT_FALSE(early.IsBound());
    JavaClass late("com.example.Util");
    EXPECT_TRUE(late.IsBound());
    EXPECT_FALSE(JavaClass("com.example.Missing").IsBound());
    Bridge::SetBackend(nullptr);
    EXPECT_EQ(Bridge::Backend()->Name(), "none");
    EXPECT_EQ(late.CallStatic<int>("twice", {Boxed(2)}), 4);
}

} // namespace
} // namespace JavaTests
