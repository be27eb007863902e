// The motion components side by side, in the light and the dark style, as
// PNGs for a person to look at (QUORVANE_SCREENSHOT_DIR).
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>
#include <cstdio>

#include "motion_test_support.h"
#include "platform/ui/animated_size.h"
#include "platform/ui/scroll_into_view.h"
#include "platform/ui/transform_bin.h"
#include "ui_test_support.h"

using namespace std::chrono_literals;

namespace {

class MotionGalleryTest : public UiTest {
protected:
    // The theme's own transitions would show buttons halfway between the
    // light and the dark style.
    MotionGalleryTest() { g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr); }
    ~MotionGalleryTest() override {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, "gtk-enable-animations",
                     TRUE, nullptr);
    }

    Gtk::Widget* card(const std::string& title, const platform::DrawTransform& t, bool focused = false) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        auto* bin = Gtk::make_managed<platform::TransformBin>();
        auto* button = Gtk::make_managed<Gtk::Button>(title);
        button->set_size_request(120, 56);
        bin->add(*button);
        bin->setTransform(t);
        column->pack_start(*bin, Gtk::PACK_SHRINK);
        char caption[64];
        std::snprintf(caption, sizeof caption, "scale %.2f, lift %d", t.scale, int(std::lround(-t.dy)));
        column->pack_start(*Gtk::make_managed<Gtk::Label>(caption), Gtk::PACK_SHRINK);
        if (focused) focusTarget = button;
        return column;
    }

    void build() {
        content->remove(*below);
        content->set_spacing(16);
        content->set_border_width(16);
        auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
        cards->pack_start(*card("At rest", {}), Gtk::PACK_SHRINK);
        cards->pack_start(*card("Hovered", {1.02, 0.5, 0.5, 0, -2}), Gtk::PACK_SHRINK);
        cards->pack_start(*card("Pressed", {0.88}), Gtk::PACK_SHRINK);
        cards->pack_start(*card("Focused", {1.01}, true), Gtk::PACK_SHRINK);
        content->pack_start(*cards, Gtk::PACK_SHRINK);

        auto* lower = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
        for (int width : {124, 284}) {
            auto* rail = Gtk::make_managed<platform::AnimatedSize>();
            auto* entries = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            for (const char* name : {"Home", "Spaces", "Messages"}) {
                auto* label = Gtk::make_managed<Gtk::Label>(name);
                label->set_ellipsize(Pango::ELLIPSIZE_END);
                auto* entry = Gtk::make_managed<Gtk::Button>();
                entry->add(*label);
                entries->pack_start(*entry, Gtk::PACK_SHRINK);
            }
            rail->add(*entries);
            rails.push_back(rail);
            rail->setSize(width == 124 ? 284 : 124, platform::AnimatedSize::followChild);
            lower->pack_start(*rail, Gtk::PACK_SHRINK);
        }
        scrolled = motiontest::labelColumn("Article", 20, 32, 180, 160, articles);
        lower->pack_start(*scrolled, Gtk::PACK_SHRINK);
        content->pack_start(*lower, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
    }

    // Runs the rails to their sizes and the list to its article, then
    // focuses the focused card from the keyboard.
    void animate() {
        platform::TweenOptions o;
        o.reducedMotion = false;
        auto a = rails[0]->animateTo(124, platform::AnimatedSize::followChild, o);
        auto b = rails[1]->animateTo(284, platform::AnimatedSize::followChild, o);
        platform::ScrollIntoViewOptions s;
        s.tween.reducedMotion = false;
        auto c = platform::scrollIntoView(*scrolled, *articles[8], s);
        loop.advance(400ms);
        pump();
        EXPECT_EQ(a.get(), platform::TweenEnd::finished);
        EXPECT_EQ(b.get(), platform::TweenEnd::finished);
        EXPECT_EQ(c.get(), platform::TweenEnd::finished);
        EXPECT_EQ(rails[0]->get_allocated_width(), 124);
        EXPECT_EQ(rails[1]->get_allocated_width(), 284);
        while (focus() != GTK_WIDGET(focusTarget->gobj())) {
            key(GDK_KEY_Tab);
            if (++tabs > 20) break;
        }
        ASSERT_EQ(focus(), GTK_WIDGET(focusTarget->gobj()));
    }

    // A new theme reaches the widgets in the frame clock's style pass: let
    // GTK's own clock draw one frame (it wakes on its own timer).
    void paintOneFrame() {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
        ASSERT_NE(clock, nullptr);
        bool painted = false;
        const gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* p) { *p = true; }),
                                                   &painted);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
        for (int i = 0; i < 200 && !painted; ++i) gtk_main_iteration_do(TRUE);
        g_signal_handler_disconnect(clock, id);
        EXPECT_TRUE(painted);
        pump();
    }

    // The mean brightness of the window's background corner.
    int cornerBrightness(const motiontest::Picture& p) {
        const motiontest::Rgb c = p.at(4, p.height() - 4);
        return (c.r + c.g + c.b) / 3;
    }

    std::vector<platform::AnimatedSize*> rails;
    std::vector<Gtk::Label*> articles;
    Gtk::ScrolledWindow* scrolled = nullptr;
    Gtk::Button* focusTarget = nullptr;
    int tabs = 0;
};

TEST_F(MotionGalleryTest, LightAndDark) {
    build();
    animate();
    motiontest::Picture light(GTK_WIDGET(window->gobj()));
    light.saveIfAsked("motion-gallery-light");

    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    paintOneFrame();
    motiontest::Picture dark(GTK_WIDGET(window->gobj()));
    dark.saveIfAsked("motion-gallery-dark");
    EXPECT_GT(cornerBrightness(light), 180);
    EXPECT_LT(cornerBrightness(dark), 90);
    // The cards follow the style too, not only the window behind them.
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(focusTarget->gobj()), GTK_WIDGET(window->gobj()), 8, 8, &x, &y);
    const motiontest::Rgb lightCard = light.at(x, y), darkCard = dark.at(x, y);
    EXPECT_GT(lightCard.r + lightCard.g + lightCard.b, 3 * 180);
    EXPECT_LT(darkCard.r + darkCard.g + darkCard.b, 3 * 90);
}

}  // namespace
