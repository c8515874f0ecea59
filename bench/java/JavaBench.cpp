// A static call with an int argument and result through the Java bridge: over JNI into a real Java
// VM against the in-process backend (a C++ body under the same class name), on the same machine.
// Google Benchmark times each alone; then rounds of both interleaved (A B A B ...) give medians and
// the ratio, printed at the end (--no-compare skips them).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "../support/Interleaved.h"
#include "platform/java/Bridge.h"
#include "platform/java/InProcessBackend.h"
#include "platform/java/JavaObject.h"
#include "platform/java/jni/JniBackend.h"

namespace {

using Runtime::Boxed;

constexpr const char* kClass = "com.example.BenchTarget";

Java::JavaClass BindInProcess() {
    auto backend = std::make_shared<Java::InProcessBackend>("bench");
    backend->DefineClass(kClass).Members().Method("twice", {Java::JavaType::Int}, Java::JavaType::Int,
                                                  [](auto a) { return Boxed(a[0].ToInt32() * 2); });
    Java::Bridge::SetBackend(backend);
    Java::JavaClass cls(kClass);
    Java::Bridge::SetBackend(nullptr);
    return cls;
}

Java::JavaClass BindJni() {
    Java::Bridge::SetBackend(Java::JniBackend::Start({.classPath = ORBINA_BENCH_CLASS_PATH}));
    Java::JavaClass cls(kClass);
    Java::Bridge::SetBackend(nullptr);
    return cls;
}

// The handles keep what they bound, so both live side by side.
Java::JavaClass& InProcess() {
    static Java::JavaClass cls = BindInProcess();
    return cls;
}
Java::JavaClass& Jni() {
    static Java::JavaClass cls = BindJni();
    return cls;
}

int Loop(Java::JavaClass& cls, int calls) {
    int sum = 0;
    for (int i = 0; i < calls; ++i)
        sum += cls.CallStatic<int>("twice", {Boxed(i & 0xff)});
    return sum;
}

void BM_StaticCallInProcess(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Loop(InProcess(), 1));
}
void BM_StaticCallJni(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Loop(Jni(), 1));
}
BENCHMARK(BM_StaticCallInProcess);
BENCHMARK(BM_StaticCallJni);

double NsPerCall(Java::JavaClass& cls, int calls) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Loop(cls, calls));
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
}

void Compare() {
    constexpr int kRounds = 11;
    constexpr int kCalls = 200'000;
    Loop(InProcess(), kCalls); // warm both up (the VM compiles the Java method)
    Loop(Jni(), kCalls);
    std::vector<double> inProcess, jni;
    for (int round = 0; round < kRounds; ++round) {
        inProcess.push_back(NsPerCall(InProcess(), kCalls));
        jni.push_back(NsPerCall(Jni(), kCalls));
    }
    const double a = Orbina::Bench::Median(inProcess);
    const double b = Orbina::Bench::Median(jni);
    std::printf("\nstatic call twice(int): in-process backend %.1f ns, JNI backend %.1f ns (medians of %d "
                "interleaved rounds of %d calls), JNI / in-process %.2f\n",
                a, b, kRounds, kCalls, b / a);
}

} // namespace

int main(int argc, char** argv) {
    const bool compare = !Orbina::Bench::TakeFlag(argc, argv, "--no-compare");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (compare)
        Compare();
    return 0;
}
