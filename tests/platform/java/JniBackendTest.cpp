/*
 * Tests the bridge against a real Java VM for things that need one: UTF-16 text, object identity,
 * JNI reference counts, thread attachment and messages sent by Java threads. JniBackendTest calls
 * Java classes directly and inspects the VM through JNI and JVMTI. JniMessageTest adds an engine
 * scene: Java sends to an object and method by name, the test steps frames, and JniCollector
 * records what arrived and on which thread. Both fixtures install the VM backend before handles
 * are made and remove it afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/java/Bridge.h"
#include "platform/java/InProcessBackend.h"
#include "platform/java/JavaObject.h"
#include "platform/java/JniTestSupport.h"
#include "platform/runtime/MainThread.h"
#include "support/EngineHarness.h"

namespace JavaTests {

// Collects the messages Java threads send, with whether each arrived on the main thread.
class JniCollector : public Engine::Behaviour {
public:
    struct Got {
        std::string text;
        bool onMainThread;
    };
    std::shared_ptr<std::vector<Got>> got = std::make_shared<std::vector<Got>>();
    // The thread is checked here, while the message is being delivered, because a check made later
    // from the test would only describe the test's own thread.
    void Receive(const std::string& text) { got->push_back({text, Runtime::MainThread::IsMainThread()}); }
    // The fixed text tells a call without an argument from a call to Receive with empty text.
    void Bare() { got->push_back({"(bare)", Runtime::MainThread::IsMainThread()}); }
};

// Java addresses these methods by name, so the names registered here must match the strings passed
// to sendFromThreads and sendBare.
ORBINA_TYPE(JniCollector, "Tests.JniCollector", "java_tests") {
    ORBINA_METHOD(Receive);
    ORBINA_METHOD(Bare);
}

namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using namespace Java;
using Runtime::Boxed;

class JniBackendTest : public ::testing::Test {
protected:
    void SetUp() override { Bridge::SetBackend(TestJvm()); }
    void TearDown() override { Bridge::SetBackend(nullptr); }
};

TEST_F(JniBackendTest, TextCrossesAsUtf16BothWays) {
    JavaClass probe("com.example.Probe");
    ASSERT_TRUE(probe.IsBound());
    // `units` lists the UTF-16 units of `text` in hexadecimal, separated by spaces.
    struct Case {
        const char* what;
        std::string text;
        const char* units;
    };
    // For the character outside the BMP, U+1F600 less 0x10000 is 0xf600; its upper ten bits 0x3d
    // give d83d and its lower ten bits 0x200 give de00. The NUL case passes a length of 3, since a
    // string made from the literal alone would end at "a". The lone surrogate is no valid UTF-8,
    // yet must return as the same three bytes.
    const Case cases[] = {
        {"ASCII", "ab", "61 62"},
        {"Chinese", "\xE4\xB8\xAD", "4e2d"},
        {"outside the BMP: a surrogate pair", "\xF0\x9F\x98\x80", "d83d de00"},
        {"an embedded NUL", std::string("a\0b", 3), "61 0 62"},
        {"a lone high surrogate", "\xED\xA0\x80", "d800"},
    };
    // "units" checks the way into Java and "fromUnits" the way out. "echo" alone would not do,
    // because two opposite conversion errors could cancel out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(probe.CallStatic<std::string>("units", {Boxed(c.text)}), c.units);
        EXPECT_EQ(probe.CallStatic<std::string>("fromUnits", {Boxed(c.units)}), c.text);
        EXPECT_EQ(probe.CallStatic<std::string>("echo", {Boxed(c.text)}), c.text);
    }
    EXPECT_EQ(probe.CallStatic<std::string>("units", {Boxed("")}), "");
    EXPECT_EQ(probe.CallStatic<std::optional<std::string>>("echo", {Boxed()}), std::nullopt);
}

TEST_F(JniBackendTest, ObjectsKeepTheirIdentityAndMatchPreciseParameterTypes) {
    JavaClass probe("com.example.Probe");
    JavaObject made = probe.CallStatic<JavaObject>("makeObject");
    ASSERT_FALSE(made.IsNull());
    EXPECT_EQ(made.ClassName(), "java.lang.StringBuilder");
    EXPECT_EQ(made.Call<std::string>("toString"), "made");
    // Passed back, the handle is the same Java object.
    JavaObject back = probe.CallStatic<JavaObject>("self", {made.Box()});
    EXPECT_TRUE(probe.CallStatic<bool>("same", {made.Box(), back.Box()}));
    // A second object from makeObject is a different one, which rules out that "same" simply
    // answers true.
    EXPECT_FALSE(
        probe.CallStatic<bool>("same", {made.Box(), probe.CallStatic<JavaObject>("makeObject").Box()}));
    EXPECT_TRUE(probe.CallStatic<JavaObject>("self", {Boxed()}).IsNull());

    // The host's classes declare precise types (Activity, PackageManager, Bundle): the object road
    // reaches them all the same.
    JavaObject activity = JavaClass(Bridge::kPlayerClassName).GetStatic<JavaObject>("currentActivity");
    ASSERT_FALSE(activity.IsNull());
    // The request names only a general object as result although the method declares
    // PackageManager, so the lookup has to accept a more precise declared class.
    JavaObject manager = activity.Call<JavaObject>("getPackageManager");
    EXPECT_EQ(manager.ClassName(), "android.content.pm.PackageManager");
    const int flags = JavaClass("android.content.pm.PackageManager").GetStatic<int>("GET_META_DATA");
    JavaObject info =
        manager.Call<JavaObject>("getApplicationInfo", {Boxed("com.example.app"), Boxed(flags)});
    EXPECT_EQ(info.ClassName(), "android.content.pm.ApplicationInfo");
    // A null object field gives a null handle, so the caller can test it without catching
    // anything.
    EXPECT_TRUE(info.Get<JavaObject>("metaData").IsNull());
}

TEST_F(JniBackendTest, FailuresBecomeTheBridgesErrorsAndLeaveNoPendingException) {
    JavaClass util("com.example.Util");
    JavaClass missing("com.example.NoSuchClass");
    EXPECT_FALSE(missing.IsBound());
    // An object that lives in the in-process backend. Its argument type is acceptable, so it is
    // the VM backend that has to notice that the object is not its own.
    auto foreign = std::make_shared<InProcessObject>("com.example.Elsewhere");
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"a missing class", [&] { missing.CallStatic("anything"); },
         "java.lang.ClassNotFoundException: com.example.NoSuchClass"},
        {"a missing method", [&] { util.CallStatic<int>("thrice", {Boxed(1)}); },
         "java.lang.NoSuchMethodError: no static method \"thrice(I)I\" in class com.example.Util"},
        {"a missing field", [&] { util.GetStatic<double>("LIMIT"); },
         "java.lang.NoSuchFieldError: no static field \"LIMIT\" of type D in class com.example.Util"},
        {"a Java exception", [&] { util.CallStatic("fail"); }, "java.lang.IllegalStateException: closed"},
        {"an object of another backend",
         [&] {
             JavaClass("com.example.Probe").CallStatic<JavaObject>("self", {InProcessObject::Box(foreign)});
         },
         "java.lang.IllegalArgumentException: the object does not live in this Java VM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole message is compared here, so extra text around the Java error would fail too.
        EXPECT_THAT(c.call, ThrowsMessage<JavaException>(StrEq(c.message)));
        // The VM is left usable: the next call goes through.
        EXPECT_EQ(util.CallStatic<int>("twice", {Boxed(4)}), 8);
    }
    // A value without a Java type (no unsigned integers in Java) is refused before the VM is asked.
    EXPECT_THROW(util.CallStatic<int>("twice", {Boxed(std::uint32_t{4})}), Runtime::ArgumentException);
    // Asks JNI directly whether an exception is still pending on this thread, since most JNI calls
    // are not allowed while one is.
    EXPECT_FALSE(TestJvm()->Env()->ExceptionCheck());
}

TEST_F(JniBackendTest, LongLoopsOfCallsKeepTheLocalReferenceCountFlat) {
    JavaClass probe("com.example.Probe");
    JavaClass util("com.example.Util");
    const int before = CountRoots(JVMTI_HEAP_REFERENCE_JNI_LOCAL);
    // A negative count would make the comparisons below meaningless, so the test stops here.
    ASSERT_GE(before, 0);

    // The count is one the walk can see grow: ten locals made by hand show up as ten more.
    JNIEnv* env = TestJvm()->Env();
    // The frame has room for 16 references, enough for the ten made below, and 0 means that it was
    // created.
    ASSERT_EQ(env->PushLocalFrame(16), 0);
    for (int i = 0; i < 10; ++i)
        env->NewStringUTF("held");
    EXPECT_EQ(CountRoots(JVMTI_HEAP_REFERENCE_JNI_LOCAL), before + 10);
    // Frees the ten references at once; nullptr says that none is carried over to the outer frame.
    // Without this the final count would be ten too high.
    env->PopLocalFrame(nullptr);

    // Strings are passed each time and an object is fetched on every tenth pass. One local
    // reference left behind per call would end far above `before`, and the final comparison is
    // exact.
    for (int i = 0; i < 100000; ++i) {
        probe.CallStatic<std::string>("echo", {Boxed("x")});
        if (i % 10 == 0)
            util.CallStatic<JavaObject>("bundle");
    }
    EXPECT_EQ(CountRoots(JVMTI_HEAP_REFERENCE_JNI_LOCAL), before);
}

TEST_F(JniBackendTest, ObjectHandlesHoldGlobalReferencesUntilTheLastGoes) {
    JavaClass util("com.example.Util");
    const int before = CountRoots(JVMTI_HEAP_REFERENCE_JNI_GLOBAL);
    {
        JavaObject bundle = util.CallStatic<JavaObject>("bundle");
        // Copying a handle shares its global reference, so the count below rises by one and not by
        // two.
        JavaObject copy = bundle;
        EXPECT_EQ(CountRoots(JVMTI_HEAP_REFERENCE_JNI_GLOBAL), before + 1);
        // Lets go of the first handle only; the object must remain usable through the copy until
        // the block ends.
        bundle = JavaObject();
        EXPECT_EQ(copy.Get<int>("size"), 1);
    }
    EXPECT_EQ(CountRoots(JVMTI_HEAP_REFERENCE_JNI_GLOBAL), before);
}

TEST_F(JniBackendTest, OtherThreadsAreAttachedOnFirstUseAndDetachedWhenTheyEnd) {
    JavaClass util("com.example.Util");
    JavaVM* vm = TestJvm()->Vm();
    int answer = 0;
    bool attachedAfter = true;
    std::thread worker([&] {
        answer = util.CallStatic<int>("twice", {Boxed(5)});
        JNIEnv* env = nullptr;
        // GetEnv reports JNI_OK only for a thread that is already attached and does not attach it
        // itself, so this shows that the call above left the thread attached.
        attachedAfter = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10) == JNI_OK;
    });
    // Waiting for the thread to end makes its results safe to read and ensures that its detaching
    // is over before the VM's threads are counted.
    worker.join();
    EXPECT_EQ(answer, 10);
    EXPECT_TRUE(attachedAfter);

    // The thread is gone from the VM once it ended: the VM's live threads are those of before.
    auto names = [] {
        jvmtiEnv* ti = nullptr;
        TestJvm()->Vm()->GetEnv(reinterpret_cast<void**>(&ti), JVMTI_VERSION_1_2);
        jint count = 0;
        jthread* list = nullptr;
        // JVMTI allocates the list and fills it with local references, so both the memory and each
        // reference must be released below.
        ti->GetAllThreads(&count, &list);
        int native = 0;
        for (jint i = 0; i < count; ++i) {
            jvmtiThreadInfo info{};
            ti->GetThreadInfo(list[i], &info);
            // The name can be null, and building a std::string from null is not allowed, so the
            // pointer is tested first.
            if (info.name && std::string(info.name) == "orbina-native")
                ++native;
            ti->Deallocate(reinterpret_cast<unsigned char*>(info.name));
            // Inside this loop the references would otherwise pile up on the calling thread, as
            // there is no local frame around it to free them.
            TestJvm()->Env()->DeleteLocalRef(list[i]);
        }
        ti->Deallocate(reinterpret_cast<unsigned char*>(list));
        ti->DisposeEnvironment();
        return native;
    };
    EXPECT_EQ(names(), 0);
}

class JniMessageTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        Bridge::SetBackend(TestJvm());
        // The object's name is the address the Java side sends to, so it must equal the first
        // argument of the send calls. The backend is installed before the receiver is created.
        collector = Engine::GameObject::Create("JniCollector")->AddComponent<JniCollector>().Lock();
    }
    void TearDown() override { Bridge::SetBackend(nullptr); }
    // Steps frames until `count` messages arrived or a bounded number of frames ran.
    void StepUntil(std::size_t count) {
        // The limit of 200 frames keeps a lost message from hanging the test. Since the loop may
        // end short of `count`, callers check the number themselves.
        for (int frame = 0; frame < 200 && collector->got->size() < count; ++frame)
            Step();
    }
    std::shared_ptr<JniCollector> collector;
};

TEST_F(JniMessageTest, CallbacksFromEightJavaThreadsArriveOnTheMainThreadInOrderPerThread) {
    constexpr int kThreads = 8;
    constexpr int kEach = 250;
    // Passes the receiving object, its method, the number of threads and the messages per thread:
    // 8 times 250 makes 2000 in all.
    JavaClass("com.example.Probe")
        .CallStatic("sendFromThreads",
                    {Boxed("JniCollector"), Boxed("Receive"), Boxed(kThreads), Boxed(kEach)});
    StepUntil(kThreads * kEach);
    // An exact count catches messages delivered twice as well as lost ones.
    ASSERT_EQ(collector->got->size(), static_cast<std::size_t>(kThreads * kEach));
    // Holds the index expected next from each thread. A thread seen for the first time starts at
    // 0, because the map creates missing entries as zero.
    std::map<int, int> next;
    for (const auto& g : *collector->got) {
        EXPECT_TRUE(g.onMainThread) << g.text;
        // A message reads "thread:index", so "3:17" is index 17 from thread 3. Threads may
        // interleave freely; only the order within one thread is checked.
        const int thread = std::stoi(g.text.substr(0, g.text.find(':')));
        const int index = std::stoi(g.text.substr(g.text.find(':') + 1));
        EXPECT_EQ(index, next[thread]) << "thread " << thread;
        // Continues from the index that actually arrived, so one gap is reported once and not
        // again for each later message.
        next[thread] = index + 1;
    }
    EXPECT_EQ(next.size(), static_cast<std::size_t>(kThreads));
}

TEST_F(JniMessageTest, ANullArgumentCallsTheReceiverWithoutOneAndNullNamesAreRefused) {
    JavaClass probe("com.example.Probe");
    probe.CallStatic("sendBare", {Boxed("JniCollector"), Boxed("Bare")});
    StepUntil(1);
    ASSERT_EQ(collector->got->size(), 1u);
    // The text written by Bare shows that the method without a parameter was reached.
    EXPECT_EQ(collector->got->front().text, "(bare)");
    // The refusal comes back as an ordinary String result, so no exception is expected from this
    // call.
    EXPECT_EQ(probe.CallStatic<std::string>("sendNullName"), "refused");
}

} // namespace
} // namespace JavaTests
