// The upload cards in a real window with the queue talking to the local
// backend program: three storage PUTs in flight seen on the tiles, the
// progress card's states and linger, the failure snackbar with "Open" away
// from the case, and a restart in the middle of an upload giving a recovery
// card that sends again what never arrived.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/views/cases/upload/case_upload_cards.h"
#include "app/views/cases/upload/case_upload_texts.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/cases/upload/card_lookup.h"
#include "tests/app/views/cases/upload/case_upload_devserver_fixture.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace case_upload_fakes {
namespace {

using case_upload_cards::named;

std::string cardsLabel(Gtk::Widget& root, const std::string& name) {
    return case_upload_cards::labelOf(named(root, name));
}

class CaseUploadCardsDevserverTest : public CaseUploadDevserverTest {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void SetUp() override {
        opened.clear();
        ASSERT_NO_FATAL_FAILURE(CaseUploadDevserverTest::SetUp());
        // The notices the app puts in, on the window's snackbar host.
        harness = makeHarness(appNotices);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        overlays->add(*slot);
        snackbars->add(*overlays);
        window.add(*snackbars);
        window.set_default_size(480, 640);
        window.show_all();
        eachRound = [] { quorvane::uitest::pumpGtk(); };
        pump();
    }
    void TearDown() override {
        unmountAll();
        window.remove();
        CaseUploadDevserverTest::TearDown();
    }
    void pump() {
        for (int i = 0; i < 3; ++i) {
            loop.runUntilIdle();
            quorvane::uitest::pumpGtk();
        }
    }
    void unmountAll() {
        if (!slot) return;
        for (Gtk::Widget* child : slot->get_children()) {
            slot->remove(*child);
            delete child;
        }
        pump();
    }
    template <class W>
    W& mount(W* widget) {
        slot->pack_start(*widget, Gtk::PACK_SHRINK);
        pump();
        return *widget;
    }
    // Tiles of the card whose accessible name says `state`.
    int tilesSaying(Gtk::Widget& card, int total, const std::string& state) {
        int n = 0;
        for (int i = 0; i < total; ++i) {
            Gtk::Widget* tile = named(card, caseUploadTileKey(i));
            if (tile && quorvane::uitest::accessibleOf(*tile).name.find(state) != std::string::npos) ++n;
        }
        return n;
    }
    int putsInFlight() { return call("GET", "/test/uploads").value("putsInFlight", -1); }
    // What is due now and the answers that have arrived, without waiting for
    // the transfers still open.
    void peek() {
        for (int i = 0; i < 3; ++i) {
            loop.runUntil([] { return true; });
            quorvane::uitest::pumpGtk();
        }
    }

