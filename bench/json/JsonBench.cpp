// The JSON library beside RapidJSON's DOM (copying strings into its pool) and nlohmann-json, on the
// same documents: a wide list of sub-app-like records with CJK text and escapes, and a deep
// document of objects and arrays nested 500 levels, each at about 10 KB, 1 MB and 10 MB.
//
// For every document and operation the three libraries run interleaved (A B C A B C ..., the order
// turning each round) over several rounds; each round times a batch of documents, right after an
// untimed batch of the same library, and the median per-document time of each library is printed with the
// speed ratios (the peer's time over ours, so above 1.0 means OBJson is faster). The operations: parse (the
// documents kept, freed outside the timing), parse+free, and write. Writers are compared by time per
// document: OBJson escapes more characters than the others, so its output is longer. Beside the times, the
// page faults per document of OBJson and RapidJSON (medians too): a batch that faults has memory the C
// library or the system handed back and must zero again, which no parsing code explains.
//
// `--gbench` runs the per-library Google Benchmark cases (MB/s) instead.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include <vector>
#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "../support/Interleaved.h"
#include "foundation/json/OBJson.h"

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

// Objects and arrays alternating 500 levels deep (below the reader's limit), repeated until the
// size is reached.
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

constexpr int kDocs = 6;
const char* DocName(int which) {
    static const char* n[kDocs] = {"wide 10KB", "wide 1MB", "wide 10MB",
                                   "deep 10KB", "deep 1MB", "deep 10MB"};
    return n[which];
}

const std::string& Doc(int which) {
    static std::map<int, std::string> docs;
    auto it = docs.find(which);
    if (it != docs.end())
        return it->second;
    static const std::size_t sizes[] = {10 * 1024, 1024 * 1024, 10 * 1024 * 1024};
    std::string d = which < 3 ? Wide(sizes[which]) : Deep(sizes[which - 3]);
    return docs.emplace(which, std::move(d)).first->second;
}

// ---- The three libraries behind one face ----

struct Library {
    const char* name;
    // Parses the document and keeps the result in slot i of a batch.
    std::function<void(const std::string&, std::size_t i)> parseKeep;
    std::function<void()> freeKept;
    std::function<void(std::size_t n)> reserve;
    std::function<void(const std::string&)> parseFree;
    std::function<void(const std::string&)> prepareWrite; // parses the document to write
    std::function<std::size_t()> write;                   // the written length
};

std::vector<Library> Libraries() {
    std::vector<Library> libs;
    {
        auto kept = std::make_shared<std::vector<std::optional<Orbina::OBJsonObject>>>();
        auto source = std::make_shared<std::optional<Orbina::OBJsonObject>>();
        libs.push_back(
            {"OBJson",
             [kept](const std::string& d, std::size_t i) { (*kept)[i] = Orbina::OBJson::Deserialize(d); },
             [kept] { kept->clear(); }, [kept](std::size_t n) { kept->resize(n); },
             [](const std::string& d) {
                 auto o = Orbina::OBJson::Deserialize(d);
                 benchmark::DoNotOptimize(o);
             },
             [source](const std::string& d) { *source = Orbina::OBJson::Deserialize(d); },
             [source] {
                 std::string s = Orbina::OBJson::Serialize(**source);
                 benchmark::DoNotOptimize(s.data());
                 return s.size();
             }});
    }
    {
        auto kept = std::make_shared<std::vector<std::unique_ptr<rapidjson::Document>>>();
        auto source = std::make_shared<rapidjson::Document>();
        libs.push_back({"RapidJSON",
                        [kept](const std::string& d, std::size_t i) {
                            (*kept)[i] = std::make_unique<rapidjson::Document>();
                            (*kept)[i]->Parse(d.c_str(), d.size());
                        },
                        [kept] { kept->clear(); }, [kept](std::size_t n) { kept->resize(n); },
                        [](const std::string& d) {
                            rapidjson::Document doc;
                            doc.Parse(d.c_str(), d.size());
                            benchmark::DoNotOptimize(doc);
                        },
                        [source](const std::string& d) { source->Parse(d.c_str(), d.size()); },
                        [source] {
                            rapidjson::StringBuffer b;
                            rapidjson::Writer<rapidjson::StringBuffer> w(b);
                            source->Accept(w);
                            benchmark::DoNotOptimize(b.GetString());
                            return b.GetSize();
                        }});
    }
    {
        auto kept = std::make_shared<std::vector<nlohmann::json>>();
        auto source = std::make_shared<nlohmann::json>();
        libs.push_back(
            {"nlohmann",
             [kept](const std::string& d, std::size_t i) { (*kept)[i] = nlohmann::json::parse(d); },
             [kept] { kept->clear(); }, [kept](std::size_t n) { kept->resize(n); },
             [](const std::string& d) {
                 auto j = nlohmann::json::parse(d);
                 benchmark::DoNotOptimize(j);
             },
             [source](const std::string& d) { *source = nlohmann::json::parse(d); },
             [source] {
                 std::string s = source->dump();
                 benchmark::DoNotOptimize(s.data());
                 return s.size();
             }});
    }
    return libs;
}

// ---- The interleaved comparison ----

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

