// The schedule grid: how it reads its data (the weeks, the days, the times,
// the exception kinds), its summary line, its checks and the arguments it
// previews, its schema in the catalog; then the card under the test display,
// through a refused preview, an expired token and a write still running,
// and in the case assistant sheet against the local backend, where a
// changed day is previewed, confirmed and saved.
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <atk/atk.h>

#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/schedule_grid.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/m_icon.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/genui/json_schema.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Gtk::Widget* findNamed(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->get_name() == name) return root;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = findNamed(child, name)) return hit;
    return nullptr;
}

template <class W>
W* findKind(Gtk::Widget* root) {
    if (auto* w = dynamic_cast<W*>(root)) return w;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = findKind<W>(child)) return hit;
    return nullptr;
}

void shownTexts(Gtk::Widget* root, std::string& out) {
    if (!root || dynamic_cast<MIcon*>(root) || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out += l->get_text() + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) shownTexts(child, out);
}

std::string shownText(Gtk::Widget* root) {
    std::string out;
    shownTexts(root, out);
    return out;
}

std::string accessibleName(Gtk::Widget* w) {
    AtkObject* a = gtk_widget_get_accessible(w->gobj());
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}

Json week() {
    return Json{{"weeks", 1},
                {"editable", true},
                {"submitTool", "set_my_availability"},
                {"patterns", Json::array({{{"dayOfWeek", "Tue"}, {"startTime", "13:00"}, {"endTime", "17:00"}},
                                          {{"dayOfWeek", "1"}, {"startTime", " 8:30 "}, {"endTime", "12:00"},
                                           {"locationId", "loc-1"}, {"locationName", "Main St"}}})},
                {"exceptions", Json::array({{{"date", "2026-02-01"}, {"kind", "extra"}, {"startTime", "10:00"}, {"endTime", "12:00"}},
                                            {{"date", "2026-01-05"}, {"kind", "off"}}})}};
}

TEST(ScheduleGridReading, WeeksAreClampedToOneToFiftyTwo) {
    const std::vector<std::pair<Json, int>> cases{
        {0, 1}, {-3, 1}, {"often", 1}, {nullptr, 1}, {60, 52}, {2.9, 2}, {"4", 4}, {" 4 ", 4}, {52, 52}, {1e30, 52}, {true, 1}};
    for (const auto& [value, weeks] : cases) {
        Json data{{"patterns", Json::array()}, {"exceptions", Json::array()}};
        if (!value.is_null()) data["weeks"] = value;
        EXPECT_EQ(VeskaScheduleData::fromJson(data).weeks, weeks) << value.dump();
    }
}

TEST(ScheduleGridReading, DaysReadByNumberNameOrShortName) {
    const std::vector<std::tuple<Json, std::string, int>> cases{
        {0, "Sunday", 7},         {"sun", "Sunday", 7},     {1, "Monday", 1},       {"7", "Sunday", 7},
        {"tue", "Tuesday", 2},    {"TUESDAY", "Tuesday", 2}, {" Tue ", "Tuesday", 2}, {"Someday", "Someday", 98},
        {8, "8", 98},             {"", "Unscheduled", 99},   {nullptr, "Unscheduled", 99}, {"thurs", "thurs", 98}};
    for (const auto& [value, label, order] : cases) {
        const auto [l, o] = veskaScheduleDay(value);
        EXPECT_EQ(l, label) << value.dump();
        EXPECT_EQ(o, order) << value.dump();
    }
}

TEST(ScheduleGridReading, TimesHaveTheHourColonMinutesShape) {
    const std::vector<std::tuple<std::string, std::string, std::optional<int>>> cases{
        {"8:05", "08:05", 485},  {" 8:30 ", "08:30", 510}, {"23:59", "23:59", 1439}, {"00:00", "00:00", 0},
        {"24:00", "24:00", std::nullopt}, {"7:5", "7:5", std::nullopt}, {"noon", "noon", std::nullopt},
        {"", "", std::nullopt},   {"12:60", "12:60", std::nullopt}, {"012:00", "012:00", std::nullopt}};
    for (const auto& [text, normal, minutes] : cases) {
        EXPECT_EQ(veskaScheduleNormalizeTime(text), normal) << text;
        EXPECT_EQ(veskaScheduleMinutes(text), minutes) << text;
    }
}

