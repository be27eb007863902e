// The review diff and the checklist: how each reads its entries, the
// headline, the progress line and the arguments they preview; each card
// under the test display through a refused preview back to reviewing or
// editing and through preview, confirm and done; and both in the case
// assistant sheet against the local backend, where the case's title changes
// and its procedures are tagged.
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/checklist.h"
#include "app/views/veska_chat/genui/components/review_diff.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/genui/json_schema.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"
#include "tests/app/views/veska_chat/veska_card_test_support.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

using namespace veska_card_test;

TEST(VeskaDiffEntryTest, EntriesReadFormattedWithTheirLabelsAndChanges) {
    struct Case {
        Json element;
        std::optional<std::string> field;
        std::string label, before, after;
        bool change;
    };
    const std::vector<Case> cases{
        {Json{{"field", " title "}, {"label", " Title "}, {"before", " Crown "}, {"after", "Crown #3"}}, "title", "Title",
         "Crown", "Crown #3", true},
        {Json{{"field", "due_date"}, {"before", "a"}, {"after", "a"}}, "due_date", "Due date", "a", "a", false},
        {Json{{"field", "x"}, {"before", "a"}, {"after", "b"}, {"unchanged", true}}, "x", "X", "a", "b", false},
        {Json{{"field", "x"}, {"before", "a"}, {"after", "b"}, {"unchanged", "true"}}, "x", "X", "a", "b", true},
        {Json{{"field", "shared"}, {"before", true}, {"after", false}}, "shared", "Shared", "Yes", "No", true},
        {Json{{"field", "teeth"}, {"after", Json::array({"3", "4"})}}, "teeth", "Teeth", "", "3, 4", true},
        {Json{{"field", "  "}, {"before", "a"}}, std::nullopt, "", "", "", false},
        {Json("title"), std::nullopt, "", "", "", false},
    };
    for (const auto& c : cases) {
        const auto e = VeskaDiffEntry::fromJson(c.element);
        ASSERT_EQ(e.has_value(), c.field.has_value()) << c.element.dump();
        if (!e) continue;
        EXPECT_EQ(e->field, *c.field);
        EXPECT_EQ(e->label, c.label);
        EXPECT_EQ(e->before, c.before);
        EXPECT_EQ(e->after, c.after);
        EXPECT_EQ(e->isChange(), c.change) << c.element.dump();
    }
    EXPECT_EQ(VeskaReviewDiff::headline(0), "Nothing would change");
    EXPECT_EQ(VeskaReviewDiff::headline(1), "One change to review");
    EXPECT_EQ(VeskaReviewDiff::headline(3), "3 changes to review");
    EXPECT_EQ(VeskaReviewDiff::spoken("   "), "Empty");
    VeskaDiffEntry longOne{"f", "F", std::string(160, 'a'), "b"};
    EXPECT_FALSE(longOne.collapsible());
    longOne.after = std::string(161, 'b');
    EXPECT_TRUE(longOne.collapsible());
}

