/*
 * Works on path text only and never touches a file system. NormalizeRelativePath brings a caller's
 * path into the rooted form with "/" separators that the package index is searched by. It reads
 * byte by byte and holds dots back until it knows whether they make up a whole segment. Wildcard
 * compares upper-cased UTF-16 units, and the remaining helpers cut and join the names that
 * listings return.
 */
#include "framework/package/PathUtil.h"

#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Text.h"

namespace Orbina::StreamingAssets::Tessaloom {

namespace {

std::u16string UpperUnits(std::string_view text) {
    std::u16string units;
    // UTF-8 never needs fewer bytes than UTF-16 needs units, so the byte count is enough room.
    units.reserve(text.size());
    Runtime::Text::Utf16Reader reader(text);
    char16_t unit;
    while (reader.Next(unit)) {
        units.push_back(static_cast<char16_t>(Runtime::Text::ToUpperInvariant(static_cast<char32_t>(unit))));
    }
    return units;
}

} // namespace

PathUtil::Wildcard::Wildcard(std::string_view pattern) : pattern_(UpperUnits(pattern)) {}

bool PathUtil::Wildcard::IsMatch(std::string_view name) const {
    const std::u16string text = UpperUnits(name);
    // reach[j]: the first j units of the text match the pattern read so far.
    std::vector<char> reach(text.size() + 1, 0);
    // A separate row is needed because each step reads the old row while it fills the new one.
    std::vector<char> next(text.size() + 1, 0);
    // The empty pattern matches just the empty start of the text.
    reach[0] = 1;
    for (char16_t p : pattern_) {
        std::fill(next.begin(), next.end(), 0);
        // A star either takes nothing (reach[j]) or takes one more unit after a match one shorter
        // (next[j - 1]), but never a line feed. For "A*" on "ABC" the row goes from 0100 to 0111,
        // and the final 1 is a match.
        if (p == u'*') {
            for (size_t j = 0; j <= text.size(); ++j) {
                next[j] = reach[j] || (j > 0 && next[j - 1] && text[j - 1] != u'\n');
            }
        } else {
            // Starts at 1 because "?" and a literal must each use up one unit, so next[0] stays 0.
            for (size_t j = 1; j <= text.size(); ++j) {
                char16_t c = text[j - 1];
                next[j] = reach[j - 1] && (p == u'?' ? c != u'\n' : c == p);
            }
        }
        reach.swap(next);
    }
    return reach[text.size()] != 0;
}

std::string PathUtil::NormalizeRelativePath(std::optional<std::string_view> relative,
                                            bool forceTrailingSlash) {
    if (!relative || relative->empty()) {
        throw Runtime::ArgumentException("Empty or null", "relative");
    }
    const std::string_view text = *relative;
    size_t begin = 0;
    size_t end = text.size();
    // One pair of enclosing quotes is dropped. A text of just two quotes is too short for this and
    // is refused below as invalid characters.
    if (text.size() >= 3 && text.front() == '"' && text.back() == '"') {
        begin = 1;
        end = text.size() - 1;
    }

    // The output starts at the root as if a separator had just been read, so "a/b" and "/a/b" both
    // give "/a/b".
    std::string out = "/";
    out.reserve(text.size() + 2);
    auto state = NormalizeState::PrevSlash;
    // Every byte of a multi-byte UTF-8 sequence is >= 0x80, so walking bytes meets the same
    // separators, dots and refused characters as walking characters would.
    for (size_t i = begin; i <= end; ++i) {
        // The end of the text acts as a last separator, so the final segment is closed by the same
        // code as the others.
        const bool atEnd = i == end;
        const char c = atEnd ? '\0' : text[i];
        if (atEnd || IsDirectorySeparator(static_cast<unsigned char>(c))) {
            switch (state) {
            // Empty and "." segments leave no trace, because their dots have not been written.
            case NormalizeState::PrevSlash:
            case NormalizeState::PrevDot:
                break;
            // For "a/b/.." the output is "/a/b/"; the slash before "b" is at 2, so cutting after
            // it leaves "/a/". With only the root "/" left there is nothing to drop, and the path
            // is refused.
            case NormalizeState::PrevDoubleDot: {
                if (out.size() == 1) {
                    throw Runtime::IOException("Invalid path: double dot error (before " +
                                               std::to_string(Runtime::Text::Utf16Length(text.substr(0, i))) +
                                               ")");
                }
                // The output ends with "/" here; drop the segment before it.
                size_t cut = out.rfind('/', out.size() - 2);
                out.resize(cut + 1);
                break;
            }
            case NormalizeState::NothingSpecial:
                if (!atEnd || forceTrailingSlash) {
                    out += '/';
                }
                break;
            }
            state = NormalizeState::PrevSlash;
        } else if (c == '.') {
            switch (state) {
            case NormalizeState::PrevSlash:
                state = NormalizeState::PrevDot;
                break;
            case NormalizeState::PrevDot:
                state = NormalizeState::PrevDoubleDot;
                break;
            // Three dots in a row are an ordinary name, so the two held back are written along
            // with this one.
            case NormalizeState::PrevDoubleDot:
                out += "...";
                state = NormalizeState::NothingSpecial;
                break;
            case NormalizeState::NothingSpecial:
                out += '.';
                break;
            }
        } else {
            // The segment turns out to be a name such as ".x" or "..x", so the dots held back must
            // be written before this character.
            if (state == NormalizeState::PrevDoubleDot) {
                out += "..";
            } else if (state == NormalizeState::PrevDot) {
                out += '.';
            }
            if (!IsValidCharacter(static_cast<unsigned char>(c))) {
                throw Runtime::IOException("Invalid characters");
            }
            out += c;
            state = NormalizeState::NothingSpecial;
        }
    }
    return out;
}

bool PathUtil::IsValidCharacter(char32_t c) {
    if (c < 0x20) {
        return false;
    }
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '|':
    case '*':
    case ':':
    case '?':
        return false;
    default:
        return true;
    }
}

