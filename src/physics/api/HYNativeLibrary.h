#pragma once
// Finding the native physics library and its functions by name, each function on its first call.
//
// The module "liquidfundll" is opened as libliquidfundll.so through the loader's usual search (the
// executable's run path among it), or from the file that SetLibraryPath names, so that another build
// of the library (a recording one, say) can stand in. The module is opened when the first function
// is needed and stays open. A module or function that cannot be found is reported by an exception
// from the call that needed it; nothing is remembered of the failure, so the next call looks again.
// The library is used from the engine's main thread only, so none of this takes a lock.

#include <string>

namespace Orbina::Physics {

class HYNativeLibrary {
public:
    HYNativeLibrary() = delete;

    static constexpr const char* ModuleName = "liquidfundll";

    // "libliquidfundll.so": the file the loader searches for when no path is set.
    static std::string DefaultFileName();

    // The library file to open instead of the module on the loader's search path; empty restores
    // the search. A name without a directory is taken relative to the working directory, never
    // searched for. Throws InvalidOperationException once the module is open with another path.
    static void SetLibraryPath(std::string path);
    static const std::string& LibraryPath();

    // Whether the module has been opened (it is on the first call of any of its functions).
    static bool IsLoaded();

    // The address of the exported C function `symbol`. Opens the module when it is not open yet.
    // Throws DllNotFoundException when the module cannot be opened and EntryPointNotFoundException
    // when it lacks the function.
    static void* Resolve(const char* symbol);
};

// One declared native function: its C name and its address, looked up on the first call and kept.
template <typename Fn>
class NativeFunction;

template <typename R, typename... Args>
class NativeFunction<R(Args...)> {
public:
    explicit constexpr NativeFunction(const char* symbol) : symbol_(symbol) {}

    R operator()(Args... args) {
        if (address_ == nullptr) {
            address_ = reinterpret_cast<R (*)(Args...)>(HYNativeLibrary::Resolve(symbol_));
        }
        return address_(args...);
    }

    const char* Symbol() const { return symbol_; }
    bool IsResolved() const { return address_ != nullptr; }

private:
    const char* symbol_;
    R (*address_)(Args...) = nullptr;
};

} // namespace Orbina::Physics

// Declares `name_`, the lazily resolved native function `name` with the C header's exact type.
#define ORBINA_NATIVE_FUNCTION(name)                                                                         \
    ::Orbina::Physics::NativeFunction<decltype(::name)> name##_ {                                            \
#name                                                                                                \
    }
