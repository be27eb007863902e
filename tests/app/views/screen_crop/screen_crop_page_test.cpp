#include <gtest/gtest.h>

#include <gtkmm/label.h>

#include <filesystem>
#include <fstream>

#include "app/views/screen_crop/screen_crop_page.h"
#include "app/views/screen_crop/screen_crop_switch.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/photo/uploader_test_doubles.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"

using quorvane::CropPoint;
using quorvane::CropQuad;
using quorvane::PickedFile;
using quorvane::ScreenCropChoice;
using quorvane::ScreenCropPage;
using quorvane::ScreenCropPrepared;
using quorvane::ScreenCropResult;
using Bytes = std::vector<std::uint8_t>;
using Phase = ScreenCropPage::Phase;

namespace {

struct PendingPrepare {
    Bytes bytes;
    bool detect = false;
    platform::Promise<std::optional<ScreenCropPrepared>> promise;
};
struct PendingWarp {
    Bytes bytes;
    CropQuad quad;
    platform::Promise<std::optional<Bytes>> promise;
};

// The pointer as the X server reports it: in the handle's window, with the
// screen position that a drag is measured by.
void sendHandlePointer(Gtk::Widget& handle, GdkEventType type, double rootX, double rootY) {
    GdkEvent* e = gdk_event_new(type);
    GdkWindow* target = handle.get_window()->gobj();
    if (type == GDK_MOTION_NOTIFY) {
        e->motion.window = GDK_WINDOW(g_object_ref(target));
        e->motion.x = 24;
        e->motion.y = 24;
        e->motion.x_root = rootX;
        e->motion.y_root = rootY;
        e->motion.state = GDK_BUTTON1_MASK;
        e->motion.time = GDK_CURRENT_TIME;
    } else {
        e->button.window = GDK_WINDOW(g_object_ref(target));
        e->button.button = 1;
        e->button.x = 24;
        e->button.y = 24;
        e->button.x_root = rootX;
        e->button.y_root = rootY;
        e->button.time = GDK_CURRENT_TIME;
    }
    gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(e);
    gdk_event_free(e);
}

ScreenCropPrepared cropPrepared(std::optional<CropQuad> detected = std::nullopt) {
    ScreenCropPrepared p;
    p.preview = quorvane::testing::splitJpeg(640, 480);
    p.width = 1280;
    p.height = 960;
    p.detected = detected;
    return p;
}

class ScreenCropPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvane::viewtest::startGtk();
        platform::ProviderContainer::Options o;
        quorvane::ScreenCropOperations ops;
        ops.prepare = [this](Bytes bytes, bool detect) {
            auto p = std::make_shared<PendingPrepare>(PendingPrepare{std::move(bytes), detect, {}});
            prepares.push_back(p);
            return p->promise.future();
        };
        ops.warp = [this](Bytes bytes, CropQuad quad) {
            auto p = std::make_shared<PendingWarp>(PendingWarp{std::move(bytes), quad, {}});
            warps.push_back(p);
            return p->promise.future();
        };
        o.overrides.push_back(quorvane::screenCropOperationsProvider.overrideWithValue(ops));
        o.overrides.push_back(quorvane::imagingCapabilityProbeProvider.overrideWithValue(
            quorvane::ImagingCapabilityAnswer::off));
        o.overrides.push_back(quorvane::uploaderServicesProvider.overrideWithValue(staging.services()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::RouterConfig cfg;
        cfg.routes = {platform::GoRoute{
            .path = "/", .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                home = Gtk::make_managed<Gtk::Label>("staging");
                return home;
            }}};
        router = platform::Router::create(cfg);
        router->attachContainer(container.get());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(720, 720);
        host = Gtk::make_managed<platform::SnackbarHost>();
        window->add(*host);
        navigator = platform::createNavigator(router);
        host->add(*navigator);
        window->show_all();
        quorvane::viewtest::runUntil(loop, [&] { return home != nullptr; });
    }
    void TearDown() override {
        window.reset();
        container.reset();
        quorvane::viewtest::settle(loop);
    }

