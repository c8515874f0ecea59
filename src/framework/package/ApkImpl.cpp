/*
 * Indexes the files under assets/ in the package archives and answers lookups, reads and listings
 * from that table. Initialize collects entries from each archive, refuses duplicate names, sorts
 * the rest and publishes a finished Index through one atomic slot. A query takes its own reference
 * to the index, so a later Initialize cannot change the table under it. Lookups normalise the path
 * and search with the comparison used for sorting; listings start at the first name past the
 * directory path and walk on while the prefix holds.
 */
#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "framework/package/PathUtil.h"
#include "framework/package/TessaloomLoader.h"
#include "framework/package/ZipArchive.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Text.h"

namespace Orbina::StreamingAssets {

using ApkImpl = TessaloomLoader::ApkImpl;
using PartInfo = ApkImpl::PartInfo;
using Tessaloom::PathUtil;

namespace {

struct Index {
    std::vector<PartInfo> entries;
    std::vector<std::shared_ptr<ZipArchive>> zips;
    std::string root;
};

// The current index. Never destroyed: streams may still be read on worker threads while the
// process exits. An index that is replaced (or a build that fails) closes its archives once the
// last stream over them and the last caller holding the index are done: each stream keeps its
// archive alive, so a stream handed out earlier never loses it.
std::atomic<std::shared_ptr<const Index>>& Current() {
    static auto* slot = new std::atomic<std::shared_ptr<const Index>>();
    return *slot;
}

// The caller must hold the returned pointer for as long as it uses a PartInfo pointer from Find,
// which points into this index.
std::shared_ptr<const Index> Require() {
    auto index = Current().load();
    if (!index) {
        throw Runtime::InvalidOperationException(
            "The package index is not built yet: TessaloomLoader.Initialize must run first");
    }
    return index;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The first entry that does not sort before key.
size_t LowerBound(const std::vector<PartInfo>& entries, std::string_view key) {
    // Entries before lo sort before the key and entries from hi on do not, so the range shrinks to
    // the answer. The result is entries.size() when every name sorts before the key, so callers
    // check it before indexing.
    size_t lo = 0;
    size_t hi = entries.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (ApkImpl::Comparer::Compare(entries[mid].fullName, key) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

const PartInfo* Find(const Index& index, PathArg path) {
    // Stored names start with "/", and normalising gives the query the same form: "a/./b.txt"
    // becomes "/a/b.txt". A null or empty path throws here instead of counting as not found.
    const std::string name = PathUtil::NormalizeRelativePath(path);
    size_t at = LowerBound(index.entries, name);
    if (at < index.entries.size() && ApkImpl::Comparer::Compare(index.entries[at].fullName, name) == 0) {
        return &index.entries[at];
    }
    return nullptr;
}

// `directory` is normalised with its trailing slash. No entry name ends with "/", so the search
// lands on the first entry that sorts after the directory path.
bool DirectoryPosition(const Index& index, const std::string& directory, size_t& position) {
    // The root "/" lands on position 0 because every stored name starts with it. A directory
    // exists only through the files below it, so with an empty index even the root is reported as
    // absent.
    size_t at = LowerBound(index.entries, directory);
    if (at >= index.entries.size() || !StartsWith(index.entries[at].fullName, directory)) {
        position = index.entries.size();
        return false;
    }
    position = at;
    return true;
}

// No pattern or "*": everything; no wildcard: the name with case ignored; otherwise the wildcard.
class NameMatcher {
public:
    explicit NameMatcher(PathArg pattern) {
        if (!pattern || pattern->empty() || *pattern == "*") {
            return;
        }
        if (pattern->find_first_of("*?") == std::string_view::npos) {
            exact_ = std::string(*pattern);
        } else {
            wildcard_.emplace(*pattern);
        }
    }
    bool operator()(std::string_view name) const {
        if (exact_) {
            return Runtime::Text::EqualsOrdinalIgnoreCase(name, *exact_);
        }
        // With neither field set every name matches.
        return !wildcard_ || wildcard_->IsMatch(name);
    }

private:
    std::optional<std::string> exact_;
    std::optional<PathUtil::Wildcard> wildcard_;
};

// The prefix of every listed name: the directory as the caller wrote it, nothing for the root.
std::string ListingPrefix(std::string_view path) {
    // For "docs//" the prefix is "docs/". A root listing gets no prefix, so its results read
    // "a.txt" and not "/a.txt".
    std::string prefix = PathUtil::FixTrailingDirectorySeparators(path);
    return prefix == "/" ? std::string() : prefix;
}

// An entry name the index may carry: none that is absolute, holds a NUL or climbs above the assets
// root, whatever separator it uses.
bool IsSafeEntryName(std::string_view name, std::string& why) {
    // The name must already be known to start with "assets/": substr throws when the name is
    // shorter than seven characters.
    std::string_view rest = name.substr(7); // after "assets/"
    if (name.find('\0') != std::string_view::npos) {
        why = "it holds a NUL";
        return false;
    }
    auto isSeparator = [](char c) {
        return c == '/' || c == '\\';
    };
    bool drive = rest.size() >= 2 && rest[1] == ':' &&
                 ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    if ((!rest.empty() && isSeparator(rest.front())) || drive) {
        why = "it is absolute";
        return false;
    }
    // Counts how many folders deep the name is after each segment; empty and "." segments change
    // nothing. "a/../b" goes 1, 0, 1 and passes, while "a/../../b" meets its second ".." at depth
    // 0 and is refused.
    size_t depth = 0;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !isSeparator(rest[end])) {
            ++end;
        }
        std::string_view segment = rest.substr(start, end - start);
        if (segment == "..") {
            if (depth == 0) {
                why = "it climbs above the assets folder";
                return false;
            }
            --depth;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

std::vector<std::string> ListPackageFiles(const std::string& dataPath) {
    // In a folder named "app" only the given file is indexed. In any other folder the list is
    // rebuilt from the .apk files found there, in whatever order the directory iterator gives
    // them, and may end up empty.
    std::vector<std::string> files{dataPath};
    namespace fs = std::filesystem;
    fs::path folder = fs::path(dataPath).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (folder.filename() == "app") {
        return files;
    }
    files.clear();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
            throw Runtime::DirectoryNotFoundException("Folder not found: '" + folder.string() + "'.");
        }
        throw Runtime::IOException(ec.message() + " (" + folder.string() + ")");
    }
    // A failing increment turns the iterator into the end iterator, so the loop stops as it does
    // after the last file. The check of ec after the loop tells the two apart.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".apk") == 0 && it->is_regular_file(ec)) {
            files.push_back(it->path().string());
        }
    }
    if (ec) {
        throw Runtime::IOException(ec.message() + " (" + folder.string() + ")");
    }
    return files;
}

} // namespace

int ApkImpl::Comparer::Compare(std::string_view a, std::string_view b) {
    // ASCII runs compare byte by byte; from the first non-ASCII byte on (a character boundary in
    // both texts) the full UTF-16 comparison takes over.
    const size_t n = std::min(a.size(), b.size());
    // Letters are compared in upper case, which also decides where the characters between "Z" and
    // "a" sort: "_" is 95 and "a" counts as 65, so "_" comes after it. The sort in Initialize and
    // the binary search both rely on this order, so a change here must serve both.
    for (size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if ((ca | cb) & 0x80) {
            return Runtime::Text::CompareOrdinalIgnoreCase(a.substr(i), b.substr(i));
        }
        if (ca != cb) {
            int ua = (ca >= 'a' && ca <= 'z') ? ca - 0x20 : ca;
            int ub = (cb >= 'a' && cb <= 'z') ? cb - 0x20 : cb;
            if (ua != ub) {
                return ua - ub;
            }
        }
    }
    // When one text is the start of the other, the shorter sorts first. This puts the search key
    // "/a/" before "/a/x.txt", as DirectoryPosition needs.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void ApkImpl::GetStreamingAssetsInfoFromJar(const std::string& file, std::vector<PartInfo>& entries,
                                            std::vector<std::shared_ptr<ZipArchive>>& zips) {
    auto zip = ZipArchive::Open(file);
    // The archive joins the list before its entries are read, because each PartInfo refers to it
    // by its position there. The list must keep its order from then on.
    zips.push_back(zip);
    const auto zipIndex = static_cast<int32_t>(zips.size() - 1);
    const int64_t count = zip->EntryCount();
    std::string why;
    for (int64_t i = 0; i < count; ++i) {
        ZipArchive::Entry entry = zip->GetEntry(i);
        // Folder records are skipped, since directories are derived from file names, and so is
        // everything below assets/bin/.
        if (!StartsWith(entry.name, "assets/") || StartsWith(entry.name, "assets/bin/") ||
            entry.isDirectory) {
            continue;
        }
        if (!IsSafeEntryName(entry.name, why)) {
            Engine::Debug::LogWarning("Package entry " + entry.name + " in " + file + " is left out: " + why);
            continue;
        }
        PartInfo info;
        info.fullName = std::move(entry.name);
        // Removes "assets" but keeps the slash after it: "assets/a.txt" is stored as "/a.txt", the
        // form NormalizeRelativePath produces.
        info.fullName.erase(0, 6);
        info.zipIndex = zipIndex;
        info.entryIndex = entry.index;
        info.size = entry.size;
        // Judged by size alone: 40 bytes stored for 100 count as compressed, 100 for 100 do not.
        info.compressed = entry.compressedSize < entry.size;
        entries.push_back(std::move(info));
    }
}

// Everything is built in local objects and published by the last statement, so any exception
// before it leaves the previous index in use.
void ApkImpl::Initialize(const std::string& dataPath, const std::string& /*streamingAssetsPath*/) {
    if (dataPath.empty()) {
        throw Runtime::IOException("No package file to index: the application data path is empty");
    }
    const std::vector<std::string> files = ListPackageFiles(dataPath);

    auto index = std::make_shared<Index>();
    // A single file is the root whatever its name. Among several, the first whose path ends with
    // "base.apk" is taken; if none does, the root stays empty.
    if (files.size() == 1) {
        index->root = files[0];
    }
    std::vector<PartInfo> collected;
    std::exception_ptr failure;
    for (const auto& file : files) {
        if (index->root.empty() && file.size() >= 8 && file.compare(file.size() - 8, 8, "base.apk") == 0) {
            index->root = file;
        }
        try {
            GetStreamingAssetsInfoFromJar(file, collected, index->zips);
        } catch (...) {
            // The error is kept for later so that the names gathered so far can still be checked
            // for duplicates. Archives after the failing one are not opened.
            failure = std::current_exception();
            break;
        }
    }

    // Sort once, then look for names that are equal with case ignored. The duplicate reported is
    // the one a walk in indexing order would meet first: the earliest entry that has an equal
    // name before it. A read error after it counts less, since the walk would have stopped there.
    struct Key {
        // Views the text held in collected, which must not grow or be reordered while the keys are
        // being compared.
        std::string_view name;
        uint32_t seq;
    };
    std::vector<Key> keys;
    keys.reserve(collected.size());
    for (size_t i = 0; i < collected.size(); ++i) {
        keys.push_back({collected[i].fullName, static_cast<uint32_t>(i)});
    }
    // Equal names end up side by side with the earlier one first, so a key whose left neighbour
    // has the same name is a repeat.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        int c = Comparer::Compare(a.name, b.name);
        return c != 0 ? c < 0 : a.seq < b.seq;
    });
    uint32_t firstDuplicate = std::numeric_limits<uint32_t>::max();
    // For the names A, B, b, a (0 to 3) the sorted order is 0, 3, 1, 2. The repeats are 3 and 2,
    // and the smaller number, 2, is reported.
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].seq < firstDuplicate && Comparer::Compare(keys[i - 1].name, keys[i].name) == 0) {
            firstDuplicate = keys[i].seq;
        }
    }
    if (firstDuplicate != std::numeric_limits<uint32_t>::max()) {
        throw Runtime::InvalidOperationException("Paths duplicate! " + collected[firstDuplicate].fullName);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }

    index->entries.reserve(keys.size());
    // Moving an entry out may leave its key's name view dangling, so from here on only the
    // sequence number is used.
    for (const Key& key : keys) {
        index->entries.push_back(std::move(collected[key.seq]));
    }
    Current().store(std::move(index));
}

