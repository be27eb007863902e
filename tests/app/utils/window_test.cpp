#include <gtest/gtest.h>
#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/utils/storage.h"
#include "app/utils/window.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"

using namespace quorvane;
using platform::Future;

namespace {

// Records the window-management calls in order, answering like a window
// that starts normal (not full screen, maximised or minimised).
class RecordingWindowManager final : public WindowManager {
public:
    std::vector<std::string> calls;
    ShowOptions options;
    WindowSize size;
    std::optional<WindowPoint> position;
    std::vector<WindowRect> screens;
    bool full = false, maximized = false, minimized = false;

    // Filled here rather than from a braced list, which g++ 12 at -O1 takes
    // for a read of uninitialised memory.
    RecordingWindowManager() { screens.push_back(WindowRect{0, 0, 1920, 1200}); }

    Future<void> ok(std::string what) {
        calls.push_back(std::move(what));
        return Future<void>::ready({});
    }
    Future<void> ensureInitialized() override { return ok("init"); }
    Future<void> waitUntilReadyToShow(ShowOptions o) override {
        options = o;
        return ok("ready");
    }
    Future<bool> isFullScreen() override { return Future<bool>::ready(full); }
    Future<bool> isMaximized() override { return Future<bool>::ready(maximized); }
    Future<bool> isMinimized() override { return Future<bool>::ready(minimized); }
    Future<void> setFullScreen(bool v) override {
        full = v;
        return ok(v ? "fullscreen" : "windowed");
    }
    Future<void> unmaximize() override {
        maximized = false;
        return ok("unmaximize");
    }
    Future<void> restore() override {
        minimized = false;
        return ok("restore");
    }
    Future<void> setSize(WindowSize s) override {
        size = s;
        return ok("size");
    }
    Future<void> center() override { return ok("center"); }
    Future<void> setMinimumSize(WindowSize) override { return ok("minimum"); }
    Future<void> setPosition(WindowPoint p) override {
        position = p;
        return ok("position");
    }
    Future<void> show() override { return ok("show"); }
    Future<void> focus() override { return ok("focus"); }
    Future<WindowRect> getBounds() override { return Future<WindowRect>::ready({}); }
    Future<std::vector<WindowRect>> displays() override { return Future<std::vector<WindowRect>>::ready(screens); }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        gchar* dir = g_dir_make_tmp("window-test-XXXXXX", nullptr);
        dir_ = dir;
        g_free(dir);
        platform::FilePreferences::Options o;
        o.path = dir_ + "/preferences.json";
        auto f = platform::FilePreferences::open(o);
        loop_.runUntilIdle();
        prefs_ = f.get();
        auto init = Storage::ensureInitialized(prefs_);
        loop_.runUntilIdle();
        init.get();
        wm_ = std::make_shared<RecordingWindowManager>();
    }
    void TearDown() override {
        Storage::reset();
        Window::reset();
        prefs_.reset();
        loop_.runUntilIdle();
        (void)std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    void store(const std::string& key, const std::string& text) {
        (void)prefs_->setString(key, text);
        loop_.runUntilIdle();
    }
    void restore() {
        auto f = Window::ensureInitialized(wm_);
        loop_.runUntilIdle();
        f.get();
    }

    platform::TestEventLoop loop_;
    std::string dir_;
    std::shared_ptr<platform::FilePreferences> prefs_;
    std::shared_ptr<RecordingWindowManager> wm_;
};

}  // namespace

TEST_F(WindowTest, FirstStartOpensCentredAtTheDefaultSize) {
    restore();
    EXPECT_EQ(wm_->size, (WindowSize{1440, 900}));
    EXPECT_TRUE(wm_->options.center);
    EXPECT_FALSE(wm_->options.fullScreen);
    EXPECT_EQ(wm_->options.minimumSize, (WindowSize{900, 600}));
    EXPECT_FALSE(wm_->position);
    EXPECT_EQ(wm_->calls, (std::vector<std::string>{"init", "ready", "size", "center", "minimum", "windowed",
                                                    "minimum", "show", "focus"}));
    EXPECT_FALSE(Window::fullscreen());
}

TEST_F(WindowTest, SmallSavedSizesAreRaisedToTheMinimum) {
    struct Case {
        const char* saved;
        WindowSize opened;
    };
    const Case cases[] = {
        {"{\"width\":800.0,\"height\":500.0}", {900, 600}},
        {"{\"width\":1000.0,\"height\":500.0}", {1000, 600}},
        {"{\"width\":1600.5,\"height\":1000.0}", {1600.5, 1000}},
    };
    for (const auto& c : cases) {
        store(kWindowSizeKey, c.saved);
        wm_ = std::make_shared<RecordingWindowManager>();
        restore();
        EXPECT_EQ(wm_->size, c.opened) << c.saved;
    }
}

TEST_F(WindowTest, SavedPositionOpensUncentredAtTopAndLeft) {
    store(kWindowPositionKey, "{\"left\":120.0,\"right\":null,\"top\":300.0,\"bottom\":null,\"center\":null}");
    restore();
    EXPECT_FALSE(wm_->options.center);
    ASSERT_TRUE(wm_->position);
    EXPECT_EQ(*wm_->position, (WindowPoint{300, 120}));  // x from "top", y from "left"
}

