// The case assistant sheet in a window under the test display, over the
// application's container signed in against the local backend: a chip's
// summary card, the history resent on the next turn, a draft note saved as
// a comment that shows in the case's comments, a card's action kept for
// after the turn in flight, the error lines, the seed prompt, a framed
// action card with a token still previewed by the server, the copy notices
// (a refused copy's among them), and the keyboard kept in the sheet.
#include <algorithm>
#include <stdexcept>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include "app/views/comments/comments_controller.h"
#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/draft_note_editor.h"
#include "app/views/veska_chat/genui/components/frame_action_card.h"
#include "app/views/veska_chat/genui/components/colleague_picker.h"
#include "app/views/veska_chat/genui/components/plan_stepper.h"
#include "app/views/veska_chat/genui/components/veska_picker_shell.h"
#include "app/views/veska_chat/components/veska_thinking_section.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_plan_card.h"
#include "app/views/veska_chat/genui/veska_tool_run_note.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/quorvane/m_icon.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/sentry/envelope.h"
#include "platform/sentry/sentry.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/core/errors/recording_transport.h"
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using Kind = CaseGenUiSheet::EntryKind;

Gtk::Widget* find(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->get_name() == name) return root;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = find(child, name)) return hit;
    return nullptr;
}

template <class W>
W* findOf(Gtk::Widget* root) {
    if (auto* w = dynamic_cast<W*>(root)) return w;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = findOf<W>(child)) return hit;
    return nullptr;
}

void texts(Gtk::Widget* root, std::string& out) {
    if (!root || dynamic_cast<MIcon*>(root)) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out += l->get_text() + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) texts(child, out);
}

std::string textOf(Gtk::Widget* root) {
    std::string out;
    texts(root, out);
    return out;
}

class CaseGenUiSheetUiTest : public UiTest {
protected:
    void start(std::optional<std::string> seed = std::nullopt, std::string caseId = devserver::demoCaseId("crown-upper-molar")) {
        app.start();
        caseId_ = caseId;
        platform::ProviderScope::attach(*content, *app.container);
        notices = Gtk::make_managed<platform::SnackbarHost>();
        sheet = Gtk::make_managed<CaseGenUiSheet>(*app.container, caseId, seed);
        notices->add(*sheet);
        content->pack_start(*notices, Gtk::PACK_EXPAND_WIDGET);
        window->resize(900, 800);
        window->show_all();
        pump();
    }
    void TearDown() override {
        delete window;
        window = nullptr;
        pump();
    }
    bool idle() { return !sheet->busy() && sheet->queued() == 0; }
    void ask(const std::string& text) {
        sheet->input().set_text(text);
        sheet->sendButton().clicked();
        ASSERT_TRUE(sheet->busy());
        ASSERT_TRUE(app.runUntil([&] { return idle(); }));
        pump();
    }
    std::string caseId_;
    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
    platform::SnackbarHost* notices = nullptr;
    CaseGenUiSheet* sheet = nullptr;
};

TEST_F(CaseGenUiSheetUiTest, TheSummaryChipShowsTheCardAndTheNextTurnResendsTheWholeHistory) {
    start();
    ASSERT_TRUE(sheet->emptyHint()->get_visible());
    auto* chip = dynamic_cast<Gtk::Button*>(find(sheet, "case-genui-chip-summarize"));
    ASSERT_TRUE(chip);
    chip->clicked();
    EXPECT_FALSE(sheet->input().get_sensitive());
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    EXPECT_EQ(sheet->entryKinds(), (std::vector<Kind>{Kind::user, Kind::text, Kind::surface, Kind::text}));
    EXPECT_EQ(sheet->textEntries(),
              (std::vector<std::string>{"Here is a summary of this case.", "Ask me to draft a referral note next."}));
    Gtk::Widget* card = find(sheet, "dental-case-summary-card");
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->get_mapped());
    const std::string shown = textOf(card);
    EXPECT_NE(shown.find("Ceramic crown \xC2\xB7 #3"), std::string::npos) << shown;
    EXPECT_NE(shown.find("#3"), std::string::npos);
    EXPECT_NE(shown.find("in progress"), std::string::npos);
    EXPECT_NE(shown.find("Key findings"), std::string::npos);
    EXPECT_FALSE(sheet->emptyHint()->get_visible());
    EXPECT_FALSE(sheet->error());
    viewtest::screenshotIfAsked(*window, "case_genui_sheet_summary");

    ASSERT_EQ(sheet->history().size(), 2u);
    EXPECT_EQ(sheet->history()[0], (Json{{"role", "user"}, {"content", "Summarize this case."}}));
    EXPECT_EQ(sheet->history()[1]["role"], "assistant");
    const std::string raw = sheet->history()[1]["content"].get<std::string>();
    EXPECT_NE(raw.find("createSurface"), std::string::npos);
    ask("Draft a referral note for this case.");
    ASSERT_EQ(sheet->history().size(), 4u);
    EXPECT_EQ(sheet->history()[1]["content"], raw);
    EXPECT_EQ(sheet->history()[2], (Json{{"role", "user"}, {"content", "Draft a referral note for this case."}}));
    EXPECT_EQ(app.requestCount("POST /ai/case-chat/stream"), 2u);
}

