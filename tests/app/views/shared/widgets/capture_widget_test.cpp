// Capturing one boundary at the display's scale (the program runs with
// GDK_SCALE=2).
#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/views/shared/widgets/capture_widget.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

std::pair<int, int> pngSize(const std::vector<std::uint8_t>& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
    std::pair<int, int> size{pb ? gdk_pixbuf_get_width(pb) : 0, pb ? gdk_pixbuf_get_height(pb) : 0};
    g_object_unref(loader);
    return size;
}

}  // namespace

TEST(CaptureWidget, ABoundaryAtScaleTwoGivesTwiceItsPixels) {
    uitest::ensureGtk();
    platform::TestEventLoop loop;
    CaptureBoundaryKey key;
    Gtk::Window window;
    auto* boundary = Gtk::make_managed<CaptureBoundary>(key);
    auto* content = Gtk::make_managed<Gtk::Label>("marks");
    content->set_size_request(300, 200);
    boundary->add(*content);
    boundary->set_halign(Gtk::ALIGN_START);
    boundary->set_valign(Gtk::ALIGN_START);
    window.add(*boundary);
    window.show_all();
    uitest::pumpGtk();
    ASSERT_EQ(window.get_scale_factor(), 2);
    auto png = captureWidget(key);
    loop.runUntilIdle();
    ASSERT_TRUE(png.isReady());
    ASSERT_TRUE(png.get().has_value());
    EXPECT_EQ(pngSize(*png.get()), std::make_pair(600, 400));
}

TEST(CaptureWidget, AKeyWithoutAMountedBoundaryRaises) {
    uitest::ensureGtk();
    platform::TestEventLoop loop;
    CaptureBoundaryKey key;
    auto none = captureWidget(key);
    loop.runUntilIdle();
    EXPECT_THROW(none.get(), std::logic_error);
    {
        CaptureBoundary unshown(key);
        auto offScreen = captureWidget(key);
        loop.runUntilIdle();
        EXPECT_THROW(offScreen.get(), std::logic_error);
    }
    EXPECT_EQ(key.boundary(), nullptr);
}
