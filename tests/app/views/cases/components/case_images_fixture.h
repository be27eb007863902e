#pragma once
// A window with a navigator, an overlay host and a snackbar host around the
// case images view or one enhanceable image, over loopback storage that
// serves signed objects (or 404 for "gone") through the photo disk cache,
// and a scripted photo service for the rereads.
#include <gtest/gtest.h>

#include <gtkmm/window.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/models/photo/photo_model.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/image/photo_disk_cache.h"
#include "platform/db/database.h"
#include "platform/image/image_memory_cache.h"
#include "app/config/theme/theme_style.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/providers/photo/fake_photo_gallery.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane::caseimagestest {

inline const platform::DateTime kNow = platform::DateTime::utc(2026, 3, 14, 10, 0, 0);

using viewtest::accessibleName;
using viewtest::hasLabel;
using viewtest::labelsUnder;

class CaseImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
        loop.setWallTime(kNow.toWallTime());
        char tmpl[] = "/tmp/qv-case-images-XXXXXX";
        dir = mkdtemp(tmpl);
        platform::image::ImageMemoryCache::shared().clear();
        storage.server().Get(R"(/bucket/(\w+)\.jpg)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string object = req.matches[1];
            if (object == "gone") {
                res.status = 404;
                return;
            }
            // Answered once the test opens the gate.
            if (object == "slow") storage.waitGate();
            const auto jpeg = testing::splitJpeg(object == "enhanced" ? 480 : 320, 240);
            res.set_header("Cache-Control", "private, max-age=3600");
            res.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
        });
        storage.server().Get(R"(/photos/(.+))", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        storage.start();
    }
    void TearDown() override {
        window.reset();
        router.reset();
        container.reset();
        viewtest::settle(loop);
        storage.stop();
        platform::image::ImageMemoryCache::shared().clear();
        auto closeF = platform::DatabaseFactory::closeAll();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }

    void makeContainer() {
        ApiConfig api;
        api.apiBaseUrl = storage.url();
        api.oauthClientId = "11111111-2222-3333-4444-555555555555";
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(api));
        o.overrides.push_back(photoDiskCacheProvider.overrideWith([root = dir + "/quorvane"](platform::Ref) {
            return std::make_shared<PhotoDiskCache>(PhotoDiskCacheSettings{.root = root});
        }));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(std::static_pointer_cast<GalleryRepository>(gallery)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    // The view `build` makes, in a window of that size.
    void open(std::function<Gtk::Widget*()> build, int width = 1000, int height = 800) {
        makeContainer();
        platform::RouterConfig cfg;
        cfg.routes = {platform::GoRoute{
            .path = "/", .builder = [this, build](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                view = build();
                return view;
            }}};
        router = platform::Router::create(cfg);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        host = Gtk::make_managed<platform::SnackbarHost>();
        overlay = Gtk::make_managed<platform::OverlayHost>();
        window->add(*host);
        host->add(*overlay);
        overlay->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return view != nullptr && view->get_mapped(); }));
    }

    // Signed an hour ago, good for another quarter of an hour.
    std::string signedObject(const std::string& object) {
        return storage.url("/bucket/" + object + ".jpg?X-Goog-Date=20260314T090000Z&X-Goog-Expires=4500&X-Goog-Signature=s1");
    }
    // A stored photo of the case, its tiers on loopback storage.
    PhotoModel stored(int i) {
        PhotoModel p;
        p.id = "00000000-0000-4000-8000-00000000000" + std::to_string(i);
        p.createdAt = platform::Clock::system().now();
        p.displayOrder = i;
        p.signedUrl = signedObject("original");
        p.thumbUrl = signedObject("thumb");
        p.mediumUrl = signedObject("medium");
        p.originalUrl = signedObject("original");
        return p;
    }
    // One that still carries its bytes, so nothing is fetched.
    PhotoModel withBytes(int i) {
        PhotoModel p = stored(i);
        p.body = testing::splitJpeg(160 + i * 8, 120);
        return p;
    }

    void advance(platform::Duration d) {
        loop.advance(d);
        viewtest::settle(loop, 2);
    }
    template <class P>
    bool until(P done) {
        return viewtest::runUntil(loop, done);
    }
    template <class W = Gtk::Widget>
    W* find(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
    }
    int count(const std::string& name) { return static_cast<int>(viewtest::findAll(window.get(), name).size()); }
    // Light, then dark ("<name>-dark"), for a person to look at.
    void shot(const std::string& name) { viewtest::shotLightAndDark(*window, loop, name); }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer storage;
    std::string dir;
    std::shared_ptr<testing::ScriptedPhotoGallery> gallery = std::make_shared<testing::ScriptedPhotoGallery>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    platform::OverlayHost* overlay = nullptr;
    Gtk::Widget* view = nullptr;
};

}  // namespace quorvane::caseimagestest