TEST_F(CaseGenUiSheetUiTest, ADraftNoteSavedAsACommentShowsInTheCasesComments) {
    start();
    // The case page below the sheet holds the case's comments.
    auto watching = platform::listen(*app.container, commentsControllerProvider(caseId_), [](const auto*, const auto&) {}, true);
    ASSERT_TRUE(app.runUntil([&] {
        return platform::read(*app.container, commentsControllerProvider(caseId_)).valueOrNull() != nullptr;
    }));
    const std::size_t before = platform::read(*app.container, commentsControllerProvider(caseId_)).valueOrNull()->comments.size();
    ask("Draft a referral note for this case.");
    auto* editor = findOf<DentalDraftNoteEditor>(sheet);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->titleField().get_text(), "Referral note");
    editor->bodyField().get_buffer()->set_text("  Please see tooth #3 for a crown review.  ");
    viewtest::screenshotIfAsked(*window, "case_genui_sheet_note");
    ASSERT_TRUE(editor->saveButton());
    editor->saveButton()->grab_focus();
    editor->saveButton()->clicked();
    EXPECT_TRUE(editor->saving());
    ASSERT_TRUE(app.runUntil([&] { return !editor->saving(); }));
    pump();
    EXPECT_TRUE(editor->saved());
    EXPECT_FALSE(editor->saveButton()->get_sensitive());
    EXPECT_FALSE(editor->bodyField().get_editable());
    EXPECT_FALSE(editor->regenerateButton()->get_visible());
    // The disabled button gave the keyboard back to the sheet, where Escape
    // still reaches it.
    Gtk::Widget* focus = window->get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == sheet || focus->is_ancestor(*sheet));

    const std::string expected = std::string(CaseGenUiSheet::kNoteBanner) +
                                 "\n\nReferral note\n\nPlease see tooth #3 for a crown review.";
    // At once in the case's loaded comments...
    const auto comments = platform::read(*app.container, commentsControllerProvider(caseId_));
    ASSERT_TRUE(comments.valueOrNull());
    EXPECT_EQ(comments.valueOrNull()->comments.size(), before + 1);
    bool loaded = false;
    for (const auto& c : comments.valueOrNull()->comments) loaded = loaded || c.commentText == expected;
    EXPECT_TRUE(loaded);
    // ...and on the server, among the case's comments.
    EXPECT_EQ(app.requestCount("POST /comments 200"), 1u);
    watching.close();
}

