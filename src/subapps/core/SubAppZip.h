#pragma once
// The one unzip routine of the sub-app system (libzip). Every entry name is checked before anything
// is written: absolute names, drive-letter names ("C:..."), backslashes, ".." components and
// symbolic-link entries refuse the whole archive, so a refused archive writes nothing. Files are
// then written below the destination folder through link-free folder descriptors, never through a
// link that is already there.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orbina::SubAppSys {

class SubAppZip {
public:
    SubAppZip() = delete;

    // The plain components of an entry name (a trailing "/" marks a folder entry and is dropped;
    // empty and "." components are skipped), or nothing when the name is refused. An empty result
    // names the destination folder itself.
    static std::optional<std::vector<std::string>> EntryParts(std::string_view name);

    // Unpacks every entry of the archive at archivePath below destDir (created with its parents
    // when missing), overwriting files of the same name. Runtime::IOException naming the archive
    // and the entry for a refused entry, an archive that does not open or read, and a write that
    // fails; the archive file itself is left as it is. `onEntry`, when set, hears each entry's
    // name as stored, in archive order, just before that entry is written.
    static void ExtractAll(const std::string& archivePath, const std::string& destDir,
                           const std::function<void(const std::string& entryName)>& onEntry = {});

    // An open archive read entry by entry, for callers that decide per entry what to write (and
    // may skip the entries ExtractAll would refuse). One thread at a time.
    class Reader {
    public:
        // Runtime::IOException naming the archive when it does not open.
        explicit Reader(const std::string& archivePath);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        std::size_t Count() const;
        // The entry's name as stored; IOException when the entry cannot be read.
        std::string Name(std::size_t index) const;
        bool IsSymlink(std::size_t index) const;
        // Writes the entry's bytes to the file `parts` names below destDir (an existing folder),
        // making the folders on the way and replacing a file already there, through link-free
        // folder descriptors. `parts` come from EntryParts and name a file. IOException on failure.
        void ExtractTo(std::size_t index, const std::string& destDir,
                       const std::vector<std::string>& parts) const;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl_;
    };
};

} // namespace Orbina::SubAppSys
