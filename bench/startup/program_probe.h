#pragma once
// What the benchmarks that drive the real program share: child processes
// with their output read line by line, memory and CPU figures from /proc,
// the X server (windows mapped, keys, clicks and the wheel through XTest),
// fresh homes and the program's page marks.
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
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace quorvane::bench::probe {

inline std::int64_t nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline double ms(std::int64_t us) { return double(us) / 1000.0; }

// How many times longer than usual the program may take to get anywhere,
// and to end: more under a profiler that interprets every instruction and
// writes its file on the way out.
inline double gPatience = 1;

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
    // The lines after the first `from`: a reader that polls copies only what
    // is new, so the lock the child's output waits on is held briefly.
    std::vector<std::string> linesFrom(std::size_t from) {
        std::lock_guard lock(mutex_);
        if (from >= lines_.size()) return {};
        return std::vector<std::string>(lines_.begin() + std::ptrdiff_t(from), lines_.end());
    }

    pid_t pid = -1;
    std::int64_t startedAt = 0;

private:
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

inline bool waitUntil(double seconds, const std::function<bool()>& done) {
    std::int64_t deadline = nowUs() + std::int64_t(seconds * 1e6);
    while (!done()) {
        if (nowUs() > deadline) return false;
        poll(nullptr, 0, 5);
    }
    return true;
}

inline void pause(double seconds) {
    std::int64_t until = nowUs() + std::int64_t(seconds * 1e6);
    while (nowUs() < until) poll(nullptr, 0, int(std::max<std::int64_t>(1, (until - nowUs()) / 1000)));
}

struct Memory {
    long rssKb = 0;
    long pssKb = 0;
};

// Whether a file whose name holds `name` is mapped into the process.
inline bool maps(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(in, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

inline Memory memoryOf(pid_t pid) {
    Memory m;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Rss:", 0) == 0) m.rssKb = std::atol(line.c_str() + 4);
        if (line.rfind("Pss:", 0) == 0) m.pssKb = std::atol(line.c_str() + 4);
    }
    return m;
}

inline long cpuTicks(pid_t pid) {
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
    // Rests the pointer at (x, y) of `w`.
    void pointerAt(Window w, int x, int y) {
        Window child;
        int rx, ry;
        XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(dpy_, -1, rx, ry, 0);
        XSync(dpy_, False);
    }
    // `clicks` turns of the wheel under the pointer: down (button 5) or up (4).
    void wheel(bool down, int clicks) {
        const unsigned button = down ? 5 : 4;
        for (int i = 0; i < clicks; ++i) {
            XTestFakeButtonEvent(dpy_, button, True, 0);
            XTestFakeButtonEvent(dpy_, button, False, 0);
        }
        XSync(dpy_, False);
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

inline std::string freshHome(const std::string& base, int n) {
    std::string home = base + "/run-" + std::to_string(n);
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/.local/share");
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/.cache");
    return home;
}

inline std::vector<std::string> homeEnv(const std::string& home) {
    return {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CONFIG_HOME=" + home + "/.config",
            "XDG_CACHE_HOME=" + home + "/.cache"};
}

// "[startup] page drawn /path 123456": the path and the time.
inline std::optional<std::pair<std::string, std::int64_t>> pageMark(const std::string& line) {
    const std::string tag = "[startup] page drawn ";
    auto at = line.find(tag);
    if (at == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(at + tag.size()));
    std::string path;
    long long us = 0;
    if (!(rest >> path >> us)) return std::nullopt;
    return std::make_pair(path, std::int64_t(us));
}

inline double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The local backend's address and demo account, from what it printed at
// start; none when it did not come up within 30 s.
struct LocalBackend {
    std::string api;
    std::string email;
    std::string password;
};
inline std::optional<LocalBackend> localBackendOf(Child& backend) {
    std::optional<std::pair<std::size_t, std::string>> listening, demo;
    if (!waitUntil(30, [&] {
            return bool(listening = backend.find("listening on ")) && bool(demo = backend.find("demo sign-in: "));
        }))
        return std::nullopt;
    LocalBackend b;
    b.api = listening->second.substr(listening->second.find("listening on ") + 13);
    b.api = b.api.substr(0, b.api.find(' '));
    std::string credentials = demo->second.substr(demo->second.find("demo sign-in: ") + 14);
    b.email = credentials.substr(0, credentials.find(" / "));
    b.password = credentials.substr(credentials.find(" / ") + 3);
    return b;
}

// The first GTK program on a fresh X server sets up GLX to choose its
// visuals and leaves the choice on the root window for the ones after it,
// as on a desktop that has run one: a bare window pays for that here,
// outside the figures.
inline void warmUpDisplay(XServer& x, const std::string& bareWindow, const std::string& home) {
    Child warmUp({bareWindow}, homeEnv(home));
    x.awaitMapped(warmUp.pid, 30);
}

// A returning member's start: no session of an earlier run (the keyring's
// items of the program go), past the first-launch carousel, on the login
// page, against the local backend at `api`, marking each page drawn. The
// environment to start the program with.
inline std::vector<std::string> returningMemberEnv(const std::string& home, const std::string& api) {
    int ignored = std::system("secret-tool clear xdg:schema com.quorvane.SecureStorage >/dev/null 2>&1");
    (void)ignored;
    std::filesystem::create_directories(home + "/.local/share/quorvane");
    std::ofstream(home + "/.local/share/quorvane/preferences.json") << "{\"IS_FIRST_TIME\": false}";
    auto env = homeEnv(home);
    env.push_back("QUORVANE_PAGE_MARKS=1");
    env.push_back("QUORVANE_API_BASE_URL=" + api);
    return env;
}

// Signs in on the login page of `window` as a member would: the address,
// Tab, the password, Enter.
inline void signIn(XServer& x, Window window, const std::string& email, const std::string& password) {
    x.focus(window);
    x.type(email);
    x.key(XK_Tab);
    x.type(password);
    x.key(XK_Return);
}

}  // namespace quorvane::bench::probe
