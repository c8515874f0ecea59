/*
 * Tests names component by component, so that a relative path cannot climb out of its folder or
 * restart at the root. Both path functions stop at the first bad component.
 */
#include "platform/runtime/PathComponent.h"

namespace Runtime {

bool IsPlainPathComponent(std::string_view part) {
    // The explicit length 3 keeps the NUL in the searched set; a plain literal would end before
    // it.
    return !part.empty() && part != "." && part != ".." &&
           part.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::vector<std::string>> SplitPlainRelativePath(std::string_view name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        // The last component has no '/' after it, so npos takes the rest. For "a//b" the second
        // part is empty and the whole name is refused.
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (!IsPlainPathComponent(part)) {
            return std::nullopt;
        }
        parts.emplace_back(part);
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

bool IsPlainRelativePath(std::string_view name) {
    // The same walk as SplitPlainRelativePath without keeping the parts: it runs for every entry
    // of every bundle opened.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        if (!IsPlainPathComponent(name.substr(start, end == std::string_view::npos ? end : end - start))) {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

} // namespace Runtime
