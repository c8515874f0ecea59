#pragma once
// The head file beside a download's target (P + ".head"): three LF-ended UTF-8 lines, the section
// count, the size in bytes and the entity tag. It tells a later run what the stored partial data
// belong to.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orbina::DownLoad::Default {

class MFSHeadData {
public:
    MFSHeadData(std::int32_t threadCount, std::int64_t size, std::string eTag)
        : _threadCount(threadCount), _size(size), _eTag(std::move(eTag)) {}
    std::int32_t ThreadCount() const { return _threadCount; }
    std::int64_t Size() const { return _size; }
    const std::string& ETag() const { return _eTag; }

private:
    std::int32_t _threadCount;
    std::int64_t _size;
    std::string _eTag;
};

// One section of the multi-file layout: [Start, Start + Length).
struct MFSSection {
    std::int64_t Start;
    std::int64_t Length;
};

class MFSHeadHelper {
public:
    MFSHeadHelper() = delete;

    static constexpr const char* HEAD_FILE_SUFFIX = ".head";

    // Null when the file does not exist; a not-supported error "目标文件无法读取" when it has fewer
    // than three lines or its numbers do not parse.
    static std::shared_ptr<MFSHeadData> Read(const std::string& path);
    // Writes the three lines (through a temporary file renamed over the old one), creating the
    // directory when missing. A blank path is an argument-missing error "path".
    static void Write(const std::string& path, const MFSHeadData& data);

    // A stored head that can describe a download: at least one section, no more sections than
    // bytes plus one, a size not below 0.
    static bool IsPlausible(const MFSHeadData& data);
    // The section layout of `threadCount` sections over `size` bytes: sections of ⌈size ÷ count⌉
    // bytes, the last taking the rest. Where that rest would be negative (too many sections for a
    // small size), the section length is kept and only ⌈size ÷ length⌉ sections are made.
    static std::vector<MFSSection> Layout(std::int32_t threadCount, std::int64_t size);
    // The number of sections Layout makes.
    static std::int32_t SectionCount(std::int32_t threadCount, std::int64_t size);
};

} // namespace Orbina::DownLoad::Default