TEST(VeskaChecklistReadingTest, EntriesAndTheProgressLine) {
    const auto item = [](const Json& j) { return VeskaChecklistItem::fromJson(j); };
    EXPECT_FALSE(item(Json{{"label", "no key"}}));
    EXPECT_FALSE(item(Json("a")));
    EXPECT_EQ(item(Json{{"key", " a "}})->label, "a");
    EXPECT_FALSE(item(Json{{"key", "a"}, {"checked", "true"}})->checked);
    EXPECT_TRUE(item(Json{{"key", "a"}, {"checked", true}})->checked);
    EXPECT_FALSE(item(Json{{"key", "a"}, {"state", "Running"}})->state);
    EXPECT_FALSE(item(Json{{"key", "a"}, {"state", "running"}})->tickable());
    EXPECT_TRUE(item(Json{{"key", "a"}, {"state", "pending"}})->tickable());
    EXPECT_EQ(item(Json{{"key", "a"}, {"detail", "  "}})->detail, std::nullopt);

    const auto of = [&](std::vector<std::optional<std::string>> states) {
        std::vector<VeskaChecklistItem> items;
        for (auto& s : states) {
            VeskaChecklistItem i;
            i.key = std::to_string(items.size());
            i.state = s;
            items.push_back(i);
        }
        return VeskaChecklistProgress::of(items);
    };
    const std::vector<std::tuple<std::vector<std::optional<std::string>>, bool, double, std::string>> cases{
        {{"done", "skipped", "failed", "pending"}, true, 0.5, "1 of 4 done \u00B7 1 did not work \u00B7 1 skipped"},
        {{"done", "running", std::nullopt}, true, 1.0 / 3, "1 of 3 done \u00B7 working on the next one"},
        {{"failed", "failed", "running"}, true, 0, "0 of 3 done \u00B7 2 did not work \u00B7 working on the next one"},
        {{std::nullopt, std::nullopt}, false, 0, "0 of 2 done"},
        {{}, false, 0, "0 of 0 done"},
    };
    for (const auto& [states, shown, value, line] : cases) {
        const auto p = of(states);
        EXPECT_EQ(p.shown, shown) << line;
        EXPECT_DOUBLE_EQ(p.value, value) << line;
        EXPECT_EQ(p.line, line);
    }
}

class ReviewCardsTest : public UiTest {
protected:
    template <typename Card, typename... Rest>
    Card* show(const Json& data, Rest&&... rest) {
        auto* card = Gtk::make_managed<Card>(data, std::forward<Rest>(rest)...);
        content->pack_start(*card, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return card;
    }
    std::vector<std::pair<std::string, Json>> previewed;
    bool refuse = false;
    VeskaPreviewTool answering() {
        return [this](std::string tool, Json arguments) {
            previewed.emplace_back(tool, arguments);
            if (refuse) return platform::Future<std::optional<VeskaToolProposal>>::ready(std::nullopt);
            VeskaToolProposal p;
            p.tool = tool;
            p.arguments = arguments;
            p.preview = Json{{"title", "From the server"}};
            p.confirmationToken = "v1.token";
            p.isWrite = true;
            return platform::Future<std::optional<VeskaToolProposal>>::ready(p);
        };
    }
    VeskaRunTool succeeding() {
        return [](std::string, Json, std::optional<std::string>) {
            VeskaToolResult ok;
            ok.ok = true;
            return platform::Future<VeskaToolResult>::ready(ok);
        };
    }
    static Json diff() {
        return Json{{"submitTool", "update_case"},
                    {"arguments", {{"case_id", "c1"}, {"title", "Crown #3"}}},
                    {"entries", Json::array({{{"field", "title"}, {"before", "Crown"}, {"after", "Crown #3"}},
                                             {{"field", "notes"}, {"label", "Notes"}, {"before", " "},
                                              {"after", std::string(200, 'n')}},
                                             {{"field", "due_date"}, {"before", "x"}, {"after", "x"}},
                                             "not an entry"})}};
    }
};

TEST_F(ReviewCardsTest, TheDiffShowsItsChangesSpokenWholeAndTheRestAsUnchanged) {
    auto* card = show<VeskaReviewDiff>(diff(), answering(), succeeding());
    EXPECT_EQ(labelText(card, "veska-review-diff-headline"), "2 changes to review");
    EXPECT_EQ(labelText(card, "veska-review-diff-unchanged"), "Unchanged: Due date");
    EXPECT_EQ(labelText(card, "veska-diff-before-notes"), "Empty");
    EXPECT_EQ(keyed(card, "veska-diff-before-due_date"), nullptr);
    EXPECT_EQ(spoken(keyed(card, "veska-diff-before-title")->get_parent()), "Title. Was: Crown. Becomes: Crown #3.");
    auto* more = dynamic_cast<Gtk::Button*>(keyed(card, "veska-diff-expand-notes"));
    ASSERT_TRUE(more);
    EXPECT_EQ(keyed(card, "veska-diff-expand-title"), nullptr);
    auto* after = dynamic_cast<Gtk::Label*>(keyed(card, "veska-diff-after-notes"));
    EXPECT_EQ(after->get_lines(), 6);
    more->clicked();
    EXPECT_EQ(more->get_label(), "Show less");
    EXPECT_EQ(after->get_lines(), -1);
    EXPECT_TRUE(card->submitButton()->get_sensitive());
    EXPECT_EQ(spoken(card->submitButton()), "Review changes");
}

TEST_F(ReviewCardsTest, NothingToChangeMeansNothingToReview) {
    auto* none = show<VeskaReviewDiff>(Json{{"submitTool", "update_case"}, {"entries", "none"}}, answering(), succeeding());
    EXPECT_EQ(labelText(none, "veska-review-diff-headline"), "Nothing would change");
    EXPECT_FALSE(none->submitButton()->get_sensitive());
    none->submit().ignore();
    EXPECT_TRUE(previewed.empty());
}

TEST_F(ReviewCardsTest, TheDiffGoesBackToReviewingOnARefusalAndEndsDoneOnAConfirmedRun) {
    refuse = true;
    auto* card = show<VeskaReviewDiff>(diff(), answering(), succeeding());
    card->submitButton()->clicked();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(card->error(), VeskaPreviewOutcome::kUnusable);
    EXPECT_TRUE(keyed(card, "veska-review-diff-error")->get_visible());
    refuse = false;
    card->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 2u);
    EXPECT_EQ(previewed[1].first, "update_case");
    EXPECT_EQ(previewed[1].second, (Json{{"case_id", "c1"}, {"title", "Crown #3"}}));
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_FALSE(card->error());
    EXPECT_FALSE(card->submitButton()->get_visible());
    EXPECT_FALSE(keyed(card, "veska-review-diff-effect")->is_visible());
    ASSERT_TRUE(card->actionCard());
    card->actionCard()->confirm();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::done);
}