    ScreenCropPage* page() {
        auto found = quorvane::viewtest::findAll(window.get(), "screen-crop-page");
        return found.empty() ? nullptr : dynamic_cast<ScreenCropPage*>(found[0]);
    }
    ScreenCropPage* waitForPage() {
        quorvane::viewtest::runUntil(loop, [&] { return page() != nullptr; });
        quorvane::viewtest::settle(loop);
        return page();
    }
    // The action row's buttons on screen, left to right, by name.
    std::vector<std::string> shownActions() {
        std::vector<std::string> out;
        for (const char* name : {"screen-crop-reset", "screen-crop-keep-original", "screen-crop-preview",
                                 "screen-crop-adjust", "screen-crop-use"})
            if (!quorvane::viewtest::findAll(window.get(), name).empty()) out.push_back(name);
        return out;
    }
    std::string shownText(const char* name) {
        auto found = quorvane::viewtest::findAll(window.get(), name);
        auto* label = found.empty() ? nullptr : dynamic_cast<Gtk::Label*>(found[0]);
        return label ? std::string(label->get_text()) : std::string("(none)");
    }
    // The page opened with the photo prepared: adjusting at once.
    ScreenCropPage* openAdjusting(platform::Future<ScreenCropResult>& result,
                                  std::optional<CropQuad> detected = std::nullopt) {
        result = quorvane::showScreenCropPage(*home, photo, false, cropPrepared(detected));
        ScreenCropPage* p = waitForPage();
        if (p) quorvane::viewtest::paintFrames(*window, loop, 2);
        return p;
    }
    void shot(const char* name) {
        quorvane::viewtest::paintFrames(*window, loop, 3);
        quorvane::viewtest::screenshotIfAsked(*window, name);
    }

    platform::TestEventLoop loop;
    quorvane::testing::StagingDoubles staging{loop};
    std::vector<std::shared_ptr<PendingPrepare>> prepares;
    std::vector<std::shared_ptr<PendingWarp>> warps;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    Gtk::Widget* navigator = nullptr;
    Gtk::Widget* home = nullptr;
    const Bytes photo = quorvane::testing::splitJpeg(1280, 960);
};

TEST(ScreenCropTexts, CornerNamesAndTheStatusLine) {
    EXPECT_STREQ(quorvane::screenCropCornerName(0), "Top-left corner");
    EXPECT_STREQ(quorvane::screenCropCornerName(1), "Top-right corner");
    EXPECT_STREQ(quorvane::screenCropCornerName(2), "Bottom-right corner");
    EXPECT_STREQ(quorvane::screenCropCornerName(3), "Bottom-left corner");
    const CropQuad inset = CropQuad::inset();
    const CropQuad crossed = inset.withCorner(0, {0.95, 0.05});
    EXPECT_STREQ(quorvane::screenCropStatusText(inset, false), "Drag the corners to the edges of the screen or film.");
    EXPECT_STREQ(quorvane::screenCropStatusText(inset, true), "Screen edges found. Drag the corners to adjust.");
    EXPECT_STREQ(quorvane::screenCropStatusText(crossed, true),
                 "The corners are crossed. Drag them back around the screen or film.");
}

TEST_F(ScreenCropPageTest, UnpreparedItLoadsThenAdjustsFromTheInsetWithTheReminderThroughout) {
    auto result = quorvane::showScreenCropPage(*home, photo, false);
    ScreenCropPage* p = waitForPage();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->phase(), Phase::loading);
    ASSERT_EQ(prepares.size(), 1u);
    EXPECT_EQ(prepares[0]->bytes, photo);
    EXPECT_FALSE(prepares[0]->detect);
    EXPECT_EQ(shownText("screen-crop-title"), "Crop to screen");
    EXPECT_EQ(quorvane::viewtest::findAll(window.get(), "screen-crop-loading").size(), 1u);
    EXPECT_EQ(shownActions(), std::vector<std::string>{"screen-crop-keep-original"});
    auto reminder = quorvane::viewtest::findAll(window.get(), "screen-crop-phi-reminder");
    ASSERT_EQ(reminder.size(), 1u);
    EXPECT_EQ(p->closeButton().get_tooltip_text(), "Keep original");

    prepares[0]->promise.setValue(cropPrepared());
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(p->phase(), Phase::adjust);
    EXPECT_EQ(p->quad(), CropQuad::inset());
    EXPECT_EQ(p->startQuad(), CropQuad::inset());
    EXPECT_EQ(shownText("screen-crop-status"), "Drag the corners to the edges of the screen or film.");
    EXPECT_EQ(shownActions(), (std::vector<std::string>{"screen-crop-keep-original", "screen-crop-preview"}))
        << "no Reset before a corner moved";
    EXPECT_TRUE(p->previewButton().get_sensitive());
    EXPECT_EQ(quorvane::viewtest::findAll(window.get(), "screen-crop-phi-reminder").size(), 1u);
    for (int i = 0; i < 4; ++i) {
        auto handles = quorvane::viewtest::findAll(window.get(), "screen-crop-handle-" + std::to_string(i));
        ASSERT_EQ(handles.size(), 1u);
        EXPECT_EQ(handles[0]->get_accessible()->get_name(), quorvane::screenCropCornerName(i));
        EXPECT_EQ(handles[0]->get_accessible()->get_description(), "Drag to move");
    }
    shot("screen-crop-adjust");
    p->keepOriginal();
    quorvane::viewtest::runUntil(loop, [&] { return result.isReady(); });
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get().choice, ScreenCropChoice::original);
}

