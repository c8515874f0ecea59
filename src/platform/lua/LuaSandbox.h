#pragma once
// What a machine's scripts may do outside the machine. Installed by LuaEnv on every new machine;
// internal to the binding.
//
// - Files: io.open, io.lines, io.input and io.output with a name, os.remove, os.rename, loadfile
//   and dofile reach only files below the machine's folders (FileRoots): reading and writing
//   below the writable folders the host adds (the application's persistent and cache folders),
//   reading also below the read-only ones. A name is made absolute, normalised and resolved
//   through every link before it is compared; the call then opens the resolved name. Anything
//   else is a Lua error; a machine without folders reaches no file.
// - Gone: os.execute, os.exit, os.getenv, os.tmpname, os.setlocale, io.popen, io.tmpfile,
//   package.loadlib, package.searchpath (it probes any file) and every debug function but
//   traceback and getinfo.
// - Chunks load in text mode only (load, loadfile, dofile); the functions that load bytecode are
//   not kept anywhere a script can reach.

#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

namespace Lua {

class Core;

struct FileRoots {
    // Folders scripts may read and write below.
    std::vector<std::string> writable;
    // Folders scripts may only read below.
    std::vector<std::string> readOnly;
};

namespace Sandbox {

void Install(lua_State* L);

enum class Access {
    Read,
    Write,
    // The directory entry itself (remove, rename): a link in last place is not followed.
    Entry,
};

// The resolved form of `path` when scripts of the machine may use it so; throws
// UnauthorizedAccessException otherwise.
std::string Confine(const Core& core, std::string_view path, Access access);

} // namespace Sandbox

} // namespace Lua
