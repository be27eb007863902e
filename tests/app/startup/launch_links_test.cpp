// Starts the real program with a case location, against the local backend
// program: the member, signed out, signs in and lands on the case; a second
// launch hands a link of the product's web host to the running program,
// which opens that page and stays the only window.
#include <gtest/gtest.h>

// Before Xlib, whose macros would meet the HTTP client's names.
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "tests/devserver/devserver_session.h"
#include "tests/shell/private_session_bus.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool waitUntil(int seconds, const std::function<bool()>& done) {
    const gint64 deadline = g_get_monotonic_time() + gint64(seconds) * G_USEC_PER_SEC;
    while (!done()) {
        if (g_get_monotonic_time() > deadline) return false;
        poll(nullptr, 0, 20);  // another process's progress, looked at from outside
    }
    return true;
}

// The production program of the bundle with the given arguments, its
// standard error read line by line.
class RealProgram {
public:
    RealProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> text{PRODUCTION_BUNDLE "/quorvane"};
        text.insert(text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : text) argv.push_back(a.data());
        argv.push_back(nullptr);
        gchar** envp = g_get_environ();
        for (const auto& e : env) {
            const auto eq = e.find('=');
            envp = g_environ_setenv(envp, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
        }
        gint err = -1;
        GError* error = nullptr;
        started_ = g_spawn_async_with_pipes(
            nullptr, argv.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); },
            nullptr, &pid_, nullptr, nullptr, &err, &error);
        g_clear_error(&error);
        g_strfreev(envp);
        if (!started_) return;
        reader_ = std::thread([this, err] {
            std::string pending;
            char buf[512];
            for (ssize_t n; (n = ::read(err, buf, sizeof buf)) > 0;) {
                std::lock_guard lock(mutex_);
                pending.append(buf, static_cast<std::size_t>(n));
                for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                    lines_.push_back(pending.substr(0, nl));
                    pending.erase(0, nl + 1);
                }
            }
            ::close(err);
        });
    }
    ~RealProgram() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
    }
    bool started() const { return started_; }
    pid_t pid() const { return pid_; }

    // The exit status, or -1 when it did not end in time.
    int waitExit(int seconds) {
        int status = 0;
        if (!waitUntil(seconds, [&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) return -1;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool printed(const std::string& text) {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::string all() {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& l : lines_) out += l + "\n";
        return out;
    }

private:
    bool started_ = false;
    bool exited_ = false;
    GPid pid_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The test display, as a member's keyboard reaches it.
class Keyboard {
public:
    Keyboard() : display_(XOpenDisplay(nullptr)) {
        if (display_) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Keyboard() {
        if (display_) XCloseDisplay(display_);
    }
    bool open() const { return display_ != nullptr; }

    // How many mapped top-level windows `pid` has.
    int windowsOf(pid_t pid) {
        Window root = DefaultRootWindow(display_), parent, *children = nullptr;
        unsigned int n = 0;
        int found = 0;
        XSync(display_, False);
        if (!XQueryTree(display_, root, &root, &parent, &children, &n)) return 0;
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes attrs;
            if (pidOf(children[i]) == static_cast<unsigned long>(pid) &&
                XGetWindowAttributes(display_, children[i], &attrs) && attrs.map_state == IsViewable) {
                window_ = children[i];
                ++found;
            }
        }
        if (children) XFree(children);
        return found;
    }
    void focusLastFound() {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    void type(const std::string& text) {
        for (char c : text) {
            KeySym sym = XStringToKeysym(std::string(1, c).c_str());
            if (c == '@') sym = XK_at;
            if (c == '.') sym = XK_period;
            if (c == '-') sym = XK_minus;
            key(sym, std::isupper(static_cast<unsigned char>(c)) || c == '@');
        }
    }
    void key(KeySym sym, bool shift = false) {
        const KeyCode code = XKeysymToKeycode(display_, sym);
        const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
        if (shift) XTestFakeKeyEvent(display_, shiftCode, True, 0);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        if (shift) XTestFakeKeyEvent(display_, shiftCode, False, 0);
        XSync(display_, False);
        poll(nullptr, 0, 8);
    }

private:
    unsigned long pidOf(Window w) {
        Atom type;
        int format;
        unsigned long n, after, out = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                               &type, &format, &n, &after, &data) == Success &&
            data && n == 1)
            out = *reinterpret_cast<unsigned long*>(data);
        if (data) XFree(data);
        return out;
    }
    Display* display_;
    Window window_ = 0;
};

TEST(LaunchLinks, ACaseLocationOpensAfterTheSignInAndASecondLaunchOpensItsLinkInTheSameWindow) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.open()) << "the test needs a display";
    shell_testing::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty()) << "could not start a session bus";
    devserver_program::Child backend;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(devserver_session::start(backend, {"--port", "0", "--ephemeral", "--quiet"}, port));

    gchar* dir = g_dir_make_tmp("quorvane-links-XXXXXX", nullptr);
    const std::string home = dir;
    g_free(dir);
    // A returning member: past the first-run carousel, signed out.
    fs::create_directories(home + "/.local/share/quorvane");
    std::ofstream(home + "/.local/share/quorvane/preferences.json") << "{\"IS_FIRST_TIME\": false}";
    const std::vector<std::string> env{"HOME=" + home,
                                       "XDG_DATA_HOME=" + home + "/.local/share",
                                       "XDG_CONFIG_HOME=" + home + "/.config",
                                       "XDG_CACHE_HOME=" + home + "/.cache",
                                       "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                                       "QUORVANE_PAGE_MARKS=1",
                                       "QUORVANE_API_BASE_URL=http://127.0.0.1:" + std::to_string(port)};

    const std::string caseId = quorvane::devserver::demoCaseId("crown-upper-molar");
    {
        RealProgram first({"/case/" + caseId}, env);
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(waitUntil(60, [&] { return first.printed("[startup] page drawn /login "); })) << first.all();
        ASSERT_TRUE(waitUntil(20, [&] { return keyboard.windowsOf(first.pid()) == 1; }));

        // Signed out, the case waits for the sign-in.
        keyboard.focusLastFound();
        keyboard.type("demo@quorvane.test");
        keyboard.key(XK_Tab);
        keyboard.type("quorvane-demo");
        keyboard.key(XK_Return);
        EXPECT_TRUE(waitUntil(60, [&] { return first.printed("[startup] page drawn /case/" + caseId + " "); }))
            << first.all();

        const std::string spaceId = quorvane::devserver::demoSpaceId("bright-smiles");
        RealProgram second({std::string("https://") + WEB_HOST + "/space/" + spaceId}, env);
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.waitExit(30), 0) << second.all();
        EXPECT_TRUE(waitUntil(60, [&] { return first.printed("[startup] page drawn /space/" + spaceId + " "); }))
            << first.all();
        EXPECT_EQ(keyboard.windowsOf(first.pid()), 1);
    }
    fs::remove_all(home);
}

}  // namespace