std::string ApkImpl::Root() {
    // Unlike the lookups, this does not throw before Initialize has run but answers with an empty
    // text.
    auto index = Current().load();
    return index ? index->root : std::string();
}

std::shared_ptr<const std::vector<PartInfo>> ApkImpl::StreamingAssets() {
    auto index = Current().load();
    if (!index) {
        return nullptr;
    }
    // Points at the entries but shares ownership of the whole index, so the list and its archives
    // stay alive while a caller holds it.
    return std::shared_ptr<const std::vector<PartInfo>>(index, &index->entries);
}

bool ApkImpl::TryGetEntry(PathArg path, PartInfo& entry) {
    auto index = Require();
    const PartInfo* found = Find(*index, path);
    // Copied out while the local reference still holds the index. On a miss the caller's entry is
    // reset, so no old values remain in it.
    entry = found ? *found : PartInfo{};
    return found != nullptr;
}

bool ApkImpl::TryGetInfo(PathArg path, TessaloomLoader::ReadInfo& info) {
    auto index = Require();
    const PartInfo* found = Find(*index, path);
    info = TessaloomLoader::ReadInfo{};
    if (found) {
        info.size = found->size;
        info.compressed = found->compressed;
    }
    return found != nullptr;
}

bool ApkImpl::GetDirectoryIndex(PathArg path, int32_t& position) {
    auto index = Require();
    size_t at;
    bool exists = DirectoryPosition(*index, PathUtil::NormalizeRelativePath(path, true), at);
    // For a missing directory the position is the number of entries, one past the last valid
    // index.
    position = static_cast<int32_t>(at);
    return exists;
}

