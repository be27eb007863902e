// Renders the sheet and the pull-to-refresh states in the light and the dark
// style, into QUORVANE_SCREENSHOT_DIR when that is set, for a person to look
// at.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <cstdlib>
#include <string>

#include "platform/ui/capture.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/pull_to_refresh.h"
#include "tests/platform/ui/pointer_events.h"
#include "tests/platform/ui/refresh_test_support.h"
#include "ui_test_support.h"

namespace {

// The mean brightness (0..255) of a captured image's pixels inside a box.
double brightness(const platform::CapturedImage& image, int x0, int y0, int x1, int y1) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    gdk_pixbuf_loader_write(loader, image.png.data(), image.png.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    double sum = 0;
    int n = 0;
    if (pixbuf) {
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const guchar* p = pixels + y * stride + x * channels;
                sum += (p[0] + p[1] + p[2]) / 3.0;
            }
    }
    g_object_unref(loader);
    return n ? sum / n : 0;
}

class GalleryTest : public UiTest, public ::testing::WithParamInterface<bool> {
protected:
    GalleryTest() {
        GtkSettings* settings = gtk_settings_get_default();
        g_object_set(settings, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", dark() ? TRUE : FALSE,
                     nullptr);
        pump();
    }
    ~GalleryTest() override {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    }
    bool dark() const { return GetParam(); }
    std::string name(const std::string& what) const { return what + (dark() ? "-dark" : "-light"); }

    // Captures the window; writes it when asked.
    platform::CapturedImage shoot(const std::string& what) {
        pump();
        auto image = platform::captureWindow(*host);
        EXPECT_TRUE(image.has_value());
        if (!image) return {};
        if (const char* dir = std::getenv("QUORVANE_SCREENSHOT_DIR")) {
            g_mkdir_with_parents(dir, 0755);
            platform::writeCapture(*image, std::string(dir) + "/" + name(what) + ".png");
        }
        return *image;
    }

    // A page of rows behind the sheet.
    void fillPage() {
        for (const char* row : {"Schedule", "Monday 5", "Tuesday 6", "Wednesday 7", "Thursday 8"}) {
            auto* label = Gtk::make_managed<Gtk::Label>(row);
            label->set_xalign(0);
            label->set_margin_start(16);
            content->pack_start(*label, Gtk::PACK_SHRINK);
        }
        content->show_all();
    }
};

TEST_P(GalleryTest, DraggableSheetAtItsSnapPoints) {
    fillPage();
    std::shared_ptr<platform::SheetHandle<int>> handle;
    auto f = platform::showDraggableSheet<int>(
        *below,
        [&](std::shared_ptr<platform::SheetHandle<int>> h) -> Gtk::Widget* {
            handle = h;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            auto* heading = Gtk::make_managed<Gtk::Label>();
            heading->set_markup("<b><big>Monday, 5 January</big></b>");
            heading->set_xalign(0);
            box->pack_start(*heading, Gtk::PACK_SHRINK);
            for (const char* line : {"Riverside Dental · Main St · 08:00–16:00", "Harbour Clinic · off",
                                     "Northgate Practice · 17:00–20:00", "Riverside Dental · on call",
                                     "Southside Orthodontics · 09:00–12:00", "Westfield Dental · off"}) {
                auto* label = Gtk::make_managed<Gtk::Label>(line);
                label->set_xalign(0);
                box->pack_start(*label, Gtk::PACK_SHRINK);
            }
            auto* button = Gtk::make_managed<Gtk::Button>("Mark entire day off");
            box->pack_start(*button, Gtk::PACK_SHRINK);
            return box;
        },
        {"Day details", {0.5, 0.3, 0.85, {}}, true});
    pump();
    auto half = shoot("sheet-half");
    // The sheet's body below its handle is drawn in the style's base colour.
    double body = brightness(half, 300, 400, 340, 420);
    if (dark())
        EXPECT_LT(body, 96);
    else
        EXPECT_GT(body, 200);
    key(GDK_KEY_Up);
    shoot("sheet-high");
    key(GDK_KEY_Escape);
    EXPECT_TRUE(f.isReady());
}

TEST_P(GalleryTest, PullToRefreshPullingAndRefreshingOverAnErrorState) {
    auto* state = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<b>Couldn't load the roadmap</b>");
    auto* message = Gtk::make_managed<Gtk::Label>("Couldn't load the roadmap. Please try again.");
    message->set_line_wrap(true);
    message->set_justify(Gtk::JUSTIFY_CENTER);
    auto* retry = Gtk::make_managed<Gtk::Button>("Try again");
    retry->set_halign(Gtk::ALIGN_CENTER);
    state->pack_start(*heading, Gtk::PACK_SHRINK);
    state->pack_start(*message, Gtk::PACK_SHRINK);
    state->pack_start(*retry, Gtk::PACK_SHRINK);
    quorvane::testing::WaitingRefreshes waits;
    platform::PullToRefresh* control = &waits.addTo(*content, platform::makeCenteredScrollable(*state));
    pump();
    GdkWindow* target = quorvane::testing::viewportWindow(*control);
    for (int i = 0; i < 2; ++i) quorvane::testing::sendSmoothScroll(target, -1);
    shoot("refresh-pulling");
    quorvane::testing::sendSmoothScroll(target, 0, true);
    pump();
    key(GDK_KEY_F5);
    ASSERT_TRUE(control->isRefreshing());
    shoot("refresh-running");
    waits.pending->setValue();
    pump();
    EXPECT_FALSE(control->isRefreshing());
}

INSTANTIATE_TEST_SUITE_P(Styles, GalleryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