std::optional<std::string> PathUtil::GetDirectoryName(std::string_view path) {
    if (path.size() < 2) {
        return std::nullopt;
    }
    // Searching from the last but one character ignores a trailing slash, so "/a/b/" and
    // "/a/b.txt" both give "/a/".
    size_t slash = path.rfind('/', path.size() - 2);
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(path.substr(0, slash + 1));
}

std::string PathUtil::FixTrailingDirectorySeparators(std::string_view path) {
    const size_t n = path.size();
    // A single trailing separator is left alone. A longer run shrinks to its last character, so
    // "a//" becomes "a/".
    if (n < 2 || !IsDirectorySeparator(static_cast<unsigned char>(path[n - 1])) ||
        !IsDirectorySeparator(static_cast<unsigned char>(path[n - 2]))) {
        return std::string(path);
    }
    size_t keep = n;
    while (keep > 0 && IsDirectorySeparator(static_cast<unsigned char>(path[keep - 1]))) {
        --keep;
    }
    std::string out(path.substr(0, keep));
    out += path[n - 1];
    return out;
}

std::string PathUtil::CombineSlash(std::optional<std::string_view> a, std::optional<std::string_view> b) {
    if (!a) {
        throw Runtime::ArgumentNullException("a");
    }
    if (!b) {
        throw Runtime::ArgumentNullException("b");
    }
    // A second part that starts with "/" replaces the first instead of being joined to it.
    if (a->empty() || (!b->empty() && b->front() == '/')) {
        return std::string(*b);
    }
    if (b->empty()) {
        return std::string(*a);
    }
    std::string out(*a);
    if (!IsDirectorySeparator(static_cast<unsigned char>(a->back()))) {
        out += '/';
    }
    out += *b;
    return out;
}

} // namespace Orbina::StreamingAssets::Tessaloom
