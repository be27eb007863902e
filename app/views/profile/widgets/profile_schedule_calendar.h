#pragma once
// The "Availability" card of a profile: one month of the member's work
// schedule across their current, active memberships, with an organization
// filter, a colour legend and a read-only sheet of a clicked day. On the
// viewer's own profile the month is computed from each membership's
// patterns and exceptions; on another member's from that member's schedule
// of the month, limited to the memberships the viewer may see, and a day
// off reads "Out". It writes nothing.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/schedule/schedule_pattern.h"
#include "app/views/profile/widgets/schedule_month_parts.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/time/civil_date.h"

namespace quorvane {

class MonthlyCalendarView;

class ProfileScheduleCalendar : public Gtk::Box {
public:
    enum class State { loading, hidden, empty, data };

    // Starts on the month of `today` with no filter.
    ProfileScheduleCalendar(platform::ProviderContainer& container, std::string userId, bool isOwnProfile,
                            platform::CivilDate today);
    ~ProfileScheduleCalendar() override;

    // The read-only details of one day, as its sheet shows them.
    static Gtk::Widget* buildDayInfo(const platform::CivilDate& date, const std::vector<ComputedScheduleEntry>& entries,
                                     bool isOwnProfile);
    // Opens the day's sheet over the window.
    void openDay(const platform::CivilDate& date, const std::vector<ComputedScheduleEntry>& entries);

    State state() const { return state_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& filter() const { return filter_; }
    void setFilter(std::optional<std::string> organizationId);
    const ScheduleOrganizations& organizations() const { return organizations_; }
    const std::vector<ComputedScheduleEntry>& entries() const { return entries_; }
    // The grid while data is shown, else null.
    MonthlyCalendarView* calendar() const { return calendar_; }
    int month() const { return month_; }
    int year() const { return year_; }

private:
    void watchAffiliations();
    void watchMonth();
    void queueRedraw();
    void redraw();
    void showMonth(int month, int year);

    platform::ProviderContainer& container_;
    std::string userId_;
    bool own_;
    platform::CivilDate today_;
    int month_;
    int year_;
    std::optional<std::string> filter_;
    // The memberships that count: loading, failed or held.
    platform::AsyncValue<std::vector<OrganizationMembershipModel>> affiliations_ =
        platform::AsyncValue<std::vector<OrganizationMembershipModel>>::loading();
    std::string viewerId_;
    MembershipScheduleLists ownLists_;
    platform::AsyncValue<MemberScheduleData> monthData_ = platform::AsyncValue<MemberScheduleData>::loading();
    std::vector<platform::ProviderSubscription> subscriptions_;
    platform::ProviderSubscription monthSub_;
    State state_ = State::loading;
    bool busy_ = false;
    ScheduleOrganizations organizations_;
    std::vector<ComputedScheduleEntry> entries_;
    MonthlyCalendarView* calendar_ = nullptr;
    bool redrawQueued_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
