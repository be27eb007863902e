#include <gtkmm/drawingarea.h>

#include <atk/atk.h>

#include "motion_test_support.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "platform/ui/desktop_preferences.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/transform_bin.h"
#include "ui_test_support.h"

using platform::DrawTransform;
using platform::TransformBin;
using platform::TweenEnd;
using namespace std::chrono_literals;

namespace {

// A flat red block of a fixed size, so drawn pixels can be told apart.
class Block : public Gtk::DrawingArea {
public:
    Block(int w, int h) { set_size_request(w, h); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        cr->set_source_rgb(1, 0, 0);
        cr->paint();
        return true;
    }
};

bool isRed(const motiontest::Rgb& c) { return c.r > 200 && c.g < 60 && c.b < 60; }

platform::TweenOptions motion(platform::Duration d, platform::Curve c) {
    platform::TweenOptions o;
    o.duration = d;
    o.curve = c;
    return o;
}

class TransformBinTest : public UiTest {
protected:
    TransformBinTest() {
        platform::ProviderScope::attach(*window, container);
        // The tests below set it per case; the desktop's own is not read.
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
    }
    // Puts `child` in a bin at a fixed place of the window.
    TransformBin* place(Gtk::Widget& child) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        row->set_margin_start(60);
        row->set_margin_top(40);
        auto* bin = Gtk::make_managed<TransformBin>();
        bin->add(child);
        row->pack_start(*bin, Gtk::PACK_SHRINK);
        content->pack_start(*row, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return bin;
    }
    GdkRectangle allocationInWindow(Gtk::Widget& w) {
        GdkRectangle r{0, 0, w.get_allocated_width(), w.get_allocated_height()};
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(w.gobj(), GTK_WIDGET(window->gobj()), 0, 0, &x, &y);
        r.x = x;
        r.y = y;
        return r;
    }
    platform::ProviderContainer container;
};

TEST_F(TransformBinTest, InputFocusAndAccessibilityStayAtTheRealPlace) {
    auto* button = Gtk::make_managed<Gtk::Button>("Press");
    TransformBin* bin = place(*button);
    const GdkRectangle before = allocationInWindow(*button);
    int clicks = 0;
    button->signal_clicked().connect([&] { ++clicks; });

    // Drawn small and far off to the right.
    bin->setTransform({0.88, 0.5, 0.5, 300, 0});
    pump();
    const GdkRectangle after = allocationInWindow(*button);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);

    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(button->gobj()));
    EXPECT_EQ(atk_object_get_role(a), ATK_ROLE_PUSH_BUTTON);
    EXPECT_STREQ(atk_object_get_name(a), "Press");
    gint ax = 0, ay = 0, aw = 0, ah = 0;
    atk_component_get_extents(ATK_COMPONENT(a), &ax, &ay, &aw, &ah, ATK_XY_WINDOW);
    EXPECT_EQ(ax, before.x);
    EXPECT_EQ(ay, before.y);
    EXPECT_EQ(aw, before.width);
    EXPECT_EQ(ah, before.height);

    // A click where the button really is reaches it.
    GdkWindow* input = gtk_button_get_event_window(button->gobj());
    ASSERT_NE(input, nullptr);
    quorvane::testing::sendButtonEvent(input, GDK_BUTTON_PRESS, before.width / 2.0, before.height / 2.0);
    quorvane::testing::sendButtonEvent(input, GDK_BUTTON_RELEASE, before.width / 2.0, before.height / 2.0);
    pump();
    EXPECT_EQ(clicks, 1);

    // The keyboard reaches it too.
    below->grab_focus();
    key(GDK_KEY_Tab);
    EXPECT_EQ(focus(), GTK_WIDGET(button->gobj()));
    key(GDK_KEY_space);
    EXPECT_EQ(clicks, 2);
}

struct DrawCase {
    DrawTransform t;
    // The red block's drawn rectangle relative to its real top-left corner.
    int x0, y0, x1, y1;
};

