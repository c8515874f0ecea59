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
    std::string dotted = name;
    std::replace(dotted.begin(), dotted.end(), '.', '/');
    return prefix_ + dotted + suffix_;
}

} // namespace Orbina::Framework::Lunexs::Loaders
