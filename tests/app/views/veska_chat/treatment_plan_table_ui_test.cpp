// The treatment plan table: how it reads rows and areas, its summary line,
// the rows it sends and its schema; then the card under the test display:
// spoken rows and chips, a read-only table, a refused preview, an expired
// token and "Edit plan" off while the plan is being written.
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include "app/views/veska_chat/genui/components/treatment_plan_table.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "platform/genui/json_schema.h"
#include "tests/app/views/veska_chat/veska_card_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using namespace veska_card_test;

Json plan() {
    return Json{{"editable", true},
                {"submitTool", "set_case_treatment_plan"},
                {"arguments", {{"case_id", "case-1"}, {"rows", "replaced"}, {"note", "kept"}}},
                {"rows", Json::array({{{"treatmentId", "crown"}, {"name", "Ceramic crown"}, {"cdtCode", "D2740"},
                                       {"areas", Json::array({"3"})}, {"stage", "planned"}, {"change", "keep"}},
                                      {{"treatmentId", "exam"}, {"name", "Focused exam"}, {"areas", "14, 15-MO\n16"}, {"change", "add"}},
                                      {{"treatmentId", "scaling"}, {"name", "Deep cleaning"}, {"areas", Json::array({" ", nullptr})},
                                       {"change", "remove"}}})}};
}

TEST(TreatmentPlanReading, AreasSplitAndRowsFallBackAsTheyShould) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> splits{
        {"14, 15-MO\n16", {"14", "15-MO", "16"}}, {" , ,\n ", {}}, {"", {}}, {"3", {"3"}}, {"UL,,LL ", {"UL", "LL"}}};
    for (const auto& [text, areas] : splits) EXPECT_EQ(veskaSplitTreatmentAreas(text), areas) << text;
    EXPECT_EQ(veskaParseTreatmentAreas(Json::array({" 14 ", "", nullptr, 15})), (std::vector<std::string>{"14", "15"}));
    EXPECT_EQ(veskaParseTreatmentAreas(Json("3,4")), (std::vector<std::string>{"3", "4"}));
    EXPECT_TRUE(veskaParseTreatmentAreas(Json(7)).empty());

    const auto rows = veskaTreatmentPlanRows(Json::array({{{"treatmentId", " a "}, {"change", "Add"}},
                                                          {{"name", "no id"}},
                                                          {{"treatmentId", "a"}, {"name", "second a"}},
                                                          "row",
                                                          {{"treatmentId", "b"}, {"name", " Exam "}, {"cdtCode", " "}, {"change", "keep"}},
                                                          {{"treatmentId", "c"}, {"change", " remove"}}}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].treatmentId, "a");
    EXPECT_EQ(rows[0].name, "a");
    EXPECT_FALSE(rows[0].change);
    EXPECT_EQ(rows[1].name, "Exam");
    EXPECT_FALSE(rows[1].cdtCode);
    EXPECT_EQ(rows[1].change, "keep");
    EXPECT_FALSE(rows[2].change);
}