TEST_F(TransformBinTest, DrawsScaledAboutThePivotAndMoved) {
    auto* block = Gtk::make_managed<Block>(100, 60);
    TransformBin* bin = place(*block);
    const GdkRectangle real = allocationInWindow(*block);
    const DrawCase cases[] = {
        {{1.0, 0.5, 0.5, 0, 0}, 0, 0, 100, 60},
        {{0.5, 0.0, 0.0, 10, 5}, 10, 5, 60, 35},
        {{0.5, 0.5, 0.5, 0, 0}, 25, 15, 75, 45},
        {{1.2, 0.5, 1.0, 0, -2}, -10, -14, 110, 58},
        {{1.0, 0.5, 0.5, 0, -2}, 0, -2, 100, 58},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t.scale << " " << c.t.pivotX << "," << c.t.pivotY);
        bin->setTransform(c.t);
        pump();
        motiontest::Picture pic(GTK_WIDGET(window->gobj()));
        // Just inside each drawn edge is red, just outside is not.
        EXPECT_TRUE(isRed(pic.at(real.x + c.x0 + 1, real.y + c.y0 + 1)));
        EXPECT_TRUE(isRed(pic.at(real.x + c.x1 - 2, real.y + c.y1 - 2)));
        EXPECT_FALSE(isRed(pic.at(real.x + c.x0 - 2, real.y + c.y0 + 1)));
        EXPECT_FALSE(isRed(pic.at(real.x + c.x0 + 1, real.y + c.y0 - 2)));
        EXPECT_FALSE(isRed(pic.at(real.x + c.x1 + 1, real.y + c.y1 - 2)));
        EXPECT_FALSE(isRed(pic.at(real.x + c.x1 - 2, real.y + c.y1 + 1)));
    }
}

TEST_F(TransformBinTest, ClipHoldsTheWholeDrawnPicture) {
    auto* block = Gtk::make_managed<Block>(200, 50);
    TransformBin* bin = place(*block);
    bin->setTransform({1.02, 0.5, 0.5, 0, -2});
    pump();
    GtkAllocation alloc, clip, parentClip;
    gtk_widget_get_allocation(GTK_WIDGET(bin->gobj()), &alloc);
    gtk_widget_get_clip(GTK_WIDGET(bin->gobj()), &clip);
    gtk_widget_get_clip(gtk_widget_get_parent(GTK_WIDGET(bin->gobj())), &parentClip);
    // 1 % more on each side and 2 up, plus the lift of the bottom half.
    EXPECT_LE(clip.x, alloc.x - 2);
    EXPECT_GE(clip.x + clip.width, alloc.x + alloc.width + 2);
    EXPECT_LE(clip.y, alloc.y - 2 - 1);
    EXPECT_TRUE(gdk_rectangle_intersect(&clip, &parentClip, nullptr));
    GdkRectangle both;
    gdk_rectangle_union(&clip, &parentClip, &both);
    EXPECT_EQ(both.x, parentClip.x);
    EXPECT_EQ(both.y, parentClip.y);
    EXPECT_EQ(both.width, parentClip.width);
    EXPECT_EQ(both.height, parentClip.height);
    // Nothing of the lifted, grown block is cut off in the window.
    motiontest::Picture pic(GTK_WIDGET(window->gobj()));
    EXPECT_TRUE(isRed(pic.at(alloc.x - 1, alloc.y + 20)));
    EXPECT_TRUE(isRed(pic.at(alloc.x + 100, alloc.y - 2)));
}

