// The start-up benchmark's measuring side, run by startup_bench inside its
// X server and private D-Bus session. It starts the local backend, then the
// program and a bare GTK window alternately, and prints per run:
//   - ms from exec to the window being mapped (visible);
//   - ms to the first routed page drawn (the program marks it on standard
//     error when QUORVANE_PAGE_MARKS=1);
//   - resident and proportional memory 2 s after the first page (the bare
//     window: after it is visible) and 2 s after signing in with the demo
//     account (typed into the login page through XTest);
//   - the CPU time the program used over 10 s of idling after sign-in;
//   - whether libvips is mapped at those two moments (the image module is
//     loaded on the first image decoded or encoded, not at start);
// then the medians, the ratios to the bare window and the targets.
// For looking closer: --smaps DIR keeps each process's /proc/<pid>/smaps at
// the moments memory is read; --strace DIR counts the program's system calls
// over the idle time and keeps each call with its time (strace -f -C -tt; that
// run's CPU figure is then strace's) and the program's and the local
// backend's output; --perf DIR samples the program over the idle time with
// call chains (perf record; `perf report -i FILE` reads it); --callgrind DIR
// runs the program under callgrind, whose file in DIR lists the functions
// the start-up and the sign-in ran (scripts/startup-symbol-order reads it;
// valgrind cannot read clang's debug information, so it runs a copy of the
// bundle without it, named with --program).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/startup/program_probe.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvane::bench::probe;
// Where --smaps, --strace and --perf asked for their files.
std::string gKeepSmaps;
std::string gKeepStrace;
std::string gKeepPerf;

// The process's mappings as they are, and beside them the resident and
// proportional kB and the private dirty kB summed by file (heap, stacks and
// other anonymous memory by their name), largest first.
void keepSmaps(pid_t pid, const std::string& name) {
    if (gKeepSmaps.empty()) return;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::ofstream raw(gKeepSmaps + "/" + name + ".smaps");
    struct Sums {
        long rss = 0, pss = 0, dirty = 0;
    };
    std::map<std::string, Sums> byFile;
    std::string current = "[anon]";
    for (std::string line; std::getline(in, line);) {
        raw << line << "\n";
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode, file;
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields >> std::ws, file);
            current = file.empty() ? "[anon]" : fs::path(file).filename().string();
            if (current.empty()) current = file;
            continue;
        }
        auto value = [&](const char* key) { return std::atol(line.c_str() + std::strlen(key)); };
        if (line.rfind("Rss:", 0) == 0) byFile[current].rss += value("Rss:");
        if (line.rfind("Pss:", 0) == 0) byFile[current].pss += value("Pss:");
        if (line.rfind("Private_Dirty:", 0) == 0) byFile[current].dirty += value("Private_Dirty:");
    }
    std::vector<std::pair<std::string, Sums>> sorted(byFile.begin(), byFile.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.rss > b.second.rss; });
    std::ofstream summary(gKeepSmaps + "/" + name + ".by-file");
    summary << "  rss_kB   pss_kB dirty_kB file\n";
    for (const auto& [file, sums] : sorted) {
        char row[64];
        std::snprintf(row, sizeof row, "%8ld %8ld %8ld ", sums.rss, sums.pss, sums.dirty);
        summary << row << file << "\n";
    }
}

void keepOutput(Child& process, const std::string& name) {
    std::ofstream out(gKeepStrace + "/" + name + ".log");
    for (const auto& line : process.lines()) out << line << "\n";
}

// User and system CPU time of the process, all threads, in clock ticks.

struct Run {
    bool program = false;
    double visibleMs = -1;
    double firstPageMs = -1;
    Memory atFirstPage;
    Memory signedIn;
    long idleTicks = -1;
    bool vipsAtFirstPage = false;
    bool vipsSignedIn = false;
    std::string problem;
};

Run runBare(XServer& x, const std::string& bare, const std::string& home, int n) {
    Run r;
    Child child({bare}, homeEnv(home));
    auto mapped = x.awaitMapped(child.pid, 30);
    if (!mapped) {
        r.problem = "the bare window did not appear";
        return r;
    }
    r.visibleMs = ms(mapped->at - child.startedAt);
    pause(2);
    r.atFirstPage = memoryOf(mapped->pid);
    keepSmaps(mapped->pid, "bare-" + std::to_string(n));
    r.signedIn = r.atFirstPage;
    long before = cpuTicks(mapped->pid);
    pause(10);
    r.idleTicks = cpuTicks(mapped->pid) - before;
    return r;
}

