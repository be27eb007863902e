#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "ui_test_support.h"

using platform::SnackbarClosedReason;

namespace {

platform::SnackbarOptions message(std::string text, platform::Duration duration = std::chrono::seconds(4)) {
    platform::SnackbarOptions o;
    o.message = std::move(text);
    o.duration = duration;
    return o;
}

class SnackbarTest : public UiTest {
protected:
    SnackbarTest() {
        // The root host wraps the window's content; an inner one wraps a pane.
        content->remove(*below);
        rootHost = Gtk::make_managed<platform::SnackbarHost>();
        inner = Gtk::make_managed<platform::SnackbarHost>();
        auto* pane = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        pane->pack_start(*below);
        inner->add(*pane);
        rootHost->add(*inner);
        content->pack_start(*rootHost);
        window->show_all();
        pump();
    }
    SnackbarClosedReason reason(const std::shared_ptr<platform::SnackbarController>& c) {
        pump();
        EXPECT_TRUE(c->closed().isReady());
        return c->closed().get();
    }
    platform::SnackbarHost* rootHost = nullptr;
    platform::SnackbarHost* inner = nullptr;
};

// 0xRRGGBB of one pixel as the X server holds it (what was last painted).
unsigned pixelOnScreen(Gtk::Window& window, int x, int y) {
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(window.gobj())), x, y, 1, 1);
    if (!pb) return 0;
    const guchar* p = gdk_pixbuf_get_pixels(pb);
    const unsigned rgb = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
    g_object_unref(pb);
    return rgb;
}

// Lets the frame clock paint what is invalid, without invalidating anything.
void paintInvalid(Gtk::Window& window, platform::TestEventLoop& loop) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    int painted = 0;
    gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* p) { ++*p; }), &painted);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    quorvane::viewtest::runUntil(loop, [&]() { return painted > 0; });
    g_signal_handler_disconnect(clock, id);
}

TEST_F(SnackbarTest, ClosingRepaintsWhereItsShadowFell) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(".quorvane-snackbar { box-shadow: 0 10px 6px black; }");
    Gtk::StyleContext::add_provider_for_screen(window->get_screen(), css, GTK_STYLE_PROVIDER_PRIORITY_USER);
    quorvane::viewtest::paintFrames(*window, loop, 2);
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window->gobj()));
    GdkPixbuf* before = gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
    ASSERT_NE(before, nullptr);

    auto c = rootHost->showSnackbar(message("Saved"));
    pump();
    quorvane::viewtest::paintFrames(*window, loop, 1);
    Gtk::Widget* bar = rootHost->currentWidget();
    ASSERT_NE(bar, nullptr);
    int x = 0, y = 0;
    const Gtk::Allocation a = bar->get_allocation();
    ASSERT_TRUE(bar->translate_coordinates(*window, a.get_width() / 2, a.get_height() + 8, x, y));
    const auto pixelBefore = [&](int px, int py) {
        const guchar* p = gdk_pixbuf_get_pixels(before) + py * gdk_pixbuf_get_rowstride(before) +
                          px * gdk_pixbuf_get_n_channels(before);
        return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
    };
    // A point of the same row far from the bar: the background as it is at
    // each moment. Another program's window taking the display's focus
    // changes the whole window's look between two pictures.
    const int farX = 1;
    ASSERT_EQ(pixelBefore(farX, y), pixelBefore(x, y)) << "the far point should show the same background";
    g_object_unref(before);
    ASSERT_NE(pixelOnScreen(*window, x, y), pixelOnScreen(*window, farX, y)) << "the shadow should fall below the bar";

    loop.advance(std::chrono::seconds(4));
    EXPECT_EQ(reason(c), SnackbarClosedReason::timeout);
    paintInvalid(*window, loop);
    EXPECT_EQ(pixelOnScreen(*window, x, y), pixelOnScreen(*window, farX, y));
    Gtk::StyleContext::remove_provider_for_screen(window->get_screen(), css);
}

