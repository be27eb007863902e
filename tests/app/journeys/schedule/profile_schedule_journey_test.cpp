// The schedule in the profile through the application wired like main, in a
// real window against the local backend, read as accessibility services read
// it: the demo member marks a working day off from the Schedule tab of her
// profile settings and reads "off" in that day, then opens her profile from
// the me hub's "View profile" and finds the day off on its Schedule tab;
// Grace Liu signs in within the same process, opens the demo member's
// profile from the members of the practice they share and reads "Out" for
// that day, with no reason anywhere in what the window exposes.
#include "tests/app/journeys/schedule/schedule_journey.h"

#include <gtkmm/button.h>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/profile/dialogs/day_details_sheet.h"
#include "app/views/main/account/hoverable_profile_header.h"
#include "app/views/main/account/profile_card_menu.h"
#include "app/views/main/account/profile_drawer_header.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/profile/view/profile_page.h"
#include "app/views/profile/widgets/profile_schedule_calendar.h"
#include "app/views/profile/widgets/schedule_tab_content.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/router/router.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

// Every name and text the window exposes.
void exposedTexts(Gtk::Widget* w, std::vector<std::string>& out) {
    if (!w || !w->get_mapped()) return;
    out.push_back(uitest::accessibleOf(*w).name);
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) exposedTexts(child, out);
}

class ProfileScheduleJourneyTest : public ScheduleJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    ProfilePage* profile() { return mappedUnder<ProfilePage>(window.get()); }
    // As she would: the account card's menu, then "Me".
    void openTheMeHub() {
        ASSERT_TRUE(wait([&] {
            auto* card = dynamic_cast<ProfileCardMenu*>(mapped("desktop-rail-account"));
            return card && card->header().memberBlock().shows() == ProfileDrawerHeader::Shows::member;
        }));
        dynamic_cast<ProfileCardMenu*>(mapped("desktop-rail-account"))->header().activate();
        ASSERT_TRUE(wait([&] { return mapped("desktop-rail-me") != nullptr; }));
        dynamic_cast<Gtk::Button*>(mapped("desktop-rail-me"))->clicked();
        ASSERT_TRUE(wait([&] { return mapped("me-view-profile") != nullptr; }));
    }
    // The me hub's "View profile", then the profile's "Schedule".
    void openOwnProfileFromTheMeHub() {
        ASSERT_TRUE(wait([&] { return mapped("me-view-profile") != nullptr; }));
        dynamic_cast<Gtk::Button*>(mapped("me-view-profile"))->clicked();
        ASSERT_TRUE(wait([&] { return profile() && profile()->shown() == ProfilePage::Shown::profile; }));
        ASSERT_NO_FATAL_FAILURE(openScheduleTab());
    }
    // As a colleague would: the Spaces tab, the practice's row, its members
    // and the member's row, then the profile's "Schedule".
    void openScheduleTabFromThePractice(const std::string& spaceId, const std::string& member) {
        ASSERT_TRUE(wait([&] { return mapped("desktop-rail-spaces") != nullptr; }));
        dynamic_cast<CNavItem*>(mapped("desktop-rail-spaces"))->activate();
        ASSERT_TRUE(wait([&] { return dynamic_cast<MTappable*>(mapped(spaceId)) != nullptr; }));
        dynamic_cast<MTappable*>(mapped(spaceId))->activate();
        ASSERT_TRUE(wait([&] { return dynamic_cast<Gtk::Button*>(mapped("space-tab-members")) != nullptr; }));
        dynamic_cast<Gtk::Button*>(mapped("space-tab-members"))->clicked();
        Gtk::Button* row = nullptr;
        ASSERT_TRUE(wait([&] { return (row = mappedUnder<Gtk::Button>(mapped("member-row-" + member))) != nullptr; }));
        row->clicked();
        ASSERT_TRUE(wait([&] { return profile() && profile()->shown() == ProfilePage::Shown::profile; }));
        EXPECT_EQ(profile()->uid(), std::optional<std::string>(member));
        ASSERT_NO_FATAL_FAILURE(openScheduleTab());
    }
    void openScheduleTab() {
        const auto labels = profile()->tabLabels();
        const auto at = std::find(labels.begin(), labels.end(), "Schedule");
        ASSERT_NE(at, labels.end());
        profile()->tabBar()->tab(static_cast<std::size_t>(at - labels.begin())).clicked();
    }
    std::string cellName(MonthlyCalendarView& calendar, const platform::CivilDate& day) {
        return uitest::accessibleOf(calendar.cell(calendar.firstCell() + day.day() - 1)).name;
    }
};

