#pragma once
// Paths inside the installed package, relative to its streaming-assets root: normalising them to
// the index's canonical form ("/" + segments joined by "/"), combining pieces and matching names
// against wildcard patterns.
//
// Texts are UTF-8; positions and character counts are in UTF-16 code units, as callers count them.
// A path argument that may be absent is a std::optional: std::nullopt is the null path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Orbina::StreamingAssets::Tessaloom {

class PathUtil {
public:
    enum class NormalizeState : int32_t { PrevSlash = 0, PrevDot = 1, PrevDoubleDot = 2, NothingSpecial = 3 };

    // A compiled wildcard pattern with the meaning of the case-insensitive regular expression
    // "^pattern$" in which "*" is ".*" and "?" is "." (any character but a line feed) and every
    // other character stands for itself. Case is compared with the invariant simple case mapping,
    // one UTF-16 code unit at a time.
    class Wildcard {
    public:
        explicit Wildcard(std::string_view pattern);
        bool IsMatch(std::string_view name) const;

    private:
        std::u16string pattern_; // upper-cased
    };

    // The canonical form: begins with "/", separators "/" or "\" become one "/", "." segments go,
    // ".." removes the segment before it, a path wrapped whole in double quotes is unwrapped. With
    // forceTrailingSlash the result ends with "/".
    // Throws Runtime::ArgumentException "Empty or null" (parameter "relative") for a null or empty
    // path, Runtime::IOException "Invalid characters" for a character IsValidCharacter refuses and
    // "Invalid path: double dot error (before N)" for a ".." above the root, N being the position of
    // the separator (or the end) that closes it.
    static std::string NormalizeRelativePath(std::optional<std::string_view> relative,
                                             bool forceTrailingSlash = false);
    // False for the controls below U+0020 and for " < > | * : ?.
    static bool IsValidCharacter(char32_t c);
    static bool IsDirectorySeparator(char32_t c) { return c == '/' || c == '\\'; }
    // Up to and including the "/" that ends the parent directory: /a/b/c.txt gives /a/b/, /a/b/
    // gives /a/, /x gives /; nothing when there is no such "/".
    static std::optional<std::string> GetDirectoryName(std::string_view path);
    // A path ending in two or more separators keeps only its last one (a// gives a/).
    static std::string FixTrailingDirectorySeparators(std::string_view path);
    // b when a is empty or b begins with "/"; a when b is empty; otherwise a and b joined by one
    // separator. Runtime::ArgumentNullException naming "a" or "b" for a null piece.
    static std::string CombineSlash(std::optional<std::string_view> a, std::optional<std::string_view> b);
    static Wildcard WildcardToRegex(std::string_view pattern) { return Wildcard(pattern); }
};

} // namespace Orbina::StreamingAssets::Tessaloom