TEST_F(ScreenCropPageTest, APhotoThatCannotBePreparedOffersOnlyTheOriginal) {
    auto result = quorvane::showScreenCropPage(*home, photo, false);
    ScreenCropPage* p = waitForPage();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(prepares.size(), 1u);
    prepares[0]->promise.setValue(std::nullopt);
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(p->phase(), Phase::failed);
    EXPECT_EQ(shownText("screen-crop-failed"),
              "This photo could not be opened for cropping. You can still use the original.");
    EXPECT_EQ(shownActions(), std::vector<std::string>{"screen-crop-keep-original"});
    p->keepButton().clicked();
    quorvane::viewtest::runUntil(loop, [&] { return result.isReady(); });
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get().choice, ScreenCropChoice::original);
    EXPECT_FALSE(result.get().bytes.has_value());
}

TEST_F(ScreenCropPageTest, CrossedCornersTurnTheOutlineRedAndResetComesAndGoes) {
    platform::Future<ScreenCropResult> result;
    ScreenCropPage* p = openAdjusting(result);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->editor(), nullptr);
    const std::uint32_t primary = p->editor()->outlineColor();
    EXPECT_NE(primary, quorvane::kScreenCropCrossedOutline);

    // The top-left corner dragged past the top-right one.
    p->moveCorner(0, 0.90, 0);
    quorvane::viewtest::settle(loop);
    EXPECT_FALSE(p->quad().isConvex());
    EXPECT_EQ(p->editor()->outlineColor(), quorvane::kScreenCropCrossedOutline);
    EXPECT_EQ(shownText("screen-crop-status"), "The corners are crossed. Drag them back around the screen or film.");
    EXPECT_FALSE(p->previewButton().get_sensitive());
    EXPECT_EQ(shownActions(),
              (std::vector<std::string>{"screen-crop-reset", "screen-crop-keep-original", "screen-crop-preview"}));
    p->previewCrop().ignore();
    EXPECT_TRUE(warps.empty()) << "no preview of a crossed quadrilateral";
    shot("screen-crop-crossed");

    p->resetButton().clicked();
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(p->quad(), CropQuad::inset());
    EXPECT_EQ(p->editor()->outlineColor(), primary);
    EXPECT_TRUE(p->previewButton().get_sensitive());
    EXPECT_EQ(shownActions(), (std::vector<std::string>{"screen-crop-keep-original", "screen-crop-preview"}))
        << "Reset goes once used";
}