TEST_F(ReviewCardsTest, ACancelledDiffStaysConfirmingWithNoWayBack) {
    auto* card = show<VeskaReviewDiff>(diff(), answering(), succeeding());
    card->submitButton()->clicked();
    pump();
    ASSERT_TRUE(card->actionCard());
    card->actionCard()->cancel();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_TRUE(keyed(card, "veska-action-card-cancelled"));
    EXPECT_FALSE(card->submitButton()->get_visible());
}

Json checklist() {
    return Json{{"confirmTool", " tag_case_procedures "},
                {"arguments", {{"case_id", "c1"}, {"selected", "theirs"}}},
                {"onToggleAction", {{"event", {{"name", "checklist.toggle"}}}}},
                {"items", Json::array({{{"key", "a"}, {"label", "Crown"}, {"checked", true}, {"detail", "D2740"}},
                                       {{"key", "a"}, {"label", "Second a"}},
                                       {{"key", "b"}, {"label", "Build-up"}, {"checked", "true"}, {"state", "pending"}},
                                       {{"key", "c"}, {"label", "Exam"}, {"state", "running"}},
                                       {{"key", "d"}, {"label", "Root canal"}, {"checked", true}, {"state", "done"}}})}};
}

TEST_F(ReviewCardsTest, TicksAreReportedOnlyForTickableEntriesAndTheArgumentsReplaceTheirs) {
    std::vector<std::pair<std::string, bool>> ticks;
    auto* card = show<VeskaChecklist>(checklist(), answering(), succeeding(),
                                      [&](const std::string& key, bool checked) { ticks.emplace_back(key, checked); });
    ASSERT_EQ(card->items().size(), 4u);
    EXPECT_EQ(labelText(card, "veska-checklist-progress"), "1 of 4 done \u00B7 working on the next one");
    EXPECT_DOUBLE_EQ(dynamic_cast<Gtk::ProgressBar*>(keyed(card, "veska-checklist-progress-bar"))->get_fraction(), 0.25);
    EXPECT_EQ(spoken(card->box("c")), "Exam, in progress");
    EXPECT_EQ(spoken(card->box("b")), "Build-up");
    EXPECT_EQ(keyed(card, "veska-checklist-state-b"), nullptr);
    EXPECT_TRUE(keyed(card, "veska-checklist-state-d"));
    EXPECT_FALSE(card->box("c")->get_sensitive());
    EXPECT_TRUE(card->box("b")->get_sensitive());
    card->box("b")->set_active(true);
    card->toggle("c", true);
    card->box("a")->set_active(false);
    pump();
    EXPECT_EQ(ticks, (std::vector<std::pair<std::string, bool>>{{"b", true}, {"a", false}}));
    EXPECT_FALSE(card->ticked("c"));
    EXPECT_EQ(card->arguments(),
              (Json{{"case_id", "c1"}, {"selected", {"b", "d"}}, {"deselected", {"a", "c"}}}));
    card->box("b")->set_active(false);
    card->box("d")->set_active(false);
    EXPECT_TRUE(card->ticked("d")) << "a finished entry cannot be unticked";
}