TEST_F(TransformBinTest, ALiftAtScaleOneMovesPixelsExactly) {
    auto* button = Gtk::make_managed<Gtk::Button>("Lifted card");
    TransformBin* bin = place(*button);
    const GdkRectangle real = allocationInWindow(*button);
    motiontest::Picture still(GTK_WIDGET(window->gobj()));
    bin->setTransform({1.0, 0.5, 0.5, 0, -2});
    pump();
    motiontest::Picture lifted(GTK_WIDGET(window->gobj()));
    int differing = 0;
    for (int y = real.y; y < real.y + real.height; ++y)
        for (int x = real.x; x < real.x + real.width; ++x)
            if (!(still.at(x, y) == lifted.at(x, y - 2))) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(TransformBinTest, AnimatesOnTheVirtualClock) {
    auto* block = Gtk::make_managed<Block>(80, 40);
    TransformBin* bin = place(*block);
    const DrawTransform hover{1.02, 0.5, 0.5, 0, -2};
    auto end = bin->animateTo(hover, motion(200ms, platform::Curve::easeOutCubic));
    EXPECT_EQ(bin->transform().scale, 1.0);
    loop.advance(100ms);
    EXPECT_GT(bin->transform().scale, 1.0);
    EXPECT_LT(bin->transform().scale, 1.02);
    EXPECT_LT(bin->transform().dy, -1.0) << "past halfway with the cubic out";
    EXPECT_GT(bin->transform().dy, -2.0);
    EXPECT_TRUE(bin->animating());
    loop.advance(100ms + platform::Tween::frameInterval);
    pump();
    ASSERT_TRUE(end.isReady());
    EXPECT_EQ(end.get(), TweenEnd::finished);
    EXPECT_EQ(bin->transform(), hover);

    // Back to rest, interrupted halfway by a new target: it starts from
    // what is drawn, not from either end.
    auto back = bin->animateTo({}, motion(200ms, platform::Curve::linear));
    loop.advance(100ms);
    const double drawn = bin->transform().scale;
    auto press = bin->animateTo({0.88}, motion(90ms, platform::Curve::linear));
    pump();
    EXPECT_EQ(back.get(), TweenEnd::cancelled);
    EXPECT_EQ(bin->transform().scale, drawn);
    loop.advance(200ms);
    EXPECT_EQ(press.get(), TweenEnd::finished);
    EXPECT_EQ(bin->transform().scale, 0.88);
}

TEST_F(TransformBinTest, ReducedMotionFromTheScopeJumpsUnlessOptedOut) {
    platform::ProviderContainer::Options opts;
    opts.overrides.push_back(platform::reducedMotionProvider.overrideWithValue(true));
    platform::ProviderContainer reduced(opts);
    platform::ProviderScope::attach(*window, reduced);
    auto* block = Gtk::make_managed<Block>(80, 40);
    TransformBin* bin = place(*block);

    auto hover = bin->animateTo({1.02, 0.5, 0.5, 0, -2}, motion(200ms, platform::Curve::easeOutCubic));
    EXPECT_EQ(bin->transform().scale, 1.02);
    pump();
    EXPECT_EQ(hover.get(), TweenEnd::finished);

    // The press scale still moves.
    platform::TweenOptions pressing = motion(90ms, platform::Curve::easeOut);
    pressing.animateUnderReducedMotion = true;
    auto press = bin->animateTo({0.88}, pressing);
    loop.advance(45ms);
    EXPECT_GT(bin->transform().scale, 0.88);
    EXPECT_LT(bin->transform().scale, 1.02);
    loop.advance(100ms);
    EXPECT_EQ(press.get(), TweenEnd::finished);
    EXPECT_EQ(bin->transform().scale, 0.88);
}

TEST_F(TransformBinTest, ADestroyedBinStopsItsAnimation) {
    auto* block = Gtk::make_managed<Block>(80, 40);
    TransformBin* bin = place(*block);
    auto end = bin->animateTo({1.5}, motion(200ms, platform::Curve::linear));
    loop.advance(50ms);
    delete bin;
    loop.advance(1s);
    pump();
    ASSERT_TRUE(end.isReady());
    EXPECT_EQ(end.get(), TweenEnd::cancelled);
}

TEST_F(TransformBinTest, ScreenshotOfAScaledFocusedButton) {
    auto* button = Gtk::make_managed<Gtk::Button>("Scaled 1.5");
    TransformBin* bin = place(*button);
    const GdkRectangle real = allocationInWindow(*button);
    below->grab_focus();
    key(GDK_KEY_Tab);
    ASSERT_EQ(focus(), GTK_WIDGET(button->gobj()));
    EXPECT_TRUE(gtk_window_get_focus_visible(window->gobj()));
    motiontest::Picture plain(GTK_WIDGET(window->gobj()));
    plain.saveIfAsked("transform-bin-focus-plain");
    bin->setTransform({1.5, 0.0, 0.0, 0, 0});
    pump();
    motiontest::Picture pic(GTK_WIDGET(window->gobj()));
    pic.saveIfAsked("transform-bin-focus-scaled");
    // The button's frame now reaches half its size further right and down
    // than its real place; the window's background shows there unscaled.
    const motiontest::Rgb background = plain.at(real.x + real.width + 4, real.y + real.height + 4);
    EXPECT_FALSE(pic.at(real.x + real.width + 4, real.y + real.height + 4) == background);
    // Drawn from vectors: the label's dark glyph pixels still reach full
    // contrast after scaling, as a scaled bitmap's blurred ones would not.
    auto darkest = [&](const motiontest::Picture& p, int x0, int y0, int x1, int y1) {
        int best = 255 * 3;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) best = std::min(best, p.at(x, y).r + p.at(x, y).g + p.at(x, y).b);
        return best;
    };
    const int plainDark = darkest(plain, real.x, real.y, real.x + real.width, real.y + real.height);
    const int scaledDark =
        darkest(pic, real.x, real.y, int(real.x + real.width * 1.5), int(real.y + real.height * 1.5));
    EXPECT_LE(scaledDark, plainDark + 30);
}

}  // namespace
