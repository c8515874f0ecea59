/*
 * Turns calls into lines of text and finds the real library's functions by name. A Call builds up
 * its argument list in the order its methods are called, keeps the result apart, and adds the
 * finished line to a shared log when it is destroyed. The log and the handle numbering last for
 * the whole process.
 */
#include "Recorder.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace LfRecording {

namespace {

std::string& Log() {
    static std::string log;
    return log;
}

std::string HandleText(const void* handle) {
    static std::map<const void*, int> seen;
    if (handle == nullptr)
        return "0";
    // The size is read before the insertion, so the third distinct handle becomes h3, and a known
    // handle keeps its number.
    auto it = seen.try_emplace(handle, static_cast<int>(seen.size()) + 1).first;
    return "h" + std::to_string(it->second);
}

std::string FloatText(float value) {
    char text[48];
    if (value == std::trunc(value) && std::fabs(value) < 1e9f) {
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
        return text;
    }
    // Nine significant digits identify any float, so the loop ends with an exact text: 0.1f stops
    // at "0.1". NaN equals nothing and runs to the last precision.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

} // namespace

void* Real(const char* symbol) {
    // Opened once; later calls reuse the same library.
    static void* library = dlopen(LIQUIDFUNDLL_REAL, RTLD_NOW | RTLD_LOCAL);
    void* address = library ? dlsym(library, symbol) : nullptr;
    if (address == nullptr) {
        std::fprintf(stderr, "recording physics library: no %s in %s (%s)\n", symbol, LIQUIDFUNDLL_REAL,
                     dlerror());
        std::abort();
    }
    return address;
}

Call::Call(const char* name) : line_(name) {
    line_ += '(';
}

Call::~Call() {
    // Written at destruction, so a result must be set before then; a call without one ends at the
    // bracket.
    Log() += line_ + ")" + result_ + "\n";
}

void Call::Next() {
    if (!first_)
        line_ += ", ";
    first_ = false;
}

void Call::Float(float value) {
    Next();
    line_ += FloatText(value);
}

void Call::Int(std::int64_t value) {
    Next();
    line_ += std::to_string(value);
}

void Call::Bool(std::int32_t value) {
    Next();
    line_ += value == 1 ? "true" : value == 0 ? "false" : std::to_string(value);
}

void Call::Handle(const void* handle) {
    Next();
    line_ += HandleText(handle);
}

void Call::Buffer(const void* buffer) {
    Next();
    line_ += buffer == nullptr ? "null" : "buffer";
}

void Call::VertexArray(const float* array) {
    Next();
    if (array == nullptr) {
        line_ += "null";
        return;
    }
    // Counts points, hence two numbers for each: a count of 3 reads six more floats.
    const int n = static_cast<int>(array[0]);
    line_ += "[" + FloatText(array[0]);
    for (int i = 1; i <= 2 * n; ++i)
        line_ += ", " + FloatText(array[i]);
    line_ += "]";
}

void Call::IndexArray(const std::int32_t* array) {
    Next();
    if (array == nullptr) {
        line_ += "null";
        return;
    }
    line_ += "[" + std::to_string(array[0]);
    for (int i = 1; i <= array[0]; ++i)
        line_ += ", " + std::to_string(array[i]);
    line_ += "]";
}

void Call::HandleArray(void* const* handles, std::int32_t count) {
    Next();
    if (handles == nullptr) {
        line_ += "null";
        return;
    }
    line_ += "[";
    for (std::int32_t i = 0; i < count; ++i)
        line_ += (i ? ", " : "") + HandleText(handles[i]);
    line_ += "]";
}

void Call::ResultHandle(const void* handle) {
    result_ = " -> " + HandleText(handle);
}

void Call::ResultBool(std::int32_t value) {
    result_ = value != 0 ? " -> true" : " -> false";
}

void Call::ResultFloat(float value) {
    result_ = " -> " + FloatText(value);
}

void Call::ResultInt(std::int64_t value) {
    result_ = " -> " + std::to_string(value);
}

void Call::ResultBuffer() {
    result_ = " -> buffer";
}

} // namespace LfRecording

const char* LfRecording_Text() {
    // The pointer lasts only until the log next changes, so copy the text first.
    return LfRecording::Log().c_str();
}

void LfRecording_Clear() {
    // Handle numbers carry on: a handle logged as h2 before is still h2 afterwards.
    LfRecording::Log().clear();
}
