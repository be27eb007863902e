// The editor over a stored photo in a window: bytes from the photo decoder
// when it has them, else the signed full-size URL from loopback storage
// through the photo disk cache, and the load error when neither shows.
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <filesystem>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/views/annotation/image_annotation_view.h"
#include "app/views/shared/images/image_canvas.h"
#include "app/views/shared/images/signed_network_image.h"
#include "platform/db/database.h"
#include "platform/image/image_memory_cache.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/ui/pointer_events.h"

using quorvane::AnnotationDrawing;
using quorvane::ImageAnnotationView;
using quorvane::PhotoModel;

namespace {

const platform::DateTime kStoredNow = platform::DateTime::utc(2026, 3, 14, 10, 0, 0);

class StoredPhotoAnnotationTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvane::viewtest::startGtk();
        loop.setWallTime(kStoredNow.toWallTime());
        char tmpl[] = "/tmp/qv-stored-annotate-XXXXXX";
        dir = mkdtemp(tmpl);
        platform::image::ImageMemoryCache::shared().clear();
        // Each tier its own size, so the one on show is told by its pixels.
        storage.server().Get(R"(/bucket/(\w+)\.jpg)", [](const httplib::Request& req, httplib::Response& res) {
            const std::string object = req.matches[1];
            if (object == "gone") {
                res.status = 404;
                return;
            }
            const auto jpeg = object == "original" ? quorvane::testing::splitJpeg(800, 600)
                                                   : quorvane::testing::splitJpeg(200, 150);
            res.set_header("Cache-Control", "private, max-age=3600");
            res.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
        });
        // The API knows no such photo: a renewal finds nothing new.
        storage.server().Get(R"(/photos/(.+))", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
        });
        storage.start();
        quorvane::ApiConfig api;
        api.apiBaseUrl = storage.url();
        api.oauthClientId = "11111111-2222-3333-4444-555555555555";
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::apiConfigProvider.overrideWithValue(api));
        o.overrides.push_back(quorvane::photoDiskCacheProvider.overrideWith([root = dir + "/quorvane"](platform::Ref) {
            return std::make_shared<quorvane::PhotoDiskCache>(quorvane::PhotoDiskCacheSettings{.root = root});
        }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        container.reset();
        quorvane::viewtest::settle(loop);
        storage.stop();
        platform::image::ImageMemoryCache::shared().clear();
        auto closeF = platform::DatabaseFactory::closeAll();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }
    // Signed an hour ago, good for another quarter of an hour.
    std::string signedObject(const std::string& object) {
        return storage.url("/bucket/" + object +
                           ".jpg?X-Goog-Date=20260314T090000Z&X-Goog-Expires=4500&X-Goog-Signature=s1");
    }
    // A stored photo with only signed URLs: its own one gone, so the decoder
    // has no bytes for it.
    PhotoModel storedPhoto(const std::string& original) {
        PhotoModel p;
        p.id = "7a1b2c3d-0000-4000-8000-000000000001";
        p.signedUrl = signedObject("gone");
        p.thumbUrl = signedObject("thumb");
        p.mediumUrl = signedObject("medium");
        p.originalUrl = signedObject(original);
        return p;
    }
    ImageAnnotationView& open(PhotoModel photo) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 560);
        platform::ProviderScope::attach(*window, *container);
        auto* view =
            Gtk::make_managed<ImageAnnotationView>(std::move(photo), "Case photo", [this](AnnotationDrawing d) {
                saved.push_back(std::move(d));
                return platform::makeReadyFuture();
            });
        window->add(*view);
        window->show_all();
        return *view;
    }
    template <class P>
    bool settleUntil(P done) {
        return quorvane::viewtest::runUntil(loop, done);
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer storage;
    std::string dir;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    std::vector<AnnotationDrawing> saved;
};

