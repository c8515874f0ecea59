#pragma once
// The files packed under "assets/" inside the installed package: the base package archive
// ("base.apk") and the split package archives ("*.apk") beside it. Every archive is opened once per
// index build and stays open while that index is current or a stream over it is alive; one index
// of their asset entries, sorted by name with case ignored, answers existence tests, listings,
// reads and streams for paths relative to the assets root, such as
// V2dApp/Config/application.properties.txt.
//
// Where the package lies: Engine::Application::DataPath() is the file path of the installed base
// package; the folder that holds it holds the split packages too. The index is built from that
// path by Initialize(), once, on the main thread at start-up; afterwards it is only read, so
// lookups and listings may run on any thread. Entry streams may be read from several threads at
// once, also over the same archive. Every operation but Initialize and ReInitialize throws
// Runtime::InvalidOperationException while no index has been built.
//
// Entry names that are absolute, hold a NUL or climb above the assets root with ".." are left out
// of the index with an engine warning, so no name taken from the index can leave its root.
//
// A path argument that may be null is a std::optional (std::nullopt is the null path).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/package/Stream.h"
#include "framework/package/TextReader.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::StreamingAssets {

class ZipArchive;

using PathArg = std::optional<std::string_view>;

enum class SearchOption : int32_t { TopDirectoryOnly = 0, AllDirectories = 1 };

// The file-not-found error of the package reader: message "File not found", and the path as the
// caller gave it.
class EntryNotFoundException : public Runtime::FileNotFoundException {
public:
    EntryNotFoundException(std::string message, std::string fileName)
        : Runtime::FileNotFoundException(std::move(message)), fileName_(std::move(fileName)) {}
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

class TessaloomLoader {
public:
    // The answer of a lookup. Only size and compressed are filled: the index keeps no file path
    // or data offset per entry.
    struct ReadInfo {
        std::string readPath;
        int64_t size = 0;
        int64_t offset = 0;
        uint32_t crc32 = 0;
        bool compressed = false;
    };

    // The index over the package archives.
    class ApkImpl {
    public:
        struct PartInfo {
            std::string fullName;   // "/V2dApp/Config/a.txt" for the entry assets/V2dApp/Config/a.txt
            int32_t zipIndex = 0;   // the archive, in indexing order
            int64_t entryIndex = 0; // the entry within its archive
            int64_t size = 0;       // uncompressed
            bool compressed = false;
        };

        // Orders by fullName with the ordinal comparison that ignores case.
        class Comparer {
        public:
            static int Compare(std::string_view a, std::string_view b);
            int Compare(const PartInfo& a, const PartInfo& b) const {
                return Compare(a.fullName, b.fullName);
            }
            bool operator()(const PartInfo& a, const PartInfo& b) const { return Compare(a, b) < 0; }
        };

        // Builds a new index from the package files found from dataPath (see TessaloomLoader) and
        // makes it the current one. streamingAssetsPath is not used. On failure the previous index
        // stays. Errors: Runtime::InvalidOperationException "Paths duplicate! " + name when two
        // entries have the same name with case ignored (the name of the one met second, in the
        // order the files and their entries are walked); Runtime::IOException when a package file
        // cannot be listed or read as a ZIP archive.
        static void Initialize(const std::string& dataPath, const std::string& streamingAssetsPath = {});