TEST(ScheduleGridReading, RowsAreSortedAndMalformedEntriesDropped) {
    Json data{{"weeks", 1},
              {"patterns", Json::array({{{"dayOfWeek", "mon"}, {"startTime", "13:00"}, {"endTime", "15:00"}},
                                        "not a block",
                                        {{"startTime", "07:00"}, {"endTime", "08:00"}},
                                        {{"dayOfWeek", "Funday"}, {"startTime", "07:00"}, {"endTime", "08:00"}},
                                        {{"dayOfWeek", 0}, {"startTime", "09:00"}, {"endTime", "10:00"}},
                                        {{"dayOfWeek", 1}, {"startTime", "?"}, {"endTime", "10:00"}},
                                        {{"dayOfWeek", 1}, {"startTime", "8:00"}, {"endTime", "10:00"}}})},
              {"exceptions", Json::array({{{"date", "2026-03-01"}, {"kind", "off"}},
                                          {{"kind", "off"}},
                                          {{"date", "  "}, {"kind", "off"}},
                                          {{"date", "2026-01-01"}, {"kind", " Extra "}},
                                          {{"date", "2026-02-01"}, {"kind", "holiday"}},
                                          {{"date", "2026-02-02"}}})}};
    const auto d = VeskaScheduleData::fromJson(data);
    std::vector<std::pair<int, std::string>> order;
    for (const auto& p : d.patterns) order.push_back({p.index, p.dayLabel + " " + p.startTime});
    // A start without the shape sorts as midnight; unknown days after
    // Sunday, a missing day last; the index counts dropped entries.
    EXPECT_EQ(order, (std::vector<std::pair<int, std::string>>{{5, "Monday ?"}, {6, "Monday 08:00"}, {0, "Monday 13:00"},
                                                               {4, "Sunday 09:00"}, {3, "Funday 07:00"}, {2, "Unscheduled 07:00"}}));
    EXPECT_TRUE(d.patterns.back().dayOfWeek.is_null());
    // A kind is read trimmed and without regard to case; an unknown or
    // missing kind is dropped rather than saved as a day off.
    ASSERT_EQ(d.exceptions.size(), 2u);
    EXPECT_EQ(d.exceptions[0].date, "2026-01-01");
    EXPECT_EQ(d.exceptions[0].kind, "extra");
    EXPECT_EQ(d.exceptions[0].index, 3);
    EXPECT_EQ(d.exceptions[1].kind, "off");
}

class ScheduleGridCardTest : public UiTest {
protected:
    VeskaScheduleGrid* show(const Json& data, VeskaPreviewTool preview = {}, VeskaRunTool run = {}) {
        auto* grid = Gtk::make_managed<VeskaScheduleGrid>(data, std::move(preview), std::move(run));
        content->pack_start(*grid, Gtk::PACK_SHRINK);
        window->show_all();
        pump();
        return grid;
    }
    static VeskaToolProposal proposalOf(const std::string& tool, const Json& arguments) {
        VeskaToolProposal p;
        p.tool = tool;
        p.arguments = arguments;
        p.confirmationToken = "v1.token";
        p.summary = "Replace your saved availability";
        p.isWrite = true;
        return p;
    }
    std::vector<Json> previewed;
    VeskaPreviewTool answering() {
        return [this](std::string tool, Json arguments) {
            previewed.push_back(arguments);
            return platform::Future<std::optional<VeskaToolProposal>>::ready(proposalOf(tool, arguments));
        };
    }
};