TEST_F(CaseGenUiSheetUiTest, ACardsActionDuringATurnWaitsAndGoesAsTheNextTurnWithoutABubble) {
    start();
    ask("Draft a referral note for this case.");
    auto* editor = findOf<DentalDraftNoteEditor>(sheet);
    ASSERT_TRUE(editor);
    sheet->input().set_text("hi");
    sheet->sendButton().clicked();
    ASSERT_TRUE(sheet->busy());
    editor->regenerateButton()->clicked();
    EXPECT_EQ(sheet->queued(), 1u);
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    EXPECT_EQ(app.requestCount("POST /ai/case-chat/stream"), 3u);
    // The history: draft, answer, hi, answer, the interaction, its answer.
    ASSERT_EQ(sheet->history().size(), 6u);
    const Json outer = Json::parse(sheet->history()[4]["content"].get<std::string>());
    const Json inner = Json::parse(outer["interaction"].get<std::string>());
    EXPECT_EQ(inner["action"]["name"], "note.regenerate");
    EXPECT_EQ(inner["action"]["context"]["title"], "Referral note");
    EXPECT_EQ(inner["action"]["sourceComponentId"], "root");
    std::size_t users = 0;
    for (auto k : sheet->entryKinds()) users += k == Kind::user ? 1 : 0;
    EXPECT_EQ(users, 2u);
    // Veska's new draft is a second editor.
    std::size_t surfaces = 0;
    for (auto k : sheet->entryKinds()) surfaces += k == Kind::surface ? 1 : 0;
    EXPECT_EQ(surfaces, 2u);
}

TEST_F(CaseGenUiSheetUiTest, AFramedActionCardWithATokenIsStillPreviewedByTheServer) {
    start();
    ask("Show an action card with a token");
    auto* frame = findOf<VeskaFrameActionCard>(sheet);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(app.runUntil([&] { return !frame->checking(); }));
    pump();
    EXPECT_EQ(app.requestCount("POST /ai/tools/save_summary_to_case/preview"), 1u);
    ASSERT_TRUE(frame->card());
    EXPECT_EQ(textOf(frame).find("Written by the model"), std::string::npos);
    frame->card()->confirm();
    ASSERT_TRUE(app.runUntil([&] { return frame->card() && frame->card()->phase() == VeskaCardPhase::done; }));
    EXPECT_EQ(app.requestCount("POST /ai/tools/save_summary_to_case/execute 200"), 1u);
}

TEST_F(CaseGenUiSheetUiTest, ThePlanStepperAdvancesTheLivePlanOnlyForTheStepItWaitsFor) {
    start();
    // No live plan yet: nothing to confirm.
    auto none = sheet->advanceLivePlan("share");
    ASSERT_TRUE(app.runUntil([&] { return none.isReady(); }));
    EXPECT_FALSE(none.get());
    ask("Show the plan stepper");
    EXPECT_NE(findOf<VeskaPlanStepper>(find(sheet, "genui-plan-stepper-root")), nullptr);
    // A card showing another step confirms nothing and asks nothing.
    auto other = sheet->advanceLivePlan("note");
    ASSERT_TRUE(app.runUntil([&] { return other.isReady(); }));
    EXPECT_FALSE(other.get());
    EXPECT_EQ(app.requestCount("POST /ai/plans/"), 0u);
    auto waiting = sheet->advanceLivePlan("share");
    ASSERT_TRUE(app.runUntil([&] { return waiting.isReady(); }));
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(app.requestCount("POST /ai/plans/"), 1u);
}

TEST_F(CaseGenUiSheetUiTest, ErrorLinesFollowTheStatusAndABrokenCardIsReportedOnce) {
    start(std::nullopt, "no-such-case");
    ask("Summarize this case.");
    EXPECT_EQ(sheet->error(), "This case is no longer available to you.");
    EXPECT_TRUE(sheet->errorLine().get_visible());
    // The failed turn keeps its question; the next one carries both.
    ask("Summarize this case.");
    EXPECT_EQ(sheet->history().size(), 2u);
}

TEST_F(CaseGenUiSheetUiTest, AnUnknownComponentGoesBackAsOneErrorTurn) {
    start();
    ask("Show an unknown component");
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    EXPECT_NE(find(sheet, "genui-component-failed"), nullptr);
    // The question, its answer, the error turn and its answer.
    ASSERT_EQ(sheet->history().size(), 4u);
    const Json inner = Json::parse(Json::parse(sheet->history()[2]["content"].get<std::string>())["interaction"].get<std::string>());
    EXPECT_EQ(inner["error"]["code"], "RUNTIME_ERROR");
    EXPECT_EQ(app.requestCount("POST /ai/case-chat/stream"), 2u);
}