TEST_F(ReviewCardsTest, TheChecklistThroughARefusalThenConfirmedAndLocked) {
    refuse = true;
    auto* card = show<VeskaChecklist>(checklist(), answering(), succeeding(), VeskaChecklist::TickHandler{});
    EXPECT_EQ(spoken(card->confirmButton()), "Review selection");
    card->confirmButton()->clicked();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(card->error(), VeskaPreviewOutcome::kUnusable);
    EXPECT_TRUE(card->box("b")->get_sensitive());
    refuse = false;
    card->confirmButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 2u);
    EXPECT_EQ(previewed[1].first, "tag_case_procedures");
    EXPECT_EQ(card->phase(), VeskaWritePhase::confirming);
    EXPECT_FALSE(card->box("b")->get_sensitive());
    card->toggle("b", true);
    EXPECT_FALSE(card->ticked("b"));
    card->actionCard()->confirm();
    pump();
    EXPECT_EQ(card->phase(), VeskaWritePhase::done);
    EXPECT_FALSE(card->confirmButton()->get_visible());
}

TEST_F(ReviewCardsTest, AReadoutWithoutAToolOffersNoConfirmAndAListWithoutStatesNoProgress) {
    auto* readout = show<VeskaChecklist>(Json{{"items", Json::array({{{"key", "a"}, {"label", "A"}, {"checked", false}}})}},
                                         answering(), succeeding(), VeskaChecklist::TickHandler{});
    EXPECT_FALSE(readout->confirmButton()->get_visible());
    EXPECT_FALSE(keyed(readout, "veska-checklist-effect")->is_visible());
    EXPECT_EQ(keyed(readout, "veska-checklist-progress"), nullptr);
    auto* empty = show<VeskaChecklist>(Json{{"items", "none"}, {"confirmTool", "x"}}, answering(), succeeding(),
                                       VeskaChecklist::TickHandler{});
    EXPECT_TRUE(empty->items().empty());
    EXPECT_FALSE(empty->confirmButton()->get_visible());
}

TEST(ReviewCardsSchema, TheItemsDescribeTheirDataAndSitInTheirPlaces) {
    const auto diffItem = buildReviewDiffItem(DentalCatalogOperations{});
    EXPECT_EQ(diffItem.name, "ReviewDiff");
    EXPECT_EQ(diffItem.dataSchema["required"], (Json{"entries", "submitTool"}));
    EXPECT_EQ(diffItem.dataSchema["properties"]["entries"]["items"]["required"], (Json{"field"}));
    EXPECT_FALSE(platform::genui::validateSchema(
        diffItem.dataSchema, Json{{"submitTool", "t"}, {"entries", Json::array({{{"field", "a"}}})}, {"arguments", {{"x", 1}}}}));
    const auto list = buildChecklistItem(DentalCatalogOperations{});
    EXPECT_EQ(list.name, "Checklist");
    EXPECT_EQ(list.dataSchema["required"], (Json{"items"}));
    EXPECT_EQ(list.dataSchema["properties"]["items"]["items"]["required"], (Json{"key", "label", "checked"}));
    EXPECT_TRUE(platform::genui::validateSchema(
        list.dataSchema, Json{{"items", Json::array({{{"key", "a"}, {"label", "A"}, {"checked", true}, {"state", "busy"}}})}}));
    const auto& makers = dentalCatalogRegistrations();
    ASSERT_GE(makers.size(), 6u);
    EXPECT_EQ(makers[4], &buildReviewDiffItem);
    EXPECT_EQ(makers[5], &buildChecklistItem);
}

