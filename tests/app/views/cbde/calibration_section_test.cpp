// A school's calibration tab and its exemplar library: the view each access
// state chooses, the administrator's rounds with their two actions and the
// refresh after each return, the round tile's lines, encoded locations, and
// the library's rounds, cases and anchors.
#include "tests/app/views/cbde/calibration_pages_fixture.h"

namespace quorvane::calibration_test {
namespace {

TEST(CalibrationSectionTexts, TheRoundTilesSecondLineOpenAndClosed) {
    CalibrationRoundSummary r;
    r.templateName = "Endo rubric";
    r.templateVersion = 2;
    r.submitted = 3;
    r.participants = 5;
    r.cases = 4;
    r.dueAt = platform::DateTime::parse("2025-09-05T15:00:00Z");
    EXPECT_EQ(calibrationRoundTileFirstLine(r), "Endo rubric v2");
    EXPECT_EQ(calibrationRoundTileSecondLine(r), "3/5 submitted · 4 cases · due " + calibrationShortDate(r.dueAt));
    r.flaggedItems = 1;
    EXPECT_EQ(calibrationRoundTileSecondLine(r), "3/5 submitted · 4 cases · due " + calibrationShortDate(r.dueAt));
    r.status = "closed";
    EXPECT_EQ(calibrationRoundTileSecondLine(r), "3/5 submitted · 4 cases · 1 flagged item");
    r.flaggedItems = 2;
    EXPECT_EQ(calibrationRoundTileSecondLine(r), "3/5 submitted · 4 cases · 2 flagged items");
    r.flaggedItems = 0;
    EXPECT_EQ(calibrationRoundTileSecondLine(r), "3/5 submitted · 4 cases · 0 flagged items");
    // A count that is not a number reads as none.
    const auto unknown = CalibrationRoundSummary::fromJson(
        Json{{"status", "closed"}, {"flagged_items", "two"}, {"submitted", 1}, {"participants", 2}, {"cases", 3}});
    EXPECT_EQ(calibrationRoundTileSecondLine(unknown), "1/2 submitted · 3 cases");
}

TEST(CalibrationSectionTexts, LocationsEncodeSlashesAndSpaces) {
    EXPECT_EQ(CalibrationPaths::newRound("a/b c"), "/calibration/schools/a%2Fb%20c/new");
    EXPECT_EQ(CalibrationPaths::exemplars("a/b c"), "/calibration/schools/a%2Fb%20c/exemplars");
    EXPECT_EQ(CalibrationPaths::round("r/1 x"), "/calibration/rounds/r%2F1%20x");
}

class CalibrationSectionTest : public CalibrationPagesTest {
protected:
    void SetUp() override {
        CalibrationPagesTest::SetUp();
        backend.routes["GET /spaces/" + encoded + "/calibration/access"] = [this](const platform::RequestOptions&) {
            if (accessFails) return Answer{500, Json{{"error", "The school could not be read."}}};
            return Answer{200, Json{{"data", access}}};
        };
        backend.routes["GET /spaces/" + encoded + "/calibration/rounds"] = [this](const platform::RequestOptions&) {
            if (roundsFail) return Answer{500, Json{{"error", "The rounds could not be read."}}};
            return Answer{200, Json{{"data", Json{{"rounds", schoolRounds}, {"trend", trend}}}}};
        };
        backend.routes["GET /spaces/" + encoded + "/calibration/anchors"] = [this](const platform::RequestOptions&) {
            if (libraryFails) return Answer{500, Json{{"error", "The library could not be read."}}};
            return Answer{200, Json{{"data", library}}};
        };
        backend.routes["GET /spaces/" + encoded + "/calibration/candidates"] = [](const platform::RequestOptions&) {
            return Answer{200, Json{{"data", Json::object()}}};
        };
        backend.routes["GET /calibration_rounds/" + std::string("r%2F1%20x")] = [this](const platform::RequestOptions&) {
            return Answer{200, Json{{"data", detail}}};
        };
    }
    CalibrationSection* open() {
        start("/school/" + encoded);
        return shown<CalibrationSection>();
    }

