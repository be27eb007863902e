// The patient-data review panel, the Save-to sheet and the "Save to…"
// button in a window: the review's texts and gating, the steps of a save
// to Download and to Files, a cancelled dialog and its retry, and the
// outcome returned after the sheet is dragged away.
#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/window.h>

#include <optional>
#include <vector>

#include "app/config/files/files_enabled.h"
#include "app/widgets/save/phi_export_confirmation_sheet.h"
#include "app/widgets/save/save_artifact_sheet.h"
#include "app/widgets/save/save_to_button.h"
#include "tests/app/services/save/fake_save_parts.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/view_test_support.h"

namespace save_test {
namespace {

using namespace quorvane;
using Params = PhiExportConfirmationSheet::Params;

TEST(PhiReviewTexts, SummaryAndCheckboxForEachCase) {
    struct Case {
        PhiReviewSubject subject;
        bool photo;
        int images;
        int removed;
        std::optional<std::string> blocked;
        std::string summary;
        std::string checkbox;
    } cases[] = {
        {PhiReviewSubject::note, false, 1, 0, std::nullopt,
         "No photo is included. This note carries text only. Check that wording for any patient information before "
         "it leaves Quorvane.",
         "I reviewed this note for patient information"},
        {PhiReviewSubject::card, false, 1, 3, std::nullopt,
         "No photo is included. This card carries text only. Check that wording for any patient information before "
         "it leaves Quorvane.",
         "I reviewed this card for patient information"},
        {PhiReviewSubject::card, false, 1, 0, std::string("The photo has a name on it."), "The photo has a name on it.",
         "I reviewed this card for patient information. I understand the photo is not included."},
        {PhiReviewSubject::card, true, 1, 1, std::string("ignored"), "Removed 1 item of burned-in text from this image.",
         "I reviewed this image for patient information"},
        {PhiReviewSubject::card, true, 3, 2, std::nullopt, "Removed 2 items of burned-in text from these images.",
         "I reviewed all 3 images for patient information"},
        {PhiReviewSubject::card, true, 4, 0, std::nullopt,
         "No burned-in text was found. Check all 4 images yourself for any patient information before sharing.",
         "I reviewed all 4 images for patient information"},
        {PhiReviewSubject::card, true, 1, 0, std::nullopt,
         "No burned-in text was found. Check the image yourself for any patient information before sharing.",
         "I reviewed this image for patient information"},
    };
    for (const auto& c : cases) {
        Params p;
        p.subject = c.subject;
        p.includesPhoto = c.photo;
        p.imageCount = c.images;
        p.redactionCount = c.removed;
        p.photoBlockedReason = c.blocked;
        EXPECT_EQ(PhiExportConfirmationSheet::summaryText(p), c.summary);
        EXPECT_EQ(PhiExportConfirmationSheet::checkboxText(p), c.checkbox);
    }
}

class SaveSheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override { dir = g_dir_make_tmp("save-sheet-XXXXXX", nullptr); }
    void open(bool filesOn, std::vector<platform::ProviderOverride> extra = {}) {
        platform::ProviderContainer::Options o;
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        o.overrides.push_back(filesApiProvider.overrideWithValue(std::static_pointer_cast<FilesApi>(api)));
        o.overrides.push_back(filesEnabledProvider.overrideWithValue(filesOn));
        o.overrides.push_back(
            saveLocationDialogProvider.overrideWithValue(std::static_pointer_cast<SaveLocationDialog>(dialog)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        page = Gtk::make_managed<Gtk::Box>();
        auto hosted = viewtest::hostedWindow(*container, *page, 700, 800);
        window = std::move(hosted.window);
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        for (const auto& f : written) g_remove(f.c_str());
        g_rmdir(dir.c_str());
    }
    platform::Future<std::optional<SaveOutcome>> show(const SavedArtifact& a, bool reviewed) {
        auto f = SaveArtifactSheet::show(*page, a, reviewed);
        viewtest::settle(loop);
        return f;
    }
    Gtk::Widget* one(const std::string& name) { return viewtest::onlyOne(window.get(), name); }
    bool has(const std::string& name) { return !viewtest::findAll(window.get(), name).empty(); }
    void click(const std::string& name) { viewtest::pressOnly(window.get(), loop, name); }
    void tick() {
        auto* box = dynamic_cast<Gtk::CheckButton*>(one("phi-review-checkbox"));
        ASSERT_TRUE(box);
        box->set_active(true);
        viewtest::settle(loop);
    }
    std::string textOf(const std::string& name) {
        auto* l = dynamic_cast<Gtk::Label*>(one(name));
        return l ? std::string(l->get_text()) : std::string();
    }
    std::vector<std::string> menuTexts() {
        std::vector<std::string> out;
        viewtest::shownTexts(one("save-artifact-menu"), out);
        return out;
    }
    std::string pathOf(const std::string& name) {
        written.push_back(dir + "/" + name);
        return written.back();
    }

    platform::TestEventLoop loop;
    std::string dir;
    std::vector<std::string> written;
    std::shared_ptr<RecordingFilesApi> api = std::make_shared<RecordingFilesApi>();
    std::shared_ptr<AnsweredSaveDialog> dialog = std::make_shared<AnsweredSaveDialog>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* page = nullptr;
    SavedArtifact note = SavedArtifact::text("Site 36", std::string("c1"), std::string("Implant #14"),
                                             platform::DateTime::local(2025, 3, 7), "Referral note");
};

TEST_F(SaveSheetTest, UntickedBothActionsAreInsensitiveAndBusyStopsEverything) {
    open(false);
    int confirmed = 0;
    int saved = 0;
    int rechecked = 0;
    Params p;
    p.title = "Review before sharing";
    p.includesPhoto = true;
    p.confirmLabel = "Share";
    p.onConfirm = [&] { ++confirmed; };
    p.onSaveTo = [&] { ++saved; };
    p.onRecheck = [&] { ++rechecked; };
    auto* panel = Gtk::make_managed<PhiExportConfirmationSheet>(std::move(p));
    page->pack_start(*panel);
    viewtest::settle(loop);
    EXPECT_FALSE(one("phi-share-button")->get_sensitive());
    EXPECT_FALSE(one("phi-save-to-button")->get_sensitive());
    EXPECT_FALSE(has("phi-review-checklist")) << "no checklist without items";
    tick();
    EXPECT_TRUE(one("phi-share-button")->get_sensitive());
    EXPECT_TRUE(one("phi-save-to-button")->get_sensitive());
    click("phi-share-button");
    click("phi-save-to-button");
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(saved, 1);
    panel->setBusy(true);
    viewtest::settle(loop);
    for (const char* name : {"phi-share-button", "phi-save-to-button", "phi-review-checkbox", "phi-photo-recheck-button"})
        EXPECT_FALSE(one(name)->get_sensitive()) << name;
    EXPECT_TRUE(viewtest::showsText(window.get(), "Preparing\u2026"));
    EXPECT_TRUE(panel->reviewed()) << "the tick survives the busy spell";
    panel->setBusy(false);
    viewtest::settle(loop);
    EXPECT_TRUE(one("phi-share-button")->get_sensitive());
    EXPECT_TRUE(viewtest::showsText(window.get(), "Share"));
}

TEST_F(SaveSheetTest, ANoteStartsAtTheReviewAndWithFilesOffListsOnlyDownload) {
    open(false);
    auto result = show(note, false);
    EXPECT_TRUE(viewtest::showsText(window.get(), "Review before saving"));
    EXPECT_FALSE(one("phi-share-button")->get_sensitive());
    EXPECT_FALSE(has("phi-save-to-button"));
    tick();
    click("phi-share-button");
    ASSERT_TRUE(has("save-artifact-menu"));
    EXPECT_EQ(textOf("save-artifact-menu-title"), "Save Referral note");
    EXPECT_TRUE(has("save-destination-download"));
    EXPECT_FALSE(has("save-destination-quorvaneFiles"));
    const auto texts = menuTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Export to"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Save"), 0);
}

TEST_F(SaveSheetTest, WithFilesOnTheNoteListsFilesUnderSaveAboveDownload) {
    open(true);
    auto result = show(note, true);
    ASSERT_TRUE(has("save-artifact-menu"));
    const auto texts = menuTexts();
    const auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    EXPECT_LT(at("Save"), at("My Files (in Quorvane)"));
    EXPECT_LT(at("My Files (in Quorvane)"), at("Export to"));
    EXPECT_LT(at("Export to"), at("Download"));
}

TEST_F(SaveSheetTest, ACardAlreadyReviewedStartsAtTheMenuWithDownloadAlone) {
    open(true);
    auto result = show(SavedArtifact::image({1, 2}, std::nullopt, "card.png"), true);
    EXPECT_FALSE(has("phi-review-checkbox"));
    EXPECT_EQ(textOf("save-artifact-menu-title"), "Save Export card");
    EXPECT_TRUE(has("save-destination-download"));
    EXPECT_FALSE(has("save-destination-quorvaneFiles"));
}

TEST_F(SaveSheetTest, CancellingTheDialogShowsTheNoticeAndSaveAgainRetries) {
    open(false);
    auto result = show(note, true);
    click("save-destination-download");
    ASSERT_TRUE(has("save-artifact-confirm"));
    EXPECT_EQ(textOf("save-artifact-confirm-copy"),
              "Saves a copy of " + note.fileName() + " on this device. Nothing is shared with other Quorvane users.");
    dialog->paths.push_back(std::nullopt);
    click("save-artifact-confirm-button");
    EXPECT_TRUE(has("save-artifact-confirm")) << "a cancel keeps the confirm step";
    EXPECT_EQ(textOf("save-artifact-notice-text"), "Save cancelled");
    const std::string path = pathOf("note.md");
    dialog->paths.push_back(path);
    click("save-artifact-confirm-button");
    ASSERT_TRUE(has("save-artifact-done"));
    EXPECT_FALSE(has("save-artifact-notice"));
    EXPECT_EQ(textOf("save-artifact-done-message"), "Referral note saved");
    EXPECT_FALSE(has("save-artifact-done-open")) << "a download has nowhere to open";
    EXPECT_EQ(dialog->asked.size(), 2u);
    click("save-artifact-done-button");
    ASSERT_TRUE(result.isReady());
    ASSERT_TRUE(result.get());
    EXPECT_TRUE(result.get()->saved);
}

TEST_F(SaveSheetTest, BackReturnsToTheMenuAndClearsTheNotice) {
    open(false);
    auto result = show(note, true);
    click("save-destination-download");
    dialog->paths.push_back(std::nullopt);
    click("save-artifact-confirm-button");
    ASSERT_TRUE(has("save-artifact-notice"));
    click("save-artifact-confirm-back");
    EXPECT_TRUE(has("save-artifact-menu"));
    EXPECT_FALSE(has("save-artifact-notice"));
}

TEST_F(SaveSheetTest, ANoteSavedToFilesEndsWithOpenWhichReturnsTheFilesRoute) {
    open(true);
    auto result = show(note, true);
    click("save-destination-quorvaneFiles");
    EXPECT_EQ(textOf("save-artifact-confirm-copy"),
              "Saves Referral note to your Files in Quorvane. Only you can see it until you share it.");
    click("save-artifact-confirm-button");
    ASSERT_TRUE(has("save-artifact-done"));
    EXPECT_EQ(textOf("save-artifact-done-message"), "Saved to your Files in Quorvane. Only you can see it.");
    ASSERT_TRUE(has("save-artifact-done-open"));
    ASSERT_EQ(api->created.size(), 1u);
    EXPECT_EQ(api->created[0].kind, ArtifactKind::letter);
    click("save-artifact-done-open");
    ASSERT_TRUE(result.isReady());
    ASSERT_TRUE(result.get());
    EXPECT_EQ(result.get()->route, "/files");
    EXPECT_FALSE(has("save-artifact-sheet"));
}

TEST_F(SaveSheetTest, AFilesFailureIsTheNoticeAndAnErrorIsCouldNotSave) {
    open(true);
    api->failStatus = 503;
    auto result = show(note, true);
    click("save-destination-quorvaneFiles");
    click("save-artifact-confirm-button");
    EXPECT_EQ(textOf("save-artifact-notice-text"), "Files are not available right now. Nothing was saved.");
    click("save-artifact-confirm-back");
    click("save-destination-download");
    dialog->paths.push_back(dir + "/missing-folder/x.md");
    click("save-artifact-confirm-button");
    EXPECT_EQ(textOf("save-artifact-notice-text"), "Could not save it. Try again.");
    EXPECT_TRUE(one("save-artifact-confirm-button")->get_sensitive()) << "not left busy";
}

TEST_F(SaveSheetTest, DraggingAwayAfterASuccessStillReturnsTheOutcome) {
    open(true);
    auto result = show(note, true);
    click("save-destination-quorvaneFiles");
    click("save-artifact-confirm-button");
    ASSERT_TRUE(has("save-artifact-done"));
    viewtest::giveToplevelFocus(*window);
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    viewtest::settle(loop);
    ASSERT_TRUE(result.isReady());
    ASSERT_TRUE(result.get());
    EXPECT_TRUE(result.get()->saved);
    EXPECT_EQ(result.get()->route, "/files");
}

TEST_F(SaveSheetTest, DraggingAwayBeforeAnySuccessReturnsNothing) {
    open(false);
    auto result = show(note, true);
    viewtest::giveToplevelFocus(*window);
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    viewtest::settle(loop);
    ASSERT_TRUE(result.isReady());
    EXPECT_FALSE(result.get());
}

TEST_F(SaveSheetTest, TheSaveToButtonShowsUnderAScopeAndOpensTheReview) {
    auto* button = Gtk::make_managed<SaveToButton>([this] { return note; }, true);
    button->set_name("draft-note-save-to");
    EXPECT_FALSE(button->get_visible()) << "hidden until a destination is known";
    open(false);
    page->pack_start(*button, Gtk::PACK_SHRINK);
    viewtest::settle(loop);
    ASSERT_TRUE(one("draft-note-save-to"));
    EXPECT_TRUE(button->get_visible());
    int minimum = 0;
    int natural = 0;
    button->get_preferred_height(minimum, natural);
    EXPECT_GE(minimum, 48);
    click("draft-note-save-to");
    EXPECT_TRUE(viewtest::showsText(window.get(), "Review before saving"));
    EXPECT_TRUE(has("phi-review-checkbox"));
}

// The button follows the destinations the switch allows and its own enabled
// flag; with no usable destination it is hidden and takes no space.
TEST_F(SaveSheetTest, TheSaveToButtonFollowsTheUsableDestinationsAndItsFlag) {
    struct Case {
        const char* name;
        bool filesOn;
        std::optional<bool> usable;  // the provider's answer forced, or as wired
        bool enabled;
        bool usableRead;
        bool shown;
        bool sensitive;
    };
    const Case cases[] = {
        {"files off, download listed", false, std::nullopt, true, true, true, true},
        {"files on, both listed", true, std::nullopt, true, true, true, true},
        {"files on, the button disabled", true, std::nullopt, false, true, true, false},
        {"files off, the button disabled", false, std::nullopt, false, true, true, false},
        {"nothing usable, files off", false, false, true, false, false, true},
        {"nothing usable, files on", true, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::ProviderOverride> extra;
        if (c.usable) extra.push_back(hasUsableSaveDestinationProvider.overrideWithValue(*c.usable));
        open(c.filesOn, std::move(extra));
        EXPECT_EQ(platform::read(*container, hasUsableSaveDestinationProvider), c.usableRead);
        auto* button = Gtk::make_managed<SaveToButton>([this] { return note; }, c.enabled);
        button->set_name("draft-note-save-to");
        page->pack_start(*button, Gtk::PACK_SHRINK);
        viewtest::settle(loop);
        EXPECT_EQ(button->get_visible(), c.shown);
        EXPECT_EQ(button->get_mapped(), c.shown);
        EXPECT_EQ(button->get_sensitive(), c.sensitive);
        int minimum = 0;
        int natural = 0;
        page->get_preferred_height(minimum, natural);
        if (c.shown)
            EXPECT_GE(minimum, 48);
        else
            EXPECT_EQ(minimum, 0) << "hidden takes no space";
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
}

}  // namespace
}  // namespace save_test
