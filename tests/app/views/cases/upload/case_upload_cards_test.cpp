// The upload cards and the resume banner in a real window: the progress
// card's states, linger and actions, the caption dialog and the removal
// confirmation, the failure snackbar with "Open", the recovery card's offer
// and resend, and the banner's texts with the time zone and locale pinned.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/views/cases/upload/case_upload_cards.h"
#include "app/views/cases/upload/case_upload_texts.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/cases/upload/card_lookup.h"
#include "tests/app/views/cases/upload/upload_fakes.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using namespace case_upload_fakes;
using quorvane::CasePhotoUploadStatus;

using case_upload_cards::labelOf;
using case_upload_cards::named;

std::string iconOf(Gtk::Widget& tile) {
    std::string out;
    quorvane::uitest::forEachDescendant(tile, [&](Gtk::Widget& w) {
        if (auto* icon = dynamic_cast<quorvane::MIcon*>(&w)) out = icon->iconName();
    });
    return out;
}

class CaseUploadCardsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void SetUp() override {
        opened.clear();
        std::vector<platform::ProviderOverride> notices;
        notices.push_back(caseUploadNoticesProvider.overrideWithValue(
            rootSnackbarCaseUploadNotices([this](const std::string& location) { opened.push_back(location); })));
        harness = std::make_unique<QueueHarness>("member-1", std::move(notices), false);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        overlays = Gtk::make_managed<platform::OverlayHost>();
        slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        overlays->add(*slot);
        snackbars->add(*overlays);
        window.add(*snackbars);
        window.set_default_size(480, 640);
        window.show_all();
        pump();
    }
    void TearDown() override {
        for (Gtk::Widget* child : slot->get_children()) {
            slot->remove(*child);
            delete child;
        }
        pump();
        window.remove();
        harness.reset();
    }
    void pump() {
        for (int i = 0; i < 3; ++i) {
            harness->idle();
            quorvane::uitest::pumpGtk();
        }
    }
    template <class W>
    W& mount(W* widget) {
        slot->pack_start(*widget, Gtk::PACK_SHRINK);
        pump();
        return *widget;
    }
    void click(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(named(window, name));
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
        pump();
    }
    std::string accessibleName(const std::string& name) {
        Gtk::Widget* w = named(window, name);
        return w ? quorvane::uitest::accessibleOf(*w).name : std::string("(none)");
    }
    std::shared_ptr<FakeGallery::Transfer> transfer(std::size_t i) { return harness->gallery->transfers.at(i); }

    std::unique_ptr<QueueHarness> harness;
    std::vector<std::string> opened;
    Gtk::Window window;
    platform::SnackbarHost* snackbars = nullptr;
    platform::OverlayHost* overlays = nullptr;
    Gtk::Box* slot = nullptr;
};

TEST_F(CaseUploadCardsTest, OnePhotoUploadedShowsItWithACloseButtonAndLeavesFourSecondsLater) {
    auto& card = mount(new CaseUploadProgressCard(*harness->container, "case-1"));
    EXPECT_FALSE(card.is_visible());
    harness->queue()->enqueue("case-1", QueueHarness::photos(1));
    pump();
    EXPECT_TRUE(card.is_visible());
    EXPECT_EQ(labelOf(named(card, "case-upload-status")), "Uploading photos: 0 of 1 done");
    EXPECT_NE(named(card, "case-upload-bar"), nullptr);
    FakeGallery::succeed(transfer(0));
    pump();
    EXPECT_EQ(labelOf(named(card, "case-upload-status")), "Photo uploaded");
    ASSERT_NE(named(card, "case-upload-dismiss"), nullptr);
    EXPECT_EQ(named(card, "case-upload-dismiss")->get_tooltip_text(), "Dismiss");
    EXPECT_EQ(named(card, "case-upload-bar"), nullptr);
    harness->loop.advance(std::chrono::milliseconds(3900));
    pump();
    EXPECT_TRUE(card.is_visible());
    harness->loop.advance(std::chrono::milliseconds(100));
    pump();
    EXPECT_FALSE(card.is_visible());
    EXPECT_TRUE(harness->state().empty());
}

TEST_F(CaseUploadCardsTest, TilesTellTheirStateToAssistiveTechnology) {
    auto photos = QueueHarness::photos(4);
    photos[0].caption = "Buccal view";
    mount(new CaseUploadProgressCard(*harness->container, "case-1"));
    harness->queue()->enqueue("case-1", photos);
    pump();
    transfer(0)->progress(0.5);
    pump();
    EXPECT_EQ(accessibleName(caseUploadTileKey(0)), "Case photo 1 of 4, Buccal view, uploading, 50 percent");
    EXPECT_EQ(accessibleName(caseUploadTileKey(3)), "Case photo 4 of 4, caption 3, waiting to upload");
    EXPECT_EQ(iconOf(*named(window, caseUploadTileKey(3))), "schedule");
    FakeGallery::succeed(transfer(1));
    pump();
    EXPECT_EQ(accessibleName(caseUploadTileKey(1)), "Case photo 2 of 4, caption 1 uploaded");
    EXPECT_EQ(iconOf(*named(window, caseUploadTileKey(1))), "check_circle");
    EXPECT_EQ(labelOf(named(window, "case-upload-status")), "Uploading photos: 1 of 4 done");
}

