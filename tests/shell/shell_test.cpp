// Starts the real program (with a recording application library) under the
// test display and looks at its window from outside, as a window manager
// would.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <cstring>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/shell/private_session_bus.h"

namespace {

using Json = nlohmann::ordered_json;

class Program {
public:
    // With `keepErrors`, what the program writes to its standard error goes
    // to errors().
    Program(const std::string& bundle, const std::vector<std::string>& args, std::vector<std::string> env = {},
            bool keepErrors = false) {
        gchar* dir = g_dir_make_tmp("quorvane-shell-XXXXXX", nullptr);
        tmp_ = dir;
        g_free(dir);
        reportPath_ = tmp_ + "/report.json";
        if (keepErrors) errorsPath_ = tmp_ + "/errors.txt";
        std::vector<std::string> argv{bundle + "/quorvane"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        gchar** envp = g_get_environ();
        envp = g_environ_setenv(envp, "QUORVANE_TEST_REPORT", reportPath_.c_str(), TRUE);
        envp = g_environ_setenv(envp, "HOME", tmp_.c_str(), TRUE);
        // No session bus unless the test gives one: launches of tests side
        // by side would find each other's instance.
        envp = g_environ_setenv(envp, "DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + tmp_ + "/no-bus").c_str(), TRUE);
        for (const auto& e : env) {
            auto eq = e.find('=');
            envp = g_environ_setenv(envp, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
        }
        GError* error = nullptr;
        GPid pid = 0;
        // The program goes with the test, even when the test dies.
        started_ = g_spawn_async(
            nullptr, cargv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD,
            [](gpointer errors) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (!errors) return;
                int fd = open(static_cast<const char*>(errors), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd >= 0) dup2(fd, STDERR_FILENO);
            },
            errorsPath_.empty() ? nullptr : errorsPath_.data(), &pid, &error);
        if (error) g_error_free(error);
        g_strfreev(envp);
        pid_ = pid;
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        gchar* cmd = g_strdup_printf("rm -rf '%s'", tmp_.c_str());
        int ignored = system(cmd);
        (void)ignored;
        g_free(cmd);
    }

    bool started() const { return started_; }
    std::string errors() const {
        std::ifstream in(errorsPath_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    pid_t pid() const { return pid_; }
    // The program's HOME, removed with it.
    const std::string& home() const { return tmp_; }

    // The report once it holds `key`.
    Json report(const char* key, int seconds = 20) {
        Json j;
        waitFor(seconds, [&] {
            std::ifstream in(reportPath_);
            if (!in) return false;
            std::stringstream s;
            s << in.rdbuf();
            j = Json::parse(s.str(), nullptr, false);
            return !j.is_discarded() && j.contains(key);
        });
        return j;
    }

    // The exit status, or -1 when it did not end in time.
    int waitExit(int seconds = 20) {
        int status = 0;
        bool done = waitFor(seconds, [&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!done) return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    template <class F>
    static bool waitFor(int seconds, F done) {
        gint64 deadline = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
        while (!done()) {
            if (g_get_monotonic_time() > deadline) return false;
            poll(nullptr, 0, 20);
        }
        return true;
    }

private:
    std::string tmp_;
    std::string reportPath_;
    std::string errorsPath_;
    pid_t pid_ = -1;
    bool started_ = false;
    bool exited_ = false;
};

class ShellTest : public ::testing::Test {
protected:
    ShellTest() : display_(openDisplay()) {
        // Windows of other programs on the display come and go while we look.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~ShellTest() override {
        if (display_) XCloseDisplay(display_);
    }
    void SetUp() override { ASSERT_NE(display_, nullptr) << "the UI tests need a display"; }

    // The X server resets once the last program of the previous test has
    // gone, and refuses connections meanwhile: wait for it.
    static Display* openDisplay() {
        Display* d = nullptr;
        Program::waitFor(5, [&] { return (d = XOpenDisplay(nullptr)) != nullptr; });
        return d;
    }

    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    std::optional<unsigned long> cardinal(Window w, const char* name) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        std::optional<unsigned long> out;
        if (XGetWindowProperty(display_, w, atom(name), 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
                Success &&
            data && n == 1)
            out = *reinterpret_cast<unsigned long*>(data);
        if (data) XFree(data);
        return out;
    }

    bool hasProperty(Window w, const char* name) {
        Atom type = None;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(display_, w, atom(name), 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data);
        if (data) XFree(data);
        return type != None;
    }

    std::string utf8Property(Window w, const char* name) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(display_, w, atom(name), 0, 1024, False, atom("UTF8_STRING"), &type, &format, &n, &after,
                               &data) == Success &&
            data)
            out.assign(reinterpret_cast<char*>(data), n);
        if (data) XFree(data);
        return out;
    }

    // The program's mapped top-level window.
    Window findWindow(pid_t pid) {
        Window found = 0;
        Program::waitFor(20, [&] {
            Window root = DefaultRootWindow(display_), parent, *children = nullptr;
            unsigned int n = 0;
            XSync(display_, False);
            if (!XQueryTree(display_, root, &root, &parent, &children, &n)) return false;
            for (unsigned int i = 0; i < n && !found; ++i) {
                XWindowAttributes attrs;
                if (cardinal(children[i], "_NET_WM_PID") == static_cast<unsigned long>(pid) &&
                    XGetWindowAttributes(display_, children[i], &attrs) && attrs.map_state == IsViewable)
                    found = children[i];
            }
            if (children) XFree(children);
            return found != 0;
        });
        return found;
    }

    std::pair<int, int> size(Window w) {
        XWindowAttributes attrs{};
        XGetWindowAttributes(display_, w, &attrs);
        return {attrs.width, attrs.height};
    }

    void close(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atom("WM_PROTOCOLS");
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &e);
        XFlush(display_);
    }

    Display* display_;
};

using PrivateBus = shell_testing::PrivateSessionBus;

TEST_F(ShellTest, WindowIsTitledSizedAndBoundedBelow) {
    // The application's id is on the window once it holds its name on the bus.
    PrivateBus bus;
    Program program(RECORDING_BUNDLE, {}, {bus.env()});
    ASSERT_TRUE(program.started());
    Window w = findWindow(program.pid());
    ASSERT_NE(w, 0u);
    EXPECT_EQ(utf8Property(w, "_NET_WM_NAME"), "Quorvane");
    EXPECT_EQ(utf8Property(w, "_GTK_APPLICATION_ID"), DESKTOP_APPLICATION_ID);
    EXPECT_EQ(size(w), std::make_pair(1440, 900));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display_, w, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 900);
    EXPECT_EQ(hints.min_height, 600);
    // No window manager on the test display reports a name, so the plain
    // title is used: no client-side header bar.
    Json report = program.report("framePainted");
    EXPECT_EQ(report["title"], "Quorvane");
    EXPECT_EQ(report["headerBar"], false);
    EXPECT_FALSE(hasProperty(w, "_GTK_FRAME_EXTENTS"));
    EXPECT_EQ(report["viewHasFocus"], true);
    EXPECT_EQ(report["viewFocusableWithContent"], false);
    EXPECT_EQ(report["viewHoldsFocusWithContent"], false);
    EXPECT_TRUE(hasProperty(w, "_NET_WM_ICON"));
    EXPECT_EQ(report["dataDirectory"], std::string(RECORDING_BUNDLE) + "/data");
    close(w);
    EXPECT_EQ(program.waitExit(), 0);
}

TEST_F(ShellTest, RefusesToShrinkBelowTheMinimum) {
    Program program(RECORDING_BUNDLE, {}, {"QUORVANE_TEST_SHRINK=1"});
    Window w = findWindow(program.pid());
    ASSERT_NE(w, 0u);
    Json report = program.report("afterShrink");
    ASSERT_TRUE(report.contains("afterShrink"));
    EXPECT_EQ(report["afterShrink"], Json::array({900, 600}));
    EXPECT_EQ(size(w), std::make_pair(900, 600));
    close(w);
    EXPECT_EQ(program.waitExit(), 0);
}

TEST_F(ShellTest, ArgumentsReachTheLibraryUnchanged) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--help", "x"},
        {"--gapplication-service"},
        {"--display=:12345", "-v"},
        {"two words", "", "ünï ☃", "--", "-"},
    };
    for (const auto& args : cases) {
        Program program(RECORDING_BUNDLE, args);
        Json report = program.report("arguments");
        ASSERT_TRUE(report.contains("arguments")) << Json(args).dump();
        EXPECT_EQ(report["arguments"], Json(args));
        Window w = findWindow(program.pid());
        ASSERT_NE(w, 0u) << Json(args).dump();
        close(w);
        EXPECT_EQ(program.waitExit(), 0) << Json(args).dump();
    }
}

// The first launch opens the window and hands its own locations over once
// the application listens; a later launch hands its locations to that
// instance (links of the product's host and of the program's scheme made
// route paths, anything else left out) and ends without a window of its own.
TEST_F(ShellTest, ALaterLaunchHandsItsLocationsToTheRunningInstanceAndEnds) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "could not start a session bus";
    const std::string web = std::string("https://") + WEB_HOST;
    Program first(RECORDING_BUNDLE, {"/case/7?tab=photos", "--verbose", "https://example.org/c/x1"},
                  {bus.env(), "QUORVANE_TEST_NAVIGATION_AFTER_MS=300"});
    Window a = findWindow(first.pid());
    ASSERT_NE(a, 0u);
    const auto locationsAre = [&](const Json& wanted) {
        Json seen;
        Program::waitFor(20, [&] {
            seen = first.report("locations", 1).value("locations", Json::array());
            return seen == wanted;
        });
        return seen;
    };
    EXPECT_EQ(locationsAre(Json::array({"/case/7?tab=photos"})), Json::array({"/case/7?tab=photos"}));
    EXPECT_EQ(first.report("arguments")["arguments"],
              Json::array({"/case/7?tab=photos", "--verbose", "https://example.org/c/x1"}));

