// The crop dialog in a real window: its frame by window width, the zoom
// controls at their limits, keys, the wheel and a drag, one export for a
// double press, and the outcomes of closing and of a failed source.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "app/utils/temporary_files.h"
#include "app/views/shared/avatar_crop/avatar_crop_dialog.h"
#include "platform/image/image_codec.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using quorvane::AvatarBytes;
using quorvane::AvatarCropCancelled;
using quorvane::AvatarCropDialog;
using quorvane::AvatarCropEditor;
using quorvane::AvatarCropFailed;
using quorvane::AvatarCropGeometry;
using quorvane::AvatarCropOutcome;
using quorvane::AvatarCropped;
using quorvane::CropOffset;
using quorvane::PickedFile;
using quorvane::avatarCropFrameFor;
using quorvane::avatarKeyAction;
using quorvane::avatarViewportSide;
using quorvane::avatarWheelZoomFactor;
using quorvane::kAvatarWheelPixelsPerStep;
using quorvane::removeTemporaryFiles;
using quorvane::showAvatarCropDialog;
using quorvane::temporaryDirectory;
namespace vt = quorvane::viewtest;

TEST(AvatarCropRulesTest, ViewportSideFramesKeysAndWheel) {
    EXPECT_DOUBLE_EQ(avatarViewportSide(700, 400), 368);
    EXPECT_DOUBLE_EQ(avatarViewportSide(100, 100), 120);
    EXPECT_DOUBLE_EQ(avatarViewportSide(900, 900), 480);

    EXPECT_TRUE(avatarCropFrameFor(599, 800).fullWindow);
    EXPECT_EQ(avatarCropFrameFor(599, 800).width, 599);
    auto wide = avatarCropFrameFor(600, 700);
    EXPECT_FALSE(wide.fullWindow);
    EXPECT_EQ(wide.width, 480);
    EXPECT_EQ(wide.height, 630);
    EXPECT_EQ(avatarCropFrameFor(1440, 900).height, 720);

    EXPECT_NEAR(avatarWheelZoomFactor(400), 1 / M_E, 1e-12);
    EXPECT_NEAR(avatarWheelZoomFactor(-400), M_E, 1e-12);
    // One notch of a mouse wheel is 50 logical pixels: about 12 % a notch.
    EXPECT_DOUBLE_EQ(kAvatarWheelPixelsPerStep, 50.0);

    auto g = AvatarCropGeometry::initial({1000, 1000}).zoomTo(2, 250);  // 2 image px per screen px
    struct Case {
        unsigned key;
        CropOffset center;
        double zoom;
    };
    const Case cases[] = {
        {GDK_KEY_Left, {468, 500}, 2},  {GDK_KEY_Right, {532, 500}, 2}, {GDK_KEY_Up, {500, 468}, 2},
        {GDK_KEY_Down, {500, 532}, 2},  {GDK_KEY_plus, {500, 500}, 2.2}, {GDK_KEY_equal, {500, 500}, 2.2},
        {GDK_KEY_minus, {500, 500}, 2 / 1.1},
    };
    for (const Case& c : cases) {
        auto next = avatarKeyAction(g, c.key, 250);
        ASSERT_TRUE(next) << c.key;
        EXPECT_NEAR(next->center().dx, c.center.dx, 1e-9) << c.key;
        EXPECT_NEAR(next->center().dy, c.center.dy, 1e-9) << c.key;
        EXPECT_NEAR(next->zoom(), c.zoom, 1e-9) << c.key;
    }
    EXPECT_FALSE(avatarKeyAction(g, GDK_KEY_a, 250));
    EXPECT_DOUBLE_EQ(avatarKeyAction(AvatarCropGeometry::initial({10, 10}).zoomTo(4.8, 250), GDK_KEY_plus, 250)->zoom(), 5);
}

class AvatarCropDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        window = std::make_unique<Gtk::Window>();
        host = Gtk::make_managed<platform::OverlayHost>();
        under = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        host->add(*under);
        window->add(*host);
        resize(800, 700);
        window->show_all();
        vt::settle(loop);
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        removeTemporaryFiles();
    }
    void resize(int w, int h) {
        window->set_default_size(w, h);
        window->resize(w, h);
        vt::runUntil(loop, [&] { return host->get_allocated_width() == w && host->get_allocated_height() == h; });
    }
    platform::Future<AvatarCropOutcome> open(platform::Future<AvatarBytes> source) {
        return showAvatarCropDialog(*under, std::move(source));
    }
    AvatarCropDialog* dialog() {
        auto found = vt::findAll(window.get(), "avatar_crop_layer");
        return found.empty() ? nullptr : dynamic_cast<AvatarCropDialog*>(found.front());
    }
    AvatarCropEditor* openDecoded(int w = 640, int h = 480) {
        outcome = open(platform::makeReadyFuture(quorvane::testing::splitJpeg(w, h)));
        vt::runUntil(loop, [&] { return dialog() && dialog()->editor(); });
        return dialog() ? dialog()->editor() : nullptr;
    }
    template <class P>
    bool until(P done) {
        for (int i = 0; i < 20 && !done(); ++i) vt::runUntil(loop, done);
        return done();
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* host = nullptr;
    Gtk::Box* under = nullptr;
    platform::Future<AvatarCropOutcome> outcome;
};

TEST_F(AvatarCropDialogTest, TheFrameFollowsTheWindowWidth) {
    AvatarCropEditor* editor = openDecoded();
    ASSERT_NE(editor, nullptr);
    struct Case {
        int w, h;
        int dialogW, dialogH;
    };
    for (Case c : {Case{599, 700, 599, 700}, Case{600, 700, 480, 630}, Case{1000, 900, 480, 720}}) {
        resize(c.w, c.h);
        vt::runUntil(loop, [&] { return dialog()->surface().get_allocated_width() == c.dialogW; });
        EXPECT_EQ(dialog()->frame().fullWindow, c.w < 600) << c.w;
        EXPECT_EQ(dialog()->surface().get_allocated_width(), c.dialogW) << c.w;
        EXPECT_EQ(dialog()->surface().get_allocated_height(), c.dialogH) << c.w;
        EXPECT_EQ(dialog()->surface().get_name(), "avatar_crop_dialog");
    }
    vt::screenshotIfAsked(*window, "avatar_crop_dialog");
    // A click beside the dialog does not close it.
    auto scrims = std::vector<Gtk::Widget*>{};
    for (Gtk::Widget* child : host->get_children())
        if (child->get_style_context()->has_class("quorvane-scrim")) scrims.push_back(child);
    ASSERT_FALSE(scrims.empty());
    quorvane::testing::sendButtonEvent(scrims.front()->get_window()->gobj(), GDK_BUTTON_PRESS, 2, 2);
    vt::settle(loop);
    EXPECT_NE(dialog(), nullptr);
    EXPECT_FALSE(outcome.isReady());
}

TEST_F(AvatarCropDialogTest, ZoomControlsStopAtTheirLimits) {
    AvatarCropEditor* editor = openDecoded();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->zoomOutButton().get_sensitive());
    EXPECT_TRUE(editor->zoomInButton().get_sensitive());
    EXPECT_EQ(editor->sliderReading(), "Zoom 100 percent");
    for (int i = 0; i < 10; ++i) editor->zoomInButton().clicked();
    EXPECT_DOUBLE_EQ(editor->geometry().zoom(), 5);
    EXPECT_FALSE(editor->zoomInButton().get_sensitive());
    EXPECT_TRUE(editor->zoomOutButton().get_sensitive());
    EXPECT_DOUBLE_EQ(editor->slider().get_value(), 5);
    EXPECT_EQ(editor->sliderReading(), "Zoom 500 percent");
    editor->zoomOutButton().clicked();
    EXPECT_DOUBLE_EQ(editor->geometry().zoom(), 4);
    // The slider sets the zoom.
    editor->slider().set_value(1.5);
    EXPECT_DOUBLE_EQ(editor->geometry().zoom(), 1.5);
    const char* description =
        atk_object_get_description(gtk_widget_get_accessible(GTK_WIDGET(editor->slider().gobj())));
    EXPECT_STREQ(description, "Zoom 150 percent");
}