TEST_F(WindowTest, NullCoordinatesCountAsZero) {
    store(kWindowPositionKey, "{\"left\":null,\"right\":null,\"top\":40.0,\"bottom\":null,\"center\":null}");
    restore();
    ASSERT_TRUE(wm_->position);
    EXPECT_EQ(*wm_->position, (WindowPoint{40, 0}));
}

TEST_F(WindowTest, UnreadableGeometryIsIgnored) {
    const char* sizes[] = {"not json", "[]", "{\"width\":\"wide\",\"height\":1}", "{\"width\":-5,\"height\":700}", ""};
    for (const char* s : sizes) {
        store(kWindowSizeKey, s);
        store(kWindowPositionKey, "{\"left\":\"up\",\"top\":1}");
        wm_ = std::make_shared<RecordingWindowManager>();
        restore();
        EXPECT_EQ(wm_->size, (WindowSize{1440, 900})) << s;
        EXPECT_TRUE(wm_->options.center) << s;
        EXPECT_FALSE(wm_->position) << s;
    }
    (void)prefs_->setBool(kWindowSizeKey, true);  // not even text
    loop_.runUntilIdle();
    wm_ = std::make_shared<RecordingWindowManager>();
    restore();
    EXPECT_EQ(wm_->size, (WindowSize{1440, 900}));
}

TEST_F(WindowTest, APositionOffEveryDisplayIsIgnored) {
    store(kWindowPositionKey, "{\"left\":100.0,\"right\":null,\"top\":5000.0,\"bottom\":null,\"center\":null}");
    restore();
    EXPECT_TRUE(wm_->options.center);
    EXPECT_FALSE(wm_->position);
    // Partly off screen but still reachable: kept.
    store(kWindowPositionKey, "{\"left\":100.0,\"right\":null,\"top\":-200.0,\"bottom\":null,\"center\":null}");
    wm_ = std::make_shared<RecordingWindowManager>();
    restore();
    ASSERT_TRUE(wm_->position);
    EXPECT_EQ(*wm_->position, (WindowPoint{-200, 100}));
    // On the second display.
    store(kWindowPositionKey, "{\"left\":100.0,\"right\":null,\"top\":2500.0,\"bottom\":null,\"center\":null}");
    wm_ = std::make_shared<RecordingWindowManager>();
    wm_->screens.push_back({1920, 0, 1920, 1080});
    restore();
    ASSERT_TRUE(wm_->position);
}

TEST_F(WindowTest, FullScreenIsRestoredAndStateIsReset) {
    (void)prefs_->setBool(kFullscreenKey, true);
    loop_.runUntilIdle();
    wm_->maximized = true;
    wm_->minimized = true;
    restore();
    EXPECT_TRUE(Window::fullscreen());
    EXPECT_TRUE(wm_->options.fullScreen);
    EXPECT_EQ(wm_->calls, (std::vector<std::string>{"init", "ready", "unmaximize", "restore", "size", "center",
                                                    "minimum", "fullscreen", "minimum", "show", "focus"}));
}

TEST_F(WindowTest, MovesAndResizesAreStoredByTheRules) {
    restore();
    auto prefs = Window::preferences();
    prefs->recordMove(false, {300, 120});
    prefs->recordResize(false, {1200, 800});
    loop_.runUntilIdle();
    EXPECT_EQ(prefs_->getString(kWindowPositionKey),
              std::optional<std::string>("{\"left\":120.0,\"right\":null,\"top\":300.0,\"bottom\":null,\"center\":null}"));
    EXPECT_EQ(prefs_->getString(kWindowSizeKey), std::optional<std::string>("{\"width\":1200.0,\"height\":800.0}"));
    EXPECT_EQ(prefs_->getBool(kFullscreenKey), std::optional<bool>(false));

    // With the flag set: no resize is stored, and a move only while the
    // position did not change.
    prefs->recordResize(true, {500, 500});
    prefs->recordMove(true, {10, 10});
    loop_.runUntilIdle();
    EXPECT_EQ(prefs_->getString(kWindowSizeKey), std::optional<std::string>("{\"width\":1200.0,\"height\":800.0}"));
    EXPECT_EQ(prefs->windowPosition()->top, std::optional<double>(300));
    EXPECT_EQ(prefs_->getBool(kFullscreenKey), std::optional<bool>(true));
    prefs->recordMove(true, {300, 120});
    loop_.runUntilIdle();
    EXPECT_EQ(prefs->windowPosition()->top, std::optional<double>(300));
}

TEST_F(WindowTest, FullScreenMoveWithNothingStoredIsStored) {
    restore();
    Window::preferences()->recordMove(true, {7, 8});
    loop_.runUntilIdle();
    ASSERT_TRUE(Window::position());
    EXPECT_EQ(Window::position()->offset(), (WindowPoint{7, 8}));
}

TEST(WindowPosition, JsonForm) {
    WindowPosition p;
    p.top = 3;
    p.left = 4.5;
    EXPECT_EQ(p.toJsonText(), "{\"left\":4.5,\"right\":null,\"top\":3.0,\"bottom\":null,\"center\":null}");
    EXPECT_EQ(WindowPosition::fromJsonText(p.toJsonText()), p);
    EXPECT_EQ(WindowPosition().offset(), (WindowPoint{0, 0}));
    EXPECT_FALSE(WindowPosition::fromJsonText("[1]"));
}
