#pragma once
// The test process's Java VM: created on first use with the Java host's classes and the tests' own
// Java classes on its class path, and kept for the rest of the process (a VM is made once).

#include <memory>

#include "platform/java/jni/JniBackend.h"

namespace JavaTests {

inline std::shared_ptr<Java::JniBackend> TestJvm() {
    static std::shared_ptr<Java::JniBackend> backend =
        Java::JniBackend::Start({.classPath = ORBINA_TEST_CLASS_PATH, .vmOptions = {"-Xmx64m", "-Xss1m"}});
    return backend;
}

} // namespace JavaTests