TEST_F(AvatarCropDialogTest, KeysWheelAndDragMoveThePicture) {
    AvatarCropEditor* editor = openDecoded(1200, 800);
    ASSERT_NE(editor, nullptr);
    vt::runUntil(loop, [&] { return editor->viewportSide() > 1; });
    // The window's first allocation need not be its last (the display
    // server's answer to its size may come later): the pans below are
    // computed against the side the editor has once it has settled.
    vt::paintFrames(*window, loop, 2);
    const double v = editor->viewportSide();
    EXPECT_TRUE(editor->area().is_focus());
    // "+" through the window, as typed.
    vt::sendKey(*window, loop, GDK_KEY_plus);
    EXPECT_NEAR(editor->geometry().zoom(), 1.1, 1e-9);
    auto before = editor->geometry();
    vt::sendKey(*window, loop, GDK_KEY_Left);
    EXPECT_EQ(editor->geometry(), before.panBy({16, 0}, v));

    // Eight wheel steps up are 400 logical pixels: a zoom by e, about the pointer.
    GdkWindow* areaWindow = editor->area().get_window()->gobj();
    GdkEvent* e = gdk_event_new(GDK_SCROLL);
    e->scroll.window = GDK_WINDOW(g_object_ref(areaWindow));
    e->scroll.direction = GDK_SCROLL_SMOOTH;
    e->scroll.delta_y = -8;
    e->scroll.x = editor->area().get_allocated_width() / 2.0;
    e->scroll.y = editor->area().get_allocated_height() / 2.0;
    gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);
    gdk_event_free(e);
    vt::settle(loop);
    EXPECT_NEAR(editor->geometry().zoom(), 1.1 * M_E, 1e-9);

    // A drag of 40 px to the right moves the window left by 40 screen px.
    before = editor->geometry();
    const double cx = editor->area().get_allocated_width() / 2.0, cy = editor->area().get_allocated_height() / 2.0;
    quorvane::testing::sendButtonEvent(areaWindow, GDK_BUTTON_PRESS, cx, cy);
    for (int step = 1; step <= 4; ++step) {
        GdkEvent* m = gdk_event_new(GDK_MOTION_NOTIFY);
        m->motion.window = GDK_WINDOW(g_object_ref(areaWindow));
        m->motion.x = cx + step * 10;
        m->motion.y = cy;
        m->motion.state = GDK_BUTTON1_MASK;
        m->motion.time = GDK_CURRENT_TIME;
        gdk_event_set_device(m, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(m);
        gdk_event_free(m);
    }
    quorvane::testing::sendButtonEvent(areaWindow, GDK_BUTTON_RELEASE, cx + 40, cy);
    vt::settle(loop);
    auto expected = before.panBy({40, 0}, v);
    EXPECT_NEAR(editor->geometry().center().dx, expected.center().dx, 1e-6);
    EXPECT_NEAR(editor->geometry().center().dy, expected.center().dy, 1e-6);
    // A pinch: the scale applies to the zoom at its start, about the fingers.
    editor->scaleStart({cx, cy});
    editor->scaleUpdate({cx, cy}, 1.5, 2);
    EXPECT_NEAR(editor->geometry().zoom(), 1.5 * 1.1 * M_E, 1e-9);
}

