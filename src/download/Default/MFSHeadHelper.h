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
    // The most sections (and so connections) one download is divided into.
    static constexpr std::int32_t MaxSections = 64;

    // Null when the file does not exist; a not-supported error "目标文件无法读取" when it has fewer
    // than three lines or its numbers do not parse.
    static std::shared_ptr<MFSHeadData> Read(const std::string& path);
    // Writes the three lines atomically (Runtime::WriteFileAtomically: a crash or kill leaves the
    // old head or the new one, and no link is written through), creating the directory when
    // missing; not synced to the disk. A blank path is an argument-missing error "path".
    static void Write(const std::string& path, const MFSHeadData& data);

    // A stored head that can describe a download: 1 to MaxSections sections, no more sections
    // than bytes plus one, a size not below 0.
    static bool IsPlausible(const MFSHeadData& data);
    // The section layout of `threadCount` sections (at most MaxSections) over `size` bytes:
    // sections of ⌈size ÷ count⌉ bytes, the last taking the rest. Where that rest would be
    // negative (too many sections for a small size), the section length is kept and only
    // ⌈size ÷ length⌉ sections are made. Exact in 64-bit integers for every size up to the
    // largest int64; a negative size gives no sections.
    static std::vector<MFSSection> Layout(std::int32_t threadCount, std::int64_t size);
    // The number of sections Layout makes.
    static std::int32_t SectionCount(std::int32_t threadCount, std::int64_t size);
};

} // namespace Orbina::DownLoad::Default