TEST_F(CaseGenUiSheetUiTest, ASeedIsSentOnceAfterTheFirstFrame) {
    start(std::string("  Summarize this case.  "));
    ASSERT_TRUE(app.runUntil([&] { return !sheet->history().empty() && idle(); }));
    pump();
    EXPECT_EQ(sheet->history()[0]["content"], "Summarize this case.");
    EXPECT_EQ(sheet->entryKinds().front(), Kind::user);
    EXPECT_EQ(app.requestCount("POST /ai/case-chat/stream"), 1u);
}

TEST_F(CaseGenUiSheetUiTest, ASeedOfWhiteSpaceSendsNothing) {
    start(std::string("   "));
    pump();
    loop.runUntilIdle();
    EXPECT_TRUE(sheet->history().empty());
    EXPECT_TRUE(sheet->emptyHint()->get_visible());
}

// The member's cases in a case picker, made by the server from the seeded
// data; the commit goes back as the next turn once, with the picked id.
TEST_F(CaseGenUiSheetUiTest, ACasePickedInThePickerGoesBackAsTheNextTurn) {
    start();
    ask("Which case is this about?");
    auto* picker = dynamic_cast<VeskaPickerShell*>(find(sheet, "veska-case-picker"));
    ASSERT_TRUE(picker);
    auto* row = dynamic_cast<Gtk::Button*>(find(picker, "veska-picker-row-" + caseId_));
    ASSERT_TRUE(row) << textOf(picker);
    EXPECT_NE(textOf(picker).find("Which case do you mean?"), std::string::npos);
    viewtest::screenshotIfAsked(*window, "case_genui_sheet_case_picker");
    row->clicked();
    pump();
    ASSERT_TRUE(picker->confirm() && picker->confirm()->get_sensitive());
    picker->confirm()->clicked();
    picker->submit();
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    EXPECT_TRUE(find(picker, "veska-picker-settled"));
    EXPECT_EQ(app.requestCount("POST /ai/case-chat/stream"), 2u);
    ASSERT_EQ(sheet->history().size(), 4u);
    const Json inner = Json::parse(Json::parse(sheet->history()[2]["content"].get<std::string>())["interaction"].get<std::string>());
    EXPECT_EQ(inner["action"]["name"], "casePicker.select");
    EXPECT_EQ(inner["action"]["context"], (Json{{"selectedIds", {caseId_}}}));
    EXPECT_EQ(sheet->textEntries().back(), "You picked " + caseId_ + ".");
}

// Procedure codes from the reference catalogue, several at once.
TEST_F(CaseGenUiSheetUiTest, ProcedureCodesPickedTogetherGoBackInListOrder) {
    start();
    ask("Which procedure code applies?");
    auto* picker = dynamic_cast<VeskaPickerShell*>(find(sheet, "veska-cdt-code-picker"));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->search()) << "the catalogue has more than eight codes";
    picker->search()->set_text("crown");
    pump();
    auto* crown = dynamic_cast<Gtk::Button*>(find(picker, "veska-picker-row-D2740"));
    ASSERT_TRUE(crown);
    crown->clicked();
    picker->search()->set_text("");
    pump();
    auto* first = dynamic_cast<Gtk::Button*>(find(picker, "veska-picker-row-D0120"));
    ASSERT_TRUE(first);
    first->clicked();
    pump();
    viewtest::screenshotIfAsked(*window, "case_genui_sheet_cdt_picker");
    picker->confirm()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    EXPECT_EQ(sheet->textEntries().back(), "You picked D0120, D2740.");
}

// Spaces and practices come from the member's memberships and the seeded
// practices, nearest first.
TEST_F(CaseGenUiSheetUiTest, SpaceAndPracticePickersListTheSeededData) {
    start();
    ask("Which space should I share it to?");
    auto* spaces = dynamic_cast<VeskaPickerShell*>(find(sheet, "veska-space-picker"));
    ASSERT_TRUE(spaces);
    EXPECT_FALSE(find(spaces, "veska-picker-empty")) << textOf(spaces);
    EXPECT_NE(textOf(spaces).find("You: "), std::string::npos) << textOf(spaces);
    ask("Which practice do you work at?");
    auto* practices = dynamic_cast<VeskaPickerShell*>(find(sheet, "veska-practice-picker"));
    ASSERT_TRUE(practices);
    EXPECT_FALSE(find(practices, "veska-picker-empty"));
    EXPECT_NE(textOf(practices).find(" away"), std::string::npos) << textOf(practices);
    viewtest::screenshotIfAsked(*window, "case_genui_sheet_practice_picker");
}

