#pragma once
// The test process's Java VM: created on first use with the Java host's classes and the tests' own
// Java classes on its class path, and kept for the rest of the process (a VM is made once).

#include <jvmti.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/java/JavaObject.h"
#include "platform/java/jni/JniBackend.h"

namespace JavaTests {

inline std::shared_ptr<Java::JniBackend> TestJvm() {
    static std::shared_ptr<Java::JniBackend> backend =
        Java::JniBackend::Start({.classPath = ORBINA_TEST_CLASS_PATH, .vmOptions = {"-Xmx64m", "-Xss1m"}});
    return backend;
}

// The references of one kind the VM holds as roots now (JNI locals of every thread, JNI globals):
// counted by the VM's own heap walk, not by the backend.
inline int CountRoots(jvmtiHeapReferenceKind kind) {
    JavaVM* vm = TestJvm()->Vm();
    jvmtiEnv* ti = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&ti), JVMTI_VERSION_1_2) != JNI_OK)
        return -1;
    jvmtiCapabilities caps{};
    caps.can_tag_objects = 1;
    if (ti->AddCapabilities(&caps) != JVMTI_ERROR_NONE)
        return -1;
    struct Count {
        jvmtiHeapReferenceKind kind;
        int n;
    } count{kind, 0};
    jvmtiHeapCallbacks callbacks{};
    callbacks.heap_reference_callback = [](jvmtiHeapReferenceKind k, const jvmtiHeapReferenceInfo*, jlong,
                                           jlong, jlong, jlong*, jlong*, jint, void* user) -> jint {
        auto* c = static_cast<Count*>(user);
        if (k == c->kind)
            ++c->n;
        return 0; // roots only: the objects' own references are not followed
    };
    const jvmtiError walked = ti->FollowReferences(0, nullptr, nullptr, &callbacks, &count);
    ti->DisposeEnvironment();
    return walked == JVMTI_ERROR_NONE ? count.n : -1;
}

// The Java host's record and scripts (com.orbina.javahost.Record), reached through the bridge's
// current backend (install the test VM first): what a case reads and steers of the Java host as it
// does of the desktop host.
class JavaHostRecord {
public:
    // Turns recording on with an empty record and no scripts.
    static void Start() {
        Reset();
        Class().CallStatic("setRecording", {Runtime::Boxed(true)});
    }
    // Recording off, the record, replies and failures gone, the callbacks asked for sent and the
    // settings back to their defaults.
    static void Reset() {
        Class().CallStatic("reset");
        Java::JavaClass("com.orbina.javahost.Callbacks").CallStatic("drain");
        Java::JavaClass("com.orbina.javahost.Settings").CallStatic("reset");
    }
    static void Clear() { Class().CallStatic("clear"); }
    // Each call as "Class.member(arguments)".
    static std::vector<std::string> Calls() { return Strings("calls"); }
    static std::vector<std::string> Urls() { return Strings("urls"); }
    // The channel of each of Urls() ("openProtocol" or "sendMessage").
    static std::vector<std::string> Channels() { return Strings("channels"); }
    // Answers the command of that path with `reply` as the whole reply text (none: a null reply).
    static void SetReply(const std::string& path, const std::optional<std::string>& reply) {
        Class().CallStatic("setReply",
                           {Runtime::Boxed(path), reply ? Runtime::Boxed(*reply) : Runtime::Boxed()});
    }
    // Makes the host method of that name raise "java.lang.RuntimeException: <member> failed".
    static void FailCall(const std::string& member) {
        Class().CallStatic("failCall", {Runtime::Boxed(member), Runtime::Boxed("")});
    }

    // Has the host send `method` to the engine's callback object after `frames` frames, from its
    // callback thread.
    static void ScheduleCallback(const std::string& method, const std::optional<std::string>& argument,
                                 int frames) {
        Java::JavaClass("com.orbina.javahost.Callbacks")
            .CallStatic("schedule",
                        {Runtime::Boxed(method), argument ? Runtime::Boxed(*argument) : Runtime::Boxed(),
                         Runtime::Boxed(frames)});
    }
    // The host's shared preference stored now under `key`.
    static std::optional<std::string> SharedPreference(const std::string& key) {
        return Java::JavaClass("com.orbina.javahost.Commands")
            .CallStatic<std::optional<std::string>>("sharedPreference", {Runtime::Boxed(key)});
    }

private:
    static Java::JavaClass Class() { return Java::JavaClass("com.orbina.javahost.Record"); }
    static std::vector<std::string> Strings(const char* method) {
        auto items = Class().CallStatic<Runtime::Array<std::string>>(method);
        return std::vector<std::string>(items.begin(), items.end());
    }
};

} // namespace JavaTests
