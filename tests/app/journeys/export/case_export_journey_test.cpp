// Exporting a case card, as the application wired like main shows it in a
// real window against the local backend: the demo member opens a seeded
// case, "Export card…", the story size, her own logo as the mark, "Review
// and share", ticks the review, "Save to…" and Download to a folder (the
// save dialog answered by the test): the file is a 1080 by 1920 PNG named
// by the rule, and the window reads the same over the accessibility bus.
#include "tests/app/journeys/export/export_journey.h"

#include <glib/gstdio.h>
#include <gtkmm/checkbutton.h>

#include "app/config/router/app_router.h"
#include "app/services/save/artifact_saver.h"
#include "app/views/cases/detail/case_detail_page.h"
#include "app/views/cases/export/case_export_sheet.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/watermarks/watermarks_api.h"
#include "tests/app/services/save/fake_save_parts.h"
#include "tests/app/views/hosted_window.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class CaseExportJourneyTest : public ExportJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp();
        dir = g_dir_make_tmp("export-journey-XXXXXX", nullptr);
    }
    void TearDown() override {
        g_remove((dir + "/card.png").c_str());
        g_rmdir(dir.c_str());
        AppJourneyTest::TearDown();
    }
    void press(const std::string& key) {
        ASSERT_TRUE(runAdvancing([&] { return keyed(key) != nullptr; })) << key;
        auto* b = dynamic_cast<Gtk::Button*>(keyed(key));
        ASSERT_TRUE(b) << key;
        ASSERT_TRUE(runAdvancing([&] { return b->get_sensitive(); })) << key;
        b->clicked();
        viewtest::settle(loop);
    }
    CaseExportSheetView* sheet() { return dynamic_cast<CaseExportSheetView*>(onScreen("case-export-sheet")); }
    std::string dir;
    std::shared_ptr<save_test::AnsweredSaveDialog> dialog = std::make_shared<save_test::AnsweredSaveDialog>();
};

TEST_F(CaseExportJourneyTest, AStoryCardWithTheMembersLogoIsDownloadedAsItsPng) {
    openTheApp(1440, 900,
               {saveLocationDialogProvider.overrideWithValue(std::static_pointer_cast<SaveLocationDialog>(dialog))});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId("crown-upper-molar"));
    ASSERT_TRUE(runAdvancing([&] { return keyed("case-owner-actions-menu") != nullptr; }));
    auto* page = dynamic_cast<CaseDetailPage*>(onScreen("case-detail-page"));
    ASSERT_TRUE(page);
    auto* item = dynamic_cast<Gtk::Button*>(page->menuItem("case-export-card-menu-item"));
    ASSERT_TRUE(item);
    item->clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr && keyed("export-continue-button") != nullptr; }));

    press("export-preset-story916");
    const std::string logo = devserver::demoWatermarkId("reyes-dental-logo");
    press("watermark-option-" + logo);
    // The logo's image arrives from the storage host, then it is on the card.
    ASSERT_TRUE(runAdvancing([&] { return sheet()->card().customMark.has_value(); }))
        << (keyed("export-mark-fallback-note") ? "the mark never loaded" : "");
    EXPECT_EQ(sheet()->card().customMark->asset.id, logo);
    EXPECT_EQ(keyed("export-mark-fallback-note"), nullptr);

    press("export-continue-button");
    ASSERT_TRUE(runAdvancing([&] { return keyed("phi-review-checkbox") != nullptr; }));
    EXPECT_NE(keyed("phi-gate-share"), nullptr);
    EXPECT_FALSE(keyed("phi-save-to-button")->get_sensitive());
    EXPECT_TRUE(busHolds(overTheBus(), "Review before sharing"));
    dynamic_cast<Gtk::CheckButton*>(keyed("phi-review-checkbox"))->set_active(true);
    viewtest::settle(loop);
    press("phi-save-to-button");
    press("save-destination-download");
    dialog->paths.push_back(dir + "/card.png");
    press("save-artifact-confirm-button");
    ASSERT_TRUE(runAdvancing([&] { return keyed("save-artifact-done") != nullptr; }));

    ASSERT_EQ(dialog->asked.size(), 1u);
    const std::string name = dialog->asked[0].suggestedName;
    EXPECT_EQ(name.substr(0, 19), "quorvane-case-9x16-") << name;
    ASSERT_EQ(name.size(), 29u) << name;
    for (char c : name.substr(19, 6)) EXPECT_TRUE(std::isdigit(c) || (c >= 'a' && c <= 'f')) << name;
    EXPECT_EQ(name.substr(25), ".png");
    auto png = Cairo::ImageSurface::create_from_png(dir + "/card.png");
    EXPECT_EQ(png->get_width(), 1080);
    EXPECT_EQ(png->get_height(), 1920);

    press("save-artifact-done-button");
    EXPECT_TRUE(runAdvancing([&] { return sheet() == nullptr; })) << "a completed save closes the export sheet";
}

}  // namespace
