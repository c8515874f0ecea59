/*
 * Keeps the hashes of a module record by key and compares dotted version numbers. Reading and
 * writing a hash both use the first entry with the key and pass over null or keyless entries.
 * Compare throws on malformed versions, so test doubtful text with IsValid first.
 */
#include "subapps/core/BundlesSubAppDataCache.h"

#include "platform/runtime/Exceptions.h"

namespace Orbina::App {

std::optional<std::string> BundlesSubAppDataCache::GetMD5(std::string_view key) const {
    if (!_keyHashs)
        return std::string();
    for (const auto& e : *_keyHashs) {
        if (e && e->Key() && *e->Key() == key)
            return e->FileHash();
    }
    return std::string();
}

// Returns true when an existing entry was changed and false when a new one was added.
bool BundlesSubAppDataCache::SetMD5(const std::string& key, const std::optional<std::string>& md5) {
    if (!_keyHashs)
        _keyHashs = std::make_shared<KeyHashList>();
    for (const auto& e : *_keyHashs) {
        if (e && e->Key() && *e->Key() == key) {
            e->SetFileHash(md5);
            return true;
        }
    }
    auto added = std::make_shared<KeyHash>();
    added->SetKey(key);
    added->SetFileHash(md5);
    _keyHashs->push_back(std::move(added));
    return false;
}

void BundlesSubAppDataCache::ClearMD5() {
    // A new list replaces the old one, so a holder of the earlier pointer keeps its entries.
    _keyHashs = std::make_shared<KeyHashList>();
}

namespace {
// Digits and dots only: the version parser alone would also take signs and white space.
bool PlainDigitsAndDots(std::string_view version) {
    for (char c : version) {
        if ((c < '0' || c > '9') && c != '.')
            return false;
    }
    return true;
}

} // namespace

Runtime::Version SubAppVersionComparer::Parse(std::string_view version) {
    // Text such as "+1.2" is refused here, before the parser could accept it.
    if (!PlainDigitsAndDots(version))
        throw Runtime::FormatException("Not a version number: \"" + std::string(version) + "\"");
    return Runtime::Version::Parse(version);
}

int SubAppVersionComparer::Compare(std::string_view a, std::string_view b) {
    return Parse(a).CompareTo(Parse(b));
}

bool SubAppVersionComparer::IsValid(std::string_view version) {
    Runtime::Version v;
    return PlainDigitsAndDots(version) && Runtime::Version::TryParse(version, v);
}

} // namespace Orbina::App
