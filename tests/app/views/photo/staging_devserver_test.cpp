// The development staging page in a real window, built through the route and
// page hooks the production wiring sets, with the real staging controller
// talking to the local backend program: two dropped photos get their enhance
// previews and summaries, one is annotated, the other cropped to its screen,
// one is turned, and a removal is undone.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/router/feature_routes.h"
#include "app/config/router/router_hooks.h"
#include "app/views/screen_crop/screen_crop_page.h"
#include "app/utils/temporary_files.h"
#include "app/views/annotation/image_annotation_view.h"
#include "app/views/photo/photo_drop_scope.h"
#include "app/views/photo/staging_dev_page.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/file_drop.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/file_drop_support.h"
#include "tests/app/views/view_test_support.h"
#include "tests/devserver/devserver_session.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/ui/pointer_events.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingSummary = "✨ 1 PHI item removed";

// A photo-like JPEG of `w` x `h`, written where a member keeps photos.
std::string writeStagingJpeg(const fs::path& path, int w, int h) {
    const auto jpeg = quorvane::testing::splitJpeg(w, h);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    return path.string();
}

std::pair<int, int> stagedJpegSize(const std::string& path) {
    int w = 0, h = 0;
    gdk_pixbuf_get_file_info(path.c_str(), &w, &h);
    return {w, h};
}

Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& label) {
    if (!root) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = buttonLabelled(child, label)) return found;
    return nullptr;
}

class StagingDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvane::viewtest::startGtk();
        loop.setWallTime(std::chrono::time_point_cast<platform::Duration>(std::chrono::system_clock::now()));
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(
            child, {"--port", "0", "--ephemeral", "--quiet", "--enhance-probe", "on", "--enhance-preview", "on"},
            port));
        session.bearer = devserver_session::signIn(port);
        ASSERT_FALSE(session.bearer->empty());
        quorvane::PollEtagInterceptor::instance()->clear();
        dir = fs::temp_directory_path() / ("staging-devserver-" + std::to_string(::getpid()));
        fs::create_directories(dir);

        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::apiConfigProvider.overrideWithValue(devserver_session::apiConfig(port)));
        o.overrides.push_back(quorvane::restSessionHooksProvider.overrideWithValue(session.hooks()));
        // As the production wiring adds it in a development build.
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
        window->set_default_size(900, 680);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        window->add(*snackbars);
        snackbars->add(*overlays);
        overlays->add(*platform::createNavigator(router));
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        ASSERT_TRUE(waitFor([&] { return page() && page()->get_mapped(); }));
    }
    void TearDown() override {
        window.reset();
        router.reset();
        container.reset();
        quorvane::viewtest::settle(loop);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the loop with the network and the window until `done` holds; at
    // most `bound` of real time. Outside work (HTTP answers, the imaging
    // workers) is waited for by the loop itself.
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
    void tap(const std::string& name) {
        auto* b = find<Gtk::Button>(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->is_sensitive()) << name;
        b->clicked();
        quorvane::viewtest::settle(loop, 2);
    }
    std::string text(const std::string& name) {
        auto* l = find<Gtk::Label>(name);
        return l ? std::string(l->get_text()) : std::string("(none)");
    }
    quorvane::UploaderState state() { return platform::read(*container, quorvane::uploaderControllerProvider); }
    std::string nameAt(int i) { return state().files.at(static_cast<std::size_t>(i))->name(); }
    bool bothSummarised() {
        const auto s = state();
        if (s.files.size() != 2) return false;
        return text("staging-dev-status-0") == kStagingSummary && text("staging-dev-status-1") == kStagingSummary;
    }
    // A summary also needs the preview itself: the comparison opens on it.
    bool previewHeld(int i) {
        auto* compare = find<Gtk::Button>("staging-dev-compare-" + std::to_string(i));
        return compare && compare->is_sensitive();
    }
    void dropOnPage(const std::vector<std::string>& paths) {
        Gtk::Widget& scope = *page()->scope();
        quorvane::viewtest::dropFilesOn(scope, scope.get_allocated_width() / 2, scope.get_allocated_height() / 2, paths);
    }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    int port = 0;
    testing_api::FakeSession session;
    fs::path dir;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
};