Run runProgram(XServer& x, const std::vector<std::string>& command, const std::string& home, const std::string& api,
               const std::string& email, const std::string& password, int n) {
    Run r;
    r.program = true;
    Child child(command, returningMemberEnv(home, api));
    auto mapped = x.awaitMapped(child.pid, 30 * gPatience);
    if (!mapped) {
        r.problem = "the program's window did not appear";
        return r;
    }
    r.visibleMs = ms(mapped->at - child.startedAt);
    std::optional<std::pair<std::size_t, std::string>> first;
    if (!waitUntil(30 * gPatience, [&] { return bool(first = child.find("[startup] page drawn ")); })) {
        r.problem = "no page was drawn";
        return r;
    }
    auto mark = pageMark(first->second);
    r.firstPageMs = ms(mark->second - child.startedAt);
    pause(2);
    r.atFirstPage = memoryOf(mapped->pid);
    r.vipsAtFirstPage = maps(mapped->pid, "libvips");
    keepSmaps(mapped->pid, "program-" + std::to_string(n) + "-page");

    signIn(x, mapped->window, email, password);
    std::optional<std::pair<std::size_t, std::string>> main;
    bool signedIn = waitUntil(30 * gPatience, [&] {
        main = child.find("[startup] page drawn / ", first->first + 1);
        return bool(main);
    });
    if (!signedIn) {
        r.problem = "the main page did not come after signing in";
        return r;
    }
    pause(2);
    r.signedIn = memoryOf(mapped->pid);
    r.vipsSignedIn = maps(mapped->pid, "libvips");
    keepSmaps(mapped->pid, "program-" + std::to_string(n) + "-signed");
    // Each tracer watches the idle time: strace's counts and timed calls,
    // perf's samples with their call chains.
    std::vector<std::unique_ptr<Child>> tracers;
    const std::string pid = std::to_string(mapped->pid);
    if (!gKeepStrace.empty())
        tracers.push_back(std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/strace", "-f", "-C", "-tt", "-o",
                                     gKeepStrace + "/program-" + std::to_string(n) + ".strace", "-p", pid},
            std::vector<std::string>{}));
    if (!gKeepPerf.empty())
        tracers.push_back(std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/perf", "record", "-q", "--call-graph", "dwarf", "-o",
                                     gKeepPerf + "/program-" + std::to_string(n) + ".perf", "-p", pid},
            std::vector<std::string>{}));
    if (!tracers.empty()) pause(0.5);
    long before = cpuTicks(mapped->pid);
    pause(10);
    r.idleTicks = cpuTicks(mapped->pid) - before;
    // Under a profiler the window is its child's: that one is ended, and
    // the profiler finishes its file.
    if (mapped->pid != child.pid) kill(mapped->pid, SIGTERM);
    for (auto& tracer : tracers) {
        kill(tracer->pid, SIGINT);
        int status = 0;
        waitpid(tracer->pid, &status, 0);
        tracer->pid = -1;
    }
    if (!gKeepStrace.empty()) keepOutput(child, "program-" + std::to_string(n));
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // --runs N: pairs of runs (5). --heaptrack DIR: the program runs under
    // heaptrack, which writes its file into DIR (for looking at the heap
    // after sign-in; the figures of such a run are the profiler's, not the
    // program's). --program PATH starts another build of the program (a
    // copy of the bundle). --smaps DIR, --strace DIR, --perf DIR, --callgrind DIR:
    // see the top of this file.
    int runs = 5;
    std::vector<std::string> program{QUORVANE_BUNDLE_DIR "/quorvane"};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        if (a == "--program" && i + 1 < argc) program.back() = argv[++i];
        if (a == "--heaptrack" && i + 1 < argc)
            program.insert(program.begin(), {"/usr/bin/env", "-C", argv[++i], "/usr/bin/heaptrack"});
        if (a == "--callgrind" && i + 1 < argc) {
            gPatience = 10;
            program.insert(program.begin(), {"/usr/bin/env", "-C", argv[++i], "/usr/bin/valgrind", "--tool=callgrind",
                                             "--demangle=no", "--dump-instr=no", "--compress-strings=no",
                                             "--compress-pos=no", "--callgrind-out-file=callgrind.out.%p"});
        }
        if (a == "--smaps" && i + 1 < argc) gKeepSmaps = argv[++i];
        if (a == "--strace" && i + 1 < argc) gKeepStrace = argv[++i];
        if (a == "--perf" && i + 1 < argc) gKeepPerf = argv[++i];
    }
    const std::string bare = BARE_WINDOW_BINARY;
    const std::string devserver = DEVSERVER_BINARY;

    XServer x;
    if (!x.ok()) {
        std::fprintf(stderr, "startup_probe: no X display\n");
        return 2;
    }
    char base[] = "/tmp/quorvane-startup-XXXXXX";
    if (!mkdtemp(base)) return 2;

    Child backend({devserver, "--port", "0", "--ephemeral"}, homeEnv(freshHome(base, 0)));
    auto local = localBackendOf(backend);
    if (!local) {
        std::fprintf(stderr, "startup_probe: the local backend did not start\n");
        return 2;
    }
    const std::string& api = local->api;
    const std::string& email = local->email;
    const std::string& password = local->password;
    warmUpDisplay(x, bare, freshHome(base, 0));

    std::vector<Run> all;
    std::printf("%-4s %-8s %10s %12s %12s %12s %12s %12s %9s %5s\n", "run", "what", "visible_ms", "first_page_ms",
                "rss_page_kB", "pss_page_kB", "rss_signed_kB", "pss_signed_kB", "idle_cpu", "vips");
    for (int i = 0; i < runs; ++i) {
        for (bool isProgram : {false, true}) {
            std::string home = freshHome(base, int(all.size()) + 1);
            Run r = isProgram ? runProgram(x, program, home, api, email, password, i + 1) : runBare(x, bare, home, i + 1);
            all.push_back(r);
            // "page/signed": whether libvips was mapped at each moment.
            const std::string vips = !isProgram ? "-"
                                                : std::string(r.vipsAtFirstPage ? "y" : "n") + "/" +
                                                      (r.vipsSignedIn ? "y" : "n");
            std::printf("%-4d %-8s %10.1f %12.1f %12ld %12ld %12ld %12ld %9ld %5s%s%s\n", i + 1,
                        isProgram ? "program" : "bare", r.visibleMs, r.firstPageMs, r.atFirstPage.rssKb,
                        r.atFirstPage.pssKb, r.signedIn.rssKb, r.signedIn.pssKb, r.idleTicks, vips.c_str(),
                        r.problem.empty() ? "" : "  ", r.problem.c_str());
            std::fflush(stdout);
        }
    }
    fs::remove_all(base);
    if (!gKeepStrace.empty()) keepOutput(backend, "backend");

    auto pick = [&](bool isProgram, const std::function<double(const Run&)>& f) {
        std::vector<double> v;
        for (const auto& r : all)
            if (r.program == isProgram && r.problem.empty()) v.push_back(f(r));
        return median(v);
    };
    double bareVisible = pick(false, [](const Run& r) { return r.visibleMs; });
    double bareRss = pick(false, [](const Run& r) { return double(r.signedIn.rssKb); });
    double barePss = pick(false, [](const Run& r) { return double(r.signedIn.pssKb); });
    double visible = pick(true, [](const Run& r) { return r.visibleMs; });
    double firstPage = pick(true, [](const Run& r) { return r.firstPageMs; });
    double rssPage = pick(true, [](const Run& r) { return double(r.atFirstPage.rssKb); });
    double rss = pick(true, [](const Run& r) { return double(r.signedIn.rssKb); });
    double pss = pick(true, [](const Run& r) { return double(r.signedIn.pssKb); });
    long idle = 0;
    bool complete = true;
    int vipsAtPage = 0, vipsSigned = 0, programRuns = 0;
    for (const auto& r : all) {
        if (!r.problem.empty()) complete = false;
        if (!r.program) continue;
        idle = std::max(idle, r.idleTicks);
        ++programRuns;
        vipsAtPage += r.vipsAtFirstPage;
        vipsSigned += r.vipsSignedIn;
    }

    std::printf("\nmedians: bare visible %.1f ms, %.0f kB resident, %.0f kB proportional\n", bareVisible, bareRss,
                barePss);
    std::printf("         program visible %.1f ms (%.2fx), first page %.1f ms, %.0f kB resident at first page (%.2fx)\n",
                visible, visible / bareVisible, firstPage, rssPage, rssPage / bareRss);
    std::printf("         after sign-in %.0f kB resident (%.2fx), %.0f kB proportional (%.2fx), idle CPU %ld ticks\n",
                rss, rss / bareRss, pss, pss / barePss, idle);

    double pageLimit = 1.5 * bareVisible + 150;
    bool rssOk = rss <= 3 * bareRss, pageOk = firstPage <= pageLimit, idleOk = idle == 0;
    std::printf("\n%s resident after sign-in within 3x of the bare window (%.2fx)\n", rssOk ? "PASS" : "FAIL",
                rss / bareRss);
    std::printf("%s first page within 1.5x the bare window's time to visible + 150 ms (%.1f <= %.1f ms)\n",
                pageOk ? "PASS" : "FAIL", firstPage, pageLimit);
    std::printf("%s no CPU used over 10 s idle after sign-in (%ld ticks)\n", idleOk ? "PASS" : "FAIL", idle);
    // Nothing on the login page decodes a photo, and the photos shown after
    // sign-in decode through GdkPixbuf: only an upload, an edit or a format
    // GdkPixbuf does not read brings the image module in.
    const bool vipsOk = vipsAtPage == 0 && vipsSigned == 0;
    std::printf("%s libvips not mapped at the login page nor after sign-in (mapped in %d and %d of %d runs)\n",
                vipsOk ? "PASS" : "FAIL", vipsAtPage, vipsSigned, programRuns);
    if (!complete) std::printf("FAIL some runs did not complete (see above)\n");
    return rssOk && pageOk && idleOk && vipsOk && complete ? 0 : 1;
}