    const std::string encoded = "school%2F1%20a";
    Json access = Json{{"available", true}, {"is_admin", true}, {"is_staff", true}};
    Json schoolRounds = Json::array();
    Json trend = Json::array();
    Json library = Json::array();
    bool accessFails = false;
    bool roundsFail = false;
    bool libraryFails = false;
};

TEST_F(CalibrationSectionTest, EachAccessStateChoosesItsView) {
    struct Row {
        Json access;
        std::string state;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    for (const Row& r : std::vector<Row>{
             {Json{{"available", false}, {"is_admin", true}, {"is_staff", true}},
              "unavailable",
              {"Faculty calibration isn't available for this space yet."},
              {"Faculty calibration", "Retry"}},
             {Json{{"available", true}, {"is_admin", true}}, "admin", {"Faculty calibration", "New round"}, {}},
             {Json{{"available", true}, {"is_staff", true}},
              "faculty",
              {"Calibration rounds are run by school admins", "Exemplar library", "My calibration rounds"},
              {"New round"}},
             {Json{{"available", true}, {"is_staff", "true"}},
              "faculty",
              {"Calibration rounds are run by school admins", "My calibration rounds"},
              {"Exemplar library", "New round"}}}) {
        SCOPED_TRACE(r.access.dump());
        access = r.access;
        auto* section = open();
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->shownState(), r.state);
        for (const auto& text : r.shown) EXPECT_TRUE(shows(text)) << text;
        for (const auto& text : r.hidden) EXPECT_FALSE(shows(text)) << text;
        window.reset();
        router.reset();
        container.reset();
        settle();
    }
}

TEST_F(CalibrationSectionTest, AnAccessThatFailsSaysWhyWithRetry) {
    accessFails = true;
    auto* section = open();
    ASSERT_TRUE(section && section->shownState() == "error");
    EXPECT_EQ(section->messageText(), "The school could not be read.");
    accessFails = false;
    buttonLabelled("Retry")->clicked();
    settle();
    EXPECT_EQ(section->shownState(), "admin");
}

TEST_F(CalibrationSectionTest, AnAdministratorWithoutRoundsSeesTheEmptyCardAndNoTrend) {
    auto* section = open();
    ASSERT_TRUE(section && section->shownState() == "admin");
    EXPECT_TRUE(shows("No calibration rounds yet"));
    EXPECT_TRUE(shows("Start one with 3 to 10 submitted cases and at least two faculty graders."));
    EXPECT_NE(button("calibration-new-round"), nullptr);
    EXPECT_NE(button("calibration-exemplar-library"), nullptr);
    EXPECT_FALSE(shows("Trend across rounds"));
}

TEST_F(CalibrationSectionTest, TheRoundsWithTheirTilesAndTrendAndEachReturnRefreshesThem) {
    schoolRounds = Json::array({Json{{"id", "r/1 x"},
                                     {"name", "Fall endo calibration"},
                                     {"status", "open"},
                                     {"template_name", "Endo rubric"},
                                     {"template_version", 2},
                                     {"due_at", "2025-09-05T15:00:00Z"},
                                     {"participants", 5},
                                     {"submitted", 3},
                                     {"cases", 4}},
                                Json{{"id", "r2"},
                                     {"name", "Summer"},
                                     {"status", "closed"},
                                     {"template_name", "Endo rubric"},
                                     {"template_version", 1},
                                     {"participants", 2},
                                     {"submitted", 2},
                                     {"cases", 3},
                                     {"flagged_items", 1}}});
    trend = Json::array({Json{{"name", "Summer"}, {"closed_at", "2025-07-01T12:00:00Z"}, {"mean_pct_exact", 0.5}}});
    auto* section = open();
    ASSERT_TRUE(section && section->shownState() == "admin");
    EXPECT_TRUE(shows("2/2 submitted · 3 cases · 1 flagged item"));
    EXPECT_TRUE(shows("Trend across rounds"));
    ASSERT_NE(shown<CalibrationTrendTable>(), nullptr);
    EXPECT_EQ(shown<CalibrationTrendTable>()->cells().at(1).at(1), "Summer");
    std::vector<std::string> chips;
    for (auto* chip : uitest::descendantsOf<CalibrationStatusChip>(*section)) chips.push_back(chip->text());
    EXPECT_EQ(chips, (std::vector<std::string>{"Open", "Closed"}));

    const std::string roundsKey = "GET /spaces/" + encoded + "/calibration/rounds";
    int asked = backend.asked[roundsKey];
    button("calibration-round-tile-r/1 x")->clicked();
    settle();
    EXPECT_NE(shown<CalibrationRoundPage>(), nullptr);
    EXPECT_EQ(backend.asked["GET /calibration_rounds/r%2F1%20x"], 1);
    router->pop();
    settle();
    EXPECT_EQ(backend.asked[roundsKey], asked + 1);

    asked = backend.asked[roundsKey];
    button("calibration-new-round")->clicked();
    settle();
    auto* create = shown<CreateCalibrationRoundPage>();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(backend.asked["GET /spaces/" + encoded + "/calibration/candidates"], 1);
    router->pop();
    settle();
    EXPECT_EQ(backend.asked[roundsKey], asked + 1);
}

TEST_F(CalibrationSectionTest, RoundsThatFailSayWhyWhileTheActionsStayUsable) {
    roundsFail = true;
    auto* section = open();
    ASSERT_TRUE(section && section->shownState() == "admin");
    EXPECT_TRUE(shows("The rounds could not be read."));
    ASSERT_NE(button("calibration-exemplar-library"), nullptr);
    EXPECT_TRUE(button("calibration-exemplar-library")->get_sensitive());
    roundsFail = false;
    buttonLabelled("Retry")->clicked();
    settle();
    EXPECT_TRUE(shows("No calibration rounds yet"));
}

TEST_F(CalibrationSectionTest, TheLibraryGroupsAnchorsByRoundAndCase) {
    library = Json::array(
        {Json{{"round_id", "r2"},
              {"round_name", "Summer"},
              {"closed_at", "2025-07-01T12:00:00Z"},
              {"template_name", "Endo rubric"},
              {"cases", Json::array({Json{{"label", "Case A"},
                                          {"title", "Molar endo"},
                                          {"description", ""},
                                          {"anchors", Json::array({Json{{"item_key", "seal"},
                                                                        {"item_label", "Seal quality"},
                                                                        {"value", 4},
                                                                        {"rationale", "Dense fill."}},
                                                                   Json{{"item_key", "apex"},
                                                                        {"value", true},
                                                                        {"rationale", "Reached the apex."}}})}}})}},
         Json{{"round_id", "r3"}, {"round_name", "Spring"}, {"cases", Json::array()}}});
    access["is_admin"] = false;
    auto* section = open();
    ASSERT_TRUE(section && section->shownState() == "faculty");
    button("calibration-faculty-exemplars")->clicked();
    settle();
    auto* page = shown<CalibrationExemplarsPage>();
    ASSERT_TRUE(page && page->shownState() == "library");
    EXPECT_EQ(page->title(), "Exemplar library");
    EXPECT_TRUE(shows("Endo rubric · closed " + calibrationShortDate(platform::DateTime::parse("2025-07-01T12:00:00Z"))));
    EXPECT_TRUE(shows("Molar endo"));
    std::vector<std::string> lines;
    for (auto* w : viewtest::findAll(page, "calibration-anchor-line"))
        if (auto* l = dynamic_cast<Gtk::Label*>(w)) lines.push_back(l->get_text());
    EXPECT_EQ(lines, (std::vector<std::string>{"Seal quality: 4", "apex: Yes"}));
    EXPECT_TRUE(shows("Reached the apex."));
    EXPECT_TRUE(shows("Spring"));
    // The empty description takes no line: the case card holds its label, title and two anchors.
    auto cases = viewtest::findAll(page, "calibration-exemplar-case");
    ASSERT_EQ(cases.size(), 1u);
    EXPECT_EQ(dynamic_cast<Gtk::Box*>(cases[0])->get_children().size(), 4u);
}

TEST_F(CalibrationSectionTest, AnEmptyOrFailedLibrarySaysSo) {
    start("/calibration/schools/" + encoded + "/exemplars");
    auto* page = shown<CalibrationExemplarsPage>();
    ASSERT_TRUE(page && page->shownState() == "empty");
    EXPECT_EQ(page->messageText(),
              "No anchors recorded yet. They appear here after an admin records agreed scores on a closed round.");
    EXPECT_EQ(buttonLabelled("Retry"), nullptr);
    libraryFails = true;
    window.reset();
    router.reset();
    container.reset();
    settle();
    start("/calibration/schools/" + encoded + "/exemplars");
    page = shown<CalibrationExemplarsPage>();
    ASSERT_TRUE(page && page->shownState() == "error");
    EXPECT_EQ(page->messageText(), "The library could not be read.");
    libraryFails = false;
    buttonLabelled("Retry")->clicked();
    settle();
    EXPECT_EQ(page->shownState(), "empty");
}

TEST_F(CalibrationSectionTest, EveryControlIsReachedByTabAndNamed) {
    schoolRounds = Json::array({Json{{"id", "r2"}, {"name", "Summer"}, {"status", "closed"}}});
    for (bool admin : {true, false}) {
        access["is_admin"] = admin;
        auto* section = open();
        ASSERT_NE(section, nullptr);
        int buttons = 0;
        for (auto* b : uitest::descendantsOf<Gtk::Button>(*section)) {
            if (!b->get_mapped()) continue;
            ++buttons;
            EXPECT_TRUE(b->get_can_focus()) << b->get_name();
            const char* name = atk_object_get_name(b->get_accessible()->gobj());
            EXPECT_TRUE(name && *name) << b->get_name();
        }
        EXPECT_EQ(buttons, admin ? 3 : 2);
        window.reset();
        router.reset();
        container.reset();
        settle();
    }
}

}  // namespace
}  // namespace quorvane::calibration_test

