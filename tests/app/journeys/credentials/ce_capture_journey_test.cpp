// CE certificates captured end to end: the application wired as main()
// wires it signs in against the local backend program with the CE front
// door on; the demo member drops three PDFs on the home page's drop zone,
// confirms they hold no patient information, reads the review's summary
// over the accessibility bus, saves, and lands on the credentials page with
// the year's hours. The program never saw more than three sequences at once.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <glib/gstdio.h>

#include <filesystem>
#include <fstream>

#include "app/config/router/app_router.h"
#include "app/views/settings/credentials/bulk/ce_bulk_review_page.h"
#include "app/views/settings/credentials/bulk/ce_capture_flow.h"
#include "app/views/settings/credentials/bulk/ce_drop_zone.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/file_drop_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using Json = nlohmann::ordered_json;

class CeCaptureJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        // Readings answer late, so the capture reads with progress; without
        // the weekly card the home page's own quick action is the zone.
        programSettings = {"--test-faults", "--ce-front-door", "on", "--ce-extract-delay", "300",
                           "--this-week-card", "off"};
        ProgramJourneyTest::SetUp();
        gchar* made = g_dir_make_tmp("ce-journey-XXXXXX", nullptr);
        dir = made;
        g_free(made);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ProgramJourneyTest::TearDown();
    }
    std::string pdf(const std::string& name) {
        const std::string path = dir + "/" + name;
        // The course is named in the file's own metadata, as a certificate's is.
        std::ofstream(path, std::ios::binary) << "%PDF-1.4\n1 0 obj << /Title (" << name.substr(0, name.rfind('.'))
                                              << ") >> endobj\n%%EOF\n";
        return path;
    }
    template <class W>
    W* firstMapped(Gtk::Widget* root, const std::function<bool(W&)>& match = {}) {
        if (!root) return nullptr;
        if (auto* w = dynamic_cast<W*>(root); w && root->get_mapped() && (!match || match(*w))) return w;
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                if (auto* w = firstMapped<W>(child, match)) return w;
        return nullptr;
    }
    CeDropZone* homeZone() {
        return firstMapped<CeDropZone>(window.get(), [](CeDropZone& z) { return z.source() == "home" && z.zoneShown(); });
    }
    Json probe() {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Get("/test/ce-capture");
        return r && r->status == 200 ? Json::parse(r->body) : Json();
    }
    // The zones on screen, for a failure's message.
    std::string zonesSeen() {
        std::string out;
        for (Gtk::Widget* w : viewtest::findAll(window.get(), "ceDrop", false))
            if (auto* z = dynamic_cast<CeDropZone*>(w))
                out += " " + z->source() + (z->zoneShown() ? ":on" : ":off") + (z->get_mapped() ? ":mapped" : "");
        return out + " at " + location();
    }
    std::string location() { return AppRouter::authenticatedRouterConfig(*container)->location(); }

    std::string dir;
};

TEST_F(CeCaptureJourneyTest, TheDemoMemberDropsThreeCertificatesOnHomeReviewsAndSavesThem) {
    wireAsTheStartUp();
    openTheApp(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    ASSERT_TRUE(waitFor([&] { return homeZone() != nullptr; })) << "the home page shows the zone with the front door on" << zonesSeen();
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "ce_capture_home_zone_1440");

    // Its one control, over the bus, named by what it does.
    const auto home = overTheBus();
    EXPECT_TRUE(named(home, "Drop your CE certificates", "push button")) << listOf(home);
    EXPECT_TRUE(named(home, "Browse", "push button")) << listOf(home);

    // Three PDFs dragged from the file manager onto the zone.
    CeDropZone* zone = homeZone();
    viewtest::dropFilesOn(*zone->area(), 40, 30, {pdf("Implant update.pdf"), pdf("Opioid safety.pdf"), pdf("Radiology.pdf")},
                          [&] { viewtest::settle(loop, 2); });
    CeAttestDialog* question = nullptr;
    ASSERT_TRUE(waitFor([&] { return (question = firstMapped<CeAttestDialog>(window.get())) != nullptr; }));
    EXPECT_EQ(question->title().get_text(), "Read 3 certificates");
    question->attest().set_active(true);
    question->continueButton().clicked();

    CeBulkReviewPage* review = nullptr;
    ASSERT_TRUE(waitFor([&] { return (review = firstMapped<CeBulkReviewPage>(window.get())) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return review->controller()->readingCount() == 0; })) << review->summary().get_text();
    EXPECT_EQ(review->controller()->failedCount(), 0) << review->summary().get_text();
    const std::string summary = review->summary().get_text();
    EXPECT_EQ(summary.rfind("3 ready", 0), 0u) << summary;
    viewtest::screenshotIfAsked(*window, "ce_capture_review_1440");
    const auto read = overTheBus();
    EXPECT_TRUE(named(read, summary)) << listOf(read);
    ASSERT_TRUE(waitFor([&] { return review->saveButton().get_sensitive(); }));
    EXPECT_TRUE(named(read, review->saveButton().get_label(), "push button")) << listOf(read);

    review->saveButton().clicked();
    ASSERT_TRUE(waitFor([&] { return location() == "/settings/credentials"; })) << location();
    platform::SnackbarHost* snackbars = nullptr;
    ASSERT_TRUE(waitFor([&] {
        Gtk::Widget* page = mapped("credentialVault.page");
        snackbars = page ? platform::SnackbarHost::of(*page) : nullptr;
        return snackbars && snackbars->currentMessage().rfind("Added 3.", 0) == 0;
    })) << (snackbars ? snackbars->currentMessage() : std::string("no page"));
    EXPECT_NE(snackbars->currentMessage().find(" hours for "), std::string::npos) << snackbars->currentMessage();
    viewtest::screenshotIfAsked(*window, "ce_capture_saved_1440");

    const Json seen = probe();
    ASSERT_TRUE(seen.contains("mostInFlight")) << seen.dump();
    EXPECT_GE(seen["mostInFlight"].get<int>(), 1);
    EXPECT_LE(seen["mostInFlight"].get<int>(), 3) << "never more than three sequences at once";
    EXPECT_EQ(seen["inFlight"].get<int>(), 0);
}

// The zone at a narrow width, for a person to look at.
TEST_F(CeCaptureJourneyTest, TheHomeZoneAtANarrowWidth) {
    wireAsTheStartUp();
    openTheApp(900, 900);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    ASSERT_TRUE(waitFor([&] { return homeZone() != nullptr; }));
    CeDropZone* zone = homeZone();
    EXPECT_LE(zone->get_allocated_width(), 900);
    EXPECT_TRUE(zone->browseButton()->get_mapped());
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "ce_capture_home_zone_900");
}

}  // namespace
