// The sub-app unzip routine beside `unzip -q` on the same archive, each into a fresh folder,
// interleaved A B A B; prints the median of each and the ratio (unzip time / ours, so above 1.0
// means ours is faster).
//
//   build/<dir>/bench/subapps/subapps_unzip_bench [rounds]
//
// The archive (5,000 files in nested folders, about 150 MB unpacked, deflated) is generated with
// libzip in a temporary folder at start-up and removed at the end.

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "subapps/core/SubAppZip.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 5000;
constexpr std::size_t kFileSize = 30 * 1024;

// Text-like content that deflates to roughly a third, different for every file.
std::string Content(int i) {
    std::string s;
    s.reserve(kFileSize);
    std::uint32_t x = 2166136261u ^ static_cast<std::uint32_t>(i);
    static const char* words[] = {"local ", "function ", "return ", "end\n", "self.", "= ", "nil ", "{}\n"};
    while (s.size() < kFileSize) {
        x = x * 1664525u + 1013904223u;
        if ((x >> 28) < 6)
            s += words[(x >> 16) % 8];
        else
            s += static_cast<char>('a' + ((x >> 8) % 26));
    }
    s.resize(kFileSize);
    return s;
}

void MakeArchive(const fs::path& path) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr)
        std::abort();
    std::vector<std::string> contents; // libzip reads the buffers at close
    contents.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        contents.push_back(Content(i));
        const std::string name = "res/bundle" + std::to_string(i % 40) + "/part" + std::to_string(i % 7) +
                                 "/file" + std::to_string(i) + ".ab";
        zip_source_t* src = zip_source_buffer(z, contents.back().data(), contents.back().size(), 0);
        if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0)
            std::abort();
    }
    if (zip_close(z) != 0)
        std::abort();
}

template <class F>
double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path root = fs::temp_directory_path() / ("subapps_unzip_bench." + std::to_string(::getpid()));
    fs::create_directories(root);
    const fs::path archive = root / "subapp.zip";
    std::printf("generating %d files of %zu bytes...\n", kFiles, kFileSize);
    MakeArchive(archive);
    std::printf("archive: %.1f MB\n", static_cast<double>(fs::file_size(archive)) / (1 << 20));

    std::vector<double> ours;
    std::vector<double> theirs;
    const std::string command = "unzip -q '" + archive.string() + "' -d '" + (root / "out").string() + "'";
    for (int r = 0; r < rounds; ++r) {
        fs::remove_all(root / "out");
        ours.push_back(Seconds(
            [&] { Orbina::SubAppSys::SubAppZip::ExtractAll(archive.string(), (root / "out").string()); }));
        fs::remove_all(root / "out");
        theirs.push_back(Seconds([&] {
            if (std::system(command.c_str()) != 0)
                std::abort();
        }));
        std::printf("round %d: SubAppZip %.3f s, unzip -q %.3f s\n", r + 1, ours.back(), theirs.back());
    }
    const double a = Median(ours);
    const double b = Median(theirs);
    std::printf("median: SubAppZip %.3f s, unzip -q %.3f s, ratio (unzip / ours) %.2fx\n", a, b, b / a);
    fs::remove_all(root);
    return 0;
}
