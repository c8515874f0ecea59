/*
 * Builds full path names for the loaders derived from it. The constructor puts the prefix in its
 * final form once, so GetFullname only has to join three pieces.
 */
#include "framework/lua/loaders/PathLoaderBase.h"

#include <algorithm>

namespace Orbina::Framework::Lunexs::Loaders {

PathLoaderBase::PathLoaderBase(std::string prefix, std::string suffix)
    : prefix_(std::move(prefix)), suffix_(std::move(suffix)) {
    if (!prefix_.empty()) {
        std::replace(prefix_.begin(), prefix_.end(), '\\', '/');
        if (prefix_.back() != '/')
            prefix_.push_back('/');
    }
}

void PathLoaderBase::Dispose() {
    Dispose(true);
}

void PathLoaderBase::Dispose(bool) {}

std::string PathLoaderBase::GetFullname(const std::string& name) const {
    // Built in one allocation: every require asks each loader for it.
    std::string full;
    full.reserve(prefix_.size() + name.size() + suffix_.size());
    full.append(prefix_);
    // Dots are replaced from this position on and before the suffix is added, so those in the
    // prefix and in ".lua.txt" survive.
    const std::size_t at = full.size();
    full.append(name);
    std::replace(full.begin() + static_cast<std::ptrdiff_t>(at), full.end(), '.', '/');
    full.append(suffix_);
    return full;
}

} // namespace Orbina::Framework::Lunexs::Loaders
