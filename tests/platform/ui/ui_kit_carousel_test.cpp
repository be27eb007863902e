// The carousel with real widgets under the test display: keys, arrows,
// accessible names, and the auto-advance on the loop's virtual clock.
#define HANDY_USE_UNSTABLE_API
#include <handy.h>

#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "platform/ui/carousel/carousel.h"
#include "platform/ui/desktop_preferences.h"
#include "platform/ui/provider_binding.h"
#include "tests/platform/ui/ui_kit_widgets.h"
#include "tests/platform/ui/ui_test_support.h"

namespace {

using platform::Carousel;
using quorvane::testing::accessibleName;
using quorvane::testing::widgetsNamed;

class CarouselTest : public UiTest {
protected:
    CarouselTest() { g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr); }
    ~CarouselTest() override { g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr); }

    Carousel& make(Carousel::Options options, int count = 5) {
        // Moves land at once: libhandy animates on real frame time.
        options.transitionMs = 0;
        auto* c = Gtk::make_managed<Carousel>(options);
        std::vector<Gtk::Widget*> pages;
        for (int i = 0; i < count; ++i) {
            auto* l = Gtk::make_managed<Gtk::Label>("Page " + std::to_string(i + 1));
            l->set_size_request(300, 160);
            pages.push_back(l);
        }
        c->setPages(pages);
        c->signalPageChanged().connect([this](std::size_t i) { changes.push_back(i); });
        content->pack_start(*c, Gtk::PACK_EXPAND_WIDGET);
        c->show_all();
        pump();
        return *c;
    }

    Gtk::Widget& strip(Carousel& c) { return *widgetsNamed(&c, "carousel-pages").at(0); }

    void crossing(Carousel& c, GdkEventType type, GdkNotifyType detail = GDK_NOTIFY_ANCESTOR) {
        Gtk::Widget* area = widgetsNamed(&c, "carousel-hover-area").at(0);
        GdkEvent* e = gdk_event_new(type);
        e->crossing.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area->gobj())));
        e->crossing.detail = detail;
        e->crossing.mode = GDK_CROSSING_NORMAL;
        gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(area->gobj(), e);
        gdk_event_free(e);
        pump();
    }

    void wait(std::chrono::milliseconds d) {
        loop.advance(d);
        pump();
    }

    std::vector<std::size_t> changes;
};

TEST_F(CarouselTest, LeftAndRightKeysMoveAndStopAtTheEndsWithoutWrap) {
    Carousel& c = make({});
    strip(c).grab_focus();
    pump();
    ASSERT_TRUE(strip(c).has_focus());
    const std::vector<std::pair<guint, std::size_t>> steps = {
        {GDK_KEY_Right, 1}, {GDK_KEY_Right, 2}, {GDK_KEY_Left, 1}, {GDK_KEY_Right, 2},
        {GDK_KEY_Right, 3}, {GDK_KEY_Right, 4}, {GDK_KEY_Right, 4}, {GDK_KEY_KP_Left, 3},
    };
    for (const auto& [keyval, page] : steps) {
        key(keyval);
        EXPECT_EQ(c.currentPage(), page) << gdk_keyval_name(keyval);
    }
    EXPECT_EQ(changes, (std::vector<std::size_t>{1, 2, 1, 2, 3, 4, 3}));
    // The strip itself shows the page: libhandy's own position follows.
    EXPECT_TRUE(strip(c).has_focus());
}

TEST_F(CarouselTest, HomeAndEndGoToTheEndsWrapOrNot) {
    for (bool wrap : {false, true}) {
        changes.clear();
        Carousel& c = make({.wrapAround = wrap, .initialPage = 2});
        strip(c).grab_focus();
        pump();
        key(GDK_KEY_End);
        EXPECT_EQ(c.currentPage(), 4u);
        key(GDK_KEY_End);
        key(GDK_KEY_Home);
        EXPECT_EQ(c.currentPage(), 0u);
        key(GDK_KEY_KP_End);
        EXPECT_EQ(c.currentPage(), 4u);
        EXPECT_EQ(changes, (std::vector<std::size_t>{4, 0, 4})) << wrap;
        content->remove(c);
    }
}

TEST_F(CarouselTest, APageReachedInTheStripItselfIsReported) {
    Carousel& c = make({});
    // Where a swipe or the scroll wheel would leave it.
    auto* hdy = HDY_CAROUSEL(strip(c).gobj());
    hdy_carousel_scroll_to_full(hdy, c.pageWidget(3).gobj(), 0);
    pump();
    EXPECT_EQ(c.currentPage(), 3u);
    EXPECT_EQ(changes, (std::vector<std::size_t>{3}));
    EXPECT_EQ(accessibleName(strip(c)), "Photo 4 of 5");
    // Our own moves are announced once, not again when the strip settles.
    c.goTo(1);
    pump();
    EXPECT_EQ(changes, (std::vector<std::size_t>{3, 1}));
    EXPECT_DOUBLE_EQ(hdy_carousel_get_position(hdy), 1.0);
}

TEST_F(CarouselTest, WrapAroundGoesPastTheEnds) {
    Carousel::Options o;
    o.wrapAround = true;
    Carousel& c = make(o, 3);
    strip(c).grab_focus();
    key(GDK_KEY_Left);
    EXPECT_EQ(c.currentPage(), 2u);
    key(GDK_KEY_Right);
    EXPECT_EQ(c.currentPage(), 0u);
    EXPECT_TRUE(c.previousButton().get_sensitive());
    EXPECT_EQ(changes, (std::vector<std::size_t>{2, 0}));
}