bool ApkImpl::DirectoryExists(PathArg path) {
    int32_t position;
    return GetDirectoryIndex(path, position);
}

std::unique_ptr<Stream> ApkImpl::OpenRead(PathArg path) {
    // The argument is checked before the index is required, so a null or empty path gives the same
    // exception whether or not Initialize has run.
    if (!path) {
        throw Runtime::ArgumentNullException("path");
    }
    if (path->empty()) {
        throw Runtime::ArgumentException("Empty path", "path");
    }
    auto index = Require();
    const PartInfo* entry = Find(*index, path);
    if (!entry) {
        TessaloomLoader::ThrowFileNotFound(path);
    }
    // The recorded size comes from the index, while the archive finds the data by its own entry
    // number.
    return index->zips[entry->zipIndex]->OpenEntry(entry->entryIndex, entry->size);
}

std::vector<uint8_t> ApkImpl::ReadAllBytes(PathArg path) {
    if (!path) {
        throw Runtime::ArgumentNullException("path");
    }
    if (path->empty()) {
        throw Runtime::ArgumentException("Empty path", "path");
    }
    auto index = Require();
    const PartInfo* entry = Find(*index, path);
    if (!entry) {
        TessaloomLoader::ThrowFileNotFound(path);
    }
    auto stream = index->zips[entry->zipIndex]->OpenEntry(entry->entryIndex, entry->size);
    return ReadBytes(*stream, entry->size);
}