TEST_F(ProfileScheduleJourneyTest, ADayMarkedOffInTheSettingsReadsOffThereAndOutToAnotherMember) {
    openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kDemoEmail, kDemoPassword));

    // The me hub's "Edit profile", then its "Schedule" tab.
    ASSERT_NO_FATAL_FAILURE(openTheMeHub());
    dynamic_cast<Gtk::Button*>(mapped("me-edit-profile"))->clicked();
    ASSERT_TRUE(wait([&] { return mapped("profile_settings_tab_Schedule") != nullptr; }));
    dynamic_cast<Gtk::Button*>(mapped("profile_settings_tab_Schedule"))->clicked();
    ScheduleTabContent* tab = nullptr;
    ASSERT_TRUE(wait([&] {
        tab = mappedUnder<ScheduleTabContent>(window.get());
        return tab && tab->state() == ScheduleTabContent::State::data && !tab->busy() && tab->calendar() &&
               !tab->organizations().empty();
    }));
    // A plain working day of the month on show.
    std::optional<platform::CivilDate> day;
    for (const auto& e : tab->monthEntries()) {
        if (e.isOff || e.isException || !e.startTime) continue;
        const auto same = std::count_if(tab->monthEntries().begin(), tab->monthEntries().end(),
                                        [&](const auto& o) { return o.date == e.date; });
        if (same == 1) {
            day = e.date;
            break;
        }
    }
    ASSERT_TRUE(day.has_value());
    MonthlyCalendarView& grid = *tab->calendar();
    EXPECT_EQ(cellName(grid, *day).find(", off"), std::string::npos);
    grid.cell(grid.firstCell() + day->day() - 1).clicked();
    DayDetailsSheet* sheet = nullptr;
    ASSERT_TRUE(wait([&] { return (sheet = mappedUnder<DayDetailsSheet>(window.get())) != nullptr; }));
    ASSERT_NE(sheet->dayOffButton(), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*sheet->dayOffButton()).name, "Mark entire day off");
    sheet->dayOffButton()->clicked();
    ASSERT_TRUE(wait([&] {
        tab = mappedUnder<ScheduleTabContent>(window.get());
        return tab && !tab->busy() && tab->calendar() &&
               cellName(*tab->calendar(), *day).find(", off") != std::string::npos;
    })) << cellName(*tab->calendar(), *day);
    EXPECT_EQ(mappedUnder<DayDetailsSheet>(window.get()), nullptr) << "the sheet closed";

    // Back to the me hub from the settings' own back button.
    Gtk::Button* back = nullptr;
    if (auto* bar = dynamic_cast<Gtk::Container*>(mapped("profile-settings-bar")))
        back = dynamic_cast<Gtk::Button*>(bar->get_children().front());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*back).name, "Back");
    back->clicked();
    ASSERT_TRUE(wait([&] { return router().location() == "/?tab=me"; })) << router().location();
    ASSERT_NO_FATAL_FAILURE(openOwnProfileFromTheMeHub());
    EXPECT_TRUE(profile()->ownProfile()) << router().location();
    ProfileScheduleCalendar* own = nullptr;
    ASSERT_TRUE(wait([&] {
        own = mappedUnder<ProfileScheduleCalendar>(window.get());
        return own && own->state() == ProfileScheduleCalendar::State::data && !own->busy() && own->calendar();
    }));
    EXPECT_NE(cellName(*own->calendar(), *day).find(", off"), std::string::npos) << cellName(*own->calendar(), *day);

    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(wait([&] { return signingOut.isReady() && loginPage() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("grace.liu@quorvane.test", kDemoPassword));
    ASSERT_NO_FATAL_FAILURE(
        openScheduleTabFromThePractice(devserver::demoSpaceId("harbor-family-dental"), devserver::demoMemberId("dana-reyes")));
    ProfileScheduleCalendar* theirs = nullptr;
    ASSERT_TRUE(wait([&] {
        theirs = mappedUnder<ProfileScheduleCalendar>(window.get());
        return theirs && theirs->state() == ProfileScheduleCalendar::State::data && !theirs->busy() &&
               theirs->calendar();
    }));
    EXPECT_NE(cellName(*theirs->calendar(), *day).find(", off"), std::string::npos);
    theirs->calendar()->cell(theirs->calendar()->firstCell() + day->day() - 1).clicked();
    ASSERT_TRUE(wait([&] {
        std::vector<std::string> texts;
        exposedTexts(window.get(), texts);
        return std::find(texts.begin(), texts.end(), "Out") != texts.end();
    }));
    std::vector<std::string> texts;
    exposedTexts(window.get(), texts);
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find("Marked off from calendar"), std::string::npos) << t;
        EXPECT_EQ(t.find("Continuing education course"), std::string::npos) << t;
    }
    saveScreenshot("profile-schedule-out");
}

}  // namespace
