#pragma once
// Real package archives for the reader's tests: built with the zip command (as a packager would) or
// with libzip (for names the zip command will not write), in the harness's package folder.

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/package/TessaloomLoader.h"
#include "platform/engine/Application.h"
#include "support/EngineHarness.h"

namespace Orbina::StreamingAssets::Testing {

namespace fs = std::filesystem;

struct FileSpec {
    std::string name;
    std::string content;
    bool stored = false; // stored as is; otherwise deflated
};

inline void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// Runs a shell command and returns its standard output; fails the test unless it exits with
// `expectedExit`.
inline std::string RunCommand(const std::string& command, int expectedExit = 0) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), expectedExit) << command << "\n" << out;
    return out;
}

// The zip command run from a staging folder holding the files: stored ones with -0, the others
// deflated at -9. With directoryEntries the archive also holds entries for the folders.
inline void ZipWithCommand(const fs::path& archive, const std::vector<FileSpec>& files,
                           bool directoryEntries = true) {
    const fs::path staging = archive.parent_path() / (archive.filename().string() + ".staging");
    fs::remove_all(staging);
    std::string stored;
    std::string deflated;
    for (const auto& f : files) {
        WriteFile(staging / f.name, f.content);
        std::string& list = f.stored ? stored : deflated;
        list += ' ';
        list += Quote(f.name);
    }
    const std::string cd = "cd " + Quote(staging.string()) + " && ";
    if (directoryEntries) {
        // Without -r zip adds a folder named on its command line as a lone folder entry.
        std::set<std::string> folders;
        for (const auto& f : files) {
            for (fs::path p = fs::path(f.name).parent_path(); !p.empty(); p = p.parent_path()) {
                folders.insert(p.string());
            }
        }
        std::string list;
        for (const auto& folder : folders) {
            list += ' ';
            list += Quote(folder);
        }
        if (!list.empty()) {
            RunCommand(cd + "zip -q -X " + Quote(archive.string()) + list);
        }
    }
    const std::string flags = directoryEntries ? "" : " -D";
    if (!stored.empty()) {
        RunCommand(cd + "zip -q -X -0" + flags + " " + Quote(archive.string()) + stored);
    }
    if (!deflated.empty()) {
        RunCommand(cd + "zip -q -X -9" + flags + " " + Quote(archive.string()) + deflated);
    }
    fs::remove_all(staging);
}

// libzip writes any name, in the order given.
inline void ZipWithLibzip(const fs::path& archive, const std::vector<FileSpec>& files) {
    int error = 0;
    zip_t* z = zip_open(archive.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& f : files) {
        zip_source_t* src = zip_source_buffer(z, f.content.data(), f.content.size(), 0);
        ASSERT_NE(src, nullptr);
        zip_int64_t index = zip_file_add(z, f.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(z);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index),
                                 f.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Replaces every occurrence of `from` by `to` (same length) in the file's bytes: gives archives
// whose table holds the same name twice, which no archiver writes on purpose.
inline void PatchBytes(const fs::path& file, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    std::string bytes = ReadFile(file);
    size_t at = 0;
    int count = 0;
    while ((at = bytes.find(from, at)) != std::string::npos) {
        bytes.replace(at, from.size(), to);
        at += to.size();
        ++count;
    }
    ASSERT_GT(count, 0);
    WriteFile(file, bytes);
}

inline std::string UnzipP(const fs::path& archive, const std::string& entry) {
    return RunCommand("unzip -p " + Quote(archive.string()) + " " + Quote(entry));
}

inline std::string ToString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The .apk files of a folder in the order the file system lists them, as the reader walks them.
inline std::vector<fs::path> ListedApks(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() == ".apk") {
            files.push_back(e.path());
        }
    }
    return files;
}

class PackageTest : public Orbina::Testing::EngineTest {
protected:
    // Index() builds once per process: the next case builds its own again.
    void TearDown() override { TessaloomLoader::ResetForTests(); }

    fs::path Folder() { return Harness().PackagePath(); }
    fs::path Base() { return Folder() / "base.apk"; }

    // Points the engine at base.apk in the package folder and builds the index.
    void Index() {
        Engine::Application::SetDataPath(Base().string());
        TessaloomLoader::Initialize();
    }
};

} // namespace Orbina::StreamingAssets::Testing