class ReviewCardsSheetTest : public UiTest {
protected:
    void TearDown() override {
        delete window;
        window = nullptr;
        pump();
    }
    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
    CaseGenUiSheet* sheet = nullptr;
    void start() {
        app.start();
        platform::ProviderScope::attach(*content, *app.container);
        auto* notices = Gtk::make_managed<platform::SnackbarHost>();
        sheet = Gtk::make_managed<CaseGenUiSheet>(*app.container, devserver::demoCaseId("crown-upper-molar"), std::nullopt);
        notices->add(*sheet);
        content->pack_start(*notices, Gtk::PACK_EXPAND_WIDGET);
        window->resize(900, 900);
        window->show_all();
        pump();
    }
    void ask(const std::string& text) {
        sheet->input().set_text(text);
        sheet->sendButton().clicked();
        ASSERT_TRUE(app.runUntil([&] { return !sheet->busy() && sheet->queued() == 0; }));
        pump();
    }
};

TEST_F(ReviewCardsSheetTest, TheTitleChangeIsReviewedConfirmedAndThenTheCasesTitle) {
    start();
    ask("Tidy the title of this case");
    auto* card = findOf<VeskaReviewDiff>(sheet);
    ASSERT_TRUE(card);
    EXPECT_EQ(labelText(card, "veska-review-diff-headline"), "One change to review");
    EXPECT_EQ(labelText(card, "veska-review-diff-unchanged"), "Unchanged: Description");
    viewtest::screenshotIfAsked(*window, "review_diff");
    card->submitButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() != VeskaWritePhase::previewing; }));
    ASSERT_EQ(card->phase(), VeskaWritePhase::confirming);
    card->actionCard()->confirm();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() == VeskaWritePhase::done; }));
    EXPECT_EQ(app.requestCount("POST /ai/tools/update_case/execute 200"), 1u);
    // The next diff reads the changed title from the case.
    ask("Tidy the title of this case again");
    auto* next = findOf<VeskaReviewDiff>(sheet, card);
    ASSERT_TRUE(next);
    EXPECT_EQ(labelText(next, "veska-diff-before-title"), "Ceramic crown \u00B7 #3 (reviewed)");
}

TEST_F(ReviewCardsSheetTest, ProceduresTickedAreTaggedOnTheCase) {
    start();
    ask("Show the procedures checklist");
    auto* card = findOf<VeskaChecklist>(sheet);
    ASSERT_TRUE(card);
    // The case's own procedures start ticked.
    EXPECT_TRUE(card->ticked("D2740"));
    EXPECT_TRUE(card->ticked("D2950"));
    EXPECT_FALSE(card->ticked("D0140"));
    card->box("D0140")->set_active(true);
    viewtest::screenshotIfAsked(*window, "checklist");
    card->confirmButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() != VeskaWritePhase::previewing; }));
    ASSERT_EQ(card->phase(), VeskaWritePhase::confirming);
    card->actionCard()->confirm();
    ASSERT_TRUE(app.runUntil([&] { return card->phase() == VeskaWritePhase::done; }));
    EXPECT_EQ(app.requestCount("POST /ai/tools/tag_case_procedures/execute 200"), 1u);
    ask("The procedures checklist once more");
    auto* next = findOf<VeskaChecklist>(sheet, card);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->ticked("D0140"));
}

}  // namespace
}  // namespace quorvane