TEST_F(ScheduleGridCardTest, TheSummaryFollowsTheTicksAndTheWeeks) {
    auto* grid = show(week());
    EXPECT_EQ(grid->summaryLine(), "2 working blocks \u00B7 2 exceptions");
    grid->patternTick(1)->set_active(false);
    grid->exceptionTick(0)->set_active(false);
    auto* summary = dynamic_cast<Gtk::Label*>(findNamed(grid, "veska-schedule-summary"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->get_text(), "1 working block \u00B7 1 exception");
    grid->patternTick(0)->set_active(false);
    grid->exceptionTick(1)->set_active(false);
    EXPECT_EQ(summary->get_text(), "0 working blocks");
    Json every = week();
    every["weeks"] = "4";
    auto* second = show(every);
    EXPECT_EQ(second->summaryLine(), "2 working blocks \u00B7 repeating every 4 weeks \u00B7 2 exceptions");
}

TEST_F(ScheduleGridCardTest, RowsAreOneNodeEachWithTheirSpokenLabel) {
    auto* grid = show(week());
    EXPECT_EQ(accessibleName(grid->patternTick(1)), "Monday, 08:30\u201312:00, at Main St");
    EXPECT_EQ(accessibleName(grid->patternTick(0)), "Tuesday, 13:00\u201317:00");
    EXPECT_EQ(accessibleName(grid->exceptionTick(1)), "2026-01-05, not working");
    EXPECT_EQ(accessibleName(grid->exceptionTick(0)), "2026-02-01, working, 10:00\u201312:00");
    EXPECT_EQ(accessibleName(grid->startField(1)), "Starts (HH:MM)");
    EXPECT_EQ(accessibleName(grid->endField(1)), "Ends (HH:MM)");
    // Shown normalised, Monday first.
    EXPECT_EQ(grid->startField(1)->get_text(), "08:30");
    const std::string shown = shownText(grid);
    EXPECT_LT(shown.find("Monday"), shown.find("Tuesday"));
    EXPECT_LT(shown.find("2026-01-05"), shown.find("2026-02-01"));
    EXPECT_NE(shown.find("Not working"), std::string::npos);
    EXPECT_NE(shown.find("Extra hours"), std::string::npos);
    EXPECT_NE(shown.find(VeskaScheduleGrid::kNote), std::string::npos);
    // Unticking a row turns its fields off.
    grid->patternTick(1)->set_active(false);
    EXPECT_FALSE(grid->startField(1)->get_sensitive());
    EXPECT_TRUE(grid->startField(0)->get_sensitive());
    // An extra day with only a start has no window and is spoken without one.
    Json one{{"weeks", 1}, {"patterns", Json::array()},
             {"exceptions", Json::array({{{"date", "2026-04-04"}, {"kind", "extra"}, {"startTime", "09:00"}}})}};
    auto* lone = show(one);
    Gtk::Widget* row = findNamed(lone, "veska-schedule-exception-0");
    ASSERT_TRUE(row);
    EXPECT_EQ(accessibleName(row), "2026-04-04, working");
    EXPECT_EQ(findNamed(lone, "veska-schedule-window-0"), nullptr);
    EXPECT_FALSE(lone->offersSubmit());
}

TEST_F(ScheduleGridCardTest, TheChecksStopTheReviewWithTheirSentences) {
    auto* grid = show(week(), answering());
    grid->startField(1)->set_text("18:00");
    grid->endField(1)->set_text("17:00");
    grid->submitButton()->clicked();
    pump();
    EXPECT_EQ(grid->error(), "Monday ends before it starts.");
    auto* error = findNamed(grid, "veska-schedule-error");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->get_visible());
    grid->endField(1)->set_text("18:00");
    grid->submitButton()->clicked();
    EXPECT_EQ(grid->error(), "Monday ends before it starts.");
    grid->startField(1)->set_text("9");
    grid->submitButton()->clicked();
    EXPECT_EQ(grid->error(), "Enter Monday\u2019s times as HH:MM, for example 08:30.");
    EXPECT_TRUE(previewed.empty());
    // An unticked row with unreadable times does not stop it.
    grid->patternTick(1)->set_active(false);
    grid->submitButton()->clicked();
    pump();
    EXPECT_FALSE(grid->error());
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0]["patterns"].size(), 1u);
}

