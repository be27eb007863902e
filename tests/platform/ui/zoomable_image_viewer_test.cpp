#include <atk/atk.h>

#include <cmath>

#include "platform/async/errors.h"
#include "platform/async/worker_pool.h"
#include "platform/ui/zoomable_image_viewer.h"
#include "tests/platform/ui/viewer_test_support.h"
#include "ui_test_support.h"

using platform::ZoomableImageViewer;
using namespace quorvane::testing;

namespace {

class ViewerTest : public UiTest {
protected:
    ViewerTest() {
        viewer = Gtk::make_managed<ZoomableImageViewer>();
        content->pack_start(*viewer, Gtk::PACK_EXPAND_WIDGET);
        viewer->show();
        pump();
        w = viewer->get_allocated_width();
        h = viewer->get_allocated_height();
        // Half the viewport in each direction: fitted at 2x, filling it.
        viewer->setImage(testPicture(w / 2, h / 2));
        viewer->setAccessibleLabel("Case photo");
        pump();
    }
    GtkWidget* widget() { return GTK_WIDGET(viewer->gobj()); }
    AtkObject* accessible() { return gtk_widget_get_accessible(widget()); }

    void expectSamePoint(std::pair<double, double> a, std::pair<double, double> b) {
        EXPECT_NEAR(a.first, b.first, 1e-6);
        EXPECT_NEAR(a.second, b.second, 1e-6);
    }