TEST_F(CarouselTest, ArrowsMoveAndAreDisabledAtTheEnds) {
    Carousel& c = make({}, 3);
    EXPECT_TRUE(c.previousButton().get_visible());
    EXPECT_FALSE(c.previousButton().get_sensitive());
    EXPECT_TRUE(c.nextButton().get_sensitive());
    c.nextButton().clicked();
    c.nextButton().clicked();
    pump();
    EXPECT_EQ(c.currentPage(), 2u);
    EXPECT_FALSE(c.nextButton().get_sensitive());
    EXPECT_TRUE(c.previousButton().get_sensitive());
    EXPECT_EQ(accessibleName(c.previousButton()), "Previous");
    EXPECT_EQ(accessibleName(c.nextButton()), "Next");
    EXPECT_TRUE(widgetsNamed(&c, "carousel-dots").at(0)->get_visible());
}

TEST_F(CarouselTest, OnePageShowsNoArrowsOrDots) {
    Carousel& c = make({}, 1);
    EXPECT_FALSE(c.previousButton().get_visible());
    EXPECT_FALSE(c.nextButton().get_visible());
    EXPECT_FALSE(widgetsNamed(&c, "carousel-dots").at(0)->get_visible());
    c.next();
    EXPECT_EQ(c.currentPage(), 0u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(CarouselTest, PagesAreNamedByPositionAndTheStripNamesTheCurrentOne) {
    Carousel& c = make({}, 5);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(accessibleName(c.pageWidget(i)), "Photo " + std::to_string(i + 1) + " of 5");
    EXPECT_EQ(accessibleName(strip(c)), "Photo 1 of 5");
    c.goTo(1);
    EXPECT_EQ(accessibleName(strip(c)), "Photo 2 of 5");

    Carousel::Options o;
    o.pageName = [](std::size_t i, std::size_t n) {
        return "Case photo " + std::to_string(i + 1) + " of " + std::to_string(n) + (i == 0 ? ", buccal view" : "");
    };
    o.initialPage = 7;
    Carousel& named = make(o, 3);
    EXPECT_EQ(named.currentPage(), 2u);  // clamped into the pages
    EXPECT_EQ(accessibleName(named.pageWidget(0)), "Case photo 1 of 3, buccal view");
    EXPECT_EQ(accessibleName(strip(named)), "Case photo 3 of 3");
}

TEST_F(CarouselTest, AutoAdvancePausesOnHoverAndFocusAndStartsOverAtTheEnd) {
    Carousel::Options o;
    o.autoAdvance = std::chrono::seconds(4);
    Carousel& c = make(o, 3);
    ASSERT_TRUE(c.autoAdvanceRunning());
    wait(std::chrono::milliseconds(3999));
    EXPECT_EQ(c.currentPage(), 0u);
    wait(std::chrono::milliseconds(1));
    EXPECT_EQ(c.currentPage(), 1u);

    crossing(c, GDK_ENTER_NOTIFY);
    EXPECT_TRUE(c.autoAdvancePaused());
    wait(std::chrono::seconds(12));
    EXPECT_EQ(c.currentPage(), 1u);
    // Moving onto an arrow is still over the carousel.
    crossing(c, GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR);
    wait(std::chrono::seconds(8));
    EXPECT_EQ(c.currentPage(), 1u);
    crossing(c, GDK_LEAVE_NOTIFY);
    EXPECT_FALSE(c.autoAdvancePaused());
    // A full interval after the pointer left, not at once.
    wait(std::chrono::seconds(3));
    EXPECT_EQ(c.currentPage(), 1u);
    wait(std::chrono::seconds(1));
    EXPECT_EQ(c.currentPage(), 2u);

    strip(c).grab_focus();
    pump();
    EXPECT_TRUE(c.autoAdvancePaused());
    wait(std::chrono::seconds(12));
    EXPECT_EQ(c.currentPage(), 2u);
    below->grab_focus();
    pump();
    wait(std::chrono::seconds(4));
    EXPECT_EQ(c.currentPage(), 0u);  // past the last page it starts over
    EXPECT_EQ(changes, (std::vector<std::size_t>{1, 2, 0}));
}

TEST_F(CarouselTest, ReducedMotionStopsTheAutoAdvance) {
    platform::ProviderContainer container;
    platform::ProviderScope::attach(*window, container);
    Carousel::Options o;
    o.autoAdvance = std::chrono::seconds(4);
    Carousel& c = make(o, 3);
    ASSERT_TRUE(c.autoAdvanceRunning());
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    pump();
    EXPECT_FALSE(c.autoAdvanceRunning());
    wait(std::chrono::seconds(20));
    EXPECT_EQ(c.currentPage(), 0u);
    // Keys still move it, without animation.
    strip(c).grab_focus();
    key(GDK_KEY_Right);
    EXPECT_EQ(c.currentPage(), 1u);
    g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
    pump();
    EXPECT_TRUE(c.autoAdvanceRunning());
}

TEST_F(CarouselTest, DestroyedWhileItsTimerRunsLeavesNothingBehind) {
    Carousel::Options o;
    o.autoAdvance = std::chrono::seconds(1);
    Carousel& c = make(o, 3);
    content->remove(c);
    pump();
    wait(std::chrono::seconds(5));
    EXPECT_TRUE(changes.empty());
}

TEST_F(CarouselTest, Screenshots) {
    window->resize(640, 360);
    Carousel::Options o;
    o.wrapAround = true;
    Carousel& c = make(o, 5);
    c.goTo(1);
    quorvane::testing::screenshotsLightAndDark(*window, loop, "ui_kit_carousel", [this] { pump(); });
}

}  // namespace
