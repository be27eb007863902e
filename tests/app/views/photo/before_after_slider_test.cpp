#include <gtest/gtest.h>

#include "app/views/photo/before_after_slider.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/ui/pointer_events.h"

using quorvane::BeforeAfterSlider;

namespace {

class BeforeAfterSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvane::viewtest::startGtk();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(400, 300);
        slider = std::make_unique<BeforeAfterSlider>(quorvane::testing::splitJpeg(400, 300),
                                                     quorvane::testing::splitPng(400, 300), 4.0 / 3.0);
        window->add(*slider);
        window->show_all();
        quorvane::viewtest::runUntil(loop, [&] { return slider->imagesReady() && slider->get_allocated_width() > 1; });
    }
    void TearDown() override {
        slider.reset();
        window.reset();
        quorvane::viewtest::settle(loop);
    }
    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<BeforeAfterSlider> slider;
};

TEST_F(BeforeAfterSliderTest, DraggingPastEitherEdgePinsTheDivider) {
    EXPECT_DOUBLE_EQ(slider->fraction(), 0.5);
    GdkWindow* target = slider->get_window()->gobj();
    const double w = slider->get_allocated_width();
    quorvane::testing::sendButtonEvent(target, GDK_BUTTON_PRESS, w * 0.25, 100);
    EXPECT_NEAR(slider->fraction(), 0.25, 0.02) << "a tap moves the divider to the pointer";
    quorvane::testing::sendDragMotion(target, -60, 100);
    EXPECT_DOUBLE_EQ(slider->fraction(), 0.0);
    quorvane::testing::sendDragMotion(target, w + 80, 100);
    EXPECT_DOUBLE_EQ(slider->fraction(), 1.0);
    quorvane::testing::sendButtonEvent(target, GDK_BUTTON_RELEASE, w + 80, 100);
    quorvane::testing::sendDragMotion(target, w * 0.5, 100);
    EXPECT_DOUBLE_EQ(slider->fraction(), 1.0) << "no drag after the release";
}

TEST_F(BeforeAfterSliderTest, LeftAndRightMoveTheDividerAndNewPicturesKeepIt) {
    slider->grab_focus();
    quorvane::viewtest::sendKey(*window, loop, GDK_KEY_Left);
    quorvane::viewtest::sendKey(*window, loop, GDK_KEY_Left);
    EXPECT_NEAR(slider->fraction(), 0.4, 1e-9);
    for (int i = 0; i < 30; ++i) quorvane::testing::sendKeyEvent(GTK_WIDGET(window->gobj()), GDK_KEY_Right);
    EXPECT_DOUBLE_EQ(slider->fraction(), 1.0);
    slider->moveDividerTo(slider->get_allocated_width() * 0.3);
    const double kept = slider->fraction();
    // After: the same split turned a quarter (red on top, blue below).
    slider->setImages(quorvane::testing::splitPng(200, 150),
                      quorvane::testing::withPhoneMetadata(quorvane::testing::splitJpeg(150, 200), 6));
    quorvane::viewtest::runUntil(loop, [&] { return slider->imagesReady(); });
    EXPECT_DOUBLE_EQ(slider->fraction(), kept);
    quorvane::viewtest::paintFrames(*window, loop, 2);
    GdkWindow* gw = slider->get_window()->gobj();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
    ASSERT_NE(shot, nullptr);
    auto redAt = [&](double fx, double fy) {
        const int x = int(fx * gdk_pixbuf_get_width(shot)), y = int(fy * gdk_pixbuf_get_height(shot));
        const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                          x * gdk_pixbuf_get_n_channels(shot);
        return p[0] > 180 && p[2] < 80;
    };
    EXPECT_TRUE(redAt(0.15, 0.6)) << "left of the divider: the before image";
    EXPECT_TRUE(redAt(0.8, 0.25)) << "right of it: the after image";
    EXPECT_FALSE(redAt(0.8, 0.6));
    g_object_unref(shot);
    quorvane::viewtest::screenshotIfAsked(*window, "before-after-slider");
}

}  // namespace