TEST_F(SnackbarTest, NearestAndRootHosts) {
    EXPECT_EQ(platform::SnackbarHost::of(*below), inner);
    EXPECT_EQ(platform::SnackbarHost::of(*inner), inner);
    EXPECT_EQ(platform::SnackbarHost::of(*content), nullptr);
    EXPECT_EQ(platform::SnackbarHost::root(), rootHost);
}

TEST_F(SnackbarTest, ClosesAfterItsDuration) {
    auto c = rootHost->showSnackbar(message("Saved", std::chrono::seconds(6)));
    pump();
    EXPECT_EQ(rootHost->currentMessage(), "Saved");
    ASSERT_NE(rootHost->currentWidget(), nullptr);
    AtkObject* a = gtk_widget_get_accessible(rootHost->currentWidget()->gobj());
    EXPECT_EQ(atk_object_get_role(a), ATK_ROLE_NOTIFICATION);
    EXPECT_STREQ(atk_object_get_name(a), "Saved");
    loop.advance(std::chrono::milliseconds(5999));
    EXPECT_FALSE(c->closed().isReady());
    loop.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(reason(c), SnackbarClosedReason::timeout);
    EXPECT_EQ(rootHost->currentMessage(), "");
}

TEST_F(SnackbarTest, OneAtATimeInOrder) {
    auto a = rootHost->showSnackbar(message("first"));
    auto b = rootHost->showSnackbar(message("second"));
    pump();
    EXPECT_EQ(rootHost->currentMessage(), "first");
    EXPECT_EQ(rootHost->waitingCount(), 1u);
    loop.advance(std::chrono::seconds(4));
    EXPECT_EQ(reason(a), SnackbarClosedReason::timeout);
    EXPECT_EQ(rootHost->currentMessage(), "second");
    // The second one's time starts when it shows.
    loop.advance(std::chrono::milliseconds(3999));
    EXPECT_FALSE(b->closed().isReady());
    loop.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(reason(b), SnackbarClosedReason::timeout);
}

// A bar's key is on it whenever it shows: at once, or after waiting its turn.
TEST_F(SnackbarTest, AKeyedBarCarriesItsKeyAlsoAfterWaiting) {
    auto keyed = [](std::string text, std::string key) {
        auto o = message(std::move(text));
        o.name = std::move(key);
        return o;
    };
    auto first = rootHost->showSnackbar(keyed("first", "first-notice"));
    auto plain = rootHost->showSnackbar(message("plain"));
    auto waiting = rootHost->showSnackbar(keyed("waiting", "waiting-notice"));
    pump();
    ASSERT_NE(rootHost->currentWidget(), nullptr);
    EXPECT_EQ(rootHost->currentWidget()->get_name(), "first-notice");
    EXPECT_EQ(waiting->widget(), nullptr);
    loop.advance(std::chrono::seconds(4));
    pump();
    EXPECT_EQ(rootHost->currentMessage(), "plain");
    EXPECT_NE(rootHost->currentWidget()->get_name(), "first-notice");
    loop.advance(std::chrono::seconds(4));
    pump();
    ASSERT_EQ(rootHost->currentMessage(), "waiting");
    ASSERT_NE(waiting->widget(), nullptr);
    EXPECT_EQ(waiting->widget()->get_name(), "waiting-notice");
    EXPECT_EQ(rootHost->currentWidget(), waiting->widget());
}

TEST_F(SnackbarTest, HideCurrentThenShowNext) {
    auto a = rootHost->showSnackbar(message("old"));
    rootHost->hideCurrentSnackbar();
    auto b = rootHost->showSnackbar(message("new"));
    EXPECT_EQ(reason(a), SnackbarClosedReason::hide);
    EXPECT_EQ(rootHost->currentMessage(), "new");
    rootHost->removeCurrentSnackbar();
    EXPECT_EQ(reason(b), SnackbarClosedReason::remove);
}