TEST_F(ScreenCropPageTest, AFocusedHandleMovesByArrowKeysAndADragMovesIt) {
    platform::Future<ScreenCropResult> result;
    ScreenCropPage* p = openAdjusting(result);
    ASSERT_NE(p, nullptr);
    auto& handle = p->editor()->handle(2);
    handle.grab_focus();
    quorvane::viewtest::settle(loop);
    ASSERT_TRUE(handle.is_focus());
    const CropPoint start = p->quad()[2];
    quorvane::viewtest::sendKey(*window, loop, GDK_KEY_Right);
    EXPECT_NEAR(p->quad()[2].x, start.x + 0.01, 1e-9);
    EXPECT_NEAR(p->quad()[2].y, start.y, 1e-9);
    quorvane::viewtest::sendKey(*window, loop, GDK_KEY_Up, GDK_SHIFT_MASK);
    EXPECT_NEAR(p->quad()[2].y, start.y - 0.05, 1e-9);
    // Clamped into the photo.
    for (int i = 0; i < 5; ++i) quorvane::viewtest::sendKey(*window, loop, GDK_KEY_Right, GDK_SHIFT_MASK);
    EXPECT_DOUBLE_EQ(p->quad()[2].x, 1.0);
    EXPECT_EQ(shownActions().front(), "screen-crop-reset");
    quorvane::viewtest::settle(loop);

    // The handle follows the pointer: its centre stays on the corner.
    const Gdk::Rectangle box = p->editor()->imageBox();
    ASSERT_GT(box.get_width(), 100);
    auto& topLeft = p->editor()->handle(0);
    const CropPoint before = p->quad()[0];
    sendHandlePointer(topLeft, GDK_BUTTON_PRESS, 300, 300);
    sendHandlePointer(topLeft, GDK_MOTION_NOTIFY, 300 + box.get_width() * 0.05, 300);
    sendHandlePointer(topLeft, GDK_MOTION_NOTIFY, 300 + box.get_width() * 0.10, 300 + box.get_height() * 0.20);
    sendHandlePointer(topLeft, GDK_BUTTON_RELEASE, 300 + box.get_width() * 0.10, 300 + box.get_height() * 0.20);
    quorvane::viewtest::settle(loop);
    EXPECT_NEAR(p->quad()[0].x, before.x + 0.10, 1e-9);
    EXPECT_NEAR(p->quad()[0].y, before.y + 0.20, 1e-9);
    quorvane::viewtest::paintFrames(*window, loop, 2);
    int placedX = 0;
    int placedY = 0;
    ASSERT_TRUE(topLeft.translate_coordinates(*p->editor(), 24, 24, placedX, placedY));
    EXPECT_NEAR(placedX, box.get_x() + p->quad()[0].x * box.get_width(), 1.0);
    EXPECT_NEAR(placedY, box.get_y() + p->quad()[0].y * box.get_height(), 1.0);
}

TEST_F(ScreenCropPageTest, PreviewWarpsTheFullPhotoAndAFailedWarpSaysSo) {
    const CropQuad detected({0.1, 0.1}, {0.9, 0.15}, {0.85, 0.9}, {0.15, 0.85});
    platform::Future<ScreenCropResult> result;
    ScreenCropPage* p = openAdjusting(result, detected);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->quad(), detected);
    EXPECT_EQ(shownText("screen-crop-status"), "Screen edges found. Drag the corners to adjust.");
    p->moveCorner(1, 0.02, 0);

    p->previewButton().clicked();
    quorvane::viewtest::settle(loop);
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0]->bytes, photo) << "the full photo, not the preview";
    EXPECT_EQ(warps[0]->quad, p->quad());
    EXPECT_EQ(p->phase(), Phase::warping);
    EXPECT_FALSE(p->keepButton().get_sensitive());
    EXPECT_FALSE(p->resetButton().get_sensitive());
    EXPECT_FALSE(p->previewButton().get_sensitive());
    p->keepOriginal();
    p->moveCorner(1, 0.1, 0.1);
    EXPECT_FALSE(result.isReady()) << "Keep original waits while warping";
    EXPECT_NEAR(p->quad()[1].x, 0.92, 1e-9) << "no dragging while warping";

    warps[0]->promise.setValue(std::nullopt);
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(p->phase(), Phase::adjust);
    EXPECT_EQ(host->currentMessage(), "Could not crop this photo. Try again.");

    p->previewButton().clicked();
    quorvane::viewtest::settle(loop);
    ASSERT_EQ(warps.size(), 2u);
    const Bytes straightened = quorvane::testing::splitJpeg(500, 400);
    warps[1]->promise.setValue(std::optional<Bytes>(straightened));
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(p->phase(), Phase::preview);
    EXPECT_EQ(shownText("screen-crop-title"), "Check the crop");
    EXPECT_EQ(quorvane::viewtest::findAll(window.get(), "screen-crop-result").size(), 1u);
    EXPECT_EQ(shownActions(), (std::vector<std::string>{"screen-crop-keep-original", "screen-crop-adjust",
                                                        "screen-crop-use"}));
    shot("screen-crop-preview");

    const CropQuad previewed = p->quad();
    p->adjustButton().clicked();
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(p->phase(), Phase::adjust);
    EXPECT_EQ(p->quad(), previewed);
    p->previewButton().clicked();
    quorvane::viewtest::settle(loop);
    ASSERT_EQ(warps.size(), 3u);
    warps[2]->promise.setValue(std::optional<Bytes>(straightened));
    quorvane::viewtest::settle(loop);
    p->useButton().clicked();
    quorvane::viewtest::runUntil(loop, [&] { return result.isReady(); });
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get().choice, ScreenCropChoice::cropped);
    EXPECT_EQ(result.get().bytes, std::optional<Bytes>(straightened));
}

