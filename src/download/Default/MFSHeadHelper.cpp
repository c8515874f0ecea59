/*
 * Keeps the text record that lets a later run resume a download, and works out how a file is
 * divided into sections. Read checks only the form of the record, so its numbers need IsPlausible
 * before they are relied on. Layout depends on nothing but the section count and size, so the two
 * stored numbers give the same section bounds again.
 */
#include "download/Default/MFSHeadHelper.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::DownLoad::Default {

namespace {
std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // The cast is needed because isspace is undefined for negative char values, which bytes of
    // UTF-8 text can be.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Accepts surrounding white space and a leading plus, which from_chars itself rejects. The whole
// text must be used and fit the type: "12x" fails, and so does "3000000000" for an int32.
template <class T>
bool ParseNumber(const std::string& line, T& value) {
    std::string text = Trim(line);
    if (!text.empty() && text[0] == '+') {
        text.erase(0, 1);
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    return !text.empty() && ec == std::errc() && ptr == last;
}

// Splits on LF, CR LF or CR.
std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') {
                ++i;
            }
        } else {
            current += c;
        }
    }
    // Keeps a last line that has no line end, while a final line end adds no extra line. A head
    // with an empty tag, "8\n1000\n\n", still gives three lines.
    if (!current.empty()) {
        lines.push_back(current);
    }
    return lines;
}
} // namespace

std::shared_ptr<MFSHeadData> MFSHeadHelper::Read(const std::string& path) {
    std::error_code ec;
    // The error code keeps this from throwing; a directory or an unreachable path also gives null.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Runtime::NotSupportedException("目标文件无法读取");
    }
    std::stringstream content;
    content << in.rdbuf();
    const auto lines = Lines(content.str());
    std::int32_t count = 0;
    std::int64_t size = 0;
    // Lines after the third are ignored, and negative numbers pass.
    if (lines.size() < 3 || !ParseNumber(lines[0], count) || !ParseNumber(lines[1], size)) {
        throw Runtime::NotSupportedException("目标文件无法读取");
    }
    return std::make_shared<MFSHeadData>(count, size, lines[2]);
}

void MFSHeadHelper::Write(const std::string& path, const MFSHeadData& data) {
    if (Trim(path).empty()) {
        throw Runtime::ArgumentNullException("path");
    }
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
    }
    const std::string text =
        std::to_string(data.ThreadCount()) + "\n" + std::to_string(data.Size()) + "\n" + data.ETag() + "\n";
    // A record of progress: a kill must never leave half of it, but it is not worth waiting for
    // the disk at every start (a lost or unreadable head after a power cut only starts over).
    Runtime::WriteFileAtomically(path, text, Runtime::Durability::ProcessCrash);
}

bool MFSHeadHelper::IsPlausible(const MFSHeadData& data) {
    // One section more than bytes is allowed because Layout can end with an empty one: 5 sections
    // over 4 bytes are four of 1 byte and one of 0. Over 3 bytes it makes only three, so a stored
    // 5 is refused.
    return data.Size() >= 0 && data.ThreadCount() >= 1 && data.ThreadCount() <= MaxSections &&
           static_cast<std::int64_t>(data.ThreadCount()) - 1 <= data.Size();
}

std::vector<MFSSection> MFSHeadHelper::Layout(std::int32_t threadCount, std::int64_t size) {
    std::vector<MFSSection> sections;
    if (threadCount < 1 || size < 0) {
        return sections;
    }
    const std::int64_t wanted = std::min(threadCount, MaxSections);
    // ⌈size ÷ wanted⌉ without going through floating point or past the int64 range.
    const std::int64_t length = size / wanted + (size % wanted != 0 ? 1 : 0);
    std::int64_t count = wanted;
    std::int64_t lastStart = 0;
    // Finds out whether the last section would start past the end; an overflow counts as that. For
    // 10 bytes in 4, length 3 puts it at 9, giving 3, 3, 3, 1. For 5 bytes in 4, length 2 puts it
    // at 6, so the count drops to 3: 2, 2, 1. Size 0 has length 0 and skips the test, which also
    // avoids dividing by zero, and keeps the wanted number of empty sections.
    if (length > 0 && (__builtin_mul_overflow(wanted - 1, length, &lastStart) || lastStart > size)) {
        count = size / length + (size % length != 0 ? 1 : 0);
    }
    sections.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t start = i * length; // at most size: (count - 1) × length ≤ size
        sections.push_back({start, i == count - 1 ? size - start : length});
    }
    return sections;
}

std::int32_t MFSHeadHelper::SectionCount(std::int32_t threadCount, std::int64_t size) {
    // Can be below threadCount, as with 3 for 4 sections over 5 bytes.
    return static_cast<std::int32_t>(Layout(threadCount, size).size());
}

} // namespace Orbina::DownLoad::Default