TEST_F(SnackbarTest, ClearRemovesAll) {
    auto a = rootHost->showSnackbar(message("a"));
    auto b = rootHost->showSnackbar(message("b"));
    auto c = rootHost->showSnackbar(message("c"));
    rootHost->clearSnackbars();
    EXPECT_EQ(reason(a), SnackbarClosedReason::remove);
    EXPECT_EQ(reason(b), SnackbarClosedReason::remove);
    EXPECT_EQ(reason(c), SnackbarClosedReason::remove);
    EXPECT_EQ(rootHost->currentMessage(), "");
    EXPECT_EQ(rootHost->waitingCount(), 0u);
}

TEST_F(SnackbarTest, ActionRunsAndCloses) {
    int ran = 0;
    auto options = message("Deleted");
    options.actionLabel = "Undo";
    options.onAction = [&] { ++ran; };
    auto c = inner->showSnackbar(options);
    pump();
    Gtk::Button* action = nullptr;
    for (Gtk::Widget* w : dynamic_cast<Gtk::Box*>(inner->currentWidget())->get_children())
        if (auto* b = dynamic_cast<Gtk::Button*>(w)) action = b;
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->get_label(), "Undo");
    action->clicked();
    EXPECT_EQ(reason(c), SnackbarClosedReason::action);
    EXPECT_EQ(ran, 1);
}

TEST_F(SnackbarTest, ClosingAWaitingOneDropsIt) {
    auto a = rootHost->showSnackbar(message("a"));
    auto b = rootHost->showSnackbar(message("b"));
    b->close();
    EXPECT_EQ(reason(b), SnackbarClosedReason::dismiss);
    loop.advance(std::chrono::seconds(4));
    EXPECT_EQ(reason(a), SnackbarClosedReason::timeout);
    EXPECT_EQ(rootHost->currentMessage(), "");
}

// Banners: one at a time across the top, staying until hidden; a button
// that hides its own banner brings the next one.
TEST_F(SnackbarTest, BannersShowOneAtATimeUntilHidden) {
    int later = 0;
    platform::BannerOptions first;
    first.message = "Version 2 is available.";
    first.actions.push_back({"Later", false, "banner-later", [&] {
                                 ++later;
                                 rootHost->hideCurrentBanner();
                             }});
    platform::BannerOptions second;
    second.message = "Save your work.";
    rootHost->showBanner(first);
    rootHost->showBanner(second);
    pump();
    EXPECT_EQ(rootHost->currentBannerMessage(), "Version 2 is available.");
    ASSERT_NE(rootHost->currentBannerWidget(), nullptr);
    EXPECT_EQ(rootHost->currentBannerWidget()->get_valign(), Gtk::ALIGN_START);
    loop.advance(std::chrono::minutes(10));  // no time-out
    EXPECT_EQ(rootHost->currentBannerMessage(), "Version 2 is available.");
    Gtk::Button* button = nullptr;
    for (Gtk::Widget* w : dynamic_cast<Gtk::Box*>(rootHost->currentBannerWidget())->get_children())
        if (auto* b = dynamic_cast<Gtk::Button*>(w)) button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->get_name(), "banner-later");
    button->clicked();
    pump();
    EXPECT_EQ(later, 1);
    EXPECT_EQ(rootHost->currentBannerMessage(), "Save your work.");
    // A snackbar meanwhile is independent of the banner.
    auto c = rootHost->showSnackbar(message("Saved"));
    pump();
    EXPECT_EQ(rootHost->currentMessage(), "Saved");
    EXPECT_EQ(rootHost->currentBannerMessage(), "Save your work.");
    rootHost->hideCurrentBanner();
    pump();
    EXPECT_EQ(rootHost->currentBannerMessage(), "");
    EXPECT_EQ(rootHost->currentBannerWidget(), nullptr);
}

}  // namespace