    std::vector<std::string> opened;
    const std::shared_ptr<CaseUploadNotices> appNotices =
        rootSnackbarCaseUploadNotices([this](const std::string& location) { opened.push_back(location); });
    Gtk::Window window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* slot = nullptr;
};

TEST_F(CaseUploadCardsDevserverTest, ThreePutsInFlightShowOnTheTilesAndTheCardLingersAfterTheLast) {
    uploadSettings({{"putDelayMs", 600}});
    const std::string caseId = "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e0f1b31";
    auto& card = mount(new CaseUploadProgressCard(*harness->container, caseId));
    EXPECT_FALSE(card.is_visible());
    harness->queue()->enqueue(caseId, photos(5, caseId));
    peek();
    ASSERT_TRUE(card.is_visible());
    EXPECT_EQ(cardsLabel(card, "case-upload-status"), "Uploading photos: 0 of 5 done");
    // While the storage holds three PUTs, three tiles say so and two wait.
    ASSERT_TRUE(loop.runUntil([&] {
        quorvane::uitest::pumpGtk();
        return putsInFlight() == 3;
    }));
    peek();
    EXPECT_EQ(tilesSaying(card, 5, ", uploading"), 3);
    EXPECT_EQ(tilesSaying(card, 5, "waiting to upload"), 2);
    EXPECT_NE(named(card, "case-upload-bar"), nullptr);

    ASSERT_TRUE(await([&] { return settled(harness->batch(caseId)); }));
    pump();
    EXPECT_EQ(call("GET", "/test/uploads")["maxPutsInFlight"], 3);
    EXPECT_EQ(cardsLabel(card, "case-upload-status"), "All 5 photos uploaded");
    EXPECT_EQ(tilesSaying(card, 5, " uploaded"), 5);
    EXPECT_EQ(named(card, "case-upload-bar"), nullptr);
    EXPECT_NE(named(card, "case-upload-dismiss"), nullptr);
    // The case on screen watched it: no snackbar.
    EXPECT_EQ(snackbars->currentWidget(), nullptr);
    loop.advance(std::chrono::milliseconds(3900));
    pump();
    EXPECT_TRUE(card.is_visible());
    loop.advance(std::chrono::milliseconds(100));
    pump();
    EXPECT_FALSE(card.is_visible());
    EXPECT_TRUE(platform::read(*harness->container, caseUploadQueueProvider).empty());
    EXPECT_EQ(storedOrders(caseId), (std::set<std::int64_t>{0, 1, 2, 3, 4}));
}

TEST_F(CaseUploadCardsDevserverTest, AFailureAwayFromTheCaseShowsTheSnackbarWhoseOpenGoesToTheCase) {
    // Both attempts of the one photo fail at the storage.
    uploadSettings({{"failingPuts", {1, 2}}});
    const std::string caseId = "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e0f1b32";
    harness->queue()->enqueue(caseId, photos(1, caseId));
    ASSERT_TRUE(await([&] { return settled(harness->batch(caseId)); }));
    pump();
    EXPECT_EQ(call("GET", "/test/uploads")["puts"], 2);
    EXPECT_EQ(snackbars->currentMessage(), "1 photo did not upload. Open the case to retry.");
    Gtk::Widget* bar = snackbars->currentWidget();
    ASSERT_NE(bar, nullptr);
    Gtk::Button* open = case_upload_cards::buttonReading(*bar, "Open");
    ASSERT_NE(open, nullptr);
    open->clicked();
    pump();
    EXPECT_EQ(opened, (std::vector<std::string>{"/case/" + caseId}));

    // On the case, the card shows the failure and its retry sends it again.
    auto& card = mount(new CaseUploadProgressCard(*harness->container, caseId));
    ASSERT_TRUE(card.is_visible());
    EXPECT_EQ(cardsLabel(card, "case-upload-status"), "1 photo did not upload. It is still on this device.");
    EXPECT_EQ(tilesSaying(card, 1, "did not upload"), 1);
    auto* retry = dynamic_cast<Gtk::Button*>(named(card, "case-upload-retry-all"));
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    ASSERT_TRUE(await([&] { return harness->batch(caseId).allDone(); }));
    pump();
    EXPECT_EQ(cardsLabel(card, "case-upload-status"), "Photo uploaded");
    EXPECT_EQ(storedOrders(caseId), (std::set<std::int64_t>{0}));
}

TEST_F(CaseUploadCardsDevserverTest, ARestartInTheMiddleOfAnUploadGivesARecoveryCardThatResends) {
    const std::string caseId = "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e0f1b33";
    auto ps = photos(4, caseId);
    const auto files = filesOf(ps);
    uploadSettings({{"putDelayMs", 1500}});
    harness->queue()->enqueue(caseId, ps, {}, files);
    ASSERT_TRUE(loop.runUntil([&] { return putsInFlight() == 3; }));
    // Quit: the queue goes with its container while PUTs run.
    harness.reset();
    loop.runUntilIdle();

    // The next start, over the same database.
    harness = makeHarness(appNotices);
    uploadSettings({{"putDelayMs", 0}});
    ASSERT_TRUE(await([&] { return putsInFlight() == 0; }));
    const std::set<std::int64_t> arrived = storedOrders(caseId);
    ASSERT_LT(arrived.size(), 4u);
    const int missing = 4 - static_cast<int>(arrived.size());
    auto& recovery = mount(new CaseUploadRecoveryCard(*harness->container, caseId, arrived, true));
    ASSERT_TRUE(await([&] { return recovery.is_visible(); }));
    EXPECT_EQ(cardsLabel(recovery, "case-upload-recovery-heading"),
              missing == 1 ? std::string("1 photo did not finish uploading")
                           : std::to_string(missing) + " photos did not finish uploading");
    EXPECT_NE(cardsLabel(recovery, "case-upload-recovery-text").find("never reached the server"), std::string::npos);
    auto& progress = mount(new CaseUploadProgressCard(*harness->container, caseId));
    auto* resend = dynamic_cast<Gtk::Button*>(named(recovery, "case-upload-recovery-resend"));
    ASSERT_NE(resend, nullptr);
    resend->clicked();
    ASSERT_TRUE(await([&] { return storedOrders(caseId) == std::set<std::int64_t>{0, 1, 2, 3}; }))
        << storedOrders(caseId).size();
    ASSERT_TRUE(await([&] { return settled(harness->batch(caseId)); }));
    pump();
    EXPECT_TRUE(progress.is_visible());
    EXPECT_EQ(cardsLabel(progress, "case-upload-status"),
              missing == 1 ? std::string("Photo uploaded") : "All " + std::to_string(missing) + " photos uploaded");
    // Everything arrived: the record goes and the case loads afresh.
    ASSERT_TRUE(await([&] { return harness->host->count("refresh " + caseId) == 1; }));
    auto store = std::make_shared<SqlboxCaseDraftStore>(DBHelper(localDatabase));
    auto after = store->loadUploadRecord(member, caseId);
    ASSERT_TRUE(await([&] { return after.isReady(); }));
    EXPECT_FALSE(after.get().has_value());
}

}  // namespace
}  // namespace case_upload_fakes