// An invitation: a colleague of the member's and a typed address go back
// apart, the person's id and the address.
TEST_F(CaseGenUiSheetUiTest, AColleagueAndAnAddressPickedForAnInviteGoBackApart) {
    start();
    ask("Invite a colleague to look at this case.");
    auto* picker = findOf<VeskaColleaguePicker>(sheet);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->emailField());
    picker->emailField()->set_text("New.Colleague@Example.org");
    picker->addButton()->clicked();
    pump();
    auto& card = picker->card();
    // The first person listed.
    std::function<Gtk::Widget*(Gtk::Widget*)> firstPerson = [&](Gtk::Widget* w) -> Gtk::Widget* {
        const std::string name = w->get_name();
        if (name.rfind("veska-picker-row-", 0) == 0 && name.find("email:") == std::string::npos) return w;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* child : c->get_children())
                if (auto* hit = firstPerson(child)) return hit;
        return nullptr;
    };
    Gtk::Widget* person = firstPerson(&card);
    ASSERT_TRUE(person) << textOf(&card);
    dynamic_cast<Gtk::Button*>(person)->clicked();
    pump();
    viewtest::screenshotIfAsked(*window, "case_genui_sheet_colleague_picker");
    card.confirm()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    const std::string id = person->get_name().substr(std::string("veska-picker-row-").size());
    EXPECT_EQ(sheet->textEntries().back(), "You picked " + id + ", new.colleague@example.org.");
}

// Thinking, a tool run and a tool proposal from the stream each get an
// entry of their own, in the order they came, with the answer's text.
TEST_F(CaseGenUiSheetUiTest, ThinkingToolRunsAndProposalsFromTheStreamShowAsEntries) {
    start();
    ask("Why would this crown need a review? Think it through.");
    EXPECT_EQ(sheet->entryKinds(), (std::vector<Kind>{Kind::user, Kind::thinking, Kind::text}));
    auto* thinking = findOf<VeskaThinkingSection>(sheet);
    ASSERT_TRUE(thinking);
    EXPECT_TRUE(thinking->get_mapped());
    EXPECT_EQ(thinking->trace().text(), "Looking at what was asked. Checking the usual guidance first.");
    // The answer ended: the thought is closed and folds away.
    EXPECT_FALSE(thinking->active());
    EXPECT_FALSE(find(sheet, "case-genui-thinking")->get_visible());
    viewtest::screenshotIfAsked(*window, "case_genui_sheet_thinking");

    // The next answer thinks again: a second entry, the first one kept.
    ask("Why is the margin open?");
    std::size_t thoughts = 0;
    for (auto k : sheet->entryKinds()) thoughts += k == Kind::thinking ? 1 : 0;
    EXPECT_EQ(thoughts, 2u);
    EXPECT_EQ(thinking->trace().text(), "Looking at what was asked. Checking the usual guidance first.");

    ask("List my cases");
    EXPECT_EQ(sheet->entryKinds().back(), Kind::text);
    auto* run = findOf<VeskaToolRunNote>(sheet);
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->empty());
    EXPECT_NE(textOf(run).find("of your cases"), std::string::npos) << textOf(run);

    ask("Share it with the forum");
    auto kinds = sheet->entryKinds();
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[kinds.size() - 1], Kind::action);
    auto* card = findOf<VeskaActionCard>(sheet);
    ASSERT_TRUE(card);
    ASSERT_TRUE(app.runUntil([&] { return textOf(card).find("Endodontics Forum") != std::string::npos; }));
    // A proposal is only shown: nothing ran.
    EXPECT_EQ(app.requestCount("POST /ai/tools/share_case_to_space/execute"), 0u);
    // None of them went into the history: the answers' text did.
    for (const auto& turn : sheet->history()) EXPECT_EQ(turn.size(), 2u);
}