TEST_F(StoredPhotoAnnotationTest, WithoutDecodedBytesTheSignedOriginalIsShownMeasuredAndDrawnOn) {
    ImageAnnotationView& view = open(storedPhoto("original"));
    EXPECT_TRUE(view.loadingShown());
    ASSERT_TRUE(settleUntil([&] { return view.measuredSize().has_value(); }));
    EXPECT_FALSE(view.loadingShown());
    EXPECT_FALSE(view.loadErrorShown());
    quorvane::SignedNetworkImage* shown = view.networkImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->params().tier, quorvane::ImageTier::original);
    EXPECT_EQ(shown->requestedUrl(), signedObject("original"));
    ASSERT_NE(shown->canvas(), nullptr);
    ASSERT_NE(shown->canvas()->image(), nullptr);
    EXPECT_EQ(shown->canvas()->image()->width(), 800);
    EXPECT_EQ(storage.count("/bucket/medium.jpg") + storage.count("/bucket/thumb.jpg"), 0u);

    // The picture fills exactly the measured box the pads lie on.
    const auto [w, h] = *view.measuredSize();
    EXPECT_NEAR(w / h, 800.0 / 600.0, 0.01);
    ASSERT_TRUE(settleUntil([&] {
        return shown->get_allocated_width() == static_cast<int>(w) && view.lastPad()->get_mapped() &&
               view.lastPad()->get_allocated_width() == static_cast<int>(w);
    }));
    int sx = 0, sy = 0, px = 0, py = 0;
    ASSERT_TRUE(shown->translate_coordinates(view, 0, 0, sx, sy));
    ASSERT_TRUE(view.lastPad()->translate_coordinates(view, 0, 0, px, py));
    EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(px, py));
    EXPECT_EQ(shown->get_allocated_height(), static_cast<int>(h));

    EXPECT_FALSE(view.saveButton().get_visible());
    GdkWindow* pad = view.lastPad()->get_window()->gobj();
    quorvane::testing::sendButtonEvent(pad, GDK_BUTTON_PRESS, 30, 30);
    quorvane::testing::sendDragMotion(pad, 90, 70);
    quorvane::testing::sendButtonEvent(pad, GDK_BUTTON_RELEASE, 90, 70);
    quorvane::viewtest::settle(loop, 2);
    ASSERT_TRUE(view.saveButton().get_visible());
    view.saveButton().clicked();
    quorvane::viewtest::settle(loop, 2);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].canvasWidth, w);
    ASSERT_EQ(saved[0].layers.size(), 1u);
    ASSERT_EQ(saved[0].layers[0].strokes.size(), 1u);
    EXPECT_DOUBLE_EQ(saved[0].layers[0].strokes[0].front().x, 30);
    quorvane::viewtest::paintFrames(*window, loop, 2);
    quorvane::viewtest::screenshotIfAsked(*window, "annotate-stored-photo");
}

TEST_F(StoredPhotoAnnotationTest, AnOriginalThatCannotBeLoadedShowsTheLoadErrorAndSaveDoesNothing) {
    ImageAnnotationView& view = open(storedPhoto("gone"));
    ASSERT_TRUE(settleUntil([&] { return view.loadErrorShown(); }));
    EXPECT_FALSE(view.loadingShown());
    EXPECT_FALSE(view.measuredSize().has_value());
    auto* text = dynamic_cast<Gtk::Label*>(quorvane::viewtest::findAll(&view, "annotate-load-error-text")[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_text(), "Couldn't load this photo. Go back and try again.");
    // Nothing to draw on: no pad, and Save with a drawing callback does nothing.
    EXPECT_TRUE(quorvane::viewtest::findAll(&view, "annotate-pad").empty());
    auto save = view.handleSave();
    quorvane::viewtest::settle(loop, 2);
    EXPECT_TRUE(saved.empty());
    quorvane::viewtest::paintFrames(*window, loop, 2);
    quorvane::viewtest::screenshotIfAsked(*window, "annotate-stored-photo-error");
}

TEST_F(StoredPhotoAnnotationTest, DecodedBytesAreShownWithoutTheNetwork) {
    PhotoModel photo = storedPhoto("original");
    photo.body = quorvane::testing::splitJpeg(400, 300);
    ImageAnnotationView& view = open(photo);
    ASSERT_TRUE(settleUntil([&] { return view.measuredSize().has_value(); }));
    EXPECT_EQ(view.networkImage(), nullptr);
    EXPECT_NEAR(view.measuredSize()->first / view.measuredSize()->second, 400.0 / 300.0, 0.01);
    EXPECT_EQ(storage.count("/bucket/original.jpg"), 0u);
}

}  // namespace
