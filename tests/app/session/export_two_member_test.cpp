// A card A exports, its authorisation answered after A signed out and B
// signed in: nothing is handed to the share dialog, no file is written, and
// B's window shows nothing of A's export.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/window.h>

#include "app/services/export/export_file_saver.h"
#include "app/views/cases/export/case_export_renderer.h"
#include "app/views/cases/export/case_export_sheet.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

class CountingFileSaver : public ExportFileSaver {
public:
    std::atomic<int> delivered{0};
    platform::Future<ExportDelivery> deliver(Gtk::Widget&, std::vector<unsigned char>, std::string,
                                             std::optional<platform::ShareOrigin>, std::string,
                                             std::optional<std::string>) override {
        ++delivered;
        return platform::makeReadyFuture(ExportDelivery::shared);
    }
};

class ExportTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/photos/p-a/deid-check", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"status":"clear","textRegions":0,"variant":"original"})", "application/json");
        });
        server.server().Get("/photos/p-a/file", [](const httplib::Request&, httplib::Response& res) {
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 30);
            const auto png = CaseExportRenderer::encodePng(surface);
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
        server.server().Post("/photos/p-a/export", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(exportMutex);
                askedBy.push_back(member);
            }
            exportHold.pass();
            res.set_content(R"({"ok":true})", "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {exportFileSaverProvider.overrideWithValue(std::static_pointer_cast<ExportFileSaver>(saver))};
    }
    void TearDown() override {
        exportHold.release();
        window.reset();
        TwoMemberTest::TearDown();
    }
    void pumpGtk() {
        for (int i = 0; i < 20 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    }
    template <class P>
    bool settleShown(P done) {
        return settleOpen([&] {
            pumpGtk();
            return done();
        });
    }
    Gtk::Widget* onScreen(const std::string& key) {
        auto all = viewtest::findAll(window.get(), key);
        return all.empty() ? nullptr : all.front();
    }
    CaseExportSheetView* sheet() { return dynamic_cast<CaseExportSheetView*>(onScreen("case-export-sheet")); }

    WireHold exportHold;
    std::mutex exportMutex;
    std::vector<std::string> askedBy;
    std::shared_ptr<CountingFileSaver> saver = std::make_shared<CountingFileSaver>();
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(ExportTwoMemberTest, AsExportAnsweredAfterBSignedInHandsNothingOverAndShowsBNothing) {
    viewtest::startGtk();
    signIn(kMemberA);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 1000);
    auto* host = Gtk::make_managed<platform::OverlayHost>();
    auto* page = Gtk::make_managed<Gtk::Box>();
    host->add(*page);
    window->add(*host);
    platform::ProviderScope::attach(*host, *container);
    window->show_all();
    pumpGtk();

    PhotoModel photo;
    photo.id = "p-a";
    photo.signedUrl = server.url("/photos/p-a/file");
    CaseFields f;
    f.id = "case-a";
    f.ownerId = kMemberA;
    f.title = "A's crown";
    f.photos = {photo};
    auto showing = CaseExportSheet::show(*page, *container, CaseModel(f));
    ASSERT_TRUE(settleShown([&] { return sheet() && sheet()->photoOnCard(); }))
        << (sheet() ? "sheet" : "no sheet") << " "
        << (onScreen("export-photo-note") ? dynamic_cast<Gtk::Label*>(onScreen("export-photo-note"))->get_text() : "");
    dynamic_cast<Gtk::Button*>(onScreen("export-continue-button"))->clicked();
    ASSERT_TRUE(settleShown([&] { return onScreen("phi-review-checkbox") != nullptr; }));
    dynamic_cast<Gtk::CheckButton*>(onScreen("phi-review-checkbox"))->set_active(true);
    pumpGtk();
    exportHold.hold();
    dynamic_cast<Gtk::Button*>(onScreen("phi-share-button"))->clicked();
    ASSERT_TRUE(settleShown([&] { return exportHold.arrived() > 0; }));

    switchToB();
    exportHold.release();
    ASSERT_TRUE(settleShown([&] { return showing.isReady(); })) << "the sheet closes with A's session";
    settleFor(std::chrono::milliseconds(300));
    pumpGtk();
    EXPECT_EQ(saver->delivered.load(), 0);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(onScreen("share-actions"), nullptr);
    EXPECT_EQ(host->layerCount(), 0);
    std::lock_guard<std::mutex> lock(exportMutex);
    EXPECT_EQ(askedBy, std::vector<std::string>{kMemberA});
}

}  // namespace
}  // namespace quorvane::two_member
