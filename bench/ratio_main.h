#pragma once
// The main of a Google Benchmark program whose targets are ratios between
// two of its benchmarks measured in the same run: every benchmark is run
// three times (unless the command line asks otherwise), the repetitions
// interleaved so that a change in the machine's load falls on both sides,
// then each ratio of medians is printed with its target and a PASS or FAIL
// line, and the peak resident size. Exits 1 on a FAIL.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::bench {

struct RatioTarget {
    std::string label;
    // Benchmark function names, as registered.
    std::string subject;
    std::string floor;
    double target = 1.0;
};

namespace ratio_detail {

// Keeps every repetition's real time per iteration, in seconds, by
// benchmark function; prints as the console does.
class RunRecorder final : public benchmark::ConsoleReporter {
public:
    // Coloured only on a terminal, as the library's own reporter is.
    RunRecorder() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string& name = r.run_name.function_name;
            if (r.error_occurred || r.iterations <= 0) {
                failed_.push_back(name);
                continue;
            }
            seconds_[name].push_back(r.real_accumulated_time / static_cast<double>(r.iterations));
        }
    }

    // The median, or a negative figure when the benchmark did not run or failed.
    double median(const std::string& name) const {
        if (std::find(failed_.begin(), failed_.end(), name) != failed_.end()) return -1;
        auto it = seconds_.find(name);
        if (it == seconds_.end() || it->second.empty()) return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    std::size_t count(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second.size();
    }
    bool ran(const std::string& name) const {
        return seconds_.count(name) || std::find(failed_.begin(), failed_.end(), name) != failed_.end();
    }

private:
    std::map<std::string, std::vector<double>> seconds_;
    std::vector<std::string> failed_;
};

inline bool hasFlag(const std::vector<char*>& args, std::string_view flag) {
    for (const char* a : args)
        if (std::string_view(a).substr(0, flag.size()) == flag) return true;
    return false;
}

}  // namespace ratio_detail

inline int runRatioBenchmarks(int argc, char** argv, const std::vector<RatioTarget>& targets) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    std::string interleaved = "--benchmark_enable_random_interleaving=true";
    if (!ratio_detail::hasFlag(args, "--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!ratio_detail::hasFlag(args, "--benchmark_enable_random_interleaving")) args.push_back(interleaved.data());
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    ratio_detail::RunRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    bool ok = true;
    for (const RatioTarget& t : targets) {
        // A filter that left either side out measures no ratio.
        if (!recorder.ran(t.subject) || !recorder.ran(t.floor)) {
            std::printf("%s: not measured (%s left out)\n", t.label.c_str(),
                        recorder.ran(t.subject) ? t.floor.c_str() : t.subject.c_str());
            continue;
        }
        const double subject = recorder.median(t.subject);
        const double floor = recorder.median(t.floor);
        if (subject <= 0 || floor <= 0) {
            std::printf("FAIL %s: %s or %s did not run whole\n", t.label.c_str(), t.subject.c_str(), t.floor.c_str());
            ok = false;
            continue;
        }
        const double ratio = subject / floor;
        const bool pass = ratio <= t.target;
        ok = ok && pass;
        std::printf("%s %s: %.2fx (target %.1fx; %s %.1f us against %s %.1f us, medians of %zu)\n",
                    pass ? "PASS" : "FAIL", t.label.c_str(), ratio, t.target, t.subject.c_str(), subject * 1e6,
                    t.floor.c_str(), floor * 1e6, std::min(recorder.count(t.subject), recorder.count(t.floor)));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident size: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return ok ? 0 : 1;
}

}  // namespace quorvane::bench