    ZoomableImageViewer* viewer = nullptr;
    int w = 0;
    int h = 0;
};

TEST(WheelZoom, OneConversionFromStepsToZoom) {
    struct Case {
        double steps;
        double factor;
    };
    for (Case c : {Case{-1, 1.2}, Case{1, 1 / 1.2}, Case{-2, 1.44}, Case{0, 1}, Case{-0.5, std::sqrt(1.2)}})
        EXPECT_NEAR(platform::zoomFactorForWheelSteps(c.steps), c.factor, 1e-12) << c.steps;
}

TEST_F(ViewerTest, OpensFittedWithItsRoleAndName) {
    ASSERT_GT(w, 100);
    EXPECT_NEAR(viewer->scale(), viewer->fitScale(), 1e-9);
    EXPECT_NEAR(viewer->fitScale(), 2.0, 0.02);
    EXPECT_NEAR(viewer->minScale(), viewer->fitScale(), 1e-9);
    EXPECT_NEAR(viewer->maxScale(), viewer->fitScale() * 4, 0.1);
    // The whole image is on screen: its corners sit at the viewport's.
    auto [x0, y0] = viewer->imagePointAt(0, 0);
    EXPECT_NEAR(x0, 0, 1);
    EXPECT_NEAR(y0, 0, 1);
    EXPECT_EQ(atk_object_get_role(accessible()), ATK_ROLE_IMAGE);
    EXPECT_STREQ(atk_object_get_name(accessible()), "Case photo");
    EXPECT_TRUE(gtk_widget_get_can_focus(widget()));
}

TEST_F(ViewerTest, WheelNotchZoomsAboutThePointer) {
    const double x = w * 0.3, y = h * 0.7;
    const auto before = viewer->imagePointAt(x, y);
    const double fit = viewer->scale();
    sendScroll(widget(), x, y, GDK_SCROLL_UP);
    EXPECT_NEAR(viewer->scale(), fit * platform::zoomFactorForWheelSteps(-1), 1e-9);
    expectSamePoint(viewer->imagePointAt(x, y), before);
    // A touchpad's fractional steps take the same conversion.
    sendScroll(widget(), x, y, GDK_SCROLL_SMOOTH, -0.5);
    EXPECT_NEAR(viewer->scale(), fit * 1.2 * std::sqrt(1.2), 1e-9);
    expectSamePoint(viewer->imagePointAt(x, y), before);
    sendScroll(widget(), x, y, GDK_SCROLL_DOWN);
    EXPECT_NEAR(viewer->scale(), fit * std::sqrt(1.2), 1e-9);
    expectSamePoint(viewer->imagePointAt(x, y), before);
    EXPECT_STREQ(atk_object_get_description(accessible()),
                 ("Zoom " + std::to_string(int(std::lround(viewer->scale() * 100))) + " %").c_str());
}

TEST_F(ViewerTest, ZoomStaysWithinTheLimits) {
    for (int i = 0; i < 60; ++i) sendScroll(widget(), w / 2.0, h / 2.0, GDK_SCROLL_UP);
    EXPECT_NEAR(viewer->scale(), viewer->maxScale(), 1e-9);
    for (int i = 0; i < 60; ++i) sendScroll(widget(), 10, 10, GDK_SCROLL_DOWN);
    EXPECT_NEAR(viewer->scale(), viewer->minScale(), 1e-9);
    // Back at the smallest scale the image is whole again, not shifted.
    auto [x0, y0] = viewer->imagePointAt(0, 0);
    EXPECT_NEAR(x0, 0, 1);
    EXPECT_NEAR(y0, 0, 1);
}

TEST_F(ViewerTest, PinchZoomsAboutItsCentre) {
    const double x = w * 0.6, y = h * 0.4;
    const auto before = viewer->imagePointAt(x, y);
    const double fit = viewer->scale();
    sendPinch(widget(), GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, x, y, 1.0);
    sendPinch(widget(), GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, x, y, 1.5);
    sendPinch(widget(), GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, x, y, 2.0);
    EXPECT_NEAR(viewer->scale(), fit * 2.0, 1e-9);
    expectSamePoint(viewer->imagePointAt(x, y), before);
    sendPinch(widget(), GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, x, y, 50.0);
    EXPECT_NEAR(viewer->scale(), viewer->maxScale(), 1e-9);
    sendPinch(widget(), GDK_TOUCHPAD_GESTURE_PHASE_END, x, y, 50.0);
}

TEST_F(ViewerTest, DoubleClickZoomsInAndBack) {
    const double x = w * 0.25, y = h * 0.25;
    const auto before = viewer->imagePointAt(x, y);
    const double fit = viewer->scale();
    GdkWindow* gw = gtk_widget_get_window(widget());
    sendButtonEvent(gw, GDK_BUTTON_PRESS, x, y);
    sendButtonEvent(gw, GDK_2BUTTON_PRESS, x, y);
    sendButtonEvent(gw, GDK_BUTTON_RELEASE, x, y);
    EXPECT_NEAR(viewer->scale(), fit * 2.5, 1e-9);
    expectSamePoint(viewer->imagePointAt(x, y), before);
    EXPECT_EQ(focus(), widget());
    sendButtonEvent(gw, GDK_BUTTON_PRESS, x, y);
    sendButtonEvent(gw, GDK_2BUTTON_PRESS, x, y);
    sendButtonEvent(gw, GDK_BUTTON_RELEASE, x, y);
    EXPECT_NEAR(viewer->scale(), fit, 1e-9);
}

TEST_F(ViewerTest, DragPansAndStopsAtTheEdges) {
    viewer->zoomAbout(2.0, w / 2.0, h / 2.0);
    GdkWindow* gw = gtk_widget_get_window(widget());
    const auto grabbed = viewer->imagePointAt(200, 150);
    sendButtonEvent(gw, GDK_BUTTON_PRESS, 200, 150);
    sendMotion(widget(), 170, 120);
    sendMotion(widget(), 150, 110);
    sendButtonEvent(gw, GDK_BUTTON_RELEASE, 150, 110);
    // The point grabbed follows the pointer.
    expectSamePoint(viewer->imagePointAt(150, 110), grabbed);
    // Dragged far to the right, the image's left edge stops at the viewport's.
    sendButtonEvent(gw, GDK_BUTTON_PRESS, 10, 10);
    sendMotion(widget(), 10 + 5 * w, 10);
    sendButtonEvent(gw, GDK_BUTTON_RELEASE, 10 + 5 * w, 10);
    EXPECT_NEAR(viewer->imagePointAt(0, 0).first, 0, 1e-6);
    // Without a button held, moving does not pan.
    const auto still = viewer->imagePointAt(0, 0);
    sendMotion(widget(), 300, 300);
    expectSamePoint(viewer->imagePointAt(0, 0), still);
}

TEST_F(ViewerTest, KeyboardZoomsPansAndResets) {
    viewer->grab_focus();
    pump();
    const double fit = viewer->scale();
    key(GDK_KEY_plus);
    EXPECT_NEAR(viewer->scale(), fit * 1.2, 1e-9);
    // The centre stays where it is.
    expectSamePoint(viewer->imagePointAt(w / 2.0, h / 2.0), {w / 4.0, h / 4.0});
    key(GDK_KEY_KP_Add);
    key(GDK_KEY_equal);
    key(GDK_KEY_minus);
    EXPECT_NEAR(viewer->scale(), fit * 1.44, 1e-9);
    const auto before = viewer->imagePointAt(0, 0);
    key(GDK_KEY_Right);
    EXPECT_NEAR(viewer->imagePointAt(0, 0).first, before.first + 48 / viewer->scale(), 1e-6);
    key(GDK_KEY_Down);
    EXPECT_NEAR(viewer->imagePointAt(0, 0).second, before.second + 48 / viewer->scale(), 1e-6);
    key(GDK_KEY_0);
    EXPECT_NEAR(viewer->scale(), fit, 1e-9);
    // At the fit there is nowhere to pan: the arrows are left to focus moves.
    key(GDK_KEY_Left);
    EXPECT_NEAR(viewer->scale(), fit, 1e-9);
    EXPECT_NEAR(viewer->imagePointAt(0, 0).first, 0, 1);
}

TEST_F(ViewerTest, ResizeRefitsUntilTheMemberZooms) {
    window->resize(400, 300);
    pump();
    EXPECT_NEAR(viewer->scale(), viewer->fitScale(), 1e-9);
}

// -- decoding ---------------------------------------------------------------

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A real PNG whose header claims `width` x `height` (its data is still 1x1).
std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height) {
    auto png = encode(testPicture(1, 1));
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = std::uint8_t(v >> (24 - 8 * i));
    };
    // Signature (8), length (4), "IHDR" (4), width, height, ..., CRC.
    put(16, width);
    put(20, height);
    put(29, crc32(png.data() + 12, 17));
    return png;
}

