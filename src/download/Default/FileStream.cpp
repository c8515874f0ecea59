/*
 * Reads and writes a file at explicit offsets with pread and pwrite, and keeps the stream position
 * in a member instead of the descriptor. Read and Write are therefore ReadAt and WriteAt at
 * _position followed by an advance, and the positional forms leave that member untouched.
 * Operations on the descriptor check that it is open first, and system failures leave through
 * ThrowIOError.
 */
#include "download/Default/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

void ThrowIOError(const std::string& what, const std::string& path, int error) {
    std::string message = what + " '" + path + "': " + std::strerror(error);
    if (error == ENOENT) {
        throw Runtime::FileNotFoundException(message);
    }
    throw Runtime::IOException(message);
}

FileStream::FileStream(const std::string& path, Mode mode) : _path(path) {
    // Mode::Open adds no flag, so a missing file fails with ENOENT and becomes a
    // FileNotFoundException.
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    if (mode == Mode::OpenOrCreate) {
        flags |= O_CREAT;
    } else if (mode == Mode::Create) {
        flags |= O_CREAT | O_TRUNC;
    } else if (mode == Mode::CreateNew) {
        flags |= O_CREAT | O_EXCL;
    }
    // A signal can interrupt open before it finishes; only that case is tried again.
    do {
        _fd = ::open(path.c_str(), flags, 0644);
    } while (_fd < 0 && errno == EINTR);
    if (_fd < 0) {
        ThrowIOError("Could not open the file", path, errno);
    }
}

FileStream::~FileStream() {
    Close();
}

void FileStream::CheckOpen() const {
    if (_fd < 0) {
        throw Runtime::ObjectDisposedException("The file is closed.");
    }
}

std::int64_t FileStream::Length() const {
    CheckOpen();
    struct stat st {};
    if (::fstat(_fd, &st) != 0) {
        ThrowIOError("Could not read the length of", _path, errno);
    }
    return st.st_size;
}

void FileStream::SetLength(std::int64_t length) {
    CheckOpen();
    if (::ftruncate(_fd, length) != 0) {
        ThrowIOError("Could not set the length of", _path, errno);
    }
    // Shrinking pulls the position back to the new end, growing leaves it: from position 100, a
    // length of 40 gives 40, a length of 200 keeps 100.
    if (_position > length) {
        _position = length;
    }
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    CheckOpen();
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current) {
        base = _position;
    } else if (origin == SeekOrigin::End) {
        base = Length();
    }
    // Only a position below 0 is refused, and the old one is then kept; past the end is allowed.
    // With 100 bytes, -20 from the end gives 80 and -120 throws.
    if (base + offset < 0) {
        throw Runtime::IOException(
            "An attempt was made to move the position before the beginning of the stream.");
    }
    _position = base + offset;
    return _position;
}

std::int64_t FileStream::ReadAt(std::int64_t position, std::uint8_t* buffer, std::int64_t count) {
    CheckOpen();
    std::int64_t total = 0;
    // pread may return less than asked, so the loop goes on until the count is met or the file
    // ends. A result below count thus means the end: 50 bytes asked at 80 of a 100-byte file give
    // 20.
    while (total < count) {
        const ssize_t n =
            ::pread(_fd, buffer + total, static_cast<std::size_t>(count - total), position + total);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowIOError("Could not read", _path, errno);
        }
        if (n == 0) {
            break;
        }
        total += n;
    }
    return total;
}

void FileStream::WriteAt(std::int64_t position, const std::uint8_t* buffer, std::int64_t count) {
    CheckOpen();
    std::int64_t total = 0;
    while (total < count) {
        const ssize_t n =
            ::pwrite(_fd, buffer + total, static_cast<std::size_t>(count - total), position + total);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowIOError("Could not write", _path, errno);
        }
        total += n;
    }
}

std::int32_t FileStream::Read(std::uint8_t* buffer, std::int32_t count) {
    const auto n = static_cast<std::int32_t>(ReadAt(_position, buffer, count));
    _position += n;
    return n;
}

void FileStream::Write(const std::uint8_t* buffer, std::int64_t count) {
    WriteAt(_position, buffer, count);
    // Reached only when all bytes are written; after an error the position stays, though part of
    // the data may be in the file.
    _position += count;
}

void FileStream::Flush() {
    // Writes go straight to the system with no buffer in this class, so there is nothing to push
    // out.
    CheckOpen();
}

void FileStream::Sync() {
    CheckOpen();
    if (::fsync(_fd) != 0) {
        ThrowIOError("Could not write to the disk", _path, errno);
    }
}

void FileStream::Close() {
    if (_fd >= 0) {
        ::close(_fd);
        // Makes a second Close, or the destructor after it, do nothing, so a descriptor number the
        // system has since reused is not closed.
        _fd = -1;
    }
}

} // namespace Orbina::DownLoad::Default
