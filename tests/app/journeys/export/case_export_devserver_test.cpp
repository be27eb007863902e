// The export sheet of the wired application against the local backend:
// a photo whose signed address has lapsed is renewed before its first
// fetch and storage sees no app header; exports turned off show their text
// and check the photo again; a card without the photo is shared without
// asking for an authorisation.
#include "tests/app/journeys/export/export_journey.h"

#include <gtkmm/checkbutton.h>

#include "app/config/router/app_router.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/cases/detail/case_detail_page.h"
#include "app/views/cases/export/case_export_sheet.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/server/demo_seed.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class CountingExportSaver : public ExportFileSaver {
public:
    int delivered = 0;
    platform::Future<ExportDelivery> deliver(Gtk::Widget&, std::vector<unsigned char>, std::string,
                                             std::optional<platform::ShareOrigin>, std::string,
                                             std::optional<std::string>) override {
        ++delivered;
        return platform::makeReadyFuture(ExportDelivery::shared);
    }
};

// The seeded case whose photos' addresses lapse within the renewal margin.
const std::string kRootCanal = "molar-root-canal";

std::string rootCanalPhoto(int i) { return devserver::demoId("photo", kRootCanal + "#" + std::to_string(i)); }

class CaseExportDevserverTest : public ExportJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp();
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
    std::string textOf(const std::string& key) {
        auto* l = dynamic_cast<Gtk::Label*>(keyed(key));
        return l ? std::string(l->get_text()) : std::string();
    }
    std::vector<std::string> linesSince(std::size_t from) {
        std::lock_guard lock(logMutex);
        return {requestLines.begin() + static_cast<std::ptrdiff_t>(std::min(from, requestLines.size())),
                requestLines.end()};
    }
    std::size_t linesNow() {
        std::lock_guard lock(logMutex);
        return requestLines.size();
    }

    // Signs the demo member in, opens her root canal case and its export sheet.
    void openTheRootCanalExport() {
        openTheApp(1440, 900,
                   {exportFileSaverProvider.overrideWithValue(std::static_pointer_cast<ExportFileSaver>(saver))});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
        AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId(kRootCanal));
        ASSERT_TRUE(runAdvancing([&] { return keyed("case-owner-actions-menu") != nullptr; }));
        auto* page = dynamic_cast<CaseDetailPage*>(onScreen("case-detail-page"));
        ASSERT_TRUE(page);
        auto* item = dynamic_cast<Gtk::Button*>(page->menuItem("case-export-card-menu-item"));
        ASSERT_TRUE(item);
        sheetOpenedAt = linesNow();
        item->clicked();
        ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr && sheet()->photoOnCard(); }))
            << (sheet() ? "the photo never reached the card" : "no sheet");
    }
    void review() {
        press("export-continue-button");
        ASSERT_TRUE(runAdvancing([&] { return keyed("phi-review-checkbox") != nullptr; }));
        dynamic_cast<Gtk::CheckButton*>(keyed("phi-review-checkbox"))->set_active(true);
        viewtest::settle(loop);
    }

    std::shared_ptr<CountingExportSaver> saver = std::make_shared<CountingExportSaver>();
    std::size_t sheetOpenedAt = 0;
};

TEST_F(CaseExportDevserverTest, ALapsedPhotoAddressIsRenewedBeforeItsFirstFetchAndStorageSeesNoAppHeader) {
    ASSERT_NO_FATAL_FAILURE(openTheRootCanalExport());
    requestsTo("storage GET /storage/", 1);
    const auto lines = linesSince(sheetOpenedAt);
    int fetched = 0;
    for (int i = 0; i < 2; ++i) {
        const std::string id = rootCanalPhoto(i);
        const auto fetch = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind("storage GET /storage/" + id + "/", 0) == 0;
        });
        if (fetch == lines.end()) continue;
        ++fetched;
        const auto renewal = std::find(lines.begin(), fetch, "GET /photos/" + id + " 200");
        EXPECT_NE(renewal, fetch) << id << ": fetched before its address was renewed";
        EXPECT_EQ(fetch->substr(fetch->size() - 4), " 200") << *fetch;
    }
    EXPECT_GE(fetched, 1) << "the sheet fetched none of the case's photos";
    // Storage answers 400 to the bearer or any X-Quorvane header.
    for (const auto& l : lines) {
        if (l.rfind("storage ", 0) == 0) EXPECT_EQ(l.find(" 400"), std::string::npos) << l;
    }
}

// The backend started with exports off.
class CaseExportsOffTest : public CaseExportDevserverTest {
protected:
    void SetUp() override {
        backendSettings["photo-exports"] = "off";
        CaseExportDevserverTest::SetUp();
    }
};

TEST_F(CaseExportsOffTest, TheRefusalShowsItsTextAndThePhotoIsCheckedAgain) {
    ASSERT_NO_FATAL_FAILURE(openTheRootCanalExport());
    ASSERT_NO_FATAL_FAILURE(review());
    const std::size_t before = linesNow();
    press("phi-share-button");
    ASSERT_TRUE(runAdvancing([&] { return !textOf("export-error").empty() && !sheet()->busy(); }));
    EXPECT_EQ(textOf("export-error"), "Exporting cards is turned off right now. Try again later.");
    EXPECT_EQ(sheet()->step(), _ExportStep::confirm);
    EXPECT_EQ(saver->delivered, 0);
    requestsTo("GET /photos/", before + 1);
    const auto after = linesSince(before);
    bool refused = false, checkedAgain = false;
    for (const auto& l : after) {
        if (l.rfind("POST /photos/", 0) == 0 && l.find("/export 403") != std::string::npos) refused = true;
        if (refused && l.rfind("GET /photos/", 0) == 0 && l.find("/deid-check 200") != std::string::npos)
            checkedAgain = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(checkedAgain) << "the photo's status was not fetched again after the refusal";
}

TEST_F(CaseExportDevserverTest, ACardWithoutThePhotoIsSharedWithoutAnAuthorisation) {
    openTheApp(1440, 900,
               {exportFileSaverProvider.overrideWithValue(std::static_pointer_cast<ExportFileSaver>(saver))});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId(kRootCanal));
    ASSERT_TRUE(runAdvancing([&] { return keyed("case-detail-page") != nullptr; }));
    // Another member's case: its photo is never drawn on the demo member's card.
    PhotoModel photo;
    photo.id = rootCanalPhoto(0);
    CaseFields f;
    f.id = devserver::demoCaseId(kRootCanal);
    f.ownerId = devserver::demoMemberId("marcus-chen");
    f.title = "Root canal, molar";
    f.photos = {photo};
    auto showing = CaseExportSheet::show(*keyed("case-detail-page"), *container, CaseModel(f));
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr && keyed("export-continue-button") != nullptr; }));
    EXPECT_FALSE(sheet()->photoOnCard());
    ASSERT_NO_FATAL_FAILURE(review());
    const std::size_t before = linesNow();
    press("phi-share-button");
    ASSERT_TRUE(runAdvancing([&] { return showing.isReady(); }));
    EXPECT_EQ(saver->delivered, 1);
    for (const auto& l : linesSince(before)) EXPECT_EQ(l.find("/export "), std::string::npos) << l;
    for (const auto& l : linesSince(0)) EXPECT_EQ(l.rfind("POST /photos/" + photo.id + "/export", 0), std::string::npos) << l;
}

}  // namespace
