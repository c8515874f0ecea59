#pragma once
// Whole-file writes that a crash or a kill at any moment leaves with the old content or the new,
// never a mix: the bytes go to a fresh temporary file beside the target (a unique name, created
// exclusively and never through a link), are synced to disk, and the temporary file is renamed
// over the target, after which the folder is synced so the rename itself survives a power cut.
// A link at the target's name is replaced, never written through; a replaced file keeps its
// permissions, a new one is made rw-r--r-- (less the umask). On any failure the temporary
// file is removed and an IOException names the target ("Disk full. ..." when space or quota ran
// out).
//
// For callers that must not follow links anywhere on the way, OpenDirectoryBeneath walks a folder
// path one component at a time from a root folder and WriteFileAtomicallyAt writes relative to the
// folder's descriptor, so a folder swapped for a link between a check and the write cannot redirect
// the write.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Runtime {

// An owned file descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// What a replacing write survives. Synced: a power cut too (the file and the folder are synced).
// ProcessCrash: a crash or kill of the process only, since nothing is synced and the system writes
// the file back in its own time; for records worth keeping between runs that are not worth
// waiting for the disk (a sync can wait seconds behind other files' write-back). Either way the
// file holds the old content or the new, never a mix, while the system runs.
enum class Durability { Synced, ProcessCrash };

// Replaces the file at path (relative to the working folder or absolute) with bytes. The folder
// must exist (DirectoryNotFoundException). ArgumentException when the path does not end in a plain
// file name.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         Durability durability = Durability::Synced);
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         Durability durability = Durability::Synced);

// Runs with the temporary file's name once its content is on disk, just before the rename; for
// tests of an interrupted write. Whatever it throws ends the write like any other failure.
using BeforeReplace = std::function<void(const std::string& temporaryName)>;

// Replaces the file name (one plain component) inside the folder open as directoryFd. displayPath
// names the target in error messages (name itself when empty).
void WriteFileAtomicallyAt(int directoryFd, const std::string& name, std::string_view bytes,
                           const std::string& displayPath = {}, const BeforeReplace& beforeReplace = {});
void WriteFileAtomicallyAt(int directoryFd, const std::string& name, std::span<const std::uint8_t> bytes,
                           const std::string& displayPath = {}, const BeforeReplace& beforeReplace = {});

// Syncs a file's content, or a folder's entries, to disk, for files written in place that a
// record written afterwards vouches for: the record must not survive a power cut that the files
// do not. Filesystems that cannot sync a folder are taken as done. IOException naming the path on
// failure (FileNotFoundException when nothing is there).
void SyncToDisk(const std::string& path);

// Opens root, then each of parts (plain components) below it with O_NOFOLLOW | O_DIRECTORY,
// creating missing folders when create is set. A symbolic link at root's last component or at any
// part raises UnauthorizedAccessException; a missing folder (without create)
// DirectoryNotFoundException; other failures IOException.
FileDescriptor OpenDirectoryBeneath(const std::string& root, const std::vector<std::string>& parts,
                                    bool create);

} // namespace Runtime
