#pragma once
// Shared pieces of the fuzz targets: a private scratch folder per process for the readers that
// take a path, and the one rule for exceptions. Readers report bad input by throwing the system's
// own exceptions; anything else escaping (a std::out_of_range, a bad_variant_access ...) is a
// fault and is left to reach libFuzzer, which treats it as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/runtime/Exceptions.h"

namespace FuzzSupport {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder under TMPDIR (or /tmp) made once per process.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orbina-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return folder;
}

inline std::string WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::string path = ScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out)
        std::abort();
    return path;
}

// Runs `read`; the system's own exceptions are the readers' way of saying "bad input".
template <class F>
void Expected(F&& read) {
    try {
        read();
    } catch (const Runtime::Exception&) {
    }
}

} // namespace FuzzSupport