TEST_F(CaseUploadCardsTest, FailuresShowTheirLinesTheirIconsAndTheActionsThatFit) {
    mount(new CaseUploadProgressCard(*harness->container, "case-1"));
    harness->queue()->enqueue("case-1", QueueHarness::photos(3));
    pump();
    PhotoUploadOutcome caption;
    caption.refusal = PhiRefusal("caption", "The caption may identify a patient.", {});
    transfer(0)->answer.setValue(caption);
    transfer(1)->answer.setValue(PhotoUploadOutcome{.tooLarge = true});
    FakeGallery::fail(transfer(2));
    pump();
    harness->loop.advance(std::chrono::seconds(2));
    pump();
    FakeGallery::fail(transfer(3));
    pump();
    EXPECT_EQ(labelOf(named(window, "case-upload-status")), "3 photos did not upload. They are still on this device.");
    EXPECT_EQ(iconOf(*named(window, caseUploadTileKey(0))), "edit_note");
    EXPECT_EQ(iconOf(*named(window, caseUploadTileKey(1))), "block");
    EXPECT_EQ(iconOf(*named(window, caseUploadTileKey(2))), "refresh");
    // Neither retryable nor caption-refused: not a button.
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(named(window, caseUploadTileKey(1))), nullptr);
    EXPECT_NE(dynamic_cast<Gtk::Button*>(named(window, caseUploadTileKey(2))), nullptr);
    EXPECT_EQ(accessibleName(caseUploadTileKey(1)),
              std::string("Case photo 2 of 3, caption 1 did not upload: ") + kCasePhotoTooLargeText);
    EXPECT_NE(named(window, "case-upload-refusal-0"), nullptr);
    EXPECT_NE(named(window, caseUploadFixCaptionKey(0)), nullptr);
    EXPECT_EQ(named(window, caseUploadFixCaptionKey(1)), nullptr);
    auto* retry = dynamic_cast<quorvane::MButton*>(named(window, "case-upload-retry-all"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->params().label, "Retry");
    auto* remove = dynamic_cast<quorvane::MButton*>(named(window, "case-upload-remove-failed"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->params().label, "Remove them from the case");
    // A card on screen speaks for the case: no snackbar.
    EXPECT_EQ(snackbars->currentMessage(), "");
    // Tapping the retryable tile sends it again.
    click(caseUploadTileKey(2));
    EXPECT_EQ(harness->gallery->transfers.size(), 5u);
}

TEST_F(CaseUploadCardsTest, TheCaptionDialogSendsTheNewCaptionAndKeepChangesNothing) {
    mount(new CaseUploadProgressCard(*harness->container, "case-1"));
    harness->queue()->enqueue("case-1", {QueueHarness::photo("p0", 0, "Mrs Smith"), QueueHarness::photo("p1", 1)});
    pump();
    PhotoUploadOutcome caption;
    caption.refusal = PhiRefusal("caption", "The caption may identify a patient.", {});
    transfer(0)->answer.setValue(caption);
    FakeGallery::succeed(transfer(1));
    pump();
    click(caseUploadFixCaptionKey(0));
    auto* field = dynamic_cast<Gtk::TextView*>(named(window, "case-upload-caption-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_buffer()->get_text(), "Mrs Smith");
    field->get_buffer()->set_text("  Distal margin  ");
    click("case-upload-caption-send");
    ASSERT_EQ(harness->gallery->transfers.size(), 3u);
    EXPECT_EQ(transfer(2)->photo.caption, std::string("Distal margin"));
    FakeGallery::fail(transfer(2));
    pump();
    harness->loop.advance(std::chrono::seconds(2));
    pump();
    FakeGallery::fail(transfer(3));
    pump();

    // The removal confirmation: "Keep" changes nothing, "Remove" removes.
    click("case-upload-remove-failed");
    ASSERT_NE(named(window, "case-upload-remove-failed"), nullptr);
    auto labels = quorvane::uitest::labelTexts(*overlays);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Remove this photo?"), labels.end());
    auto find = [&](const std::string& text) -> Gtk::Button* {
        for (auto* b : quorvane::uitest::descendantsOf<Gtk::Button>(*overlays)) {
            bool match = b->get_label() == text;
            quorvane::uitest::forEachDescendant(*b, [&](Gtk::Widget& w) {
                if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_text() == text) match = true;
            });
            if (match) return b;
        }
        return nullptr;
    };
    ASSERT_NE(find("Keep"), nullptr);
    find("Keep")->clicked();
    pump();
    EXPECT_EQ(harness->batch("case-1").items.size(), 2u);
    click("case-upload-remove-failed");
    ASSERT_NE(find("Remove"), nullptr);
    find("Remove")->clicked();
    pump();
    EXPECT_EQ(harness->batch("case-1").items.size(), 1u);
    EXPECT_EQ(harness->host->log.back(), "replace case-1 p0 none");
}

TEST_F(CaseUploadCardsTest, AFailureAwayFromTheCaseIsAnnouncedWithOpen) {
    harness->queue()->enqueue("case-7", QueueHarness::photos(2));
    pump();
    FakeGallery::succeed(transfer(0));
    transfer(1)->answer.setValue(PhotoUploadOutcome{.tooLarge = true});
    pump();
    EXPECT_EQ(snackbars->currentMessage(), "1 photo did not upload. Open the case to retry.");
    // It stays until the member acts on it.
    harness->loop.advance(std::chrono::seconds(20));
    pump();
    EXPECT_EQ(snackbars->currentMessage(), "1 photo did not upload. Open the case to retry.");
    auto* bar = snackbars->currentWidget();
    ASSERT_NE(bar, nullptr);
    Gtk::Button* open = case_upload_cards::buttonReading(*bar, "Open");
    ASSERT_NE(open, nullptr);
    open->clicked();
    pump();
    EXPECT_EQ(opened, (std::vector<std::string>{"/case/case-7"}));
}

TEST_F(CaseUploadCardsTest, TheRecoveryCardOffersWhatNeverArrivedAndSendsItAgain) {
    const auto dir = std::filesystem::temp_directory_path() / "case-upload-cards-recovery";
    std::filesystem::create_directories(dir);
    const auto jpeg = quorvane::testing::splitJpeg(32, 32);
    auto write = [&](const std::string& name) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        return (dir / name).string();
    };
    CaseUploadRecord record;
    record.caseId = "case-3";
    for (const std::string& path : {write("a.jpg"), write("b.jpg"), (dir / "gone.jpg").string()}) {
        CaseDraftPhoto p;
        p.path = path;
        p.name = std::filesystem::path(path).filename().string();
        p.mimeType = "image/jpeg";
        record.photos.push_back(p);
    }
    harness->store->records["member-1/case-3"] = record;
    auto& card = mount(new CaseUploadRecoveryCard(*harness->container, "case-3", {0}, false));
    EXPECT_FALSE(card.is_visible());
    card.setInputs({0}, true);
    pump();
    ASSERT_TRUE(card.is_visible());
    EXPECT_EQ(labelOf(named(card, "case-upload-recovery-heading")), "2 photos did not finish uploading");
    EXPECT_EQ(labelOf(named(card, "case-upload-recovery-text")),
              "Photos 2 and 3 of 3 never reached the server. The app was closed while they were uploading.");
    click("case-upload-recovery-resend");
    EXPECT_EQ(labelOf(named(card, "case-upload-recovery-message")),
              "1 photo is no longer on this device. Add it to the case again.");
    ASSERT_EQ(harness->gallery->transfers.size(), 1u);
    EXPECT_EQ(transfer(0)->photo.displayOrder, 1);
    std::filesystem::remove_all(dir);
}

TEST_F(CaseUploadCardsTest, ARecordWhosePhotosAreAllOnTheServerShowsNothingAndGoes) {
    CaseUploadRecord record;
    record.caseId = "case-4";
    record.photos.push_back(CaseDraftPhoto{"/device/a.jpg", "a.jpg", "image/jpeg", {}, {}});
    harness->store->records["member-1/case-4"] = record;
    auto& card = mount(new CaseUploadRecoveryCard(*harness->container, "case-4", {0}, true));
    harness->loop.pumpFrame();
    pump();
    EXPECT_FALSE(card.is_visible());
    EXPECT_EQ(harness->store->log.back(), "clear member-1 case-4");
}

TEST(CaseResumeBannerTexts, TimePhrasesAndSummariesWithTheZoneAndLocalePinned) {
    using platform::DateTime;
    CaseDraft draft;
    draft.savedAt = DateTime::local(2026, 3, 9, 23, 50);
    EXPECT_EQ(caseResumeWhen(draft.savedAt, DateTime::local(2026, 3, 10, 0, 10)), "yesterday at 11:50\u202fPM");
    EXPECT_EQ(caseResumeWhen(draft.savedAt, DateTime::local(2026, 3, 9, 23, 55)), "today at 11:50\u202fPM");
    EXPECT_EQ(caseResumeWhen(draft.savedAt, DateTime::local(2026, 3, 12, 9, 0)), "Mar 9, 2026");
    // Only a CDT code: ": a procedure.".
    draft.cdtCode = std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json{{"code", "D2740"}});
    const DateTime now = DateTime::local(2026, 3, 9, 23, 59);
    EXPECT_EQ(caseResumeText(draft, now), "You have an unfinished case from today at 11:50\u202fPM: a procedure.");
    draft.cdtCode.reset();
    EXPECT_EQ(caseResumeText(draft, now), "You have an unfinished case from today at 11:50\u202fPM.");
    draft.photos.resize(2, CaseDraftPhoto{"/p.jpg", {}, {}, {}, {}});
    draft.category = "restorative";
    draft.description = " Crack ";
    EXPECT_EQ(CaseResumeBanner::summary(draft), "2 photos, a procedure and a description");
    EXPECT_EQ(recordedPhotoList({0, 1, 3}), "Photos 1, 2 and 4");
    EXPECT_EQ(recordedPhotoList({1}), "Photo 2");
}

}  // namespace
