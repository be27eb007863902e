// Renders the image viewer and the share dialog in light and dark, for a
// person to look at (QUORVANE_SCREENSHOT_DIR).
#include <gtkmm/settings.h>

#include "platform/ui/share_service.h"
#include "platform/ui/zoomable_image_viewer.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/viewer_test_support.h"
#include "ui_test_support.h"

using namespace quorvane::testing;

namespace {

class QuietDesktop : public platform::ShareDesktop {
public:
    platform::Future<std::optional<std::string>> chooseSaveLocation(Gtk::Widget&, const std::string&) override {
        return platform::makeReadyFuture(std::optional<std::string>());
    }
    platform::Future<std::optional<std::string>> chooseApplication(Gtk::Widget&, const std::string&) override {
        return platform::makeReadyFuture(std::optional<std::string>());
    }
    platform::Future<std::optional<std::string>> chooseFolder(Gtk::Widget&) override {
        return platform::makeReadyFuture(std::optional<std::string>());
    }
    bool launch(const std::string&, const std::vector<std::string>&) override { return false; }
    platform::Future<bool> emailAvailable() override { return platform::makeReadyFuture(true); }
    platform::Future<bool> composeEmail(Gtk::Widget&, const std::string&, const std::string&,
                                        const std::vector<std::string>&) override {
        return platform::makeReadyFuture(false);
    }
};

class ViewerGallery : public UiTest, public ::testing::WithParamInterface<bool> {
protected:
    ViewerGallery() {
        g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme",
                     GetParam() ? TRUE : FALSE, nullptr);
        pump();
    }
    ~ViewerGallery() override {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    }
    std::string shot(const std::string& name) { return name + (GetParam() ? "-dark" : "-light"); }
};

TEST_P(ViewerGallery, ViewerFittedZoomedAndShareDialog) {
    auto* viewer = Gtk::make_managed<platform::ZoomableImageViewer>();
    content->pack_start(*viewer, Gtk::PACK_EXPAND_WIDGET);
    viewer->show();
    viewer->setImage(testPicture(480, 320));
    viewer->setAccessibleLabel("Case photo");
    viewer->grab_focus();
    int draws = 0;
    viewer->signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>&) { return ++draws, false; }, false);
    pump();
    EXPECT_NEAR(viewer->scale(), viewer->fitScale(), 1e-9);
    // The first frame waits for the frame clock.
    ASSERT_TRUE(quorvane::viewtest::runUntil(loop, [&] { return draws > 0; }));
    quorvane::viewtest::screenshotIfAsked(*window, shot("image-viewer-fitted"));

    viewer->zoomAbout(3.0, 100, 100);
    draws = 0;
    ASSERT_TRUE(quorvane::viewtest::runUntil(loop, [&] { return draws > 0; }));
    quorvane::viewtest::screenshotIfAsked(*window, shot("image-viewer-zoomed"));

    auto service = std::make_shared<platform::ShareService>(std::make_shared<QuietDesktop>());
    platform::ShareItem item;
    item.link = "https://example.org/case/7";
    item.imageBytes = encode(testPicture(20, 20));
    item.fileName = "case.png";
    auto result = service->share(*viewer, item);
    pump();
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(host->layerCount(), 1);
    ASSERT_NE(findButton(host, "Send by e-mail"), nullptr);
    EXPECT_TRUE(findButton(host, "Send by e-mail")->get_visible());
    quorvane::viewtest::screenshotIfAsked(*window, shot("share-dialog"));
    key(GDK_KEY_Escape);
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), platform::ShareResult::dismissed);
}

INSTANTIATE_TEST_SUITE_P(Themes, ViewerGallery, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
