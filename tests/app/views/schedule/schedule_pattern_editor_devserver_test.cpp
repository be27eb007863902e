// The pattern editor's location hours against the local backend program:
// choosing the Ypsilanti practice's office, whose hours the places area
// knows, fills the days from the place's opening hours.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <csignal>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/theme/theme_style.h"
#include "app/views/schedule/dialogs/schedule_pattern_editor.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/devserver/devserver_session.h"
#include "tests/app/views/schedule/schedule_devserver_fixture.h"

namespace schedule_pattern_editor_devserver_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;

class SchedulePatternEditorDevserverTest : public scheduletest::ScheduleDevserverTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startProgram({"--port", "0", "--ephemeral"}));
        ASSERT_NO_FATAL_FAILURE(signIn("demo@quorvane.test"));
    }

    // The practice's offices once they have loaded; none if they never do.
    std::optional<std::vector<OrganizationLocationModel>> officesOf(const std::string& practice) {
        std::optional<std::vector<OrganizationLocationModel>> offices;
        auto sub = platform::listen(
            *container, organizationLocationsProvider(practice),
            [&](const auto*, const auto& v) {
                if (!v.isLoading() && v.valueOrNull()) offices = *v.valueOrNull();
            },
            /*fireImmediately=*/true);
        (void)devserver_session::awaitOn(loop, [&] { return offices.has_value(); });
        sub.close();
        return offices;
    }

    // The editor of `fresh` among `offices`, in a window of its own.
    SchedulePatternEditor* showEditor(const SchedulePatternModel& fresh,
                                      const std::vector<OrganizationLocationModel>& offices) {
        window = std::make_unique<Gtk::Window>();
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        auto* editor = Gtk::make_managed<SchedulePatternEditor>(fresh, offices, container.get(),
                                                               platform::CivilDate(2026, 12, 31),
                                                               [](SchedulePatternModel) {}, [] {});
        host->add(*editor);
        window->add(*host);
        window->show_all();
        vt::settle(loop);
        return editor;
    }
};

TEST_F(SchedulePatternEditorDevserverTest, ChoosingAnOfficeWithAPlaceFillsTheDaysFromItsHours) {
    const auto offices = officesOf(devserver::practiceId("lakeside-dental-ypsilanti"));
    ASSERT_TRUE(offices.has_value());
    ASSERT_EQ(offices->size(), 1u);
    ASSERT_TRUE(offices->at(0).googlePlaceId);

    SchedulePatternModel fresh;
    fresh.membershipId = devserver::demoId("practice-relationship", "dana-reyes-lakeside-dental-ypsilanti");
    auto* editor = showEditor(fresh, *offices);
    editor->selectLocation(offices->at(0).id);
    EXPECT_TRUE(editor->isLoadingLocationHours());
    EXPECT_FALSE(editor->locationHoursButton()->get_sensitive());
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return !editor->isLoadingLocationHours(); }));
    int on = 0;
    for (int d = 1; d <= 7; ++d) on += editor->day(d).has_value() ? 1 : 0;
    EXPECT_GT(on, 0) << "the place's open days";
    EXPECT_TRUE(editor->locationHoursButton()->get_sensitive());
    // A quiet run shows nothing.
    EXPECT_EQ(editor->lastMessage(), "");
}

TEST_F(SchedulePatternEditorDevserverTest, TheMainOfficesTemplateGivesItsWeekdayHours) {
    const auto offices = officesOf(devserver::practiceId("lakeside-dental"));
    ASSERT_TRUE(offices.has_value());
    ASSERT_FALSE(offices->empty());
    const OrganizationLocationModel annArbor = offices->at(0);
    ASSERT_TRUE(annArbor.defaultScheduleTemplate);

    SchedulePatternModel fresh;
    fresh.membershipId = devserver::demoId("practice-relationship", "dana-reyes-lakeside-dental");
    auto* editor = showEditor(fresh, *offices);
    // Choosing the office fills an empty pattern from its template.
    editor->selectLocation(annArbor.id);
    vt::settle(loop);
    for (int d = 1; d <= 5; ++d) {
        ASSERT_TRUE(editor->day(d).has_value()) << d;
        EXPECT_EQ(editor->day(d)->startTime, "08:00") << d;
        EXPECT_EQ(editor->day(d)->endTime, "17:00") << d;
    }

    EXPECT_FALSE(editor->day(6).has_value());
    EXPECT_FALSE(editor->day(7).has_value());
}

}  // namespace
}  // namespace schedule_pattern_editor_devserver_test
