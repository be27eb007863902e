// A school's calibration in the application built as main() builds it,
// against the local backend in this process. Helen Brooks opens the
// "Calibration" tab of Michigan's administration page, starts a round of
// three cases and two graders and lands on it, closes it, records an anchor
// from its report and finds it in the school's exemplar library. Priya
// Natarajan, who teaches a course without running the school, gets the
// faculty view, and UCSF, which offers no calibration, the notice.
#include "tests/app/journeys/calibration/school_calibration_journey.h"

#include "app/db/db_helper.h"
#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace quorvane::school_calibration_journey;

namespace {

class SchoolCalibrationJourneyTest : public SchoolCalibrationFlow {
protected:
    bool until(const std::function<bool()>& done) override { return runAdvancing(done); }
    void signIn(const std::string& email) {
        wireAsTheStartUp();
        LocalDatabaseSettings settings;
        settings.directory = dir;
        openTheApp(1440, 900, {localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings))});
        ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(email, kDemoPassword));
    }
};

TEST_F(SchoolCalibrationJourneyTest, HelenStartsARoundClosesItAnchorsACaseAndFindsItInTheLibrary) {
    ASSERT_NO_FATAL_FAILURE(signIn("helen.brooks@quorvane.test"));
    ASSERT_NO_FATAL_FAILURE(startCloseAnchorAndFindInTheLibrary());
}

TEST_F(SchoolCalibrationJourneyTest, ACourseInstructorWhoIsNoAdministratorGetsTheFacultyView) {
    ASSERT_NO_FATAL_FAILURE(signIn("priya.natarajan@quorvane.test"));
    // The tab as the school's administration page builds it.
    SpaceModel school;
    school.id = devserver::demoId("space", "umich-dentistry");
    school.templateId = "dental_school";
    const AdminSpaceTabSlot& slot = adminSpaceTabSlot("calibration");
    ASSERT_TRUE(static_cast<bool>(slot));
    Gtk::Widget* tab = slot(*container, AdminSpaceTabRequest{school, [](const std::string&) {}});
    auto hosted = viewtest::hostedWindow(*container, *tab, 900, 600);
    auto* section = dynamic_cast<CalibrationSection*>(tab);
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(until([&] { return section->shownState() != "loading"; }));
    EXPECT_EQ(section->shownState(), "faculty");
    EXPECT_TRUE(viewtest::showsText(hosted.window.get(), "Calibration rounds are run by school admins"));
    EXPECT_TRUE(viewtest::showsText(hosted.window.get(), "Exemplar library"));
    EXPECT_TRUE(viewtest::showsText(hosted.window.get(), "My calibration rounds"));
    EXPECT_FALSE(viewtest::showsText(hosted.window.get(), "New round"));

    // UCSF offers no calibration: the notice and nothing else.
    SpaceModel ucsf;
    ucsf.id = devserver::demoId("space", "ucsf-dentistry");
    ucsf.templateId = "dental_school";
    Gtk::Widget* other = slot(*container, AdminSpaceTabRequest{ucsf, [](const std::string&) {}});
    auto hostedUcsf = viewtest::hostedWindow(*container, *other, 900, 600);
    auto* notice = dynamic_cast<CalibrationSection*>(other);
    ASSERT_TRUE(until([&] { return notice->shownState() != "loading"; }));
    EXPECT_EQ(notice->shownState(), "unavailable");
    EXPECT_EQ(notice->messageText(), "Faculty calibration isn't available for this space yet.");
}

}  // namespace
