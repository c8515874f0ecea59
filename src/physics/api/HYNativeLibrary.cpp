/*
 * Loads the physics library on demand and looks up its functions by name. The first Resolve opens
 * the configured file, or the default name if none is set, and keeps the module handle for later
 * lookups. A different path must therefore be set before that first successful load.
 */
#include "physics/api/HYNativeLibrary.h"

#include <dlfcn.h>

#include "physics/api/HYNativeExceptions.h"

namespace Orbina::Physics {

namespace {

// A function-local static is built on first use, so the path can be set even while other files'
// statics are being initialised.
std::string& PathSetting() {
    static std::string path;
    return path;
}

void* module = nullptr;

std::string FileToOpen() {
    const std::string& path = PathSetting();
    if (path.empty()) {
        return HYNativeLibrary::DefaultFileName();
    }
    // dlopen searches for a name without a slash; a configured file is opened where it is.
    return path.find('/') == std::string::npos ? "./" + path : path;
}

void* OpenModule() {
    if (module != nullptr) {
        return module;
    }
    const std::string file = FileToOpen();
    // RTLD_NOW makes unresolved functions fail here rather than at a later call; RTLD_LOCAL keeps
    // the module's symbols from resolving those of libraries loaded later.
    void* opened = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) {
        const char* reason = dlerror();
        throw DllNotFoundException(std::string("Cannot load the library '") + HYNativeLibrary::ModuleName +
                                   "' or a library it needs: " + (reason ? reason : file));
    }
    // Stored only on success, so after a failed load the path can still be changed and the next
    // Resolve tries again.
    module = opened;
    return module;
}

} // namespace

std::string HYNativeLibrary::DefaultFileName() {
    return std::string("lib") + ModuleName + ".so";
}

void HYNativeLibrary::SetLibraryPath(std::string path) {
    // Setting the same path again after loading is allowed.
    if (module != nullptr && path != PathSetting()) {
        throw Runtime::InvalidOperationException(
            "The physics library is already loaded; the file it was loaded from can no longer change.");
    }
    PathSetting() = std::move(path);
}

const std::string& HYNativeLibrary::LibraryPath() {
    return PathSetting();
}

bool HYNativeLibrary::IsLoaded() {
    return module != nullptr;
}

void* HYNativeLibrary::Resolve(const char* symbol) {
    void* handle = OpenModule();
    dlerror();
    void* address = dlsym(handle, symbol);
    if (address == nullptr) {
        throw EntryPointNotFoundException(std::string("The library '") + ModuleName + "' has no function '" +
                                          symbol + "'.");
    }
    return address;
}

} // namespace Orbina::Physics
