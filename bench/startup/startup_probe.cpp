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
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::int64_t nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

double ms(std::int64_t us) { return double(us) / 1000.0; }

// How many times longer than usual the program may take to get anywhere,
// and to end: more under a profiler that interprets every instruction and
// writes its file on the way out.
double gPatience = 1;

// A child process with its standard output and error read line by line.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        for (const auto& x : extraEnv) {
            std::string key = x.substr(0, x.find('=') + 1);
            env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(key, 0) == 0; }),
                      env.end());
            env.push_back(x);
        }
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        startedAt = nowUs();
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        reader_ = std::thread([this, fd = out[0]] {
            std::string pending;
            char buf[4096];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
                std::lock_guard lock(mutex_);
                pending.append(buf, std::size_t(n));
                for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                    lines_.push_back(pending.substr(0, nl));
                    pending.erase(0, nl + 1);
                }
            }
            close(fd);
        });
    }
    ~Child() {
        stop();
        if (reader_.joinable()) reader_.join();
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 * gPatience && waitpid(pid, &status, WNOHANG) == 0; ++i) poll(nullptr, 0, 20);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }
    // The first line holding `marker` after line `from`, with its index.
    std::optional<std::pair<std::size_t, std::string>> find(const std::string& marker, std::size_t from = 0) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = from; i < lines_.size(); ++i)
            if (lines_[i].find(marker) != std::string::npos) return std::make_pair(i, lines_[i]);
        return std::nullopt;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    pid_t pid = -1;
    std::int64_t startedAt = 0;

private:
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

bool waitUntil(double seconds, const std::function<bool()>& done) {
    std::int64_t deadline = nowUs() + std::int64_t(seconds * 1e6);
    while (!done()) {
        if (nowUs() > deadline) return false;
        poll(nullptr, 0, 5);
    }
    return true;
}

void pause(double seconds) {
    std::int64_t until = nowUs() + std::int64_t(seconds * 1e6);
    while (nowUs() < until) poll(nullptr, 0, int(std::max<std::int64_t>(1, (until - nowUs()) / 1000)));
}

struct Memory {
    long rssKb = 0;
    long pssKb = 0;
};

// Whether a file whose name holds `name` is mapped into the process.
bool maps(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(in, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

Memory memoryOf(pid_t pid) {
    Memory m;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Rss:", 0) == 0) m.rssKb = std::atol(line.c_str() + 4);
        if (line.rfind("Pss:", 0) == 0) m.pssKb = std::atol(line.c_str() + 4);
    }
    return m;
}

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
long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(all.substr(close + 2));
    std::vector<std::string> f;
    for (std::string x; rest >> x;) f.push_back(x);
    // Fields after the name start at 3 (state); utime is 14, stime 15.
    if (f.size() < 13) return -1;
    return std::stol(f[11]) + std::stol(f[12]);
}

class XServer {
public:
    XServer() : dpy_(XOpenDisplay(nullptr)) {
        if (!dpy_) return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, True);
    }
    ~XServer() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }

    struct Mapped {
        Window window;
        pid_t pid;  // the process the window belongs to: `pid` or one it started
        std::int64_t at;
    };
    // Waits for a top-level window of `pid`, or of a process it started (a
    // heap profiler's child), to be mapped.
    std::optional<Mapped> awaitMapped(pid_t pid, double seconds) {
        std::int64_t deadline = nowUs() + std::int64_t(seconds * 1e6);
        while (nowUs() < deadline) {
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type != MapNotify) continue;
                std::int64_t at = nowUs();
                long owner = pidOf(e.xmap.window);
                if (owner > 0 && descendsFrom(pid_t(owner), pid)) return Mapped{e.xmap.window, pid_t(owner), at};
            }
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, 5);
        }
        return std::nullopt;
    }

    void focus(Window w) {
        XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
        XSync(dpy_, False);
    }

    void type(const std::string& text) {
        for (char c : text) {
            KeySym sym = XStringToKeysym(std::string(1, c).c_str());
            if (c == '@') sym = XK_at;
            if (c == '.') sym = XK_period;
            if (c == '-') sym = XK_minus;
            if (c == '_') sym = XK_underscore;
            bool shift = std::isupper(static_cast<unsigned char>(c)) || c == '@' || c == '_';
            key(sym, shift);
        }
    }
    void key(KeySym sym, bool shift = false) {
        KeyCode code = XKeysymToKeycode(dpy_, sym);
        KeyCode shiftCode = XKeysymToKeycode(dpy_, XK_Shift_L);
        if (shift) XTestFakeKeyEvent(dpy_, shiftCode, True, 0);
        XTestFakeKeyEvent(dpy_, code, True, 0);
        XTestFakeKeyEvent(dpy_, code, False, 0);
        if (shift) XTestFakeKeyEvent(dpy_, shiftCode, False, 0);
        XSync(dpy_, False);
        poll(nullptr, 0, 8);
    }
    void click(Window w, int x, int y) {
        Window child;
        int rx, ry;
        XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(dpy_, -1, rx, ry, 0);
        XTestFakeButtonEvent(dpy_, 1, True, 0);
        XTestFakeButtonEvent(dpy_, 1, False, 0);
        XSync(dpy_, False);
    }

