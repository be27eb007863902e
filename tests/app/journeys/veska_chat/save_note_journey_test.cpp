// Saving a note Veska drafted, as the application wired like main shows it
// in a real window against the local backend: the demo member opens a
// seeded case, asks Veska for a referral note, presses "Save to…", ticks
// the review, chooses Download and a folder (the save dialog answered by
// the test), and finds the exact document in the file; with Files on she
// saves it to "My Files (in Quorvane)" and "Open" lands on the Files page
// that lists it.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <glib/gstdio.h>
#include <gtkmm/checkbutton.h>

#include "app/config/files/files_enabled.h"
#include "app/config/router/app_router.h"
#include "app/services/save/artifact_saver.h"
#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/draft_note_editor.h"
#include "devserver/areas/postable/posts_api.h"
#include "tests/app/journeys/veska_chat/saved_document_checks.h"
#include "tests/app/services/save/fake_save_parts.h"
#include "tests/app/views/hosted_window.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class SaveNoteJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        backendSettings["assistant-pause"] = "5";
        AuthViewTest::SetUp();
        wireAsTheStartUp();
        dir = g_dir_make_tmp("save-journey-XXXXXX", nullptr);
    }
    void TearDown() override {
        g_remove((dir + "/note.md").c_str());
        g_rmdir(dir.c_str());
        AppJourneyTest::TearDown();
    }
    void openWithFiles(bool on) {
        openTheApp(1440, 900,
                   {filesEnabledProvider.overrideWithValue(on),
                    saveLocationDialogProvider.overrideWithValue(
                        std::static_pointer_cast<SaveLocationDialog>(dialog))});
    }
    CaseGenUiSheet* sheet() { return dynamic_cast<CaseGenUiSheet*>(onScreen("case-genui-sheet")); }
    DentalDraftNoteEditor* editor() { return dynamic_cast<DentalDraftNoteEditor*>(onScreen("dental-draft-note-editor")); }
    void press(const std::string& name) {
        auto* b = dynamic_cast<Gtk::Button*>(onScreen(name));
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->get_sensitive()) << name;
        b->clicked();
        viewtest::settle(loop);
    }
    // Up to the Save-to sheet's destinations, the review ticked.
    void askForANoteAndReviewIt() {
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
        AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId("crown-upper-molar"));
        ASSERT_TRUE(runAdvancing([&] { return onScreen("ask-veska-button") != nullptr; }));
        press("ask-veska-button");
        ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr; }));
        sheet()->input().set_text("Draft a referral note for this case.");
        sheet()->sendButton().clicked();
        ASSERT_TRUE(runAdvancing([&] { return editor() && !sheet()->busy(); }));
        ASSERT_TRUE(runAdvancing([&] { return onScreen("draft-note-save-to") != nullptr; }))
            << "the button shows once a destination can be used";
        expected = editor()->buildArtifact();
        press("draft-note-save-to");
        ASSERT_TRUE(runAdvancing([&] { return onScreen("phi-review-checkbox") != nullptr; }));
        EXPECT_FALSE(onScreen("phi-share-button")->get_sensitive());
        dynamic_cast<Gtk::CheckButton*>(onScreen("phi-review-checkbox"))->set_active(true);
        viewtest::settle(loop);
        press("phi-share-button");
        ASSERT_TRUE(runAdvancing([&] { return onScreen("save-artifact-menu") != nullptr; }));
    }

    std::string dir;
    std::shared_ptr<save_test::AnsweredSaveDialog> dialog = std::make_shared<save_test::AnsweredSaveDialog>();
    std::optional<SavedArtifact> expected;
};

TEST_F(SaveNoteJourneyTest, ADownloadedReferralNoteHoldsTheExactDocument) {
    openWithFiles(false);
    ASSERT_NO_FATAL_FAILURE(askForANoteAndReviewIt());
    EXPECT_EQ(onScreen("save-destination-quorvaneFiles"), nullptr);
    press("save-destination-download");
    dialog->paths.push_back(dir + "/note.md");
    press("save-artifact-confirm-button");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("save-artifact-done") != nullptr; }));
    ASSERT_TRUE(expected);
    EXPECT_EQ(dialog->asked.at(0).suggestedName, expected->fileName());
    save_test::expectTheSavedDocument(dir + "/note.md", *expected);
    press("save-artifact-done-button");
    EXPECT_TRUE(runAdvancing([&] { return onScreen("save-artifact-done") == nullptr; }));
}

TEST_F(SaveNoteJourneyTest, WithFilesOnTheNoteLandsInFilesAndOpenShowsIt) {
    openWithFiles(true);
    ASSERT_NO_FATAL_FAILURE(askForANoteAndReviewIt());
    press("save-destination-quorvaneFiles");
    press("save-artifact-confirm-button");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("save-artifact-done-open") != nullptr; }));
    press("save-artifact-done-open");
    auto router = AppRouter::authenticatedRouterConfig(*container);
    ASSERT_TRUE(runAdvancing([&] { return router->location() == "/files"; })) << router->location();
    ASSERT_TRUE(expected);
    EXPECT_TRUE(runAdvancing([&] { return viewtest::showsText(window.get(), expected->title()); }));
}

}  // namespace