class TreatmentPlanTableTest : public UiTest {
protected:
    VeskaTreatmentPlanTable* show(const Json& data, VeskaPreviewTool preview = {}, VeskaRunTool run = {}) {
        auto* table = Gtk::make_managed<VeskaTreatmentPlanTable>(data, std::move(preview), std::move(run));
        content->pack_start(*table, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return table;
    }
    std::vector<Json> previewed;
};

TEST_F(TreatmentPlanTableTest, RowsAreSpokenWholeWithTheirChipsAndTheSummaryFollowsTheTicks) {
    auto* table = show(plan());
    EXPECT_EQ(spoken(table->rowNode("crown")), "Ceramic crown, unchanged, 3");
    EXPECT_EQ(spoken(table->rowNode("exam")), "Focused exam, to be added, 14, 15-MO, 16");
    EXPECT_EQ(spoken(table->rowNode("scaling")), "Deep cleaning, to be removed, No tooth or surface given");
    EXPECT_TRUE(shows(keyed(table, "veska-treatment-change-exam"), "Adding"));
    EXPECT_TRUE(shows(keyed(table, "veska-treatment-change-scaling"), "Removing"));
    EXPECT_TRUE(shows(keyed(table, "veska-treatment-cdt-crown"), "D2740"));
    EXPECT_TRUE(shows(keyed(table, "veska-treatment-stage-crown"), "planned"));
    EXPECT_EQ(keyed(table, "veska-treatment-cdt-exam"), nullptr);
    EXPECT_EQ(spoken(table->areasField("exam")), "Teeth or surfaces");
    EXPECT_EQ(table->areasField("exam")->get_text(), "14, 15-MO, 16");
    // A row to be removed starts unticked, its field off.
    EXPECT_FALSE(table->tick("scaling")->get_active());
    EXPECT_FALSE(table->areasField("scaling")->get_sensitive());
    EXPECT_EQ(labelText(table, "veska-treatment-plan-summary"), "2 treatments in the plan \u00B7 1 not included");
    table->tick("crown")->set_active(false);
    EXPECT_EQ(labelText(table, "veska-treatment-plan-summary"), "1 treatment in the plan \u00B7 2 not included");
    table->tick("exam")->set_active(false);
    EXPECT_EQ(labelText(table, "veska-treatment-plan-summary"), "0 treatments in the plan \u00B7 3 not included");
    EXPECT_TRUE(table->submitButton()->get_sensitive());
    EXPECT_TRUE(shows(table, VeskaTreatmentPlanTable::kNote));
}

TEST_F(TreatmentPlanTableTest, TheTickedRowsReplaceTheBaseRowsWithTheirEditedAreas) {
    auto* table = show(plan(), answering(previewed));
    table->areasField("exam")->set_text(" , ");
    table->areasField("crown")->set_text("3, 4-DO");
    table->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0].dump(), Json({{"case_id", "case-1"},
                                         {"rows", Json::array({{{"treatment_id", "crown"}, {"areas", Json::array({"3", "4-DO"})}},
                                                               {{"treatment_id", "exam"}, {"areas", Json::array()}}})},
                                         {"note", "kept"}})
                                       .dump());
    EXPECT_EQ(table->phase(), VeskaWritePhase::confirming);
    EXPECT_FALSE(table->tick("crown")->get_sensitive());
    // Nothing ticked still previews, with an empty list.
    previewed.clear();
    auto* none = show(plan(), answering(previewed));
    none->tick("crown")->set_active(false);
    none->tick("exam")->set_active(false);
    none->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0]["rows"], Json::array());
}

TEST_F(TreatmentPlanTableTest, AReadOnlyTableHasNoTicksAndSendsEveryRowNotRemoved) {
    Json fixed = plan();
    fixed["editable"] = "true";
    fixed.erase("arguments");
    auto* table = show(fixed, answering(previewed));
    EXPECT_FALSE(table->editable());
    EXPECT_EQ(table->tick("crown"), nullptr);
    EXPECT_EQ(labelText(table, "veska-treatment-areas-text-scaling"), "No tooth or surface given");
    EXPECT_EQ(labelText(table, "veska-treatment-areas-text-exam"), "14, 15-MO, 16");
    table->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0].dump(),
              Json({{"rows", Json::array({{{"treatment_id", "crown"}, {"areas", Json::array({"3"})}},
                                          {{"treatment_id", "exam"}, {"areas", Json::array({"14", "15-MO", "16"})}}})}})
                  .dump());
    EXPECT_FALSE(table->editButton()->get_visible());
    // Without a submit tool: no note, no button.
    Json shown = plan();
    shown.erase("submitTool");
    auto* quiet = show(shown);
    EXPECT_FALSE(quiet->offersSubmit());
    EXPECT_FALSE(quiet->submitButton()->get_visible());
    EXPECT_FALSE(keyed(quiet, "veska-treatment-plan-note")->get_visible());
    auto* empty = show(Json{{"rows", "none"}, {"submitTool", "set_case_treatment_plan"}});
    EXPECT_EQ(labelText(empty, "veska-treatment-plan-empty"), VeskaTreatmentPlanTable::kEmpty);
    EXPECT_FALSE(empty->submitButton()->get_visible());
}

