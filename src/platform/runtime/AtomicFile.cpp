#include "platform/runtime/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/PathComponent.h"

namespace Runtime {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.Release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

namespace {

[[noreturn]] void ThrowWriteError(int error, const std::string& what, const std::string& target) {
    if (error == ENOSPC || error == EDQUOT) {
        throw IOException("Disk full. Could not " + what + " \"" + target + "\".");
    }
    throw IOException("Could not " + what + " \"" + target + "\": " + std::system_category().message(error));
}

// A name nobody else picks: random bits (a counter and the process id when the kernel has none to
// give yet), and the target's own name so a leftover tells whose it was.
std::string TemporaryName(const std::string& name) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        bits = (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
    }
    char suffix[17];
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        suffix[i] = digits[(bits >> (4 * i)) & 0xF];
    }
    suffix[16] = '\0';
    // Kept within the longest name a folder entry may have.
    constexpr std::size_t kRoom = 255 - (1 + 1 + 16 + 4);
    return "." + name.substr(0, kRoom) + "." + suffix + ".tmp";
}

// Writes everything, going on after short writes and interruptions; 0 or the error.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Syncs a folder so a rename in it is durable (or a file so its content is). Filesystems that
// cannot sync a folder say so with EINVAL; there is nothing more to do on them.
int SyncFolder(int directoryFd) {
    if (::fsync(directoryFd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        return errno;
    }
    return 0;
}

void WriteAt(int directoryFd, const std::string& name, const std::uint8_t* data, std::size_t size,
             const std::string& displayPath, const BeforeReplace& beforeReplace,
             Durability durability = Durability::Synced) {
    const bool synced = durability == Durability::Synced;
    const std::string& target = displayPath.empty() ? name : displayPath;
    if (!IsPlainPathComponent(name)) {
        throw ArgumentException("Not a plain file name: \"" + name + "\"", "name");
    }
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = TemporaryName(name);
        fd = ::openat(directoryFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && (errno != EEXIST || attempt == 16)) {
            ThrowWriteError(errno, "create a temporary file for", target);
        }
    }
    FileDescriptor file(fd);
    auto fail = [&](int error, const char* what) {
        file = FileDescriptor();
        ::unlinkat(directoryFd, temp.c_str(), 0);
        ThrowWriteError(error, what, target);
    };
    // A file that replaces another keeps its permissions, so a private file stays private.
    struct stat old {};
    if (::fstatat(directoryFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(file.Get(), old.st_mode & 07777) != 0) {
        fail(errno, "write");
    }
    if (const int error = WriteAll(file.Get(), data, size)) {
        fail(error, "write");
    }
    if (synced && ::fsync(file.Get()) != 0) {
        fail(errno, "write");
    }
    if (::close(file.Release()) != 0) {
        fail(errno, "write");
    }
    if (beforeReplace) {
        try {
            beforeReplace(temp);
        } catch (...) {
            ::unlinkat(directoryFd, temp.c_str(), 0);
            throw;
        }
    }
    if (::renameat(directoryFd, temp.c_str(), directoryFd, name.c_str()) != 0) {
        fail(errno, "replace");
    }
    if (const int error = synced ? SyncFolder(directoryFd) : 0) {
        ThrowWriteError(error, "sync the folder of", target);
    }
}

FileDescriptor OpenParent(const std::string& path, std::string& name) {
    const std::size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!IsPlainPathComponent(name)) {
        throw ArgumentException("The path does not end in a plain file name: \"" + path + "\"", "path");
    }
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            throw DirectoryNotFoundException("Could not write \"" + path + "\": its folder does not exist.");
        }
        ThrowWriteError(errno, "open the folder of", path);
    }
    return FileDescriptor(fd);
}

[[noreturn]] void ThrowOpenError(int error, const std::string& path) {
    if (error == ENOENT) {
        throw DirectoryNotFoundException("The folder \"" + path + "\" does not exist.");
    }
    throw IOException("Could not open the folder \"" + path + "\": " + std::system_category().message(error));
}

[[noreturn]] void ThrowLink(const std::string& path) {
    throw UnauthorizedAccessException("\"" + path + "\" is a symbolic link; it is not followed.");
}

// Opens one folder without following a link at it. O_PATH | O_NOFOLLOW opens a link itself, so
// what is there is told from the one entry opened, never from a second look by name that a swap
// in between could fool. Empty with error set when there is no folder to open.
FileDescriptor OpenFolderAt(int directoryFd, const char* name, const std::string& path, int& error) {
    const FileDescriptor entry(::openat(directoryFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!entry || ::fstat(entry.Get(), &st) != 0) {
        error = errno;
        return {};
    }
    if (S_ISLNK(st.st_mode)) {
        ThrowLink(path);
    }
    if (!S_ISDIR(st.st_mode)) {
        error = ENOTDIR;
        return {};
    }
    FileDescriptor folder(::openat(entry.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        error = errno;
    }
    return folder;
}

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes, Durability durability) {
    WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                        durability);
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         Durability durability) {
    std::string name;
    const FileDescriptor folder = OpenParent(path, name);
    WriteAt(folder.Get(), name, bytes.data(), bytes.size(), path, {}, durability);
}

void SyncToDisk(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT) {
            throw FileNotFoundException("Could not sync \"" + path + "\": it does not exist.");
        }
        ThrowWriteError(errno, "open for syncing", path);
    }
    if (const int error = SyncFolder(file.Get())) {
        ThrowWriteError(error, "sync", path);
    }
}

void WriteFileAtomicallyAt(int directoryFd, const std::string& name, std::string_view bytes,
                           const std::string& displayPath, const BeforeReplace& beforeReplace) {
    WriteAt(directoryFd, name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), displayPath,
            beforeReplace);
}

void WriteFileAtomicallyAt(int directoryFd, const std::string& name, std::span<const std::uint8_t> bytes,
                           const std::string& displayPath, const BeforeReplace& beforeReplace) {
    WriteAt(directoryFd, name, bytes.data(), bytes.size(), displayPath, beforeReplace);
}

FileDescriptor OpenDirectoryBeneath(const std::string& root, const std::vector<std::string>& parts,
                                    bool create) {
    const std::string start = root.empty() ? "." : root;
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(start, ec);
    }
    int error = 0;
    FileDescriptor folder = OpenFolderAt(AT_FDCWD, start.c_str(), start, error);
    if (!folder) {
        ThrowOpenError(error, start);
    }
    std::string path = start;
    for (const auto& part : parts) {
        if (!IsPlainPathComponent(part)) {
            throw ArgumentException("Not a plain folder name: \"" + part + "\"", "parts");
        }
        path += '/';
        path += part;
        for (int attempt = 0;; ++attempt) {
            FileDescriptor next = OpenFolderAt(folder.Get(), part.c_str(), path, error);
            if (next) {
                folder = std::move(next);
                break;
            }
            // Made here (or by someone else meanwhile), then opened like any other, so a link put
            // in its place before the open is still refused.
            if (error == ENOENT && create && attempt < 2) {
                if (::mkdirat(folder.Get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
                    ThrowOpenError(errno, path);
                }
                continue;
            }
            ThrowOpenError(error, path);
        }
    }
    return folder;
}

} // namespace Runtime