    Program second(RECORDING_BUNDLE, {web + "/c/x1", "quorvane://space/9", "/etc/passwd\n"}, {bus.env()});
    EXPECT_EQ(second.waitExit(), 0);
    const Json all = Json::array({"/case/7?tab=photos", "/c/x1", "/space/9"});
    EXPECT_EQ(locationsAre(all), all);
    // It never ran the application.
    EXPECT_FALSE(second.report("arguments", 1).contains("arguments"));

    // A launch without a location only brings the window forward.
    Program third(RECORDING_BUNDLE, {}, {bus.env()});
    EXPECT_EQ(third.waitExit(), 0);
    EXPECT_EQ(locationsAre(all), all);
    EXPECT_EQ(size(a), std::make_pair(1440, 900));
    close(a);
    EXPECT_EQ(first.waitExit(), 0);
}

// Without a session bus every launch runs on its own.
TEST_F(ShellTest, WithoutASessionBusEachLaunchIsItsOwnInstance) {
    Program first(RECORDING_BUNDLE, {"first"});
    Window a = findWindow(first.pid());
    ASSERT_NE(a, 0u);
    Program second(RECORDING_BUNDLE, {"second"});
    Window b = findWindow(second.pid());
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(second.report("arguments")["arguments"], Json::array({"second"}));
    close(a);
    EXPECT_EQ(first.waitExit(), 0);
    EXPECT_EQ(size(b), std::make_pair(1440, 900));
    close(b);
    EXPECT_EQ(second.waitExit(), 0);
}

