#pragma once
// The JNI backend: the bridge's classes and objects are those of a real Java VM in this process.
//
//   auto backend = Java::JniBackend::Start({.classPath = "/opt/host/classes"});
//   Java::Bridge::SetBackend(backend);
//
// The VM: Start creates it (JNI_CreateJavaVM with the class path and options given) or, when the
// process already has one, uses that one and ignores the options. A process has one VM for its
// whole life: it is never destroyed, so later Starts share it.
//
// Threads: a thread that calls into Java without being attached is attached on its first call and
// detached when it ends. Every call runs in its own local reference frame, so a loop of calls
// leaves no local references behind.
//
// Lookups: a class by its dotted name (FindClass, the class path's loader); a method by its name
// and the descriptor the arguments and the asked result make, as the in-process backend does. An
// object result or parameter ("Ljava/lang/Object;") also matches a method declared with a more
// precise class: when the exact descriptor has no method, the class's public methods are searched
// by name, kinds and staticness. Fields alike.
//
// Values: the primitive kinds as such; strings go through UTF-16 (Java's own form), so characters
// outside the BMP and lone surrogates arrive as they are; objects are global references, released
// when the last handle to them goes; arrays are copied both ways (a new Java array per argument, a
// C++ array per result). Constructors are looked up as "<init>" methods without a result.
//
// Errors: a missing method or field raises the same NoSuchMethodError / NoSuchFieldError texts as
// the in-process backend; a Java exception raises a JavaException with the throwable's toString()
// ("java.lang.IllegalStateException: closed"), and the Java exception is cleared.
//
// Messages from Java: when the engine player's class (Bridge::kPlayerClassName) is on the class path
// and declares `static native void SendMessage(String objectName, String methodName, String
// argument)`, Start binds it to Bridge::SendMessage, so any Java thread can reach a scene object on
// the main thread.

#include <jni.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/java/Backend.h"

namespace Java {

class JniBackend final : public Backend, public std::enable_shared_from_this<JniBackend> {
public:
    struct Options {
        // The class path: folders and jars joined with ':'.
        std::string classPath;
        // Further VM options ("-Xmx64m", ...).
        std::vector<std::string> vmOptions{};
    };

    // The backend over the process's VM, created with `options` when there is none yet. Raises
    // JavaException when the VM cannot be created.
    static std::shared_ptr<JniBackend> Start(const Options& options);

    std::string Name() const override { return "jni"; }
    std::shared_ptr<ClassPeer> FindClass(std::string_view className) override;

    JavaVM* Vm() const { return vm_; }
    // The calling thread's JNI environment, attaching the thread when it is not yet.
    JNIEnv* Env() const;

    // The text of a pending Java exception, which is cleared; "" when none is pending.
    static std::string TakeException(JNIEnv* env);

    explicit JniBackend(JavaVM* vm);

private:
    JavaVM* vm_;
};

} // namespace Java
