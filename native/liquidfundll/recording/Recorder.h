// The recording library's log: one line per call into the library, in call order, such as
//   CreateBody(h1, 1, 3, 4, 0, 0.1, 0.1, true, false, false, 1, 0) -> h2
// Floats are written in their shortest exact form (whole numbers without exponent), bools as true and false,
// vertex and index arrays in full ([n, ...]), handle arrays as their handles; a handle is h<k>, k counting
// the distinct handles in the order the log first met them (0 stays 0); result buffers are "buffer".
#pragma once

#include <cstdint>
#include <string>

namespace LfRecording {

// The address of the real library's function `symbol` (the library is opened on the first call).
void* Real(const char* symbol);

class Call {
public:
    explicit Call(const char* name);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    void Float(float value);
    void Int(std::int64_t value);
    void Bool(std::int32_t value);
    void Handle(const void* handle);
    void Buffer(const void* buffer);
    void VertexArray(const float* array);
    void IndexArray(const std::int32_t* array);
    void HandleArray(void* const* handles, std::int32_t count);
    void ResultHandle(const void* handle);
    void ResultBool(std::int32_t value);
    void ResultFloat(float value);
    void ResultInt(std::int64_t value);
    void ResultBuffer();

private:
    void Next();

    std::string line_;
    bool first_ = true;
    std::string result_;
};

} // namespace LfRecording

// What tests read and reset through the loader.
extern "C" __attribute__((visibility("default"))) const char* LfRecording_Text();
extern "C" __attribute__((visibility("default"))) void LfRecording_Clear();