// The bundle's desktop entry starts the program with the links of its scheme.
TEST(DesktopEntry, DeclaresTheProgramsSchemeAndHandsItTheLink) {
    GKeyFile* entry = g_key_file_new();
    const std::string path = std::string(PRODUCTION_BUNDLE) + "/" + DESKTOP_APPLICATION_ID + ".desktop";
    ASSERT_TRUE(g_key_file_load_from_file(entry, path.c_str(), G_KEY_FILE_NONE, nullptr)) << path;
    gchar* mime = g_key_file_get_string(entry, "Desktop Entry", "MimeType", nullptr);
    gchar* exec = g_key_file_get_string(entry, "Desktop Entry", "Exec", nullptr);
    EXPECT_STREQ(mime, "x-scheme-handler/quorvane;");
    EXPECT_STREQ(exec, (std::string(PRODUCTION_BUNDLE) + "/quorvane %u").c_str());
    g_free(mime);
    g_free(exec);
    g_key_file_free(entry);
}

TEST_F(ShellTest, StartsWithoutItsIcon) {
    Program program(NO_ICON_BUNDLE, {});
    Window w = findWindow(program.pid());
    ASSERT_NE(w, 0u);
    EXPECT_FALSE(hasProperty(w, "_NET_WM_ICON"));
    EXPECT_EQ(utf8Property(w, "_NET_WM_NAME"), "Quorvane");
    close(w);
    EXPECT_EQ(program.waitExit(), 0);
}

