// A school's calibration as members meet it: the application built and
// wired as the start-up does, in a real window, against the local backend
// program, and read over the accessibility bus by another process. Helen
// Brooks opens Michigan's page, "Manage Space" and the Calibration tab,
// starts a round there, closes it, records an anchor and finds it in the
// library; a seeded closed round's report shows its low agreement to
// assistive technology.
#include "tests/app/journeys/calibration/school_calibration_journey.h"

#include <regex>

#include "app/core/buses/app_buses.h"
#include "tests/app/views/a11y/atspi_probe_run.h"
#include "tests/devserver/devserver_program.h"

using namespace quorvane;
using namespace quorvane::school_calibration_journey;

namespace {

using BusNode = a11y_probe::TreeNode;

class SchoolCalibrationProgramJourneyTest : public SchoolCalibrationFlow {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(
            program, {"--port", "0", "--ephemeral", "--quiet", "--demo-password", kDemoPassword},
            devserver_program::cleanEnvironment(dir)));
        const std::string listening = program.readLine();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << listening;
        backendUrl = "http://127.0.0.1:" + m[1].str();
        wireAsTheStartUp(true);
    }
    bool until(const std::function<bool()>& done) override { return waitAnsweringInRealTime(done); }
    // The names of what another process reads as showing in the window.
    std::vector<std::string> namesOverTheBus() {
        std::string failure;
        auto wait = [&](const std::function<bool()>& done) { return until(done); };
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {"-"}, wait, &failure);
        EXPECT_TRUE(text) << failure;
        std::vector<std::string> names;
        if (text)
            for (const BusNode& n : a11y_probe::treeNodesOf(*text)) names.push_back(n.name);
        return names;
    }
    bool heard(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    devserver_program::Child program;
};

TEST_F(SchoolCalibrationProgramJourneyTest, HelenRunsARoundAndTheBusReadsItsScreens) {
    openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("helen.brooks@quorvane.test", kDemoPassword,
                                                   [&](const auto& done) { return until(done); }));
    // The tab's two actions are named by what they do.
    CalibrationSection* section = openTab();
    ASSERT_TRUE(section && section->shownState() == "admin");
    ASSERT_TRUE(until([&] { return button("calibration-new-round") != nullptr; }));
    const auto tab = namesOverTheBus();
    EXPECT_TRUE(heard(tab, "New round"));
    EXPECT_TRUE(heard(tab, "Exemplar library"));
    router().pop();
    ASSERT_TRUE(until([&] { return shownPage<CalibrationSection>() == nullptr; }));

    ASSERT_NO_FATAL_FAILURE(startCloseAnchorAndFindInTheLibrary());
    EXPECT_TRUE(heard(namesOverTheBus(), "Agreed at the faculty meeting after the round."));

    // The seeded summer round split its graders: its report flags items,
    // and the flag is read as words.
    router().go(CalibrationPaths::report(devserver::demoId("calibration-round", "helen-summer")));
    ASSERT_TRUE(until([&] {
        auto* report = shownPage<CalibrationReportPage>();
        return report && report->shownState() == "report";
    }));
    ASSERT_FALSE(uitest::descendantsOf<CalibrationFlagBadge>(*window).empty());
    // The flagged item's card says it in its name.
    bool flagged = false;
    for (const std::string& name : namesOverTheBus())
        flagged = flagged || name.find("Low agreement") != std::string::npos;
    EXPECT_TRUE(flagged);
    saveScreenshot("school_calibration_program_report");
}

}  // namespace
