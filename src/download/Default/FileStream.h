#pragma once
// A plain file opened for reading and writing, over a POSIX descriptor: the part files, the target
// files and the export go through it. A symbolic link at the file's own name is never followed
// (the open fails), so a link planted beside a download cannot redirect its writes. Failures are
// Runtime::IOException kinds carrying the system's message.

#include <cstdint>
#include <span>
#include <string>

namespace Orbina::DownLoad::Default {

enum class SeekOrigin : std::int32_t { Begin = 0, Current = 1, End = 2 };

class FileStream {
public:
    enum class Mode {
        Open,         // an existing file (FileNotFoundException otherwise)
        OpenOrCreate, // the file, created empty when missing
        Create,       // a new empty file, replacing any old one
        CreateNew,    // a new empty file that did not exist before (IOException otherwise)
    };

    FileStream(const std::string& path, Mode mode);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool IsOpen() const { return _fd >= 0; }
    bool CanRead() const { return IsOpen(); }
    bool CanWrite() const { return IsOpen(); }
    bool CanSeek() const { return IsOpen(); }

    std::int64_t Length() const;
    void SetLength(std::int64_t length);
    std::int64_t Position() const { return _position; }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);

    // Reads up to `count` bytes at the position and advances it; 0 at the end.
    std::int32_t Read(std::uint8_t* buffer, std::int32_t count);
    // Writes all bytes at the position and advances it.
    void Write(const std::uint8_t* buffer, std::int64_t count);
    // Positional forms that leave the position alone.
    std::int64_t ReadAt(std::int64_t position, std::uint8_t* buffer, std::int64_t count);
    void WriteAt(std::int64_t position, const std::uint8_t* buffer, std::int64_t count);

    void Flush();
    // Flushes the file's data and size to the disk.
    void Sync();
    void Close();

    const std::string& Path() const { return _path; }

private:
    void CheckOpen() const;
    std::string _path;
    int _fd = -1;
    std::int64_t _position = 0;
};

// Throws the IOException kind for the last system error with `what` and the path.
[[noreturn]] void ThrowIOError(const std::string& what, const std::string& path, int error);

} // namespace Orbina::DownLoad::Default
