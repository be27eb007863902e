#pragma once
// What the profile's schedule views share: the month computed from several
// memberships' patterns and exceptions, the lists those come from, the
// organization filter chips and colour legend, and the texts of dates and
// times they show.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/schedule/schedule_pattern.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/time/civil_date.h"
#include "platform/time/time_of_day.h"

namespace quorvane {

using ScheduleOrganizations = std::vector<std::pair<std::string, std::string>>;

// The month's days from `patterns` (only the filter's organization when one
// is set) and every exception; an entry without an organization takes the
// one its membership's patterns carry, the last pattern winning.
std::vector<ComputedScheduleEntry> computeProfileMonth(int month, int year,
                                                       const std::vector<SchedulePatternModel>& patterns,
                                                       const std::vector<ScheduleExceptionModel>& exceptions,
                                                       const std::optional<std::string>& organizationFilter);

// "Monday, January 5".
std::string scheduleDateLabel(const platform::CivilDate& date);
// "1/5".
std::string scheduleShortDate(const platform::CivilDate& date);
// 12-hour "9:00 AM - 5:30 PM" when both read, else the two texts as given.
std::string twelveHourRange(const std::optional<std::string>& start, const std::optional<std::string>& end);

// Working: not off with both times; off: off.
bool isWorkingEntry(const ComputedScheduleEntry& entry);

// The "All" chip and one per organization with its colour dot; `onPick`
// gets none for "All". Null with fewer than two organizations.
Gtk::Widget* organizationFilterChips(const ScheduleOrganizations& organizations,
                                     const std::optional<std::string>& selected,
                                     std::function<void(std::optional<std::string>)> onPick);
// One square in its colour and the name per organization.
Gtk::Widget* organizationLegend(const ScheduleOrganizations& organizations);
// Paints `widget`'s background (or text) in an organization colour.
void paintScheduleColor(Gtk::Widget& widget, std::uint32_t rgb, double alpha, bool text = false);

// A left-aligned wrapping label, with `cssClass` when given.
Gtk::Label* scheduleText(const std::string& value, const char* cssClass = nullptr);
// Packs the month grid into `into` in a card `spacing` apart, under a
// pulsing bar named `busyName` while `busy`, and the organizations' legend
// after it when there are any.
void packScheduleMonth(Gtk::Box& into, Gtk::Widget& calendar, int spacing, bool busy, const std::string& busyName,
                       const ScheduleOrganizations& organizations);
// Runs `redraw` on a later idle turn, once however often it is queued
// before then and never after `lifetime` ends: never inside a handler of a
// widget the redraw replaces.
void queueScheduleRedraw(bool& queued, const platform::WidgetLifetime& lifetime, std::function<void()> redraw);

// The patterns and exceptions of each of a member's memberships, as the
// shared keyed lists hold them: a list still loading or failed adds nothing,
// one reloading adds what it held.
class MembershipScheduleLists {
public:
    // `changed` runs after any list changes, never during setMemberships.
    MembershipScheduleLists(platform::ProviderContainer& container, std::function<void()> changed);
    ~MembershipScheduleLists();
    MembershipScheduleLists(const MembershipScheduleLists&) = delete;
    MembershipScheduleLists& operator=(const MembershipScheduleLists&) = delete;

    // Watches these memberships' lists; the same ids keep their watches.
    void setMemberships(const std::string& userId, const std::vector<OrganizationMembershipModel>& memberships);
    std::vector<SchedulePatternModel> patterns() const;
    std::vector<ScheduleExceptionModel> exceptions() const;
    // While any list is loading, a reload included.
    bool loading() const;
    // Drops every watch.
    void clear();

private:
    struct Watch;
    platform::ProviderContainer& container_;
    std::function<void()> changed_;
    std::string userId_;
    std::vector<std::string> ids_;
    std::vector<std::unique_ptr<Watch>> watches_;
    bool quiet_ = false;
};

}  // namespace quorvane
