#pragma once
// The one unzip routine of the sub-app system (libzip). Every entry name is checked before anything
// is written: absolute names, drive-letter names ("C:..."), backslashes, ".." components and
// symbolic-link entries refuse the whole archive, so a refused archive writes nothing. Files are
// then written below the destination folder through link-free folder descriptors, never through a
// link that is already there.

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
    // fails; the archive file itself is left as it is.
    static void ExtractAll(const std::string& archivePath, const std::string& destDir);
};

} // namespace Orbina::SubAppSys
