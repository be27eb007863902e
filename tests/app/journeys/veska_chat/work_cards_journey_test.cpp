// Veska's work cards as the application wired like main shows them, in a
// real window against the local backend, read by another process over the
// accessibility bus as a screen reader reads them: the demo member opens a
// seeded case, presses "Ask Veska", asks for her weekly schedule, changes a
// day, previews and confirms it, and the next answer carries the saved
// week; then she asks for the case's treatment plan and its rows read as
// ticked or not, with what Veska proposes for each.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include "app/config/router/app_router.h"
#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/schedule_grid.h"
#include "app/views/veska_chat/genui/components/treatment_plan_table.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "devserver/areas/postable/posts_api.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using BusNode = a11y_probe::TreeNode;

template <class W>
std::vector<W*> allOf(Gtk::Widget* root) {
    std::vector<W*> out;
    if (auto* w = dynamic_cast<W*>(root)) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            for (auto* w : allOf<W>(child)) out.push_back(w);
    return out;
}

class WorkCardsJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        backendSettings["assistant-pause"] = "0";
        AuthViewTest::SetUp();
        wireAsTheStartUp();
    }
    CaseGenUiSheet* sheet() { return dynamic_cast<CaseGenUiSheet*>(onScreen("case-genui-sheet")); }
    bool waitFor(const std::function<bool()>& done) { return waitAnsweringInRealTime(done); }
    void ask(const std::string& text) {
        sheet()->input().set_text(text);
        sheet()->sendButton().clicked();
        ASSERT_TRUE(waitFor([&] { return !sheet()->busy() && sheet()->queued() == 0; }));
    }
    // Every node under the parts with that accessible id, as read over the
    // bus by another process; empty when the bus does not show it.
    std::vector<BusNode> overTheBus(const std::string& id) {
        std::string failure;
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {id}, [&](const auto& done) { return waitFor(done); },
                                    &failure);
        if (!text) {
            ADD_FAILURE() << id << ": " << failure;
            return {};
        }
        return a11y_probe::treeNodesOf(*text);
    }
    static const BusNode* byId(const std::vector<BusNode>& nodes, const std::string& id) {
        const BusNode* found = nullptr;
        for (const auto& n : nodes)
            if (n.id == id) found = &n;  // the last: the newest card
        return found;
    }
    void openTheSheet() {
        openTheApp(1440, 900);
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
        AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId("crown-upper-molar"));
        ASSERT_TRUE(runAdvancing([&] { return onScreen("ask-veska-button") != nullptr; }));
        dynamic_cast<Gtk::Button*>(onScreen("ask-veska-button"))->clicked();
        ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr; }));
    }
};

TEST_F(WorkCardsJourneyTest, AChangedDayIsReadOverTheBusPreviewedConfirmedAndSaved) {
    ASSERT_NO_FATAL_FAILURE(openTheSheet());
    ASSERT_NO_FATAL_FAILURE(ask("Show my weekly schedule"));
    auto grids = allOf<VeskaScheduleGrid>(sheet());
    ASSERT_EQ(grids.size(), 1u);
    VeskaScheduleGrid* grid = grids[0];
    EXPECT_EQ(sheet()->history().size(), 2u);

    auto nodes = overTheBus("veska-schedule-grid");
    const BusNode* monday = byId(nodes, "veska-schedule-pattern-0");
    ASSERT_TRUE(monday);
    EXPECT_EQ(monday->role, "check box");
    EXPECT_EQ(monday->name, "Monday, 08:30\u201317:00, at Reyes Family Dentistry");
    EXPECT_EQ(monday->checked, "1");
    const BusNode* summary = byId(nodes, "veska-schedule-summary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->name, "5 working blocks \u00B7 2 exceptions");
    const BusNode* start = byId(nodes, "veska-schedule-start-2");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->name, "Starts (HH:MM)");
    EXPECT_EQ(start->text, "12:00");
    viewtest::screenshotIfAsked(*window, "work_cards_journey_schedule");

    // Wednesday starts later and Thursday is left out; both read so.
    grid->startField(2)->set_text("13:30");
    grid->patternTick(3)->set_active(false);
    nodes = overTheBus("veska-schedule-grid");
    ASSERT_TRUE(byId(nodes, "veska-schedule-pattern-3"));
    EXPECT_EQ(byId(nodes, "veska-schedule-pattern-3")->checked, "0");
    EXPECT_EQ(byId(nodes, "veska-schedule-summary")->name, "4 working blocks \u00B7 2 exceptions");
    grid->submitButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return grid->phase() == VeskaWritePhase::confirming && grid->actionCard(); }));
    nodes = overTheBus("veska-schedule-grid");
    const BusNode* note = byId(nodes, "veska-schedule-preview-note");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->name, "Nothing has been saved yet. Confirm below to go ahead.");
    grid->actionCard()->confirm();
    ASSERT_TRUE(waitFor([&] { return grid->phase() == VeskaWritePhase::done; }));
    EXPECT_EQ(requestsTo("POST /ai/tools/set_my_availability/execute 200", 1), 1u);

    // The store holds the new week: the next answer shows it.
    ASSERT_NO_FATAL_FAILURE(ask("What is my availability now?"));
    ASSERT_EQ(allOf<VeskaScheduleGrid>(sheet()).size(), 2u);
    nodes = overTheBus("veska-schedule-grid");
    EXPECT_EQ(byId(nodes, "veska-schedule-summary")->name, "4 working blocks \u00B7 2 exceptions");
    ASSERT_TRUE(byId(nodes, "veska-schedule-start-2"));
    EXPECT_EQ(byId(nodes, "veska-schedule-start-2")->text, "13:30");
    EXPECT_EQ(byId(nodes, "veska-schedule-pattern-3")->name, "Saturday, 09:00\u201313:00");
}

TEST_F(WorkCardsJourneyTest, TheTreatmentPlansRowsReadWithWhatVeskaProposes) {
    ASSERT_NO_FATAL_FAILURE(openTheSheet());
    ASSERT_NO_FATAL_FAILURE(ask("Show the treatment plan"));
    auto tables = allOf<VeskaTreatmentPlanTable>(sheet());
    ASSERT_EQ(tables.size(), 1u);
    const auto rows = tables[0]->rows();
    ASSERT_EQ(rows.size(), 3u);
    const auto nodes = overTheBus("veska-treatment-plan-table");
    const BusNode* crown = byId(nodes, "veska-treatment-row-" + rows[1].treatmentId);
    ASSERT_TRUE(crown);
    EXPECT_EQ(crown->role, "check box");
    EXPECT_EQ(crown->name, "Ceramic crown, unchanged, 3");
    EXPECT_EQ(crown->checked, "1");
    const BusNode* exam = byId(nodes, "veska-treatment-row-" + rows[2].treatmentId);
    ASSERT_TRUE(exam);
    EXPECT_EQ(exam->name, "Focused exam, to be added, No tooth or surface given");
    const BusNode* summary = byId(nodes, "veska-treatment-plan-summary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->name, "3 treatments in the plan");
    const BusNode* review = byId(nodes, "veska-treatment-plan-submit");
    ASSERT_TRUE(review);
    EXPECT_EQ(review->role, "push button");
    EXPECT_EQ(review->name, "Review plan");
    viewtest::screenshotIfAsked(*window, "work_cards_journey_treatment_plan");
}

}  // namespace