TEST_F(ScheduleGridCardTest, TheArgumentsAreSnakeCaseInDisplayOrderWithOnlyTickedRows) {
    auto* grid = show(week(), answering());
    grid->startField(0)->set_text(" 9:15");
    grid->exceptionTick(0)->set_active(false);
    grid->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0].dump(),
              Json({{"weeks", 1},
                    {"patterns", Json::array({{{"day_of_week", "1"}, {"start_time", "08:30"}, {"end_time", "12:00"}, {"location_id", "loc-1"}},
                                              {{"day_of_week", "Tue"}, {"start_time", "09:15"}, {"end_time", "17:00"}}})},
                    {"exceptions", Json::array({{{"date", "2026-01-05"}, {"kind", "off"}}})}})
                  .dump());
    EXPECT_EQ(grid->phase(), VeskaWritePhase::confirming);
    // A read-only card sends every row with its received times.
    Json fixed = week();
    fixed.erase("editable");
    previewed.clear();
    auto* readOnly = show(fixed, answering());
    EXPECT_EQ(readOnly->startField(1), nullptr);
    ASSERT_TRUE(findNamed(readOnly, "veska-schedule-hours-1"));
    readOnly->submitButton()->clicked();
    pump();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(previewed[0]["patterns"].size(), 2u);
    EXPECT_EQ(previewed[0]["exceptions"][1], (Json{{"date", "2026-02-01"}, {"kind", "extra"}, {"start_time", "10:00"}, {"end_time", "12:00"}}));
    EXPECT_EQ(readOnly->editButton()->get_visible(), false);
}

TEST_F(ScheduleGridCardTest, WithoutASubmitToolThereIsNoReviewAndNoNote) {
    Json data = week();
    data.erase("submitTool");
    auto* grid = show(data);
    EXPECT_FALSE(grid->offersSubmit());
    EXPECT_FALSE(grid->submitButton()->get_visible());
    EXPECT_FALSE(findNamed(grid, "veska-schedule-note")->get_visible());
    auto* empty = show(Json{{"weeks", 1}, {"patterns", "none"}, {"exceptions", Json::array()}, {"submitTool", "set_my_availability"}});
    EXPECT_NE(shownText(empty).find(VeskaScheduleGrid::kEmpty), std::string::npos);
    EXPECT_FALSE(empty->submitButton()->get_visible());
}