TEST_F(TreatmentPlanTableTest, ARefusedPreviewKeepsTicksAndAreas) {
    auto* table = show(plan(), refusing());
    table->tick("crown")->set_active(false);
    table->areasField("exam")->set_text("18");
    table->submitButton()->clicked();
    pump();
    EXPECT_EQ(table->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(labelText(table, "veska-treatment-plan-error"), VeskaPreviewOutcome::kUnusable);
    EXPECT_FALSE(table->tick("crown")->get_active());
    EXPECT_EQ(table->areasField("exam")->get_text(), "18");
    EXPECT_TRUE(table->tick("exam")->get_sensitive());
}

TEST_F(TreatmentPlanTableTest, AnExpiredTokenLeadsBackAndEditPlanIsOffWhileThePlanIsWritten) {
    int runs = 0;
    platform::Promise<VeskaToolResult> running;
    auto* table = show(plan(), answering(previewed), [&](std::string, Json, std::optional<std::string>) {
        if (++runs > 1) return running.future();
        VeskaToolResult expired;
        expired.error = "confirmation_expired";
        return platform::Future<VeskaToolResult>::ready(expired);
    });
    table->submitButton()->clicked();
    pump();
    ASSERT_TRUE(table->actionCard());
    table->actionCard()->confirm();
    pump();
    EXPECT_EQ(table->phase(), VeskaWritePhase::confirming);
    EXPECT_TRUE(shows(table, "Ask Veska again"));
    table->editButton()->clicked();
    pump();
    EXPECT_EQ(table->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(table->actionCard(), nullptr);

    table->submitButton()->clicked();
    pump();
    table->actionCard()->confirm();
    pump();
    EXPECT_FALSE(table->editButton()->get_sensitive());
    table->flow().back();
    EXPECT_EQ(table->phase(), VeskaWritePhase::confirming);
    VeskaToolResult ok;
    ok.ok = true;
    running.setValue(ok);
    pump();
    EXPECT_EQ(table->phase(), VeskaWritePhase::done);
    EXPECT_FALSE(table->submitButton()->get_visible());
    EXPECT_FALSE(keyed(table, "veska-treatment-plan-note")->get_visible());
    EXPECT_TRUE(keyed(table, "veska-treatment-plan-preview-note")->get_visible());
    EXPECT_FALSE(table->areasField("crown")->get_sensitive());
}

TEST(TreatmentPlanSchema, TheCatalogItemDescribesAndChecksTheData) {
    const auto item = buildTreatmentPlanTableItem(DentalCatalogOperations{});
    EXPECT_EQ(item.name, "TreatmentPlanTable");
    EXPECT_EQ(item.dataSchema["required"], Json{"rows"});
    EXPECT_EQ(item.dataSchema["properties"]["rows"]["items"]["required"], (Json{"treatmentId", "name", "areas"}));
    EXPECT_EQ(item.dataSchema["properties"]["rows"]["items"]["properties"]["change"]["enum"], (Json{"add", "remove", "keep"}));
    EXPECT_EQ(item.dataSchema["properties"]["arguments"]["description"],
              "Base arguments for submitTool, e.g. {\"case_id\": \"\u2026\"}. The ticked rows are added as `rows`.");
    Json good = plan();
    good["rows"][1]["areas"] = Json::array({"14"});
    good["rows"][2]["areas"] = Json::array();
    const auto violation = platform::genui::validateSchema(item.dataSchema, good);
    EXPECT_FALSE(violation) << violation->path << ": " << violation->message;
    EXPECT_TRUE(platform::genui::validateSchema(item.dataSchema, Json{{"editable", true}}));
}

TEST(WorkCardsCatalog, TheCardsStandAtTheirPlacesInTheCatalog) {
    DentalCatalogOperations none;
    const auto& makers = dentalCatalogRegistrations();
    std::vector<std::string> names;
    for (auto make : makers) names.push_back(make(none).name);
    auto at = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    // In order, each right after the one before it.
    const std::vector<std::string> run{"TreatmentPlanTable", "ReferralNoteEditor", "ScheduleGrid", "CredentialCard",
                                       "SubmissionRubric", "NotificationDigest"};
    ASSERT_LT(at(run[0]), names.size());
    for (std::size_t i = 0; i < run.size(); ++i) EXPECT_EQ(at(run[i]), at(run[0]) + i) << run[i];
    EXPECT_EQ(at("PracticePicker") + 1, at("TreatmentPlanTable"));
}

}  // namespace
}  // namespace quorvane