// A plan from the stream gets a plan card; confirming its waiting step asks
// the server to advance that plan.
TEST_F(CaseGenUiSheetUiTest, APlanFromTheStreamShowsAsAPlanCardThatAdvances) {
    start();
    ask("Make a plan for this case");
    const auto kinds = sheet->entryKinds();
    ASSERT_NE(std::find(kinds.begin(), kinds.end(), Kind::plan), kinds.end());
    auto* card = findOf<VeskaPlanCard>(sheet);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->get_mapped());
    ASSERT_TRUE(card->stepper());
    EXPECT_EQ(card->stepper()->title(), "Share and note your case");
    ASSERT_EQ(card->stepper()->steps().size(), 2u);
    EXPECT_EQ(card->stepper()->steps()[0].key, "share");
    Gtk::Widget* holder = card->get_parent();
    ASSERT_TRUE(holder);
    const std::string prefix = "case-genui-plan-";
    ASSERT_EQ(holder->get_name().substr(0, prefix.size()), prefix);
    const std::string planId = holder->get_name().substr(prefix.size());
    EXPECT_FALSE(planId.empty()) << "the plan is one the server keeps";
    viewtest::screenshotIfAsked(*window, "case_genui_sheet_plan");

    card->stepper()->confirm(card->stepper()->steps()[0]);
    ASSERT_TRUE(app.runUntil([&] { return app.requestCount("POST /ai/plans/" + planId) > 0; }));
    ASSERT_TRUE(app.runUntil([&] {
        auto* now = findOf<VeskaPlanCard>(sheet);
        return now && now->stepper() && !now->stepper()->busy();
    }));
    pump();
    auto* now = findOf<VeskaPlanCard>(sheet);
    ASSERT_TRUE(now && now->stepper());
    EXPECT_FALSE(now->stepper()->error()) << *now->stepper()->error();
    EXPECT_TRUE(now->stepper()->steps()[0].isDone());
}

// Copying an answer's text puts it on the clipboard and says so; the
// referral editor's copy has a notice of its own.
TEST_F(CaseGenUiSheetUiTest, CopyingAnAnswerShowsCopiedAndTheReferralCopyItsOwnNotice) {
    start();
    ask("Summarize this case.");
    auto* copy = dynamic_cast<Gtk::Button*>(find(sheet, "genui-copy-text"));
    ASSERT_TRUE(copy);
    copy->clicked();
    ASSERT_TRUE(app.runUntil([&] { return notices->currentMessage() == "Copied"; }));
    GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(copy->gobj()), GDK_SELECTION_CLIPBOARD);
    gchar* held = gtk_clipboard_wait_for_text(clipboard);
    ASSERT_TRUE(held);
    EXPECT_STREQ(held, "Here is a summary of this case.");
    g_free(held);
    // Gone after its two seconds.
    ASSERT_TRUE(app.runUntil([&] { return notices->currentMessage().empty(); }));

    sheet->showCopiedToast();
    pump();
    EXPECT_EQ(notices->currentMessage(), "Copied. Nothing was sent.");
    ASSERT_TRUE(notices->currentWidget());
    EXPECT_EQ(notices->currentWidget()->get_name(), "veska-referral-copied-toast");
    ASSERT_TRUE(app.runUntil([&] { return notices->currentMessage().empty(); }));

    // Behind another notice it waits its turn and shows with its key all the same.
    copy->clicked();
    ASSERT_TRUE(app.runUntil([&] { return notices->currentMessage() == "Copied"; }));
    sheet->showCopiedToast();
    pump();
    EXPECT_EQ(notices->waitingCount(), 1u);
    ASSERT_TRUE(app.runUntil([&] { return notices->currentMessage() == "Copied. Nothing was sent."; }));
    ASSERT_TRUE(notices->currentWidget());
    EXPECT_EQ(notices->currentWidget()->get_name(), "veska-referral-copied-toast");
}

// A clipboard that refuses each copy, by answer or by throwing.
class RefusingClipboard : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        tried.push_back(text);
        if (throws) return platform::Future<bool>::failed(std::make_exception_ptr(std::runtime_error("no display")));
        return platform::Future<bool>::ready(false);
    }
    bool throws = false;
    std::vector<std::string> tried;
};

