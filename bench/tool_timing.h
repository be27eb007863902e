#pragma once
// Timing for the benchmarks that set the app beside a command-line tool in
// one run: medians, and a tool run to its end with the app's libvips
// thread budget.
#include <glib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvane::bench {

using BenchClock = std::chrono::steady_clock;

inline double msSince(BenchClock::time_point start) {
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

inline double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

[[noreturn]] inline void benchDie(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program, what.c_str());
    std::exit(2);
}

// Runs a tool to its end, output discarded; the time includes its start-up.
inline double runToolMs(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    gchar** env = g_environ_setenv(g_get_environ(), "VIPS_CONCURRENCY", "2", TRUE);
    gint status = 0;
    GError* error = nullptr;
    const auto start = BenchClock::now();
    const gboolean ran = g_spawn_sync(nullptr, argv.data(), env,
                                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr, nullptr,
                                      nullptr, nullptr, &status, &error);
    const double ms = msSince(start);
    g_strfreev(env);
    if (!ran || !g_spawn_check_wait_status(status, nullptr))
        benchDie("bench", args[0] + " failed" + (error ? std::string(": ") + error->message : std::string()));
    return ms;
}

// The process's peak resident size so far, in MB.
inline double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

inline int runsFromArgs(int argc, char** argv, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

}  // namespace quorvane::bench