TEST_F(ScheduleGridCardTest, ARefusedPreviewReturnsToEditingWithTheEditsKept) {
    auto* grid = show(week(), [](std::string, Json) {
        return platform::Future<std::optional<VeskaToolProposal>>::ready(std::nullopt);
    });
    grid->startField(1)->set_text("07:45");
    grid->patternTick(0)->set_active(false);
    grid->submitButton()->clicked();
    pump();
    EXPECT_EQ(grid->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(grid->error(), VeskaPreviewOutcome::kUnusable);
    EXPECT_EQ(grid->startField(1)->get_text(), "07:45");
    EXPECT_FALSE(grid->patternTick(0)->get_active());
    EXPECT_EQ(grid->actionCard(), nullptr);
    EXPECT_TRUE(grid->submitButton()->get_visible());
}

TEST_F(ScheduleGridCardTest, AnExpiredTokenLeavesTheCardConfirmingAndEditHoursLeadsBack) {
    std::size_t runs = 0;
    auto* grid = show(week(), answering(), [&](std::string, Json, std::optional<std::string>) {
        ++runs;
        VeskaToolResult r;
        r.error = "confirmation_expired";
        return platform::Future<VeskaToolResult>::ready(r);
    });
    grid->submitButton()->clicked();
    pump();
    ASSERT_TRUE(grid->actionCard());
    EXPECT_TRUE(findNamed(grid, "veska-schedule-preview-note")->get_visible());
    grid->actionCard()->confirm();
    pump();
    EXPECT_EQ(runs, 1u);
    EXPECT_EQ(grid->phase(), VeskaWritePhase::confirming);
    EXPECT_NE(shownText(grid).find("Ask Veska again"), std::string::npos) << shownText(grid);
    ASSERT_TRUE(grid->editButton()->get_visible());
    EXPECT_TRUE(grid->editButton()->get_sensitive());
    grid->editButton()->clicked();
    pump();
    EXPECT_EQ(grid->phase(), VeskaWritePhase::editing);
    EXPECT_EQ(grid->actionCard(), nullptr);
    EXPECT_FALSE(findNamed(grid, "veska-schedule-preview-note")->get_visible());
    EXPECT_TRUE(grid->patternTick(0)->get_sensitive());
}

TEST_F(ScheduleGridCardTest, EditHoursIsOffWhileTheConfirmedWriteRunsAndItsResultStillLands) {
    platform::Promise<VeskaToolResult> running;
    auto* grid = show(week(), answering(), [&](std::string, Json, std::optional<std::string>) { return running.future(); });
    grid->submitButton()->clicked();
    pump();
    ASSERT_TRUE(grid->actionCard());
    EXPECT_TRUE(grid->editButton()->get_sensitive());
    grid->actionCard()->confirm();
    pump();
    EXPECT_FALSE(grid->editButton()->get_sensitive());
    grid->flow().back();
    EXPECT_EQ(grid->phase(), VeskaWritePhase::confirming);
    VeskaToolResult ok;
    ok.ok = true;
    ok.summary = "Your availability is saved.";
    running.setValue(ok);
    pump();
    EXPECT_EQ(grid->phase(), VeskaWritePhase::done);
    EXPECT_FALSE(grid->editButton()->get_visible());
    EXPECT_FALSE(findNamed(grid, "veska-schedule-note")->get_visible());
    EXPECT_TRUE(findNamed(grid, "veska-schedule-preview-note")->get_visible());
    EXPECT_FALSE(grid->patternTick(0)->get_sensitive());
}

TEST_F(ScheduleGridCardTest, ACardGoneBeforeItsPreviewAnswersIsLeftAlone) {
    platform::Promise<std::optional<VeskaToolProposal>> answer;
    auto* grid = new VeskaScheduleGrid(week(), [&](std::string, Json) { return answer.future(); }, {});
    content->pack_start(*grid, Gtk::PACK_SHRINK);
    window->show_all();
    pump();
    grid->submitButton()->clicked();
    pump();
    EXPECT_EQ(grid->phase(), VeskaWritePhase::previewing);
    EXPECT_FALSE(grid->submitButton()->get_sensitive());
    content->remove(*grid);
    delete grid;
    answer.setValue(proposalOf("set_my_availability", Json::object()));
    pump();
    SUCCEED();
}

TEST(ScheduleGridSchema, TheCatalogItemDescribesAndChecksTheData) {
    const auto item = buildScheduleGridItem(DentalCatalogOperations{});
    EXPECT_EQ(item.name, "ScheduleGrid");
    EXPECT_EQ(item.dataSchema["description"],
              "A weekly availability pattern plus the dated exceptions to it. Submitting only previews the change; a "
              "separate confirmation performs the write.");
    EXPECT_EQ(item.dataSchema["required"], (Json{"weeks", "patterns", "exceptions"}));
    EXPECT_EQ(item.dataSchema["properties"]["patterns"]["items"]["required"], (Json{"dayOfWeek", "startTime", "endTime"}));
    EXPECT_EQ(item.dataSchema["properties"]["exceptions"]["items"]["properties"]["kind"]["enum"], (Json{"off", "extra"}));
    const auto violation = platform::genui::validateSchema(item.dataSchema, week());
    EXPECT_FALSE(violation) << violation->path << ": " << violation->message;
    Json missing = week();
    missing.erase("exceptions");
    EXPECT_TRUE(platform::genui::validateSchema(item.dataSchema, missing));
    // The catalog lists it after the plan stepper.
    const auto& makers = dentalCatalogRegistrations();
    EXPECT_NE(std::find(makers.begin(), makers.end(), &buildScheduleGridItem), makers.end());
}

class ScheduleGridSheetTest : public UiTest {
protected:
    void start() {
        app.start();
        platform::ProviderScope::attach(*content, *app.container);
        notices = Gtk::make_managed<platform::SnackbarHost>();
        sheet = Gtk::make_managed<CaseGenUiSheet>(*app.container, devserver::demoCaseId("crown-upper-molar"), std::nullopt);
        notices->add(*sheet);
        content->pack_start(*notices, Gtk::PACK_EXPAND_WIDGET);
        window->resize(900, 900);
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
        ASSERT_TRUE(app.runUntil([&] { return idle(); }));
        pump();
    }
    std::vector<VeskaScheduleGrid*> grids(Gtk::Widget* root) {
        std::vector<VeskaScheduleGrid*> out;
        if (auto* g = dynamic_cast<VeskaScheduleGrid*>(root)) out.push_back(g);
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                for (auto* g : grids(child)) out.push_back(g);
        return out;
    }
    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
    platform::SnackbarHost* notices = nullptr;
    CaseGenUiSheet* sheet = nullptr;
};

TEST_F(ScheduleGridSheetTest, AChangedDayIsPreviewedConfirmedAndSaved) {
    start();
    ask("Show my weekly schedule");
    auto* grid = findKind<VeskaScheduleGrid>(sheet);
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->get_mapped());
    // The card met its schema: no error turn went back.
    EXPECT_EQ(sheet->history().size(), 2u);
    EXPECT_EQ(app.requestCount("POST /ai/case-chat/stream"), 1u);
    EXPECT_EQ(grid->summaryLine(), "5 working blocks \u00B7 2 exceptions");
    EXPECT_EQ(accessibleName(grid->patternTick(0)), "Monday, 08:30\u201317:00, at Reyes Family Dentistry");
    // The seeded Saturday starts at 9:00 and is shown as 09:00.
    EXPECT_EQ(grid->startField(4)->get_text(), "09:00");
    viewtest::screenshotIfAsked(*window, "schedule_grid_sheet");

    grid->startField(2)->set_text("13:30");
    grid->patternTick(3)->set_active(false);
    grid->submitButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return grid->phase() != VeskaWritePhase::previewing; }));
    pump();
    EXPECT_EQ(app.requestCount("POST /ai/tools/set_my_availability/preview 200"), 1u);
    ASSERT_EQ(grid->phase(), VeskaWritePhase::confirming);
    ASSERT_TRUE(grid->actionCard());
    viewtest::screenshotIfAsked(*window, "schedule_grid_confirm");
    grid->actionCard()->confirm();
    ASSERT_TRUE(app.runUntil([&] { return grid->phase() == VeskaWritePhase::done; }));
    pump();
    EXPECT_EQ(app.requestCount("POST /ai/tools/set_my_availability/execute 200"), 1u);
    viewtest::screenshotIfAsked(*window, "schedule_grid_done");

    // The saved week is what Veska now shows.
    ask("What is my availability now?");
    auto shown = grids(sheet);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1]->summaryLine(), "4 working blocks \u00B7 2 exceptions");
    EXPECT_EQ(shown[1]->startField(2)->get_text(), "13:30");
    EXPECT_EQ(shown[1]->startField(3)->get_text(), "09:00");
}

}  // namespace
}  // namespace quorvane
