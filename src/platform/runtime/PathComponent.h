#pragma once
// Checks for names that must stay inside a folder: a plain component names one entry of the folder
// itself, a plain relative path walks down through plain components only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

// Not empty, no '/', '\\' or NUL, not "." or "..".
bool IsPlainPathComponent(std::string_view part);

// The components of a relative name split at '/', or nothing when one of them is not plain (so an
// empty name, a leading, trailing or doubled '/' and any "." or ".." fail too).
std::optional<std::vector<std::string>> SplitPlainRelativePath(std::string_view name);

bool IsPlainRelativePath(std::string_view name);

} // namespace Runtime
