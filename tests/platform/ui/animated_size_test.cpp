#include <gtkmm/label.h>

#include "motion_test_support.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"
#include "platform/ui/animated_size.h"
#include "platform/ui/desktop_preferences.h"
#include "platform/ui/provider_binding.h"
#include "ui_test_support.h"

using platform::AnimatedSize;
using platform::TweenEnd;
using namespace std::chrono_literals;

namespace {

platform::TweenOptions sizeMotion(platform::Duration d, std::optional<bool> reduced = false) {
    platform::TweenOptions o;
    o.duration = d;
    o.curve = platform::Curve::easeInOut;
    o.reducedMotion = reduced;
    return o;
}

// A rail beside a page: the page takes what the rail leaves.
class AnimatedSizeTest : public UiTest {
protected:
    AnimatedSizeTest() {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        rail = Gtk::make_managed<AnimatedSize>();
        auto* railContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        entry = Gtk::make_managed<Gtk::Button>("Home");
        entry->set_size_request(100, 40);
        railContent->pack_start(*entry, Gtk::PACK_SHRINK);
        rail->add(*railContent);
        page = Gtk::make_managed<Gtk::Label>("Page");
        row->pack_start(*rail, Gtk::PACK_SHRINK);
        row->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
        content->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
        window->show_all();
        pump();
    }
    int pageX() {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(GTK_WIDGET(page->gobj()), GTK_WIDGET(rail->get_parent()->gobj()), 0, 0, &x,
                                         &y);
        return x;
    }
    AnimatedSize* rail = nullptr;
    Gtk::Button* entry = nullptr;
    Gtk::Label* page = nullptr;
};

TEST_F(AnimatedSizeTest, FollowsTheChildUntilGivenASize) {
    EXPECT_EQ(rail->currentWidth(), AnimatedSize::followChild);
    EXPECT_EQ(rail->get_allocated_width(), 100);
    rail->setSize(284, AnimatedSize::followChild);
    pump();
    EXPECT_EQ(rail->get_allocated_width(), 284);
    EXPECT_EQ(pageX(), 284);
    EXPECT_EQ(entry->get_allocated_width(), 284);
}

TEST_F(AnimatedSizeTest, WidthMovesOverItsDurationAndTheLayoutFollows) {
    rail->setSize(284, AnimatedSize::followChild);
    pump();
    auto end = rail->animateTo(124, AnimatedSize::followChild, sizeMotion(200ms));
    loop.advance(100ms);
    pump();
    // Ease in and out is near the middle at half the time.
    const int mid = rail->get_allocated_width();
    EXPECT_GT(mid, 124 + 40);
    EXPECT_LT(mid, 284 - 40);
    EXPECT_EQ(pageX(), mid);
    EXPECT_FALSE(end.isReady());
    loop.advance(100ms + platform::Tween::frameInterval);
    pump();
    ASSERT_TRUE(end.isReady());
    EXPECT_EQ(end.get(), TweenEnd::finished);
    EXPECT_EQ(rail->get_allocated_width(), 124);
    EXPECT_EQ(rail->currentWidth(), 124);
    EXPECT_EQ(pageX(), 124);
}

TEST_F(AnimatedSizeTest, NarrowerThanTheChildClipsIt) {
    rail->setSize(60, AnimatedSize::followChild);
    pump();
    // The child keeps its minimum; the bin shows its first 60 pixels.
    EXPECT_EQ(rail->get_allocated_width(), 60);
    EXPECT_EQ(entry->get_allocated_width(), 100);
    GtkAllocation clip;
    gtk_widget_get_clip(GTK_WIDGET(rail->gobj()), &clip);
    EXPECT_EQ(clip.width, 60);
    motiontest::Picture pic(GTK_WIDGET(window->gobj()));
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(page->gobj()), GTK_WIDGET(window->gobj()), 0, 0, &x, &y);
    EXPECT_EQ(x, 60) << "the page starts where the rail ends";
}

TEST_F(AnimatedSizeTest, ReducedMotionFromTheScopeTakesTheSizeAtOnce) {
    platform::ProviderContainer::Options opts;
    opts.overrides.push_back(platform::reducedMotionProvider.overrideWithValue(true));
    platform::ProviderContainer reduced(opts);
    platform::ProviderScope::attach(*window, reduced);
    rail->setSize(284, AnimatedSize::followChild);
    pump();
    auto end = rail->animateTo(124, AnimatedSize::followChild, sizeMotion(200ms, std::nullopt));
    pump();
    EXPECT_EQ(end.get(), TweenEnd::finished);
    EXPECT_EQ(rail->get_allocated_width(), 124);
}

TEST_F(AnimatedSizeTest, HeightAndBackToTheChild) {
    rail->set_valign(Gtk::ALIGN_START);
    pump();
    EXPECT_EQ(rail->get_allocated_height(), 40);
    auto end = rail->animateTo(AnimatedSize::followChild, 300, sizeMotion(100ms));
    loop.advance(50ms);
    pump();
    const int mid = rail->get_allocated_height();
    EXPECT_GT(mid, 40 + 50);
    EXPECT_LT(mid, 300 - 50);
    loop.advance(100ms);
    pump();
    EXPECT_EQ(end.get(), TweenEnd::finished);
    EXPECT_EQ(rail->get_allocated_height(), 300);
    auto back = rail->animateTo(AnimatedSize::followChild, AnimatedSize::followChild, sizeMotion(100ms));
    pump();
    EXPECT_EQ(rail->currentHeight(), AnimatedSize::followChild);
    loop.advance(200ms);
    EXPECT_EQ(back.get(), TweenEnd::finished);
}

}  // namespace