std::vector<uint8_t> ApkImpl::ReadBytes(Stream& stream, int64_t size) {
    // A recorded size above the limit is refused before anything is read from the stream.
    const int64_t limit = Runtime::ReadLimits::MaxEntryBytes();
    if (size > limit) {
        throw Runtime::IOException(Runtime::ReadLimits::TooLargeMessage("package entry", limit));
    }
    // The buffer grows with what is inflated, never to the size the table claims. Reading on to
    // the end lets the archive reader check the entry's CRC and length.
    std::vector<uint8_t> bytes;
    // A negative recorded size counts as 0 for the bound, since the bound must be a valid length.
    if (!Runtime::ReadToEndBounded([&](void* buffer, size_t count) { return stream.Read(buffer, count); },
                                   std::max<int64_t>(size, 0), bytes)) {
        throw Runtime::IOException("The entry holds more data than its recorded size");
    }
    // Too little data is an error as well, so for a size of 0 or more the returned vector has
    // exactly that length.
    if (static_cast<int64_t>(bytes.size()) < size) {
        throw Runtime::EndOfStreamException("Read past the end of the data.");
    }
    return bytes;
}

std::vector<std::string> ApkImpl::GetFiles(PathArg path, PathArg searchPattern, SearchOption searchOption) {
    if (!path) {
        throw Runtime::ArgumentNullException("path");
    }
    auto index = Require();
    const std::string directory = PathUtil::NormalizeRelativePath(path, true);
    size_t at;
    if (!DirectoryPosition(*index, directory, at)) {
        throw Runtime::DirectoryNotFoundException();
    }
    const NameMatcher matches(searchPattern);
    const std::string prefix = ListingPrefix(*path);
    std::vector<std::string> files;
    // The names are sorted, so the walk starts at the first one below the directory and ends at
    // the first without its prefix, leaving the rest of the index unread.
    for (; at < index->entries.size(); ++at) {
        const std::string& fullName = index->entries[at].fullName;
        if (!StartsWith(fullName, directory)) {
            break;
        }
        // For the directory "/a/" and the file "/a/b/c.txt" the rest is "b/c.txt" and the name
        // "c.txt". The slash in the rest marks a file in a subfolder, which a top-level search
        // skips; the pattern sees only the last part.
        std::string_view rest = std::string_view(fullName).substr(directory.size());
        std::string_view name = rest;
        size_t slash = rest.rfind('/');
        if (slash != std::string_view::npos) {
            if (searchOption == SearchOption::TopDirectoryOnly) {
                continue;
            }
            name = rest.substr(slash + 1);
        }
        if (!matches(name)) {
            continue;
        }
        // Joins the caller's own spelling with the rest: asked for "a", it lists "a/b/c.txt".
        files.push_back(PathUtil::CombineSlash(prefix, rest));
    }
    return files;
}