TEST_F(StagingDevserverTest, TwoDroppedPhotosArePreviewedAnnotatedCroppedTurnedAndARemovalIsUndone) {
    const std::string chairside = writeStagingJpeg(dir / "chairside.jpg", 800, 600);
    const std::string monitor = writeStagingJpeg(dir / "monitor.jpg", 640, 480);
    dropOnPage({chairside, monitor});

    // Both previews come back from the backend with their summary.
    ASSERT_TRUE(waitFor([&] { return bothSummarised(); })) << text("staging-dev-status-0") << " / "
                                                           << text("staging-dev-status-1");
    EXPECT_EQ(nameAt(0), "chairside.jpg");
    EXPECT_EQ(nameAt(1), "monitor.jpg");
    EXPECT_EQ(state().membershipVersion, 1);
    EXPECT_TRUE(previewHeld(0));
    EXPECT_TRUE(previewHeld(1));
    quorvane::viewtest::paintFrames(*window, loop, 2);
    quorvane::viewtest::screenshotIfAsked(*window, "staging-devserver-previews");

    // Annotate the first: one stroke on the pad, Save.
    tap("staging-dev-annotate-0");
    quorvane::ImageAnnotationView* editor = nullptr;
    ASSERT_TRUE(waitFor([&] {
        editor = find<quorvane::ImageAnnotationView>("image-annotation-view");
        return editor && editor->measuredSize() && editor->lastPad()->get_mapped() &&
               editor->lastPad()->get_allocated_width() == static_cast<int>(editor->measuredSize()->first);
    }));
    quorvane::viewtest::settle(loop, 3);
    EXPECT_FALSE(editor->saveButton().get_visible());
    GdkWindow* pad = editor->lastPad()->get_window()->gobj();
    quorvane::testing::sendButtonEvent(pad, GDK_BUTTON_PRESS, 40, 40);
    quorvane::testing::sendDragMotion(pad, 120, 90);
    quorvane::testing::sendDragMotion(pad, 200, 160);
    quorvane::testing::sendButtonEvent(pad, GDK_BUTTON_RELEASE, 200, 160);
    quorvane::viewtest::settle(loop, 2);
    ASSERT_EQ(editor->drawing().layers.size(), 1u);
    ASSERT_EQ(editor->drawing().layers[0].strokes.size(), 1u);
    ASSERT_TRUE(editor->saveButton().get_visible());
    quorvane::viewtest::paintFrames(*window, loop, 2);
    quorvane::viewtest::screenshotIfAsked(*window, "staging-devserver-annotating");
    editor->saveButton().clicked();
    ASSERT_TRUE(waitFor([&] { return quorvane::ImageAnnotationView::mountedCount() == 0; }));
    EXPECT_EQ(nameAt(0).rfind("annotated_", 0), 0u) << nameAt(0);
    EXPECT_EQ(state().files[0]->path.rfind(quorvane::temporaryDirectory(), 0), 0u);
    EXPECT_EQ(stagedJpegSize(state().files[0]->path), std::make_pair(800, 600));
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(state().membershipVersion, 1);
    EXPECT_TRUE(fs::exists(chairside)) << "the member's own file stays";
    // The composited copy is previewed afresh.
    ASSERT_TRUE(waitFor([&] { return bothSummarised() && previewHeld(0); }));

    // Crop the second to its screen: a corner moved by the keyboard, the
    // preview, and the cropped photo taken.
    tap("staging-dev-crop-1");
    quorvane::ScreenCropPage* crop = nullptr;
    ASSERT_TRUE(waitFor([&] {
        crop = find<quorvane::ScreenCropPage>("screen-crop-page");
        return crop && crop->phase() == quorvane::ScreenCropPage::Phase::adjust && crop->editor() &&
               crop->editor()->handle(2).get_mapped();
    }));
    auto& corner = crop->editor()->handle(2);
    corner.grab_focus();
    quorvane::viewtest::settle(loop, 2);
    ASSERT_TRUE(corner.is_focus());
    const quorvane::CropPoint before = crop->quad()[2];
    quorvane::viewtest::sendKey(*window, loop, GDK_KEY_Left, GDK_SHIFT_MASK);
    quorvane::viewtest::sendKey(*window, loop, GDK_KEY_Up);
    EXPECT_NEAR(crop->quad()[2].x, before.x - 0.05, 1e-9);
    EXPECT_NEAR(crop->quad()[2].y, before.y - 0.01, 1e-9);
    EXPECT_TRUE(crop->resetButton().get_visible());
    quorvane::viewtest::paintFrames(*window, loop, 2);
    quorvane::viewtest::screenshotIfAsked(*window, "staging-devserver-crop-adjust");
    ASSERT_TRUE(crop->previewButton().is_sensitive());
    crop->previewButton().clicked();
    ASSERT_TRUE(waitFor([&] {
        crop = find<quorvane::ScreenCropPage>("screen-crop-page");
        return crop && crop->phase() == quorvane::ScreenCropPage::Phase::preview;
    }));
    EXPECT_EQ(crop->title().get_text(), quorvane::kScreenCropPreviewTitle);
    quorvane::viewtest::paintFrames(*window, loop, 2);
    quorvane::viewtest::screenshotIfAsked(*window, "staging-devserver-crop-preview");
    crop->useButton().clicked();
    ASSERT_TRUE(waitFor([&] { return nameAt(1).rfind("screen", 0) == 0; })) << nameAt(1);
    ASSERT_TRUE(waitFor([&] { return !find<quorvane::ScreenCropPage>("screen-crop-page"); }));
    EXPECT_FALSE(state().message.empty()) << "the crop stamps the time";
    EXPECT_EQ(state().membershipVersion, 1);
    EXPECT_TRUE(fs::exists(monitor));
    ASSERT_TRUE(waitFor([&] { return bothSummarised() && previewHeld(1); }));

    // Turn the cropped one a quarter: its width and height swap.
    const auto uncut = stagedJpegSize(state().files[1]->path);
    tap("staging-dev-rotate-1");
    ASSERT_TRUE(waitFor([&] { return nameAt(1).rfind("rot", 0) == 0 && state().rotatingPaths.empty(); }))
        << nameAt(1);
    EXPECT_EQ(stagedJpegSize(state().files[1]->path), std::make_pair(uncut.second, uncut.first));
    ASSERT_TRUE(waitFor([&] { return bothSummarised(); }));

    // Remove the annotated one and take it back with Undo: it returns to
    // where it was, with its preview run again.
    const std::string annotated = state().files[0]->path;
    const std::string turned = state().files[1]->path;
    tap("staging-dev-remove-0");
    ASSERT_EQ(state().files.size(), 1u);
    EXPECT_EQ(state().files[0]->path, turned);
    EXPECT_EQ(state().membershipVersion, 2);
    EXPECT_TRUE(fs::exists(annotated)) << "kept while Undo is offered";
    ASSERT_EQ(snackbars->currentMessage(), "Photo removed");
    Gtk::Button* undo = buttonLabelled(snackbars->currentWidget(), "Undo");
    ASSERT_NE(undo, nullptr);
    undo->clicked();
    ASSERT_TRUE(waitFor([&] { return state().files.size() == 2; }));
    EXPECT_EQ(state().files[0]->path, annotated);
    EXPECT_EQ(state().files[1]->path, turned);
    EXPECT_EQ(state().membershipVersion, 3);
    ASSERT_TRUE(waitFor([&] { return bothSummarised() && previewHeld(0) && previewHeld(1); }));
    quorvane::viewtest::paintFrames(*window, loop, 2);
    quorvane::viewtest::screenshotIfAsked(*window, "staging-devserver-undone");
}

}  // namespace
