#pragma once
// What the benchmarks that run beside a peer share: the median of the rounds and the flag that
// skips the interleaved comparison.

#include <algorithm>
#include <string>
#include <vector>

namespace Orbina::Bench {

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// True when `flag` is among the arguments; it is taken out so that the benchmark library never
// sees it.
inline bool TakeFlag(int& argc, char** argv, const std::string& flag) {
    for (int i = 1; i < argc; ++i) {
        if (flag == argv[i]) {
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            return true;
        }
    }
    return false;
}

} // namespace Orbina::Bench