TEST_F(ScreenCropPageTest, BackAndTheCloseControlGiveTheOriginalAndLateWorkIsDropped) {
    auto result = quorvane::showScreenCropPage(*home, photo, false);
    ASSERT_NE(waitForPage(), nullptr);
    ASSERT_TRUE(platform::navigatorBack(*navigator));
    quorvane::viewtest::runUntil(loop, [&] { return result.isReady(); });
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get().choice, ScreenCropChoice::original);
    EXPECT_EQ(page(), nullptr);
    prepares[0]->promise.setValue(cropPrepared());
    quorvane::viewtest::settle(loop);

    platform::Future<ScreenCropResult> second;
    ScreenCropPage* p = openAdjusting(second);
    ASSERT_NE(p, nullptr);
    p->previewButton().clicked();
    quorvane::viewtest::settle(loop);
    p->closeButton().clicked();
    quorvane::viewtest::runUntil(loop, [&] { return second.isReady(); });
    ASSERT_TRUE(second.isReady()) << "the close control works while warping";
    EXPECT_EQ(second.get().choice, ScreenCropChoice::original);
    ASSERT_EQ(warps.size(), 1u);
    warps[0]->promise.setValue(std::optional<Bytes>(photo));
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(page(), nullptr);
    EXPECT_EQ(router->pages().size(), 1u);
}

TEST_F(ScreenCropPageTest, AnExplicitRequestStagesTheCropAsAScreenFileAndBackStagesThePick) {
    const PickedFile picked = PickedFile::inMemory("/picked/monitor.jpg", photo, std::string("image/jpeg"));
    auto offered = quorvane::offerScreenCropBeforeStaging(*home, *container, picked, true);
    ScreenCropPage* p = waitForPage();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->phase(), Phase::loading) << "the page prepares the photo itself";
    ASSERT_EQ(prepares.size(), 1u);
    prepares[0]->promise.setValue(cropPrepared());
    quorvane::viewtest::settle(loop);
    p->previewButton().clicked();
    quorvane::viewtest::settle(loop);
    ASSERT_EQ(warps.size(), 1u);
    const Bytes straightened = quorvane::testing::splitJpeg(300, 200);
    warps[0]->promise.setValue(std::optional<Bytes>(straightened));
    quorvane::viewtest::settle(loop);
    p->useButton().clicked();
    quorvane::viewtest::runUntil(loop, [&] { return offered.isReady(); });
    ASSERT_TRUE(offered.isReady());
    const PickedFile staged = offered.get();
    EXPECT_EQ(staged.name().rfind("screen_", 0), 0u) << staged.name();
    EXPECT_EQ(staged.name().substr(staged.name().size() - 4), ".jpg");
    EXPECT_EQ(staged.mimeType, std::optional<std::string>("image/jpeg"));
    EXPECT_EQ(staged.readBytes(), straightened);
    std::filesystem::remove(staged.path);

    auto backed = quorvane::offerScreenCropBeforeStaging(*home, *container, picked, true);
    ASSERT_NE(waitForPage(), nullptr);
    quorvane::viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    quorvane::viewtest::runUntil(loop, [&] { return backed.isReady(); });
    ASSERT_TRUE(backed.isReady());
    EXPECT_EQ(backed.get(), picked) << "the system back stages the photo unchanged";
}