// A display of the test's own, whose "window manager" reports a chosen name.
class PrivateDisplay {
public:
    explicit PrivateDisplay(const char* wmName) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string fd = std::to_string(fds[1]);
        gchar* argv[] = {const_cast<gchar*>("Xvfb"), const_cast<gchar*>("-displayfd"), fd.data(),
                         const_cast<gchar*>("-screen"), const_cast<gchar*>("0"), const_cast<gchar*>("1600x1000x24"),
                         const_cast<gchar*>("-nolisten"), const_cast<gchar*>("tcp"), nullptr};
        GError* error = nullptr;
        g_spawn_async(nullptr, argv, nullptr,
                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_LEAVE_DESCRIPTORS_OPEN |
                                  G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                      [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }, nullptr, &server_, &error);
        close(fds[1]);
        if (error) {
            g_error_free(error);
            close(fds[0]);
            return;
        }
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        if (!display_ || !wmName) return;
        Window root = DefaultRootWindow(display_);
        Window check = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
        Atom supporting = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(display_, root, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&check), 1);
        XChangeProperty(display_, check, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&check), 1);
        XChangeProperty(display_, check, XInternAtom(display_, "_NET_WM_NAME", False),
                        XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(wmName), int(strlen(wmName)));
        XSync(display_, False);
    }
    ~PrivateDisplay() {
        if (display_) XCloseDisplay(display_);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    GPid server_ = -1;
    Display* display_ = nullptr;
    std::string name_;
};

TEST(TitleBarTest, HeaderBarUnderGnomeShellPlainTitleUnderOtherManagers) {
    for (const char* wm : {"GNOME Shell", "Openbox", "GNOME Shell 2"}) {
        PrivateDisplay display(wm);
        ASSERT_FALSE(display.name().empty()) << "could not start a private display";
        Program program(RECORDING_BUNDLE, {}, {"DISPLAY=" + display.name(), "GDK_BACKEND=x11"});
        Json report = program.report("headerBar");
        ASSERT_TRUE(report.contains("headerBar")) << wm;
        bool gnome = std::string(wm) == "GNOME Shell";
        EXPECT_EQ(report["headerBar"], gnome) << wm;
        if (gnome) {
            EXPECT_EQ(report["headerBarTitle"], "Quorvane");
            EXPECT_EQ(report["closeButton"], true);
            EXPECT_EQ(report["headerBarVisible"], true);
        } else {
            EXPECT_EQ(report["title"], "Quorvane") << wm;
        }
    }
}

// The window's first paint is the application's content, even when the
// application gives the view its content a while after it started; an
// application that never does still gets its window painted.
TEST_F(ShellTest, TheFirstPaintWaitsForTheApplicationsContent) {
    Program late(RECORDING_BUNDLE, {}, {"QUORVANE_TEST_CONTENT_AFTER_MS=150"});
    Json report = late.report("draws");
    ASSERT_TRUE(report.contains("drawsBeforeContent")) << report.dump();
    EXPECT_EQ(report["drawsBeforeContent"], 0);
    EXPECT_GE(report["draws"].get<int>(), 1);

    Program never(RECORDING_BUNDLE, {}, {"QUORVANE_TEST_NO_CONTENT=1"});
    report = never.report("draws");
    EXPECT_GE(report.value("draws", 0), 1) << report.dump();
    EXPECT_FALSE(report.contains("drawsBeforeContent"));
}

// A library preloaded into the program still stands in for functions of the
// libraries the application library needs.
TEST_F(ShellTest, APreloadedLibraryStandsInForTheApplicationsLibraries) {
    Program plain(RECORDING_BUNDLE, {});
    EXPECT_EQ(plain.report("probe").value("probe", ""), "own");
    Program preloaded(RECORDING_BUNDLE, {}, {std::string("LD_PRELOAD=") + PROBE_INTERPOSER});
    EXPECT_EQ(preloaded.report("probe").value("probe", ""), "preloaded");
}