enum class Op { Parse, ParseFree, Write };
const char* OpName(Op op) {
    return op == Op::Parse ? "parse" : op == Op::ParseFree ? "parse+free" : "write";
}

// The page faults of this thread so far (minor ones: fresh or reclaimed pages).
double Faults() {
#if defined(__linux__) && defined(RUSAGE_THREAD)
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_minflt);
#else
    return 0;
#endif
}

struct BatchResult {
    double us;     // time per document
    double faults; // page faults per document
};

// One timed batch of n documents.
BatchResult Batch(Library& lib, Op op, const std::string& doc, std::size_t n) {
    const double count = static_cast<double>(n);
    if (op == Op::Parse) {
        lib.reserve(n);
        double faults = Faults();
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < n; ++i)
            lib.parseKeep(doc, i);
        double t = Seconds(start);
        faults = Faults() - faults;
        lib.freeKept();
        return {t * 1e6 / count, faults / count};
    }
    double faults = Faults();
    auto start = std::chrono::steady_clock::now();
    if (op == Op::ParseFree) {
        for (std::size_t i = 0; i < n; ++i)
            lib.parseFree(doc);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(lib.write());
    }
    double t = Seconds(start);
    return {t * 1e6 / count, (Faults() - faults) / count};
}

void Compare(int rounds, double batchSeconds) {
    std::vector<Library> libs = Libraries();
    std::printf("%-10s %-10s %12s %12s %12s %10s %10s %12s %12s\n", "operation", "document", "OBJson us",
                "RapidJSON us", "nlohmann us", "vs Rapid", "vs nlohm", "OBJson flt", "Rapid flt");
    for (Op op : {Op::Parse, Op::ParseFree, Op::Write}) {
        for (int d = 0; d < kDocs; ++d) {
            const std::string& doc = Doc(d);
            if (op == Op::Write)
                for (Library& lib : libs)
                    lib.prepareWrite(doc);
            // A batch takes about batchSeconds for OBJson; every library runs the same count.
            double once = Batch(libs[0], op, doc, 1).us;
            std::size_t n = std::max<std::size_t>(1, static_cast<std::size_t>(batchSeconds / (once * 1e-6)));
            std::vector<std::vector<double>> times(libs.size()), faults(libs.size());
            for (int r = 0; r < rounds; ++r)
                for (std::size_t k = 0; k < libs.size(); ++k) {
                    std::size_t which = (k + static_cast<std::size_t>(r)) % libs.size();
                    // An untimed batch first: the heap work the last library left behind (the C
                    // library consolidates the small blocks another library freed at the next
                    // larger request) falls on it instead of on this library's timing.
                    Batch(libs[which], op, doc, n);
                    BatchResult b = Batch(libs[which], op, doc, n);
                    times[which].push_back(b.us);
                    faults[which].push_back(b.faults);
                }
            double ours = Orbina::Bench::Median(times[0]);
            double rapid = Orbina::Bench::Median(times[1]);
            double nl = Orbina::Bench::Median(times[2]);
            std::printf("%-10s %-10s %12.1f %12.1f %12.1f %9.2fx %9.2fx %12.1f %12.1f\n", OpName(op),
                        DocName(d), ours, rapid, nl, rapid / ours, nl / ours,
                        Orbina::Bench::Median(faults[0]), Orbina::Bench::Median(faults[1]));
            std::fflush(stdout);
        }
    }
    std::printf(
        "(medians of %d interleaved rounds; vs = the peer's time over OBJson's, above 1 is faster; flt = "
        "page faults per document)\n",
        rounds);
}

// ---- Google Benchmark cases, with --gbench ----

void ParseCase(benchmark::State& st, int lib) {
    const std::string& doc = Doc(static_cast<int>(st.range(0)));
    std::vector<Library> libs = Libraries();
    for (auto _ : st)
        libs[static_cast<std::size_t>(lib)].parseFree(doc);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * doc.size()));
    st.SetLabel(DocName(static_cast<int>(st.range(0))));
}
void WriteCase(benchmark::State& st, int lib) {
    const std::string& doc = Doc(static_cast<int>(st.range(0)));
    std::vector<Library> libs = Libraries();
    Library& l = libs[static_cast<std::size_t>(lib)];
    l.prepareWrite(doc);
    std::size_t bytes = 0;
    for (auto _ : st)
        bytes = l.write();
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
    st.SetLabel(DocName(static_cast<int>(st.range(0))));
}

#define JSON_CASE(name, fn, lib)                                                                             \
    BENCHMARK_CAPTURE(fn, name, lib)->DenseRange(0, kDocs - 1)->Unit(benchmark::kMicrosecond)
JSON_CASE(OBJson, ParseCase, 0);
JSON_CASE(RapidJson, ParseCase, 1);
JSON_CASE(Nlohmann, ParseCase, 2);
JSON_CASE(OBJson, WriteCase, 0);
JSON_CASE(RapidJson, WriteCase, 1);
JSON_CASE(Nlohmann, WriteCase, 2);

} // namespace

int main(int argc, char** argv) {
    if (Orbina::Bench::TakeFlag(argc, argv, "--gbench")) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    int rounds = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    Compare(rounds, 0.03);
}