TEST_F(AvatarCropDialogTest, ADoublePressExportsOnceIntoAPrivateFile) {
    AvatarCropEditor* editor = openDecoded(640, 480);
    ASSERT_NE(editor, nullptr);
    editor->confirmButton().clicked();
    editor->confirmButton().clicked();
    EXPECT_TRUE(editor->busy());
    EXPECT_FALSE(editor->confirmButton().get_sensitive());
    EXPECT_FALSE(editor->cancelButton().get_sensitive());
    EXPECT_FALSE(editor->zoomInButton().get_sensitive());
    EXPECT_EQ(dialog()->exportsStarted(), 1);
    ASSERT_TRUE(until([&] { return outcome.isReady(); }));
    auto* cropped = std::get_if<AvatarCropped>(&outcome.get());
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->file.mimeType, std::optional<std::string>("image/jpeg"));
    EXPECT_EQ(cropped->file.path.rfind(temporaryDirectory() + "/", 0), 0u) << cropped->file.path;
    struct stat st {};
    ASSERT_EQ(::lstat(cropped->file.path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto header = platform::image::readHeader(cropped->file.readBytes());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 480);
    EXPECT_EQ(header->height, 480);
    vt::settle(loop);
    EXPECT_EQ(dialog(), nullptr);
    // Sign-out takes what is left.
    removeTemporaryFiles();
    EXPECT_NE(::access(cropped->file.path.c_str(), F_OK), 0);
}

TEST_F(AvatarCropDialogTest, ClosingOrFailingEndsWithItsOutcome) {
    // Escape while the source is still coming: cancelled.
    platform::Promise<AvatarBytes> never;
    outcome = open(never.future());
    vt::runUntil(loop, [&] { return dialog() != nullptr; });
    ASSERT_NE(dialog(), nullptr);
    EXPECT_FALSE(dialog()->decoded());
    EXPECT_FALSE(vt::findAll(window.get(), "avatar_crop_loading").empty());
    vt::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(outcome.isReady());
    EXPECT_TRUE(std::holds_alternative<AvatarCropCancelled>(outcome.get()));
    // A late source finds nothing to close.
    never.setValue(quorvane::testing::splitJpeg(64, 64));
    vt::settle(loop);

    // The loading view's Cancel.
    platform::Promise<AvatarBytes> slow;
    outcome = open(slow.future());
    vt::runUntil(loop, [&] { return dialog() != nullptr; });
    auto cancels = vt::findAll(dialog(), "avatar_crop_cancel");
    ASSERT_EQ(cancels.size(), 1u);
    dynamic_cast<Gtk::Button*>(cancels.front())->clicked();
    ASSERT_TRUE(outcome.isReady());
    EXPECT_TRUE(std::holds_alternative<AvatarCropCancelled>(outcome.get()));
    vt::settle(loop);

    // Bytes that are no photo: failed at once.
    outcome = open(platform::makeReadyFuture(AvatarBytes{'x', 'y', 'z'}));
    ASSERT_TRUE(until([&] { return outcome.isReady(); }));
    EXPECT_TRUE(std::holds_alternative<AvatarCropFailed>(outcome.get()));
    // A source that fails to arrive: failed too.
    outcome = open(platform::makeFailedFuture<AvatarBytes>(std::runtime_error("offline")));
    ASSERT_TRUE(until([&] { return outcome.isReady(); }));
    EXPECT_TRUE(std::holds_alternative<AvatarCropFailed>(outcome.get()));
    vt::settle(loop);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(AvatarCropDialogTest, AFailedSaveEndsAsAFailure) {
    outcome = showAvatarCropDialog(*under, platform::makeReadyFuture(quorvane::testing::splitJpeg(200, 100)), "Adjust photo",
                                   [](AvatarBytes) {
                                       return platform::makeFailedFuture<PickedFile>(std::runtime_error("disk full"));
                                   });
    vt::runUntil(loop, [&] { return dialog() && dialog()->editor(); });
    ASSERT_NE(dialog(), nullptr);
    dialog()->editor()->confirmButton().clicked();
    ASSERT_TRUE(until([&] { return outcome.isReady(); }));
    EXPECT_TRUE(std::holds_alternative<AvatarCropFailed>(outcome.get()));
}

}  // namespace
