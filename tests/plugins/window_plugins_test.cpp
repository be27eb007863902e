// Window management, screen geometry and file drop against a real window
// under the test display.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "embedding/app/clients/screen_client.h"
#include "embedding/app/errors.h"
#include "embedding/channel_names.h"
#include "embedding/app/clients/window_manager_client.h"
#include "plugin_harness.h"
#include "plugins/file_drop/file_drop_plugin.h"
#include "plugins/screen/screen_plugin.h"
#include "plugins/window_manager/window_manager_plugin.h"

namespace {

class WindowPluginsTest : public ::testing::Test {
protected:
    WindowPluginsTest() {
        plugins::registerWindowManagerPlugin(h.registrar);
        plugins::registerScreenPlugin(h.registrar);
    }

    template <class T>
    auto value(platform::Future<T> f) {
        EXPECT_TRUE(h.settle(f));
        if constexpr (std::is_void_v<T>)
            f.get();
        else
            return f.get();
    }

    GdkMonitor* firstMonitor() { return gdk_display_get_monitor(gdk_display_get_default(), 0); }

    PluginHarness h{true};
    embedding::WindowManagerClient wm{h.app.get()};
    embedding::ScreenClient screen{h.app.get()};
};

TEST_F(WindowPluginsTest, SizeIsReadAndSet) {
    EXPECT_EQ(value(wm.getSize()), (embedding::Size{800, 600}));
    value(wm.setSize({640, 480}));
    EXPECT_TRUE(h.waitUntil([&] { return value(wm.getSize()) == embedding::Size{640, 480}; }));
}

TEST_F(WindowPluginsTest, MinimumSizeHoldsAgainstSmallerRequests) {
    value(wm.setMinimumSize({700, 500}));
    value(wm.setSize({300, 200}));
    // The request is clamped to the minimum.
    EXPECT_TRUE(h.waitUntil([&] { return value(wm.getSize()) == embedding::Size{700, 500}; }));
}

TEST_F(WindowPluginsTest, PositionIsSetAndMoveIsNotified) {
    std::vector<embedding::WindowEvent> events;
    wm.setListener([&](embedding::WindowEvent e) { events.push_back(e); });
    value(wm.setPosition({40, 30}));
    EXPECT_TRUE(h.waitUntil([&] { return value(wm.getPosition()) == embedding::Point{40, 30}; }));
    EXPECT_TRUE(h.waitUntil([&] {
        return std::find(events.begin(), events.end(), embedding::WindowEvent::moved) != events.end();
    }));
    value(wm.setSize({500, 400}));
    EXPECT_TRUE(h.waitUntil([&] {
        return std::find(events.begin(), events.end(), embedding::WindowEvent::resized) != events.end();
    }));
}

TEST_F(WindowPluginsTest, CenterPutsTheWindowInTheMiddleOfTheDisplay) {
    GdkRectangle area;
    gdk_monitor_get_workarea(firstMonitor(), &area);
    value(wm.setSize({400, 300}));
    EXPECT_TRUE(h.waitUntil([&] { return value(wm.getSize()) == embedding::Size{400, 300}; }));
    value(wm.center());
    embedding::Point expected{double(area.x + (area.width - 400) / 2), double(area.y + (area.height - 300) / 2)};
    EXPECT_TRUE(h.waitUntil([&] { return value(wm.getPosition()) == expected; }));
}

TEST_F(WindowPluginsTest, StatesAndVisibility) {
    EXPECT_TRUE(value(wm.isVisible()));
    EXPECT_FALSE(value(wm.isFullScreen()));
    EXPECT_FALSE(value(wm.isMinimized()));
    value(wm.show());
    value(wm.focus());
    value(wm.setFullScreen(false));
}

TEST_F(WindowPluginsTest, BadArgumentsAreRefused) {
    embedding::PlatformChannel raw(embedding::channels::kWindowManager, h.app.get());
    for (const auto& [method, args] : std::vector<std::pair<std::string, embedding::Json>>{
             {"setSize", embedding::Json{{"width", "wide"}}},
             {"setSize", embedding::Json{{"width", -5}, {"height", 10}}},
             {"setPosition", embedding::Json::object()},
             {"setMinimumSize", embedding::Json()}}) {
        auto f = raw.invokeMethod(method, args);
        ASSERT_TRUE(h.settle(f));
        EXPECT_THROW(f.get(), embedding::PlatformError) << method << " " << args.dump();
    }
}

TEST_F(WindowPluginsTest, ScreenReportsTheMonitorsOfTheDisplay) {
    auto displays = value(screen.allDisplays());
    GdkDisplay* display = gdk_display_get_default();
    ASSERT_EQ(displays.size(), size_t(gdk_display_get_n_monitors(display)));
    GdkRectangle geometry;
    gdk_monitor_get_geometry(firstMonitor(), &geometry);
    EXPECT_EQ(displays[0].bounds, (embedding::Rect{double(geometry.x), double(geometry.y), double(geometry.width),
                                                   double(geometry.height)}));
    EXPECT_GE(displays[0].scaleFactor, 1);
    auto primary = value(screen.primaryDisplay());
    EXPECT_TRUE(primary.primary);
    EXPECT_GT(primary.bounds.width, 0);
}

TEST_F(WindowPluginsTest, ScreenReportsThePointer) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_device_warp(pointer, gdk_screen_get_default(), 123, 45);
    EXPECT_TRUE(h.waitUntil([&] { return value(screen.cursorScreenPoint()) == embedding::Point{123, 45}; }));
}

TEST(FileDropPluginTest, OnlyLocalFilesArePassedOn) {
    EXPECT_EQ(plugins::localPathsFromUris({"file:///tmp/a%20b.png", "https://example.org/x.png", "not a uri",
                                           "file:///home/m/%C3%A9.jpg"}),
              (std::vector<std::string>{"/tmp/a b.png", "/home/m/é.jpg"}));
    EXPECT_TRUE(plugins::localPathsFromUris({}).empty());
}

TEST(FileDropPluginTest, TheViewBecomesADropTargetForFiles) {
    PluginHarness h{true};
    plugins::registerFileDropPlugin(h.registrar);
    GtkTargetList* targets = gtk_drag_dest_get_target_list(h.view);
    ASSERT_NE(targets, nullptr);
    guint info = 0;
    EXPECT_TRUE(gtk_target_list_find(targets, gdk_atom_intern_static_string("text/uri-list"), &info));
    // Gone with the view's plug-ins.
    h.native->shutdown();
    EXPECT_EQ(gtk_drag_dest_get_target_list(h.view), nullptr);
}

}  // namespace