namespace quorvane::calibration_test {
namespace {

// For a person to look at: the administrator's tab, the faculty view and the
// library, at the desktop size and the window's minimum.
TEST_F(CalibrationSectionTest, TheSchoolsViewsAtTheDesktopSizeAndTheWindowsMinimum) {
    schoolRounds = Json::array({Json{{"id", "r1"}, {"name", "Fall endo calibration"}, {"status", "open"},
                                     {"template_name", "Endo rubric"}, {"template_version", 2},
                                     {"due_at", "2025-09-05T15:00:00Z"}, {"participants", 5}, {"submitted", 3},
                                     {"cases", 4}},
                                Json{{"id", "r2"}, {"name", "Summer"}, {"status", "closed"},
                                     {"template_name", "Endo rubric"}, {"template_version", 1}, {"participants", 2},
                                     {"submitted", 2}, {"cases", 3}, {"flagged_items", 2}}});
    trend = Json::array({Json{{"name", "Summer"}, {"closed_at", "2025-07-01T12:00:00Z"}, {"mean_pct_exact", 0.5},
                              {"mean_alpha", 0.61}, {"mean_kappa", 0.4}, {"flagged_items", Json::array({"a", "b"})}}});
    library = Json::array({Json{{"round_name", "Summer"}, {"closed_at", "2025-07-01T12:00:00Z"},
                                {"template_name", "Endo rubric"},
                                {"cases", Json::array({Json{{"label", "Case A"}, {"title", "Molar endo"},
                                                            {"description", "Lower left first molar, four canals."},
                                                            {"anchors", Json::array({Json{{"item_key", "seal"},
                                                                                          {"item_label", "Seal quality"},
                                                                                          {"value", 4},
                                                                                          {"rationale", "Dense fill to length."}}})}}})}}});
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1440, 900}, {900, 600}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        for (const auto& [location, name, admin] : std::vector<std::tuple<std::string, std::string, bool>>{
                 {"/school/" + encoded, "calibration-section-admin", true},
                 {"/school/" + encoded, "calibration-section-faculty", false},
                 {"/calibration/schools/" + encoded + "/exemplars", "calibration-exemplars", false}}) {
            access["is_admin"] = admin;
            start(location, w, h);
            window->resize(w, h);
            settle();
            viewtest::shotLightAndDark(*window, fx.loop, name + "-" + size);
            EXPECT_NE(window->get_allocated_width(), 0);
            window.reset();
            router.reset();
            container.reset();
            settle();
        }
    }
}

}  // namespace
}  // namespace quorvane::calibration_test
