// The rubric, the treatment plan, the digest and the referral note in the
// case assistant sheet against the local backend, signed in as the demo
// member: each write card is previewed, confirmed and done, and the next
// answer shows what was written; the referral note is copied without a
// request and rewritten by Veska.
#include <gtkmm/clipboard.h>
#include <gtkmm/entry.h>

#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/notification_digest.h"
#include "app/views/veska_chat/genui/components/referral_note_editor.h"
#include "app/views/veska_chat/genui/components/submission_rubric.h"
#include "app/views/veska_chat/genui/components/treatment_plan_table.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"
#include "tests/app/views/veska_chat/veska_card_test_support.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using namespace veska_card_test;

class WorkCardsSheetTest : public UiTest {
protected:
    void start(int width = 900, const std::string& caseName = "crown-upper-molar") {
        app.start();
        platform::ProviderScope::attach(*content, *app.container);
        notices = Gtk::make_managed<platform::SnackbarHost>();
        sheet = Gtk::make_managed<CaseGenUiSheet>(*app.container, devserver::demoCaseId(caseName), std::nullopt);
        notices->add(*sheet);
        content->pack_start(*notices, Gtk::PACK_EXPAND_WIDGET);
        window->resize(width, 900);
        window->show_all();
        pump();
    }
    void TearDown() override {
        delete window;
        window = nullptr;
        pump();
    }
    void ask(const std::string& text) {
        sheet->input().set_text(text);
        sheet->sendButton().clicked();
        ASSERT_TRUE(app.runUntil([&] { return !sheet->busy() && sheet->queued() == 0; }));
        pump();
    }
    template <class Card>
    Card* last() {
        auto all = allOf<Card>(sheet);
        return all.empty() ? nullptr : all.back();
    }
    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
    platform::SnackbarHost* notices = nullptr;
    CaseGenUiSheet* sheet = nullptr;
};

TEST_F(WorkCardsSheetTest, AGradeIsAttestedPreviewedAndRecordedAndTheNextSubmissionFollows) {
    start();
    ask("Open the rubric for my next submission to grade");
    auto* card = last<VeskaSubmissionRubric>();
    ASSERT_TRUE(card);
    // The card met its schema: no error turn went back.
    EXPECT_EQ(sheet->history().size(), 2u);
    EXPECT_TRUE(card->get_mapped());
    EXPECT_TRUE(shows(card, "Grade Jonah Park\u2019s submission") || shows(card, "Grade Sam Okafor\u2019s submission"));
    const std::string first = shows(card, "Sam Okafor") ? "Sam Okafor" : "Jonah Park";
    ASSERT_FALSE(card->criteria().empty());
    card->scoreField(card->criteria()[0].id)->set_text("6");
    card->attestTick().set_active(true);
    viewtest::screenshotIfAsked(*window, "submission_rubric_sheet");
    card->submitButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() != VeskaWritePhase::previewing; }));
    ASSERT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_EQ(app.requestCount("POST /ai/tools/grade_submission/preview 200"), 1u);
    card->actionCard()->confirm();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() == VeskaWritePhase::done; }));
    EXPECT_EQ(app.requestCount("POST /ai/tools/grade_submission/execute 200"), 1u);
    viewtest::screenshotIfAsked(*window, "submission_rubric_done");
    // The graded one is done: Veska offers the other.
    ask("And the next submission?");
    auto* next = last<VeskaSubmissionRubric>();
    ASSERT_TRUE(next);
    ASSERT_NE(next, card);
    EXPECT_FALSE(shows(next, first));
}

