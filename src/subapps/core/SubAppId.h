#pragma once
// The one check for a module id (or an archive or server-supplied name) before it becomes a folder
// or file name under a module root: one plain path component (not empty, no "/", "\" or NUL, not
// "." or ".."). Callers treat an id that fails as unknown, log it, and write or delete nothing.

#include <string_view>

namespace Orbina::SubAppSys {

class SubAppId {
public:
    SubAppId() = delete;

    static bool IsSafe(std::string_view id);
    // IsSafe, logging a warning that names the caller's operation when the id fails.
    static bool Check(std::string_view id, std::string_view operation);
};

} // namespace Orbina::SubAppSys
