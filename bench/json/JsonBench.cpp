// Parse and write throughput of OBJson against RapidJSON (DOM, copying strings) and nlohmann-json
// on the same documents: a wide list of sub-app-like records with CJK text and escapes, at about
// 10 KB, 1 MB and 10 MB, and a deep document nested below the reader's depth limit. Prints each
// library's MB/s (Google Benchmark's bytes_per_second) and, at the end, the ratios to OBJson.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>

#include "foundation/json/OBJson.h"
#include "foundation/json/OBJsonParser.h"

namespace {

std::string Record(int i, std::mt19937& rng) {
    static const char* names[] = {"数学小天地", "拼音乐园", "Färben & Malen", "英语启蒙 ABC", "逻辑思维"};
    static const char* notes[] = {"第一行\\n第二行", "引号 \\\"quoted\\\" 文本", "路径 C:\\\\games\\\\app",
                                  "emoji \\ud83d\\ude00 表情", "plain ascii description of the sub-app"};
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "{\"appId\":\"com.orbina.app%06d\",\"name\":\"%s\",\"version\":%d,\"size\":%u,"
                  "\"rating\":%.3f,\"free\":%s,\"tags\":[\"儿童\",\"education\",\"%d\"],"
                  "\"desc\":\"%s\",\"entry\":{\"scene\":\"Main\",\"scale\":%.2f,\"offset\":[%d,%d]},"
                  "\"updated\":%u}",
                  i, names[i % 5], static_cast<int>(rng() % 100), static_cast<unsigned>(rng()),
                  (rng() % 5000) / 1000.0, (i % 3) ? "true" : "false", i, notes[i % 5], (rng() % 300) / 100.0,
                  static_cast<int>(rng() % 1000), -static_cast<int>(rng() % 1000),
                  1600000000u + static_cast<unsigned>(rng() % 100000000));
    return buf;
}

std::string Wide(std::size_t bytes) {
    std::mt19937 rng(42);
    std::string s = "{\"apps\":[";
    for (int i = 0; s.size() < bytes; ++i) {
        if (i)
            s += ',';
        s += Record(i, rng);
    }
    s += "],\"count\":1}";
    return s;
}

// Nested objects and arrays 500 levels deep, repeated until the size is reached.
std::string Deep(std::size_t bytes) {
    std::string one;
    for (int i = 0; i < 250; ++i)
        one += "{\"k\":\"层级\",\"v\":[" + std::to_string(i) + ",";
    one += "null";
    for (int i = 0; i < 250; ++i)
        one += "]}";
    std::string s = "[";
    while (s.size() < bytes) {
        if (s.size() > 1)
            s += ',';
        s += one;
    }
    s += ']';
    return s;
}

const std::string& Doc(int which) {
    static std::map<int, std::string> docs;
    auto it = docs.find(which);
    if (it != docs.end())
        return it->second;
    std::string d = which == 0   ? Wide(10 * 1024)
                    : which == 1 ? Wide(1024 * 1024)
                    : which == 2 ? Wide(10 * 1024 * 1024)
                                 : Deep(1024 * 1024);
    return docs.emplace(which, std::move(d)).first->second;
}

const char* DocName(int which) {
    static const char* n[] = {"wide_10KB", "wide_1MB", "wide_10MB", "deep_1MB"};
    return n[which];
}

void ParseOBJson(benchmark::State& st) {
    const std::string& doc = Doc(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        auto o = Orbina::OBJson::Deserialize(doc);
        benchmark::DoNotOptimize(o);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * doc.size()));
    st.SetLabel(DocName(static_cast<int>(st.range(0))));
}
void ParseRapidJson(benchmark::State& st) {
    const std::string& doc = Doc(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        rapidjson::Document d;
        d.Parse(doc.c_str(), doc.size());
        benchmark::DoNotOptimize(d);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * doc.size()));
    st.SetLabel(DocName(static_cast<int>(st.range(0))));
}
void ParseNlohmann(benchmark::State& st) {
    const std::string& doc = Doc(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        auto j = nlohmann::json::parse(doc);
        benchmark::DoNotOptimize(j);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * doc.size()));
    st.SetLabel(DocName(static_cast<int>(st.range(0))));
}

void WriteOBJson(benchmark::State& st) {
    const std::string& doc = Doc(static_cast<int>(st.range(0)));
    auto o = Orbina::OBJson::Deserialize(doc);
    std::size_t bytes = 0;
    for (auto _ : st) {
        std::string s = Orbina::OBJson::Serialize(*o);
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
    st.SetLabel(DocName(static_cast<int>(st.range(0))));
}
void WriteRapidJson(benchmark::State& st) {
    const std::string& doc = Doc(static_cast<int>(st.range(0)));
    rapidjson::Document d;
    d.Parse(doc.c_str(), doc.size());
    std::size_t bytes = 0;
    for (auto _ : st) {
        rapidjson::StringBuffer b;
        rapidjson::Writer<rapidjson::StringBuffer> w(b);
        d.Accept(w);
        bytes = b.GetSize();
        benchmark::DoNotOptimize(b.GetString());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
    st.SetLabel(DocName(static_cast<int>(st.range(0))));
}
void WriteNlohmann(benchmark::State& st) {
    const std::string& doc = Doc(static_cast<int>(st.range(0)));
    auto j = nlohmann::json::parse(doc);
    std::size_t bytes = 0;
    for (auto _ : st) {
        std::string s = j.dump();
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
    st.SetLabel(DocName(static_cast<int>(st.range(0))));
}

#define JSON_BENCH(fn) BENCHMARK(fn)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)
JSON_BENCH(ParseOBJson);
JSON_BENCH(ParseRapidJson);
JSON_BENCH(ParseNlohmann);
JSON_BENCH(WriteOBJson);
JSON_BENCH(WriteRapidJson);
JSON_BENCH(WriteNlohmann);

// Collects MB/s per (operation, library, document) and prints the ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end())
                rates_[r.benchmark_name()] = it->second.value / 1e6;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-6s %-10s %10s %10s %10s %12s %12s\n", "op", "document", "OBJson", "RapidJSON",
                    "nlohmann", "OBJ/Rapid", "OBJ/nlohmann");
        for (const char* op : {"Parse", "Write"})
            for (int d = 0; d < 4; ++d) {
                auto rate = [&](const char* lib) {
                    return rates_[std::string(op) + lib + "/" + std::to_string(d)];
                };
                double o = rate("OBJson"), r = rate("RapidJson"), n = rate("Nlohmann");
                std::printf("%-6s %-10s %8.1f MB/s %6.1f MB/s %6.1f MB/s %10.2fx %10.2fx\n", op, DocName(d),
                            o, r, n, r > 0 ? o / r : 0, n > 0 ? o / n : 0);
            }
    }

private:
    std::map<std::string, double> rates_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