TEST_F(WorkCardsSheetTest, AChangedTreatmentPlanIsPreviewedConfirmedAndSaved) {
    start();
    ask("Show the treatment plan");
    auto* table = last<VeskaTreatmentPlanTable>();
    ASSERT_TRUE(table);
    EXPECT_EQ(sheet->history().size(), 2u);
    ASSERT_EQ(table->rows().size(), 3u);
    EXPECT_EQ(table->rows()[2].change, "add");
    const std::string buildUp = table->rows()[0].treatmentId, crown = table->rows()[1].treatmentId;
    EXPECT_EQ(spoken(table->rowNode(crown)), "Ceramic crown, unchanged, 3");
    table->tick(buildUp)->set_active(false);
    table->areasField(crown)->set_text("3, 4");
    viewtest::screenshotIfAsked(*window, "treatment_plan_sheet");
    table->submitButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return table->phase() != VeskaWritePhase::previewing; }));
    ASSERT_EQ(table->phase(), VeskaWritePhase::confirming);
    table->actionCard()->confirm();
    ASSERT_TRUE(app.runUntil([&] { return table->phase() == VeskaWritePhase::done; }));
    EXPECT_EQ(app.requestCount("POST /ai/tools/set_case_treatment_plan/execute 200"), 1u);
    // The saved plan is what Veska now shows: the crown on two teeth and
    // the exam kept, the build-up gone.
    ask("The treatment plan again, please");
    auto* saved = last<VeskaTreatmentPlanTable>();
    ASSERT_TRUE(saved && saved != table);
    ASSERT_EQ(saved->rows().size(), 2u);
    EXPECT_EQ(saved->rows()[0].treatmentId, crown);
    EXPECT_EQ(saved->rows()[0].areas, (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(saved->rows()[1].name, "Focused exam");
    EXPECT_EQ(saved->rows()[1].change, "keep");
}

TEST_F(WorkCardsSheetTest, AColleaguesCasePlanIsRefusedAtThePreviewAndNothingIsWritten) {
    // Priya Natarajan's public case: Dana reads it but does not plan it.
    start(900, "case-3");
    ask("Show the treatment plan");
    auto* table = last<VeskaTreatmentPlanTable>();
    ASSERT_TRUE(table);
    ASSERT_FALSE(table->rows().empty());
    table->submitButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return table->phase() != VeskaWritePhase::previewing; }));
    EXPECT_EQ(table->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(table->error(), VeskaPreviewOutcome::kUnusable);
    EXPECT_EQ(app.requestCount("POST /ai/tools/set_case_treatment_plan/preview 403"), 1u);
    EXPECT_EQ(app.requestCount("POST /ai/tools/set_case_treatment_plan/execute"), 0u);
    EXPECT_EQ(table->actionCard(), nullptr);
}

TEST_F(WorkCardsSheetTest, ANotificationMarkedReadLeavesTheDigest) {
    start(420);
    ask("What have I missed?");
    auto* digest = last<VeskaNotificationDigest>();
    ASSERT_TRUE(digest);
    EXPECT_EQ(sheet->history().size(), 2u);
    ASSERT_FALSE(digest->groups().empty());
    const std::string summary = digest->summaryLine();
    const std::string id = digest->groups()[0].items[0].id;
    viewtest::screenshotIfAsked(*window, "notification_digest_narrow");
    digest->tick(id)->set_active(true);
    EXPECT_EQ(spoken(digest->markSelectedButton()), "Mark 1 read");
    digest->markSelectedButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return digest->phase() != VeskaWritePhase::previewing; }));
    ASSERT_EQ(digest->phase(), VeskaWritePhase::confirming);
    digest->actionCard()->confirm();
    ASSERT_TRUE(app.runUntil([&] { return digest->phase() == VeskaWritePhase::done; }));
    EXPECT_EQ(app.requestCount("POST /ai/tools/mark_notifications_read/execute 200"), 1u);
    ask("Any notifications left?");
    auto* after = last<VeskaNotificationDigest>();
    ASSERT_TRUE(after && after != digest);
    EXPECT_NE(after->summaryLine(), summary);
    EXPECT_EQ(after->row(id), nullptr);
}

TEST_F(WorkCardsSheetTest, TheReferralIsCopiedWithoutARequestAndRewrittenByVeska) {
    start();
    ask("Write a referral letter to Grace");
    auto* note = last<VeskaReferralNoteEditor>();
    ASSERT_TRUE(note);
    EXPECT_EQ(sheet->history().size(), 2u);
    ASSERT_TRUE(note->recipient());
    EXPECT_EQ(note->recipient()->name, "Grace Liu");
    viewtest::screenshotIfAsked(*window, "referral_note_sheet");
    note->subjectField().set_text("  Referral for #3 ");
    const std::size_t before = app.requestCount("");
    note->copyButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return note->copied(); }));
    auto text = Gtk::Clipboard::get()->wait_for_text();
    EXPECT_EQ(text.rfind("Referral for #3\n\nDear Dr Liu,", 0), 0u) << text;
    // Nothing went out for the copy.
    EXPECT_EQ(app.requestCount(""), before);
    EXPECT_TRUE(shows(note, VeskaReferralNoteEditor::kCopied));
    note->rewriteButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return last<VeskaReferralNoteEditor>() != note && !sheet->busy(); }));
    pump();
    auto* again = last<VeskaReferralNoteEditor>();
    EXPECT_EQ(again->subjectField().get_text(), "Referral for #3");
    EXPECT_EQ(note->subjectField().get_text(), "  Referral for #3 ");
}

}  // namespace
}  // namespace quorvane