        static bool DirectoryExists(PathArg path);
        static std::unique_ptr<Stream> OpenRead(PathArg path);
        static std::vector<uint8_t> ReadAllBytes(PathArg path);
        static std::vector<std::string> GetFiles(PathArg path, PathArg searchPattern,
                                                 SearchOption searchOption);
        static std::vector<std::string> GetDirectories(PathArg path, PathArg searchPattern,
                                                       SearchOption searchOption);
        // The entry a file path names (case ignored); false and an empty record when none.
        static bool TryGetEntry(PathArg path, PartInfo& entry);
        static bool TryGetInfo(PathArg path, ReadInfo& info);
        // The position in the index of the first entry inside the directory, and true; or the
        // index's length and false when the directory holds no entry. The directory prefix is
        // compared with case.
        static bool GetDirectoryIndex(PathArg path, int32_t& position);
        // Opens one package file, appends it to `zips` and appends its visible asset entries to
        // `entries` in archive order (unsorted, duplicates kept: Initialize sorts and checks).
        static void GetStreamingAssetsInfoFromJar(const std::string& file, std::vector<PartInfo>& entries,
                                                  std::vector<std::shared_ptr<ZipArchive>>& zips);
        // Exactly `size` bytes of the stream; Runtime::EndOfStreamException when it has fewer and
        // Runtime::IOException when it has more (the entry does not match its table) or `size` is
        // above Runtime::ReadLimits::MaxEntryBytes(). The buffer grows with the bytes read.
        static std::vector<uint8_t> ReadBytes(Stream& stream, int64_t size);

        // The file path of the base package ("" until an index is built).
        static std::string Root();
        // The current index, sorted; null until one is built.
        static std::shared_ptr<const std::vector<PartInfo>> StreamingAssets();
    };

    // A scope timer for diagnostics: the time from construction to Dispose (or destruction) is
    // recorded under the description and, when at least 1 ms, logged as "desc: (12.5) ms".
    class Stopwatch {
    public:
        explicit Stopwatch(std::string desc = {});
        ~Stopwatch();
        Stopwatch(const Stopwatch&) = delete;
        Stopwatch& operator=(const Stopwatch&) = delete;

        void Dispose();
        // Logs the totals, averages and counts per description and forgets them.
        static void Report();

    private:
        std::string _desc;
        std::chrono::steady_clock::time_point _t;
        bool disposed_ = false;
    };

    // Builds the index once; later calls do nothing. A failure leaves the reader uninitialised.
    static void Initialize();
    // Builds the index from Engine::Application::DataPath() and logs its time and heap cost.
    static void ReInitialize();
    // Forgets that Initialize built the index (the index stays): the next Initialize builds again.
    static void ResetForTests() { _initialized = false; }
    static std::string Root() { return ApkImpl::Root(); }

    // Errors of the path (see PathUtil::NormalizeRelativePath) pass to the caller.
    static bool FileExists(PathArg path);
    static bool DirectoryExists(PathArg path) { return ApkImpl::DirectoryExists(path); }
    // Runtime::ArgumentNullException for a null path, Runtime::ArgumentException "Empty path" for
    // an empty one, EntryNotFoundException "File not found" when no entry has that name.
    static std::unique_ptr<Stream> OpenRead(PathArg path) { return ApkImpl::OpenRead(path); }
    static std::unique_ptr<TextReader> OpenText(PathArg path);
    static std::string ReadAllText(PathArg path);
    static std::vector<std::string> ReadAllLines(PathArg path);
    static std::vector<uint8_t> ReadAllBytes(PathArg path) { return ApkImpl::ReadAllBytes(path); }
    // Files and directories under a directory; Runtime::ArgumentNullException for a null path,
    // Runtime::DirectoryNotFoundException when the directory holds no entry. The results keep the
    // directory as the caller wrote it; directories end with "/".
    static std::vector<std::string> GetFiles(PathArg path, PathArg searchPattern = std::nullopt,
                                             SearchOption searchOption = SearchOption::TopDirectoryOnly) {
        return ApkImpl::GetFiles(path, searchPattern, searchOption);
    }
    static std::vector<std::string>
    GetDirectories(PathArg path, PathArg searchPattern = std::nullopt,
                   SearchOption searchOption = SearchOption::TopDirectoryOnly) {
        return ApkImpl::GetDirectories(path, searchPattern, searchOption);
    }
    static ReadInfo GetInfoOrThrow(PathArg path);
    [[noreturn]] static void ThrowFileNotFound(PathArg path);

private:
    static inline std::atomic<bool> _initialized{false};
};

} // namespace Orbina::StreamingAssets
