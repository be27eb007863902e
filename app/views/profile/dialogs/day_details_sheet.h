#pragma once
// One day of the member's schedule from the Schedule tab: where they work
// (a tile per working entry) and which memberships are off, with the quick
// changes of that day (the whole day off, one entry off, other hours), the
// day and week swaps between memberships, and the way into each
// membership's advanced editor. Every change is a dated exception of one
// membership; the sheet works on the lists the tab has loaded and fetches
// nothing itself.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/models/schedule/schedule_pattern.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/time/civil_date.h"
#include "platform/time/time_of_day.h"
#include "platform/ui/pickers.h"

namespace Gtk {
class Button;
class Spinner;
}  // namespace Gtk

namespace quorvane {

struct DayDetailsInput {
    platform::CivilDate date;
    // The day's entries as the calendar shows them (its filter applied).
    std::vector<ComputedScheduleEntry> entries;
    // Every loaded exception and pattern of every membership, unfiltered.
    std::vector<ScheduleExceptionModel> exceptions;
    std::vector<OrganizationMembershipModel> memberships;
    std::vector<SchedulePatternModel> patterns;
    std::string userId;
    // The tab's reload of every list the sheet was built from.
    std::function<void()> onChanged;
    // Opens a membership's advanced editor once the sheet has closed.
    std::function<void(const OrganizationMembershipModel&)> onAdvanced;
};

// An organization the loaded patterns name, with the membership of its
// first pattern.
struct SchedulePatternOrganization {
    std::string membershipId;
    std::string orgId;
    std::string orgName;
    bool operator==(const SchedulePatternOrganization&) const = default;
};
// In the patterns' order, each organization once.
std::vector<SchedulePatternOrganization> patternOrganizations(const std::vector<SchedulePatternModel>& patterns);

// Monday to Sunday of the week that holds `date`.
std::vector<platform::CivilDate> weekDatesOf(const platform::CivilDate& date);
// "09:05" of "9:5:00" or "Time(9:05)"; the trimmed text when it has no ":".
std::string cleanScheduleTime(std::string_view text);
// "1:30 PM" of "13:30"; the cleaned text when it does not read.
std::string displayScheduleTime(std::string_view text);
// "08:00".
std::string twentyFourHourTime(platform::TimeOfDay time);

// What a swap dialog offers.
struct SwapOffer {
    bool week = false;
    platform::CivilDate date;
    // "12/29 – 1/2" for a week.
    std::string weekRange;
    std::optional<SchedulePatternOrganization> current;
    std::vector<SchedulePatternOrganization> candidates;
    // Each candidate's hours or summary, empty for none.
    std::vector<std::string> lines;
};
// What the week swap asks the member to confirm.
struct SwapConfirmation {
    std::string weekRange;
    std::string removing;  // the current organization, or "current schedule"
    std::string adding;
    std::string summary;
};

class DayDetailsSheet : public Gtk::Box {
public:
    // `close` dismisses the sheet; `container` outlives it.
    DayDetailsSheet(platform::ProviderContainer& container, DayDetailsInput input, std::function<void()> close);
    ~DayDetailsSheet() override;

    // The sheet over the window of `from`, opening at half its height.
    static void show(Gtk::Widget& from, platform::ProviderContainer& container, DayDetailsInput input);

    platform::Future<void> quickDayOff();
    // On the tile's own entry.
    platform::Future<void> markEntryOff(ComputedScheduleEntry entry);
    platform::Future<void> quickChangeHours(ComputedScheduleEntry entry);
    platform::Future<void> swapDay();
    platform::Future<void> swapWeek();

    bool busy() const { return busy_; }
    const std::string& lastMessage() const { return lastMessage_; }
    bool lastMessageWasError() const { return lastError_; }
    // The tiles' entries in the order shown, and their buttons.
    const std::vector<ComputedScheduleEntry>& workingEntries() const { return working_; }
    Gtk::Button& changeHoursButton(std::size_t tile) const { return *changeHours_.at(tile); }
    Gtk::Button& markOffButton(std::size_t tile) const { return *markOff_.at(tile); }
    Gtk::Button* dayOffButton() const { return dayOff_; }
    Gtk::Button* swapDayButton() const { return swapDay_; }
    Gtk::Button* swapWeekButton() const { return swapWeek_; }

    // Seams for tests: the pickers and dialogs the sheet opens.
    using TimePicker =
        std::function<platform::Future<std::optional<platform::TimeOfDay>>(Gtk::Widget&, platform::TimePickerOptions)>;
    using SwapChooser =
        std::function<platform::Future<std::optional<SchedulePatternOrganization>>(Gtk::Widget&, SwapOffer)>;
    using SwapConfirmer = std::function<platform::Future<bool>(Gtk::Widget&, SwapConfirmation)>;
    void setTimePicker(TimePicker picker) { pickTime_ = std::move(picker); }
    void setSwapChooser(SwapChooser chooser) { chooseSwap_ = std::move(chooser); }
    void setSwapConfirmer(SwapConfirmer confirmer) { confirmSwap_ = std::move(confirmer); }

    // The real dialogs.
    static platform::Future<std::optional<SchedulePatternOrganization>> showSwapChoice(Gtk::Widget& from,
                                                                                       SwapOffer offer);
    static platform::Future<bool> showSwapConfirmation(Gtk::Widget& from, SwapConfirmation confirmation);

    // One exception write of an action.
    struct Write;

private:
    void build();
    void setBusy(bool busy);
    void notice(const std::string& text, bool error);
    // Sends the writes one at a time; on a failure logs it under `tag`,
    // shows `fallback` and still has the tab reload what went through.
    // `written` hears of each write that went through, by its index.
    platform::Future<bool> run(std::vector<Write> writes, std::string tag, std::string fallback,
                               std::function<void(std::size_t)> written = {});
    bool sameMember() const;
    // A start and then an end time from the picker; none once either is
    // cancelled or the sheet has gone.
    platform::Future<std::optional<std::pair<platform::TimeOfDay, platform::TimeOfDay>>> pickHours(
        platform::TimeOfDay initialStart, std::string startHelp, platform::TimeOfDay initialEnd, std::string endHelp);
    std::string resolveOrgName(const ComputedScheduleEntry& entry) const;
    Gtk::Widget* workingTile(const ComputedScheduleEntry& entry, std::size_t index);
    Gtk::Widget* offTile(const ComputedScheduleEntry& entry);
    Gtk::Widget* advancedControls();
    platform::Future<void> executeWeekSwap(const std::string& from, const std::string& to,
                                           const std::vector<ComputedScheduleEntry>& week);

    platform::ProviderContainer& container_;
    DayDetailsInput input_;
    std::function<void()> close_;
    std::vector<ComputedScheduleEntry> working_;
    std::vector<ComputedScheduleEntry> off_;
    bool busy_ = false;
    std::string lastMessage_;
    bool lastError_ = false;
    TimePicker pickTime_;
    SwapChooser chooseSwap_;
    SwapConfirmer confirmSwap_;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Box* list_ = nullptr;
    std::vector<Gtk::Button*> changeHours_;
    std::vector<Gtk::Button*> markOff_;
    Gtk::Button* dayOff_ = nullptr;
    Gtk::Button* swapDay_ = nullptr;
    Gtk::Button* swapWeek_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
