// Starts the real program with a case location, against the local backend
// program: the member, signed out, signs in and lands on the case; a second
// launch hands a link of the product's web host to the running program,
// which opens that page and stays the only window. Then a visitor's handle
// link: the preview's "Sign in", reached from the keyboard, comes back to
// the member's public profile after the sign-in, and a short case link
// handed to the running program opens its case.
#include <gtest/gtest.h>

// Before Xlib, whose macros would meet the HTTP client's names.
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/devserver/devserver_session.h"
#include "tests/app/startup/real_program.h"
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

// A returning member's home for the program: past the first-run carousel,
// signed out; removed afterwards.
struct ReturningMemberHome {
    ReturningMemberHome() {
        gchar* dir = g_dir_make_tmp("quorvane-links-XXXXXX", nullptr);
        path = dir;
        g_free(dir);
        fs::create_directories(path + "/.local/share/quorvane");
        std::ofstream(path + "/.local/share/quorvane/preferences.json") << "{\"IS_FIRST_TIME\": false}";
    }
    ~ReturningMemberHome() { fs::remove_all(path); }
    std::vector<std::string> environment(const std::string& busAddress, int port) const {
        return {"HOME=" + path,
                "XDG_DATA_HOME=" + path + "/.local/share",
                "XDG_CONFIG_HOME=" + path + "/.config",
                "XDG_CACHE_HOME=" + path + "/.cache",
                "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
                "QUORVANE_PAGE_MARKS=1",
                "QUORVANE_API_BASE_URL=http://127.0.0.1:" + std::to_string(port)};
    }
    std::string path;
};

// Types the demo member's sign-in into the focused page until `landed`. A
// window just mapped on a fresh display may not take keys yet: a sign-in
// that did not go through is typed again, as a member would.
bool signInFromTheKeyboard(Keyboard& keyboard, const std::function<bool()>& landed) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        keyboard.focusLastFound();
        poll(nullptr, 0, 1500);
        keyboard.focusLastFound();
        keyboard.type("demo@quorvane.test");
        keyboard.key(XK_Tab);
        keyboard.type("quorvane-demo");
        keyboard.key(XK_Return);
        if (waitUntil(20, landed)) return true;
    }
    return false;
}

TEST(LaunchLinks, ACaseLocationOpensAfterTheSignInAndASecondLaunchOpensItsLinkInTheSameWindow) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.open()) << "the test needs a display";
    shell_testing::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty()) << "could not start a session bus";
    devserver_program::Child backend;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(devserver_session::start(backend, {"--port", "0", "--ephemeral", "--quiet"}, port));

    const ReturningMemberHome home;
    const std::vector<std::string> env = home.environment(bus.address(), port);

    const std::string caseId = quorvane::devserver::demoCaseId("crown-upper-molar");
    {
        startup_testing::RealProgram first({"/case/" + caseId}, env);
        ASSERT_TRUE(first.started());
        const auto drawn = [&](const std::string& path) {
            return !first.linesWith("[startup] page drawn " + path + " ").empty();
        };
        ASSERT_TRUE(waitUntil(60, [&] { return drawn("/login"); })) << first.all();
        ASSERT_TRUE(waitUntil(20, [&] { return keyboard.windowsOf(first.pid()) == 1; }));

        // Signed out, the case waits for the sign-in.
        EXPECT_TRUE(signInFromTheKeyboard(keyboard, [&] { return drawn("/case/" + caseId); })) << first.all();

        const std::string spaceId = quorvane::devserver::demoSpaceId("bright-smiles");
        startup_testing::RealProgram second({std::string("https://") + WEB_HOST + "/space/" + spaceId}, env);
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.waitExit(30), 0) << second.all();
        EXPECT_TRUE(waitUntil(60, [&] { return drawn("/space/" + spaceId); })) << first.all();
        EXPECT_EQ(keyboard.windowsOf(first.pid()), 1);
    }
}

TEST(LaunchLinks, AHandleLinkSignedOutSignsInFromTheKeyboardAndAShortLinkOpensItsCase) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.open()) << "the test needs a display";
    shell_testing::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty()) << "could not start a session bus";
    devserver_program::Child backend;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(devserver_session::start(backend, {"--port", "0", "--ephemeral", "--quiet"}, port));

    const ReturningMemberHome home;
    const std::vector<std::string> env = home.environment(bus.address(), port);

    startup_testing::RealProgram first({"/%40Grace_Liu"}, env);
    ASSERT_TRUE(first.started());
    const auto drawn = [&](const std::string& path) {
        return !first.linesWith("[startup] page drawn " + path + " ").empty();
    };
    ASSERT_TRUE(waitUntil(60, [&] { return drawn("/%40Grace_Liu") || drawn("/@Grace_Liu"); })) << first.all();
    ASSERT_TRUE(waitUntil(20, [&] { return keyboard.windowsOf(first.pid()) == 1; }));

    // The preview's first control is "Sign in": Tab reaches it, Return presses it.
    bool atSignIn = false;
    for (int attempt = 0; attempt < 3 && !atSignIn; ++attempt) {
        keyboard.focusLastFound();
        poll(nullptr, 0, 1500);
        keyboard.focusLastFound();
        keyboard.key(XK_Tab);
        keyboard.key(XK_Return);
        atSignIn = waitUntil(15, [&] { return drawn("/login"); });
        ASSERT_FALSE(drawn("/apply")) << "Tab reached another control first";
    }
    ASSERT_TRUE(atSignIn) << first.all();

    const std::string grace = quorvane::devserver::demoMemberId("grace-liu");
    EXPECT_TRUE(signInFromTheKeyboard(keyboard, [&] { return drawn("/public-profile/" + grace); })) << first.all();

    startup_testing::RealProgram second({std::string("https://") + WEB_HOST + "/c/tl30crn"}, env);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitExit(30), 0) << second.all();
    const std::string casePage = "/case/" + quorvane::devserver::demoCaseId("timeline-case");
    EXPECT_TRUE(waitUntil(60, [&] { return drawn(casePage); })) << first.all();
    EXPECT_EQ(keyboard.windowsOf(first.pid()), 1);
}

}  // namespace