// Finds folders through the files in them: the candidate is the parent folder of each file below
// the directory, and the pattern is tested against that folder's last segment.
std::vector<std::string> ApkImpl::GetDirectories(PathArg path, PathArg searchPattern,
                                                 SearchOption searchOption) {
    if (!path) {
        throw Runtime::ArgumentNullException("path");
    }
    auto index = Require();
    const std::string directory = PathUtil::NormalizeRelativePath(path, true);
    size_t at;
    if (!DirectoryPosition(*index, directory, at)) {
        throw Runtime::DirectoryNotFoundException();
    }
    const NameMatcher matches(searchPattern);
    const std::string prefix = ListingPrefix(*path);
    // For "/a/" this is 2. A parent whose last segment starts right after that position is a
    // direct child, such as "/a/b/"; in "/a/b/c/" the slash found is at 4, so it lies deeper.
    const size_t base = directory.size() - 1; // the directory's own final "/"
    std::vector<std::string> found;
    std::unordered_set<std::string> seen; // each text once, in the order first met
    for (; at < index->entries.size(); ++at) {
        const std::string& fullName = index->entries[at].fullName;
        if (!StartsWith(fullName, directory)) {
            break;
        }
        std::optional<std::string> parent = PathUtil::GetDirectoryName(fullName);
        if (!parent || parent->size() <= directory.size()) {
            continue; // the file lies directly in the directory
        }
        // The "/" before the parent's last segment, not searched for before the directory's own.
        size_t slash = parent->rfind('/', parent->size() - 2);
        if (slash == std::string::npos || slash < base) {
            slash = base;
        }
        if (searchOption == SearchOption::TopDirectoryOnly && slash > base) {
            continue;
        }
        // Takes the last segment without its slashes: in "/a/b/c/" the slash is at 4 and the size
        // is 7, so one character from position 5 gives "c".
        std::string_view name = std::string_view(*parent).substr(slash + 1, parent->size() - slash - 2);
        if (!matches(name)) {
            continue;
        }
        // The parent's trailing slash is kept, so a listing of "a" gives "a/b/". Several files in
        // one folder yield the same text, and the set lets only the first through.
        std::string result =
            PathUtil::CombineSlash(prefix, std::string_view(*parent).substr(directory.size()));
        if (seen.insert(result).second) {
            found.push_back(std::move(result));
        }
    }
    return found;
}

} // namespace Orbina::StreamingAssets
