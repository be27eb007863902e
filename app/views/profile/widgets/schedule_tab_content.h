#pragma once
// The schedule in the profile: the profile page's Schedule tab, which shows
// the member's "Availability" calendar, and the Schedule tab of the signed-in
// member's profile settings, which shows their own current memberships, the
// month computed from them with an organization filter and legend, one card
// per membership that opens its advanced editor, and a day sheet per day.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/views/profile/widgets/schedule_month_parts.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/time/civil_date.h"

namespace quorvane {

class MonthlyCalendarView;
class ProfileScheduleCalendar;

// The profile page's tab: the member's calendar at most 600 wide in a
// scroll area that always scrolls, so the page's pull-to-refresh works.
class ProfileScheduleTab : public Gtk::ScrolledWindow {
public:
    ProfileScheduleTab(platform::ProviderContainer& container, std::string userId, platform::CivilDate today);
    ProfileScheduleCalendar& calendar() const { return *calendar_; }
    bool isOwnProfile() const { return own_; }

private:
    ProfileScheduleCalendar* calendar_ = nullptr;
    bool own_ = false;
};

class ScheduleTabContent : public Gtk::Box {
public:
    enum class State { loading, failed, empty, data };

    // Starts on the month of `today` with no filter.
    ScheduleTabContent(platform::ProviderContainer& container, platform::CivilDate today);
    ~ScheduleTabContent() override;

    // Reloads every membership's patterns and exceptions, then the
    // memberships: what a change in the day sheet needs.
    void invalidateAll();
    // The day's sheet, as a click on the day opens it.
    void openDay(const platform::CivilDate& date, const std::vector<ComputedScheduleEntry>& entries);
    // A membership's advanced editor, as its card opens it; reloads its
    // patterns and the memberships when it closes with "Done", and answers
    // whether it did.
    platform::Future<bool> openScheduleDialog(OrganizationMembershipModel membership);

    State state() const { return state_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& filter() const { return filter_; }
    void setFilter(std::optional<std::string> organizationId);
    const ScheduleOrganizations& organizations() const { return organizations_; }
    const std::vector<ComputedScheduleEntry>& monthEntries() const { return entries_; }
    const std::vector<OrganizationMembershipModel>& affiliations() const { return affiliations_; }
    bool hintShown() const { return hintShown_; }
    MonthlyCalendarView* calendar() const { return calendar_; }
    int month() const { return month_; }
    int year() const { return year_; }

private:
    // The editor as the day sheet opens it: "Done" reloads every list.
    platform::Future<void> openFromSheet(OrganizationMembershipModel membership);
    void queueRedraw();
    void redraw();
    Gtk::Widget* membershipCard(const OrganizationMembershipModel& membership);

    platform::ProviderContainer& container_;
    platform::CivilDate today_;
    int month_;
    int year_;
    std::optional<std::string> filter_;
    std::string memberId_;
    platform::AsyncValue<std::vector<OrganizationMembershipModel>> memberships_ =
        platform::AsyncValue<std::vector<OrganizationMembershipModel>>::loading();
    std::vector<OrganizationMembershipModel> affiliations_;
    MembershipScheduleLists lists_;
    State state_ = State::loading;
    bool busy_ = false;
    bool hintShown_ = false;
    bool redrawQueued_ = false;
    ScheduleOrganizations organizations_;
    std::vector<ComputedScheduleEntry> entries_;
    MonthlyCalendarView* calendar_ = nullptr;
    std::vector<platform::ProviderSubscription> subscriptions_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