private:
    static bool descendsFrom(pid_t p, pid_t root) {
        for (int depth = 0; p > 1 && depth < 8; ++depth) {
            if (p == root) return true;
            std::ifstream in("/proc/" + std::to_string(p) + "/status");
            std::string key;
            pid_t parent = 0;
            for (std::string line; std::getline(in, line);)
                if (line.rfind("PPid:", 0) == 0) parent = pid_t(std::atol(line.c_str() + 5));
            p = parent;
        }
        return p == root;
    }
    long pidOf(Window w) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                               &format, &n, &after, &data) == Success &&
            data && n == 1)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }
    Display* dpy_;
};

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

std::string freshHome(const std::string& base, int n) {
    std::string home = base + "/run-" + std::to_string(n);
    fs::remove_all(home);
    fs::create_directories(home + "/.local/share");
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/.cache");
    return home;
}

std::vector<std::string> homeEnv(const std::string& home) {
    return {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_CACHE_HOME=" + home + "/.cache"};
}

// "[startup] page drawn /path 123456": the path and the time.
std::optional<std::pair<std::string, std::int64_t>> pageMark(const std::string& line) {
    const std::string tag = "[startup] page drawn ";
    auto at = line.find(tag);
    if (at == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(at + tag.size()));
    std::string path;
    long long us = 0;
    if (!(rest >> path >> us)) return std::nullopt;
    return std::make_pair(path, std::int64_t(us));
}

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
    // No session of an earlier run: the keyring's items of the program go.
    int ignored = std::system("secret-tool clear xdg:schema com.quorvane.SecureStorage >/dev/null 2>&1");
    (void)ignored;
    // A returning member's start: past the first-launch carousel, on the login page.
    fs::create_directories(home + "/.local/share/quorvane");
    std::ofstream(home + "/.local/share/quorvane/preferences.json") << "{\"IS_FIRST_TIME\": false}";
    auto env = homeEnv(home);
    env.push_back("QUORVANE_PAGE_MARKS=1");
    env.push_back("QUORVANE_API_BASE_URL=" + api);
    Child child(command, env);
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

    // Sign in as a member would: the address, Tab, the password, Enter.
    x.focus(mapped->window);
    x.type(email);
    x.key(XK_Tab);
    x.type(password);
    x.key(XK_Return);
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

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
    std::optional<std::pair<std::size_t, std::string>> listening, demo;
    if (!waitUntil(30, [&] { return bool(listening = backend.find("listening on ")) && bool(demo = backend.find("demo sign-in: ")); })) {
        std::fprintf(stderr, "startup_probe: the local backend did not start\n");
        return 2;
    }
    std::string api = listening->second.substr(listening->second.find("listening on ") + 13);
    api = api.substr(0, api.find(' '));
    std::string credentials = demo->second.substr(demo->second.find("demo sign-in: ") + 14);
    std::string email = credentials.substr(0, credentials.find(" / "));
    std::string password = credentials.substr(credentials.find(" / ") + 3);

    // The first GTK program on a fresh X server sets up GLX to choose its
    // visuals and leaves the choice on the root window for the ones after it,
    // as on a desktop that has run one: a bare window pays for that here,
    // outside the figures.
    {
        Child warmUp({bare}, homeEnv(freshHome(base, 0)));
        x.awaitMapped(warmUp.pid, 30);
    }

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
