// Saving a note Veska drafted end to end: the application wired as main()
// wires it, against the local backend program, read by another process over
// the accessibility bus. The demo member opens a seeded case, asks Veska for
// a referral note, presses "Save to…", ticks the review, chooses Download and
// a folder (the save dialog answered by the test) and finds the exact
// document in the file; with Files on she saves it to "My Files (in
// Quorvane)" and "Open" lands on the Files page, which shows it.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <glib/gstdio.h>
#include <gtkmm/checkbutton.h>

#include <algorithm>

#include "app/config/files/files_enabled.h"
#include "app/config/router/app_router.h"
#include "app/services/save/artifact_saver.h"
#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/draft_note_editor.h"
#include "devserver/areas/postable/posts_api.h"
#include "tests/app/journeys/veska_chat/saved_document_checks.h"
#include "tests/app/services/save/fake_save_parts.h"
#include "tests/app/journeys/bus_reads.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/app/views/hosted_window.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using BusNode = a11y_probe::TreeNode;
using bus_reads::listOf;
using bus_reads::named;

class SaveNoteProgramJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        ProgramJourneyTest::SetUp();
        dir = g_dir_make_tmp("save-program-journey-XXXXXX", nullptr);
    }
    void TearDown() override {
        g_remove((dir + "/note.md").c_str());
        g_rmdir(dir.c_str());
        ProgramJourneyTest::TearDown();
    }
    void openWithFiles(bool on) {
        wireAsTheStartUp();
        openTheApp(1440, 900,
                   {filesEnabledProvider.overrideWithValue(on),
                    saveLocationDialogProvider.overrideWithValue(
                        std::static_pointer_cast<SaveLocationDialog>(dialog))});
        ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    }
    CaseGenUiSheet* sheet() { return dynamic_cast<CaseGenUiSheet*>(onScreen("case-genui-sheet")); }
    DentalDraftNoteEditor* editor() { return dynamic_cast<DentalDraftNoteEditor*>(onScreen("dental-draft-note-editor")); }
    void press(const std::string& name) {
        Gtk::Button* b = nullptr;
        ASSERT_TRUE(waitFor([&] { return (b = dynamic_cast<Gtk::Button*>(mapped(name))) && b->get_sensitive(); }))
            << name;
        b->clicked();
        viewtest::settle(loop);
    }
    // Up to the Save-to sheet's destinations, the review ticked.
    void askForANoteAndReviewIt() {
        AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId("crown-upper-molar"));
        ASSERT_NO_FATAL_FAILURE(press("ask-veska-button"));
        ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
        sheet()->input().set_text("Draft a referral note for this case.");
        sheet()->sendButton().clicked();
        ASSERT_TRUE(waitFor([&] { return editor() && !sheet()->busy(); }));
        ASSERT_TRUE(waitFor([&] { return mapped("draft-note-save-to") != nullptr; }))
            << "the button shows once a destination can be used";
        expected = editor()->buildArtifact();
        ASSERT_NO_FATAL_FAILURE(press("draft-note-save-to"));
        ASSERT_TRUE(waitFor([&] { return mapped("phi-review-checkbox") != nullptr; }));
        EXPECT_FALSE(mapped("phi-share-button")->get_sensitive());
        auto nodes = overTheBus();
        EXPECT_TRUE(named(nodes, "Save to…", "push button")) << listOf(nodes);
        dynamic_cast<Gtk::CheckButton*>(mapped("phi-review-checkbox"))->set_active(true);
        viewtest::settle(loop);
        ASSERT_NO_FATAL_FAILURE(press("phi-share-button"));
        ASSERT_TRUE(waitFor([&] { return mapped("save-artifact-menu") != nullptr; }));
    }
    static bool mentioned(const std::vector<BusNode>& nodes, const std::string& text) {
        return std::any_of(nodes.begin(), nodes.end(),
                           [&](const BusNode& n) {
                               return n.name.find(text) != std::string::npos || n.text.find(text) != std::string::npos;
                           });
    }

    std::string dir;
    std::shared_ptr<save_test::AnsweredSaveDialog> dialog = std::make_shared<save_test::AnsweredSaveDialog>();
    std::optional<SavedArtifact> expected;
};

TEST_F(SaveNoteProgramJourneyTest, ADownloadedReferralNoteHoldsTheExactDocument) {
    ASSERT_NO_FATAL_FAILURE(openWithFiles(false));
    ASSERT_NO_FATAL_FAILURE(askForANoteAndReviewIt());
    EXPECT_EQ(mapped("save-destination-quorvaneFiles"), nullptr);
    auto nodes = overTheBus();
    ASSERT_TRUE(expected);
    EXPECT_TRUE(named(nodes, "Save " + expected->title(), "dialog")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Download", "push button")) << listOf(nodes);
    EXPECT_FALSE(mentioned(nodes, "My Files (in Quorvane)")) << listOf(nodes);
    ASSERT_NO_FATAL_FAILURE(press("save-destination-download"));
    dialog->paths.push_back(dir + "/note.md");
    ASSERT_NO_FATAL_FAILURE(press("save-artifact-confirm-button"));
    ASSERT_TRUE(waitFor([&] { return mapped("save-artifact-done") != nullptr; }));
    ASSERT_TRUE(expected);
    ASSERT_EQ(dialog->asked.size(), 1u);
    EXPECT_EQ(dialog->asked[0].suggestedName, expected->fileName());
    save_test::expectTheSavedDocument(dir + "/note.md", *expected);
    ASSERT_NO_FATAL_FAILURE(press("save-artifact-done-button"));
    EXPECT_TRUE(waitFor([&] { return mapped("save-artifact-done") == nullptr; }));
}

TEST_F(SaveNoteProgramJourneyTest, WithFilesOnTheNoteLandsInFilesAndTheFilesPageShowsIt) {
    ASSERT_NO_FATAL_FAILURE(openWithFiles(true));
    ASSERT_NO_FATAL_FAILURE(askForANoteAndReviewIt());
    auto nodes = overTheBus();
    EXPECT_TRUE(mentioned(nodes, "My Files (in Quorvane)")) << listOf(nodes);
    ASSERT_NO_FATAL_FAILURE(press("save-destination-quorvaneFiles"));
    ASSERT_NO_FATAL_FAILURE(press("save-artifact-confirm-button"));
    ASSERT_NO_FATAL_FAILURE(press("save-artifact-done-open"));
    auto router = AppRouter::authenticatedRouterConfig(*container);
    ASSERT_TRUE(waitFor([&] { return router->location() == "/files"; })) << router->location();
    ASSERT_TRUE(expected);
    ASSERT_TRUE(waitFor([&] { return viewtest::showsText(window.get(), expected->title()); }));
    EXPECT_TRUE(dialog->asked.empty()) << "Files asks for no folder";
    nodes = overTheBus();
    EXPECT_TRUE(mentioned(nodes, expected->title())) << listOf(nodes);
}

}  // namespace
