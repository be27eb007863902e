#pragma once
// Interleaved timing of a candidate and its baseline: each round times one
// run of both, in alternating order, and the medians are compared, so load
// from other processes falls on both alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace quorvane::bench {

struct Ratio {
    double candidateUs = 0;
    double baselineUs = 0;
    double ratio() const { return baselineUs > 0 ? candidateUs / baselineUs : 0; }
};

inline double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double timedUs(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

inline Ratio compareRuns(int rounds, const std::function<void()>& candidate, const std::function<void()>& baseline) {
    candidate();  // warm caches and lazy set-up once
    baseline();
    std::vector<double> c, b;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2) {
            c.push_back(timedUs(candidate));
            b.push_back(timedUs(baseline));
        } else {
            b.push_back(timedUs(baseline));
            c.push_back(timedUs(candidate));
        }
    }
    return {medianOf(c), medianOf(b)};
}

// Prints the medians and the verdict; true when within `limit`.
inline bool report(const char* what, const char* candidate, const char* baseline, const Ratio& r, double limit) {
    std::printf("%-12s median %10.1f us\n%-12s median %10.1f us\n", candidate, r.candidateUs, baseline, r.baselineUs);
    const bool ok = r.ratio() <= limit;
    std::printf("%s %s within %.1fx of the baseline (%.2fx)\n", ok ? "PASS" : "FAIL", what, limit, r.ratio());
    return ok;
}

}  // namespace quorvane::bench
