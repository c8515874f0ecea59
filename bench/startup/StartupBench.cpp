// Start-up of orbina-hub to the game's start (its first Lua line after "GameBase.Start()") on the
// sample package and on generated ones with 5,000 and 20,000 more scripts in 50 bundles, beside
// the stock lua5.4 interpreter requiring the same scripts from a folder. Each round runs, as
// separate processes, interleaved: the hub's first start (an empty data folder, so the built-in
// modules are copied out of the package first), its next start on the same data folder (what
// every start after the first does), and lua5.4. Prints the medians, the ratios (lua5.4 time /
// ours, so above 1.0 means ours is faster) and where the next start's time goes, from the time
// each of its marker lines reaches the pipe.
//
//   build/<dir>/bench/startup/startup_bench [rounds] [keep]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../tools/bundle-tool/BundleTool.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBundles = 50;

void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ModuleName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%05d", i);
    return name;
}

std::string Script(int i) {
    return "local M = { id = " + std::to_string(i) + " }\nfunction M.value() return M.id * 2 end\nreturn M\n";
}

// The sample package with `scripts` generated modules in Main, required by the game's Start.
fs::path MakePackage(const fs::path& root, int scripts) {
    const fs::path samples = fs::path(ORBINA_SOURCE_DIR) / "samples";
    const fs::path stage = root / "stage";
    fs::create_directories(stage);
    fs::copy(samples / "package", stage, fs::copy_options::recursive);
    for (auto [id, folder] : {std::pair{"Main", "V2dApp/Main"}, std::pair{"Common", "V2dApp/Common"},
                              std::pair{"Framework", "V2dFramework/Framework"}}) {
        fs::path src = samples / "modules" / id / "bundles";
        if (std::string(id) == "Main" && scripts > 0) {
            const fs::path copy = root / "main-src";
            fs::create_directories(copy);
            fs::copy(src, copy, fs::copy_options::recursive);
            std::string map = "Assets/MainGame/Lua/Game.lua.bytes\n";
            std::string game = "local Game = {}\nfunction Game.Start()\n  local sum = 0\n";
            for (int i = 0; i < scripts; ++i) {
                const std::string address = "Assets/MainGame/Gen/" + ModuleName(i) + ".lua.bytes";
                WriteFile(copy / ("gen" + std::to_string(i % kBundles)) / address, Script(i));
                map += address + "\n";
            }
            game += "  for i = 0, " + std::to_string(scripts - 1) +
                    " do sum = sum + require(string.format('MainGame.Gen.m%05d', i)).value() end\n"
                    "  print('[lua] sample game started')\nend\nfunction Game.Back() end\nreturn Game\n";
            WriteFile(copy / "main_lua/Assets/MainGame/AssetsMap.bytes", map);
            WriteFile(copy / "main_lua/Assets/MainGame/Lua/Game.lua.bytes", game);
            src = copy;
        }
        const fs::path dest = stage / "assets" / folder;
        Orbina::Tools::BuildCatalog({src.string(), dest.string(), id, false});
        for (const char* file : {"entries.json", "app.version.json"}) {
            fs::copy_file(samples / "modules" / id / file, dest / file);
        }
    }
    const fs::path apk = root / "base.apk";
    const std::string cmd = "cd '" + stage.string() + "' && zip -q -r '" + apk.string() + "' .";
    if (std::system(cmd.c_str()) != 0) {
        std::abort();
    }
    return apk;
}

// The same scripts as plain files for lua5.4.
fs::path MakeFolder(const fs::path& root, int scripts) {
    for (int i = 0; i < scripts; ++i) {
        WriteFile(root / "lua" / (ModuleName(i) + ".lua"), Script(i));
    }
    return root / "lua";
}