TEST_F(ScreenCropPageTest, WithoutARequestThePageShowsOnlyForADetectedScreen) {
    const PickedFile picked = PickedFile::inMemory("/picked/plain.jpg", photo, std::string("image/jpeg"));
    auto plain = quorvane::offerScreenCropBeforeStaging(*home, *container, picked, false);
    ASSERT_EQ(prepares.size(), 1u);
    EXPECT_EQ(prepares[0]->detect, quorvane::screenCropCanDetect);
    prepares[0]->promise.setValue(cropPrepared());
    quorvane::viewtest::settle(loop);
    ASSERT_TRUE(plain.isReady());
    EXPECT_EQ(plain.get(), picked);
    EXPECT_EQ(page(), nullptr);

    auto failing = quorvane::offerScreenCropBeforeStaging(*home, *container, picked, false);
    ASSERT_EQ(prepares.size(), 2u);
    prepares[1]->promise.setError(std::make_exception_ptr(std::runtime_error("worker gone")));
    quorvane::viewtest::settle(loop);
    ASSERT_TRUE(failing.isReady());
    EXPECT_EQ(failing.get(), picked);

    const CropQuad detected({0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8});
    auto found = quorvane::offerScreenCropBeforeStaging(*home, *container, picked, false);
    prepares[2]->promise.setValue(cropPrepared(detected));
    ScreenCropPage* p = waitForPage();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->phase(), Phase::adjust) << "opened with the prepared record";
    EXPECT_EQ(p->quad(), detected);
    EXPECT_EQ(prepares.size(), 3u);
    p->keepOriginal();
    quorvane::viewtest::runUntil(loop, [&] { return found.isReady(); });
    ASSERT_TRUE(found.isReady());
    EXPECT_EQ(found.get(), picked);

    // A file that cannot be read is staged as it is, without a page.
    const PickedFile missing = PickedFile::onDisk("/nonexistent/screen-crop/x.jpg");
    auto unread = quorvane::offerScreenCropBeforeStaging(*home, *container, missing, true);
    quorvane::viewtest::settle(loop);
    ASSERT_TRUE(unread.isReady());
    EXPECT_EQ(unread.get(), missing);
    EXPECT_EQ(prepares.size(), 3u);
}

TEST_F(ScreenCropPageTest, ACroppedStagedPhotoIsReplacedThroughTheController) {
    auto keep = platform::listen(*container, quorvane::uploaderControllerProvider,
                                 [](const quorvane::UploaderState*, const quorvane::UploaderState&) {});
    auto controller = platform::notifier(*container, quorvane::uploaderControllerProvider);
    std::vector<PickedFile> files;
    files.push_back(PickedFile::inMemory("/picked/a.jpg", photo, std::string("image/jpeg")));
    files.push_back(PickedFile::inMemory("/picked/b.jpg", photo, std::string("image/jpeg")));
    auto staged = controller->uploadMedia(false, std::move(files));
    quorvane::viewtest::settle(loop);

    auto kept = quorvane::cropStagedPhotoToScreen(*home, *container, "/picked/b.jpg");
    ScreenCropPage* p = waitForPage();
    ASSERT_NE(p, nullptr);
    prepares[0]->promise.setValue(cropPrepared());
    quorvane::viewtest::settle(loop);
    p->keepOriginal();
    quorvane::viewtest::runUntil(loop, [&] { return kept.isReady(); });
    ASSERT_TRUE(kept.isReady());
    EXPECT_FALSE(kept.get());
    EXPECT_EQ(controller->state().files[1]->name(), "b.jpg");

    auto cropped = quorvane::cropStagedPhotoToScreen(*home, *container, "/picked/b.jpg");
    p = waitForPage();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(prepares.size(), 2u);
    EXPECT_EQ(prepares[1]->bytes, photo);
    prepares[1]->promise.setValue(cropPrepared());
    quorvane::viewtest::settle(loop);
    // The photo moves while the page is open: still the one replaced.
    controller->reorderFile(1, 0);
    p->previewButton().clicked();
    quorvane::viewtest::settle(loop);
    const Bytes straightened = quorvane::testing::splitJpeg(300, 200);
    warps[0]->promise.setValue(std::optional<Bytes>(straightened));
    quorvane::viewtest::settle(loop);
    p->useButton().clicked();
    quorvane::viewtest::runUntil(loop, [&] { return cropped.isReady(); });
    ASSERT_TRUE(cropped.isReady());
    EXPECT_TRUE(cropped.get());
    EXPECT_EQ(controller->state().files[0]->name().rfind("screen_", 0), 0u);
    EXPECT_EQ(controller->state().files[0]->readBytes(), straightened);
    EXPECT_EQ(controller->state().files[1]->name(), "a.jpg");

    auto gone = quorvane::cropStagedPhotoToScreen(*home, *container, "/picked/zzz.jpg");
    quorvane::viewtest::settle(loop);
    ASSERT_TRUE(gone.isReady());
    EXPECT_FALSE(gone.get());
    controller->reset();
    keep.close();
}

}  // namespace