class DecodeTest : public ::testing::Test {
protected:
    platform::TestEventLoop loop;
    platform::WorkerPool pool{1};
};

TEST_F(DecodeTest, DecodesOnAWorker) {
    auto decoding = platform::decodeImage(pool, encode(testPicture(30, 20)));
    loop.runUntilIdle();
    ASSERT_TRUE(decoding.hasValue());
    EXPECT_EQ(gdk_pixbuf_get_width(decoding.get().get()), 30);
    EXPECT_EQ(gdk_pixbuf_get_height(decoding.get().get()), 20);
}

TEST_F(DecodeTest, TheHeaderSizeIsReadAlone) {
    EXPECT_EQ(platform::readImageHeaderSize(pngClaiming(100000, 90000)), (platform::ImageSize{100000, 90000}));
    EXPECT_EQ(platform::readImageHeaderSize(encode(testPicture(7, 5), "jpeg")), (platform::ImageSize{7, 5}));
    EXPECT_EQ(platform::readImageHeaderSize({1, 2, 3, 4}), std::nullopt);
}

TEST_F(DecodeTest, TheCapRefusesAHugeHeaderWithoutDecoding) {
    // The data behind the header is one pixel: a decoder would fail on it
    // as unreadable, so "too large" can only come from the header.
    auto decoding = platform::decodeImage(pool, pngClaiming(100000, 100000));
    loop.runUntilIdle();
    ASSERT_TRUE(decoding.hasError());
    try {
        std::rethrow_exception(decoding.error());
    } catch (const platform::ImageDecodeError& e) {
        EXPECT_EQ(e.reason(), platform::ImageDecodeError::Reason::tooLarge);
    }
}

TEST_F(DecodeTest, TheCapIsInclusive) {
    struct Case {
        std::uint64_t cap;
        bool decoded;
    };
    const auto bytes = encode(testPicture(10, 10));
    for (Case c : {Case{100, true}, Case{99, false}}) {
        auto decoding = platform::decodeImage(pool, bytes, platform::DecodeLimits{c.cap});
        loop.runUntilIdle();
        EXPECT_EQ(decoding.hasValue(), c.decoded) << c.cap;
    }
}

TEST_F(DecodeTest, VectorImagesAreRefused) {
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='40' height='30'/></svg>";
    const std::vector<std::uint8_t> bytes(svg.begin(), svg.end());
    EXPECT_EQ(platform::readImageHeaderSize(bytes), std::nullopt);
    auto decoding = platform::decodeImage(pool, bytes);
    loop.runUntilIdle();
    ASSERT_TRUE(decoding.hasError());
    const auto* failure = platform::errorAs<platform::ImageDecodeError>(decoding.error());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->reason(), platform::ImageDecodeError::Reason::unreadable);
}

TEST_F(DecodeTest, GarbageIsUnreadable) {
    auto decoding = platform::decodeImage(pool, std::vector<std::uint8_t>(300, 0x5a));
    loop.runUntilIdle();
    ASSERT_TRUE(decoding.hasError());
    try {
        std::rethrow_exception(decoding.error());
    } catch (const platform::ImageDecodeError& e) {
        EXPECT_EQ(e.reason(), platform::ImageDecodeError::Reason::unreadable);
    }
}

}  // namespace