// Seconds from the start of `command` to each marker line (as it reaches the pipe).
std::map<std::string, double> Run(const std::string& command, const std::vector<std::string>& markers) {
    std::map<std::string, double> at;
    const auto start = Clock::now();
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) {
        std::abort();
    }
    char line[4096];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        const std::string text(line);
        for (const auto& m : markers) {
            if (!at.count(m) && text.find(m) != std::string::npos) {
                at[m] = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
    }
    at["exit"] = std::chrono::duration<double>(Clock::now() - start).count();
    if (pclose(out) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return at;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    char pattern[] = "/tmp/orbina-startup-bench-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    // "keep" leaves the generated packages behind for a profiler and skips the rounds.
    const bool keep = argc > 2 && std::string(argv[2]) == "keep";
    const std::vector<int> sizes = {0, 5000, 20000};
    const std::vector<std::string> markers = {"engine started", "当前子包资源目录",
                                              "[lua] framework scripts loaded", "[lua] GameBase.Start()",
                                              "[lua] sample game started"};
    std::map<int, fs::path> packages, folders;
    for (int n : sizes) {
        packages[n] = MakePackage(root / ("p" + std::to_string(n)), n);
        if (n > 0) {
            folders[n] = MakeFolder(root / ("f" + std::to_string(n)), n);
        }
    }
    if (keep) {
        std::printf("packages kept in %s\n", root.c_str());
        return 0;
    }
    std::map<int, std::map<std::string, std::vector<double>>> hub;
    std::map<int, std::vector<double>> first, lua;
    for (int r = 0; r < rounds; ++r) {
        for (int n : sizes) {
            const fs::path data = root / "data";
            fs::remove_all(data);
            // The game starts within its first frames at every size; the frames after that
            // only render and are not measured.
            const std::string cmd = "stdbuf -oL '" + std::string(ORBINA_HUB) + "' --package '" +
                                    packages[n].string() + "' --data '" + data.string() +
                                    "' --frames 60 2>&1";
            first[n].push_back(Run(cmd, markers)["[lua] sample game started"]);
            for (const auto& [m, t] : Run(cmd, markers)) {
                hub[n][m].push_back(t);
            }
            if (n > 0) {
                const std::string luaCmd = "lua5.4 -e \"package.path='" + folders[n].string() +
                                           "/?.lua' local s = 0 for i = 0, " + std::to_string(n - 1) +
                                           " do s = s + require(string.format('m%05d', i)).value() end "
                                           "print('[lua] sample game started')\" 2>&1";
                lua[n].push_back(Run(luaCmd, {"[lua] sample game started"})["[lua] sample game started"]);
            }
        }
    }
    auto text = [](double v, int width) {
        return std::to_string(v).substr(0, width);
    };
    std::printf("%-8s %9s %9s %9s %6s %6s   next start's phases (medians, ms): engine / launch / "
                "catalogs+cache+boot / GameBase.Start / requires\n",
                "scripts", "first ms", "next ms", "lua5.4 ms", "first", "next");
    for (int n : sizes) {
        auto& h = hub[n];
        const double total = Median(h["[lua] sample game started"]);
        const double once = Median(first[n]);
        const double l = n > 0 ? Median(lua[n]) : 0;
        std::printf("%-8d %9.1f %9.1f %9s %6s %6s   %.1f / %.1f / %.1f / %.1f / %.1f\n", n, once * 1e3,
                    total * 1e3, n > 0 ? text(l * 1e3, 7).c_str() : "-",
                    n > 0 ? text(l / once, 5).c_str() : "-", n > 0 ? text(l / total, 5).c_str() : "-",
                    Median(h["engine started"]) * 1e3,
                    (Median(h["当前子包资源目录"]) - Median(h["engine started"])) * 1e3,
                    (Median(h["[lua] framework scripts loaded"]) - Median(h["当前子包资源目录"])) * 1e3,
                    (Median(h["[lua] GameBase.Start()"]) - Median(h["[lua] framework scripts loaded"])) * 1e3,
                    (total - Median(h["[lua] GameBase.Start()"])) * 1e3);
    }
    fs::remove_all(root);
    return 0;
}
