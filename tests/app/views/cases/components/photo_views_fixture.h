#pragma once
// A window with a navigator, an overlay host and a snackbar host around one
// photo view, over the real staging controller on doubles: previews,
// rotations and composites answer when the test says so.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/views/photo/uploader_controller.h"
#include "app/views/screen_crop/screen_crop_switch.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/photo/uploader_test_doubles.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane::phototest {

namespace fs = std::filesystem;

inline std::string accessibleName(Gtk::Widget& w) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(w.gobj()));
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}

inline std::string accessibleDescription(Gtk::Widget& w) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(w.gobj()));
    const char* n = a ? atk_object_get_description(a) : nullptr;
    return n ? n : "";
}

// Every label text under `root`, in tree order.
inline void labelsUnder(Gtk::Widget* root, std::vector<std::string>& out) {
    if (!root || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) labelsUnder(child, out);
}

inline bool hasLabel(Gtk::Widget* root, const std::string& text) {
    std::vector<std::string> all;
    labelsUnder(root, all);
    return std::find(all.begin(), all.end(), text) != all.end();
}

class PhotoViewsTest : public ::testing::Test {
protected:
    // Builds the container (`extra` overrides added) and the window showing `build`'s view.
    void open(std::function<Gtk::Widget*(platform::ProviderContainer&)> build, bool screenCrop = false,
              std::vector<platform::ProviderOverride> extra = {}, int width = 900, int height = 800) {
        quorvane::viewtest::startGtk();
        dir = fs::temp_directory_path() / ("photo-views-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(dir);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::imagingCapabilityProbeProvider.overrideWithValue(
            quorvane::ImagingCapabilityAnswer::on));
        o.overrides.push_back(quorvane::uploaderServicesProvider.overrideWithValue(doubles.services()));
        o.overrides.push_back(quorvane::screenCropEnabledProvider.overrideWithValue(screenCrop));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        keep = platform::listen(*container, quorvane::uploaderControllerProvider,
                                [](const quorvane::UploaderState*, const quorvane::UploaderState&) {});
        platform::RouterConfig cfg;
        cfg.routes = {platform::GoRoute{
            .path = "/", .builder = [this, build](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                view = build(*container);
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
        ASSERT_TRUE(quorvane::viewtest::runUntil(loop, [&] { return view != nullptr && view->get_mapped(); }));
    }
    void TearDown() override {
        window.reset();
        router.reset();
        keep.close();
        container.reset();
        loop.runUntilIdle();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    std::shared_ptr<quorvane::UploaderController> controller() {
        return platform::notifier(*container, quorvane::uploaderControllerProvider);
    }
    const quorvane::UploaderState& state() { return controller()->state(); }
    std::string writeJpeg(const std::string& name, int w = 64, int h = 48) {
        return writeBytes(name, quorvane::testing::splitJpeg(w, h));
    }
    std::string writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
    // Stages photos written to disk (JPEGs unless the name says .txt-like bytes).
    void stagePaths(const std::vector<std::string>& paths, bool previews = false) {
        std::vector<quorvane::PickedFile> files;
        for (const auto& p : paths)
            files.push_back(quorvane::PickedFile::onDisk(p, std::string("image/jpeg"), fs::file_size(p)));
        auto f = controller()->uploadMedia(previews, std::move(files));
        settle();
    }
    void stageJpegs(int n, bool previews = false) {
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i, ++written)
            paths.push_back(writeJpeg("p" + std::to_string(written) + ".jpg", 64 + written, 48));
        stagePaths(paths, previews);
    }
    void settle() { quorvane::viewtest::settle(loop); }
    template <class P>
    bool until(P done) {
        return quorvane::viewtest::runUntil(loop, done);
    }
    template <class W = Gtk::Widget>
    W* find(const std::string& name) {
        auto all = quorvane::viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
    }
    int count(const std::string& name) { return static_cast<int>(quorvane::viewtest::findAll(window.get(), name).size()); }
    void click(const std::string& name) {
        auto* b = find<Gtk::Button>(name);
        ASSERT_NE(b, nullptr) << name;
        b->clicked();
        settle();
    }
    void shot(const std::string& name) {
        quorvane::viewtest::paintFrames(*window, loop, 2);
        quorvane::viewtest::screenshotIfAsked(*window, name);
    }

    static quorvane::EnhancePreviewResponse improved(std::int64_t phi = 1) {
        quorvane::EnhancePreviewResult r;
        r.improved = true;
        r.imageBytes = quorvane::testing::splitJpeg(64, 48);
        r.phiRedactions = phi;
        return quorvane::EnhancePreviewResponse{r, std::nullopt};
    }

    platform::TestEventLoop loop;
    quorvane::testing::StagingDoubles doubles{loop};
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription keep;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    platform::OverlayHost* overlay = nullptr;
    Gtk::Widget* view = nullptr;
    fs::path dir;
    int serial = 0;
    int written = 0;
};

}  // namespace quorvane::phototest
