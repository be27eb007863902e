// The development staging page in a real window against the local backend
// program, built through the production route hooks: the case uploader shows
// the demo member's seeded case with its stored photos, Mark as Primary
// refused by the backend rolls back with its snackbar, and the gallery saves
// a new order that the backend then serves.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/router/feature_routes.h"
#include "app/config/router/router_hooks.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/galleries/gallery_page.h"
#include "app/views/image_uploader/image_uploader_view.h"
#include "app/views/photo/staging_dev_page.h"
#include "app/views/photo/uploader_controller.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/devserver/devserver_session.h"

namespace {

using devserver_session::Json;

class PhotosDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvane::viewtest::startGtk();
        loop.setWallTime(std::chrono::time_point_cast<platform::Duration>(std::chrono::system_clock::now()));
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(child, {"--port", "0", "--ephemeral", "--quiet", "--test-faults"}, port));
        session.bearer = devserver_session::signIn(port);
        ASSERT_FALSE(session.bearer->empty());
        quorvane::PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::apiConfigProvider.overrideWithValue(devserver_session::apiConfig(port)));
        o.overrides.push_back(quorvane::restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(quorvane::currentUIDProvider.overrideWithValue(
            std::optional<std::string>(quorvane::devserver::demoMemberId("dana-reyes"))));
        auto hooks = std::make_shared<quorvane::RouterHooks>(quorvane::RouterHooks::defaults());
        hooks->pages[quorvane::StagingDevPage::kRouteName] = [](platform::RouteContext& ctx,
                                                                const platform::RouterState&) -> Gtk::Widget* {
            return Gtk::make_managed<quorvane::StagingDevPage>(ctx.hasContainer() ? &ctx.container() : nullptr);
        };
        o.overrides.push_back(
            quorvane::routerHooksProvider.overrideWithValue(std::shared_ptr<const quorvane::RouterHooks>(hooks)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::RouterConfig cfg;
        cfg.routes = quorvane::designSystemRoutes();
        cfg.initialLocation = "/dev/staging";
        router = platform::Router::create(cfg);
        router->attachContainer(container.get());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 860);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        window->add(*snackbars);
        snackbars->add(*overlays);
        overlays->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        ASSERT_TRUE(waitFor([&] { return page() && page()->get_mapped(); }));
        caseId = quorvane::devserver::demoCaseId("crown-upper-molar");
    }
    void TearDown() override {
        window.reset();
        router.reset();
        container.reset();
        quorvane::viewtest::settle(loop);
    }
    template <class P>
    bool waitFor(P done, std::chrono::seconds bound = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            loop.runUntil([&] { return done(); }, std::chrono::milliseconds(100));
            gdk_display_sync(gdk_display_get_default());
            while (gtk_events_pending()) gtk_main_iteration_do(false);
            loop.pumpFrame();
            if (done()) return true;
        }
        return done();
    }
    quorvane::StagingDevPage* page() { return find<quorvane::StagingDevPage>("staging-dev-page"); }
    template <class W = Gtk::Widget>
    W* find(const std::string& name) {
        auto all = quorvane::viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all.back());
    }
    std::vector<std::string> storedOrder() {
        Json photos = devserver_session::call(port, *session.bearer, "GET", "/photos/parent/" + caseId);
        if (photos.is_object() && photos.contains("data")) photos = photos["data"];
        std::vector<std::pair<std::int64_t, std::string>> byOrder;
        for (const auto& p : photos) byOrder.emplace_back(p.value("displayOrder", std::int64_t(0)), p.value("id", ""));
        std::sort(byOrder.begin(), byOrder.end());
        std::vector<std::string> out;
        for (auto& [o, id] : byOrder) out.push_back(id);
        return out;
    }
    void shot(const std::string& name) {
        quorvane::viewtest::paintFrames(*window, loop, 2);
        quorvane::viewtest::screenshotIfAsked(*window, name);
    }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    int port = 0;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    std::string caseId;
};

TEST_F(PhotosDevserverTest, MarkAsPrimaryRefusedByTheBackendRollsBackWithItsSnackbar) {
    ASSERT_TRUE(waitFor([&] { return page()->seededCaseId() == caseId && page()->seededPhotos().size() == 3u; }));
    page()->showSection("uploader-case");
    ASSERT_TRUE(waitFor([&] { return find("image-box-stored-2") != nullptr; }));
    auto* uploader = find<quorvane::ImageUploaderView>("image-uploader-case");
    ASSERT_NE(uploader, nullptr);
    shot("staging-dev-uploader-seeded-case");
    quorvane::PhotoModel second = page()->seededPhotos()[1];
    ASSERT_FALSE(second.isPrimary);
    httplib::Client client("127.0.0.1", port);
    auto fault = client.Post("/test/faults",
                             Json{{"method", "PATCH"}, {"route", "/photos/actions/primary/:id"}, {"status", 503}, {"count", 1}}
                                 .dump(),
                             "application/json");
    ASSERT_TRUE(fault && fault->status == 200);
    auto marking = uploader->markStoredAsPrimary(second);
    ASSERT_TRUE(waitFor([&] { return marking.isReady(); }));
    EXPECT_FALSE(page()->seededPhotos()[1].isPrimary) << "rolled back";
    EXPECT_FALSE(snackbars->currentMessage().empty());
    shot("staging-dev-primary-refused");

    auto again = uploader->markStoredAsPrimary(second);
    ASSERT_TRUE(waitFor([&] { return again.isReady(); }));
    EXPECT_TRUE(page()->seededPhotos()[1].isPrimary) << "the backend's answer";
}

TEST_F(PhotosDevserverTest, TheGalleryOfTheSeededCaseSavesItsNewOrder) {
    ASSERT_TRUE(waitFor([&] { return page()->seededPhotos().size() == 3u; }));
    const std::vector<std::string> before = storedOrder();
    ASSERT_EQ(before.size(), 3u);
    page()->showSection("gallery");
    page()->openGallery();
    ASSERT_TRUE(waitFor([&] { return find<quorvane::GalleryPage>("gallery-page") != nullptr; }));
    auto* gallery = find<quorvane::GalleryPage>("gallery-page");
    EXPECT_EQ(gallery->grid().columns(), 8);
    gallery->move(0, 2);
    ASSERT_TRUE(gallery->updateButton().get_visible());
    shot("gallery-seeded-case-moved");
    gallery->updateButton().clicked();
    ASSERT_TRUE(waitFor([&] { return find("gallery-page") == nullptr; })) << "closed after the save";
    EXPECT_EQ(storedOrder(), (std::vector<std::string>{before[1], before[2], before[0]}));
    ASSERT_TRUE(waitFor([&] { return !page()->seededPhotos().empty() && page()->seededPhotos()[2].id == before[0]; }));
}

}  // namespace