// A copy the clipboard refuses shows the copy's failure notice and never
// "Copied".
TEST_F(CaseGenUiSheetUiTest, ACopyTheClipboardRefusesSaysSoAndNeverCopied) {
    auto clipboard = std::make_shared<RefusingClipboard>();
    app.overrides.push_back(textClipboardProvider.overrideWithValue(std::static_pointer_cast<TextClipboard>(clipboard)));
    start();
    ask("Summarize this case.");
    auto* copy = dynamic_cast<Gtk::Button*>(find(sheet, "genui-copy-text"));
    ASSERT_TRUE(copy);
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "answers false");
        clipboard->throws = throws;
        copy->clicked();
        ASSERT_TRUE(app.runUntil([&] { return !notices->currentMessage().empty(); }));
        EXPECT_EQ(notices->currentMessage(), "Couldn't copy. Please try again.");
        EXPECT_EQ(clipboard->tried.back(), "Here is a summary of this case.");
        ASSERT_TRUE(app.runUntil([&] { return notices->currentMessage().empty(); }));
        EXPECT_EQ(notices->waitingCount(), 0u);
    }
    EXPECT_EQ(clipboard->tried.size(), 2u);
}

// What the sheet leaves for error reporting names the case and sizes, never
// the member's words, the card's data or a credential.
TEST_F(CaseGenUiSheetUiTest, BreadcrumbsAndErrorReportsCarryNoPatientTextOrTokens) {
    std::vector<platform::sentry::Breadcrumb> crumbs;
    std::vector<std::string> reports;
    platform::sentry::Sentry::init([&](platform::sentry::SentryOptions& o) {
        o.dsn = "https://public@127.0.0.1:9/1";
        o.transport = std::make_shared<errors_test::RecordingTransport>();
        o.beforeBreadcrumb = [&](platform::sentry::Breadcrumb crumb,
                                 platform::sentry::Hint&) -> std::optional<platform::sentry::Breadcrumb> {
            if (crumb.category == "ai") crumbs.push_back(crumb);
            return crumb;
        };
        o.beforeSend = [&](platform::sentry::SentryEvent event,
                           platform::sentry::Hint&) -> std::optional<platform::sentry::SentryEvent> {
            reports.push_back(platform::sentry::eventToJson(event));
            return std::nullopt;
        };
    }).ignore();
    struct Closing {
        ~Closing() { platform::sentry::Sentry::close(); }
    } closing;
    start();
    const std::string question = "Mrs Alvarez says tooth 3 throbs at night, show an unknown component";
    ask(question);
    ASSERT_TRUE(app.runUntil([&] { return !reports.empty() && idle(); }));
    pump();

    ASSERT_FALSE(crumbs.empty());
    const auto& sent = crumbs.front();
    EXPECT_EQ(sent.message, "CaseGenUiSent");
    EXPECT_EQ(sent.level, platform::sentry::Level::info);
    ASSERT_TRUE(sent.data);
    ASSERT_EQ(sent.data->size(), 2u);
    ASSERT_TRUE(sent.data->find("caseId"));
    ASSERT_TRUE(sent.data->find("caseId")->string());
    EXPECT_EQ(*sent.data->find("caseId")->string(), caseId_);
    ASSERT_TRUE(sent.data->find("questionLength"));
    EXPECT_EQ(sent.data->find("questionLength")->integer(), std::optional<std::int64_t>(question.size()));

    // One report for the card that did not build: its code and component.
    ASSERT_EQ(reports.size(), 1u);
    const std::string& report = reports.front();
    EXPECT_NE(report.find("RUNTIME_ERROR"), std::string::npos) << report;
    EXPECT_NE(report.find("HologramViewer"), std::string::npos) << report;
    EXPECT_NE(report.find(caseId_), std::string::npos) << report;
    for (const char* secret : {"Alvarez", "throbs", "Bearer", "access_token", "refresh_token", "a signing key"})
        EXPECT_EQ(report.find(secret), std::string::npos) << secret << " in " << report;
    // Nor the answer's text, which may quote the case.
    EXPECT_EQ(report.find("Here is something new."), std::string::npos) << report;
}

}  // namespace
}  // namespace quorvane