// The program has GLib's small blocks come from malloc unless the user's
// G_SLICE says how (which GLib then reads), and leaves the environment as the
// user gave it.
TEST_F(ShellTest, GlibSlicesComeFromMallocUnlessTheUserSetsThemUp) {
    struct Case {
        const char* variable;  // null: not set
        bool fromMalloc;
    };
    const Case cases[] = {{nullptr, true}, {"", false}, {"always-malloc", false}};
    for (const auto& c : cases) {
        g_unsetenv("G_SLICE");
        std::vector<std::string> env;
        if (c.variable) env.push_back(std::string("G_SLICE=") + c.variable);
        Program program(RECORDING_BUNDLE, {}, env);
        Json report = program.report("sliceVariable");
        const std::string label = c.variable ? c.variable : "(unset)";
        ASSERT_TRUE(report.contains("sliceVariable")) << label;
        EXPECT_EQ(report["slicesFromMalloc"], c.fromMalloc) << label;
        EXPECT_EQ(report["sliceVariable"], c.variable ? Json(c.variable) : Json(nullptr)) << label;
        Window w = findWindow(program.pid());
        ASSERT_NE(w, 0u) << label;
        close(w);
        EXPECT_EQ(program.waitExit(), 0) << label;
    }
}

// GnuTLS, which the application library brings in without using it, is
// not set up as it loads; set up when asked, it works. The answer goes by
// no environment variable, which the programs the application starts would
// inherit.
TEST_F(ShellTest, GnuTlsIsSetUpWhenUsedNotWhenLoaded) {
    Program program(RECORDING_BUNDLE, {});
    Json report = program.report("gnutlsSetUpAtLoad");
    ASSERT_TRUE(report.contains("gnutlsSetUpAtLoad")) << report.dump();
    EXPECT_FALSE(report["gnutlsSetUpAtLoad"].get<bool>());
    EXPECT_EQ(report["gnutlsInit"], 0);
    EXPECT_FALSE(report["gnutlsVariable"].get<bool>());
}

// The same for the real application library: GnuTLS set up at load would
// log its set-up to the standard error, as GNUTLS_DEBUG_LEVEL asks.
TEST_F(ShellTest, TheApplicationLibraryLeavesGnuTlsUnsetUp) {
    Program program(PRODUCTION_BUNDLE, {}, {"GNUTLS_DEBUG_LEVEL=2", "QUORVANE_PAGE_MARKS=1"}, true);
    Window w = findWindow(program.pid());
    ASSERT_NE(w, 0u);
    // The first page is drawn once the library has loaded.
    EXPECT_TRUE(Program::waitFor(20, [&] { return program.errors().find("page drawn") != std::string::npos; }))
        << program.errors();
    std::ifstream maps("/proc/" + std::to_string(program.pid()) + "/maps");
    std::stringstream mapped;
    mapped << maps.rdbuf();
    close(w);
    EXPECT_EQ(program.waitExit(), 0);
    if (mapped.str().find("libgnutls") == std::string::npos) GTEST_SKIP() << "no library here brings GnuTLS in";
    EXPECT_EQ(program.errors().find("gnutls["), std::string::npos) << program.errors();
}

TEST_F(ShellTest, TheBundleOpensItsPlaceholder) {
    Program program(PRODUCTION_BUNDLE, {});
    Window w = findWindow(program.pid());
    ASSERT_NE(w, 0u);
    EXPECT_EQ(utf8Property(w, "_NET_WM_NAME"), "Quorvane");
    EXPECT_EQ(size(w), std::make_pair(1440, 900));
    close(w);
    EXPECT_EQ(program.waitExit(), 0);
}

}  // namespace

// The window's close handler writes a preference; the shutdown call the
// program makes as the window closes has it on disk before the process ends,
// with no temporary file left beside it.
TEST_F(ShellTest, APreferenceWrittenAsTheWindowClosesIsOnDiskAfterExit) {
    Program program(RECORDING_BUNDLE, {}, {"QUORVANE_TEST_PREFS=1"});
    ASSERT_TRUE(program.report("prefsReady").contains("prefsReady"));
    Window w = findWindow(program.pid());
    ASSERT_NE(w, 0u);
    close(w);
    ASSERT_EQ(program.waitExit(), 0);
    const std::string dir = program.home() + "/prefs";
    std::ifstream in(dir + "/preferences.json");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    Json stored = Json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << text.str();
    EXPECT_EQ(stored.value("writtenAtClose", ""), "yes");
    GDir* listing = g_dir_open(dir.c_str(), 0, nullptr);
    ASSERT_NE(listing, nullptr);
    while (const char* name = g_dir_read_name(listing)) EXPECT_EQ(std::strstr(name, ".tmp-"), nullptr) << name;
    g_dir_close(listing);
}
