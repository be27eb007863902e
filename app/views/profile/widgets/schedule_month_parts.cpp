#include "app/views/profile/widgets/schedule_month_parts.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <glibmm/main.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "app/models/schedule/schedule_computer.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "app/views/schedule/widgets/consolidated_schedule_view.h"
#include "app/views/schedule/widgets/monthly_calendar_view.h"
#include "platform/async/lifetime.h"
#include "platform/state/providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

namespace {

constexpr std::array<const char*, 7> kWeekdays{"Monday", "Tuesday", "Wednesday", "Thursday",
                                               "Friday", "Saturday", "Sunday"};
constexpr std::array<const char*, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};

std::string twelveHour(platform::TimeOfDay t) {
    const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, t.minute, t.hour < 12 ? "AM" : "PM");
    return text;
}

}  // namespace

std::vector<ComputedScheduleEntry> computeProfileMonth(int month, int year,
                                                       const std::vector<SchedulePatternModel>& patterns,
                                                       const std::vector<ScheduleExceptionModel>& exceptions,
                                                       const std::optional<std::string>& organizationFilter) {
    std::vector<SchedulePatternModel> shown;
    for (const auto& p : patterns)
        if (!organizationFilter || p.organizationId == organizationFilter) shown.push_back(p);
    const platform::CivilDate first(year, month, 1);
    const platform::CivilDate last(year, month, platform::CivilDate::daysInMonth(year, month));
    std::vector<ComputedScheduleEntry> entries = ScheduleComputer{}.computeSchedule(first, last, shown, exceptions);
    std::map<std::string, std::pair<std::string, std::string>> organizationOf;
    for (const auto& p : patterns)
        if (p.organizationId && p.organizationName)
            organizationOf[p.membershipId] = {*p.organizationId, *p.organizationName};
    for (auto& e : entries) {
        if (e.organizationId && e.organizationName) continue;
        auto found = organizationOf.find(e.membershipId);
        if (found == organizationOf.end()) continue;
        e.organizationId = found->second.first;
        e.organizationName = found->second.second;
    }
    return entries;
}

std::string scheduleDateLabel(const platform::CivilDate& date) {
    return std::string(kWeekdays.at(static_cast<std::size_t>(date.weekday() - 1))) + ", " +
           kMonths.at(static_cast<std::size_t>(date.month() - 1)) + " " + std::to_string(date.day());
}

std::string scheduleShortDate(const platform::CivilDate& date) {
    return std::to_string(date.month()) + "/" + std::to_string(date.day());
}

std::string twelveHourRange(const std::optional<std::string>& start, const std::optional<std::string>& end) {
    const auto from = start ? parseScheduleTime(*start) : std::nullopt;
    const auto until = end ? parseScheduleTime(*end) : std::nullopt;
    if (from && until) return twelveHour(*from) + " - " + twelveHour(*until);
    return start.value_or("") + " - " + end.value_or("");
}

bool isWorkingEntry(const ComputedScheduleEntry& entry) { return !entry.isOff && entry.startTime && entry.endTime; }

void paintScheduleColor(Gtk::Widget& widget, std::uint32_t rgb, double alpha, bool text) {
    char css[128];
    std::snprintf(css, sizeof css, "* { %s: rgba(%u, %u, %u, %.2f); }", text ? "color" : "background-color",
                  (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, alpha);
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

Gtk::Label* scheduleText(const std::string& value, const char* cssClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(value);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

void packScheduleMonth(Gtk::Box& into, Gtk::Widget& calendar, int spacing, bool busy, const std::string& busyName,
                       const ScheduleOrganizations& organizations) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
    card->get_style_context()->add_class("schedule-section-card");
    if (busy) {
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->pulse();
        a11y::setName(*bar, busyName);
        card->pack_start(*bar, Gtk::PACK_SHRINK);
    }
    card->pack_start(calendar, Gtk::PACK_SHRINK);
    into.pack_start(*card, Gtk::PACK_SHRINK);
    if (!organizations.empty()) into.pack_start(*organizationLegend(organizations), Gtk::PACK_SHRINK);
}

void queueScheduleRedraw(bool& queued, const platform::WidgetLifetime& lifetime, std::function<void()> redraw) {
    if (queued) return;
    queued = true;
    auto alive = lifetime.token();
    Glib::signal_idle().connect_once([&queued, alive, redraw = std::move(redraw)] {
        if (!alive) return;
        queued = false;
        redraw();
    });
}

Gtk::Widget* organizationFilterChips(const ScheduleOrganizations& organizations,
                                     const std::optional<std::string>& selected,
                                     std::function<void(std::optional<std::string>)> onPick) {
    if (organizations.size() < 2) return nullptr;
    std::vector<platform::ChoiceOption> options{{"", "All"}};
    for (const auto& [id, name] : organizations) options.push_back({id, name});
    auto* chips = Gtk::make_managed<platform::ChoiceChips>(platform::ChoiceChips::Params{
        .options = options,
        .selected = selected.value_or(""),
        .allowClear = false,
        .accessibleName = "Filter by organization",
        .onChanged =
            [onPick](const std::optional<std::string>& picked) {
                if (!picked || !onPick) return;
                const std::optional<std::string> filter =
                    picked->empty() ? std::nullopt : std::optional<std::string>(*picked);
                // Deferred: the host rebuilds the chips when it redraws.
                Glib::signal_idle().connect_once([onPick, filter] { onPick(filter); });
            },
    });
    // The chips wrap onto more lines in a narrow window.
    chips->set_name("schedule-organization-filter");
    chips->set_valign(Gtk::ALIGN_START);
    return chips;
}

Gtk::Widget* organizationLegend(const ScheduleOrganizations& organizations) {
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_name("schedule-legend");
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_max_children_per_line(8);
    flow->set_can_focus(false);
    for (const auto& [id, name] : organizations) {
        auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        item->set_name("schedule-legend-item");
        auto* square = Gtk::make_managed<Gtk::Box>();
        square->set_size_request(12, 12);
        square->set_valign(Gtk::ALIGN_CENTER);
        square->get_style_context()->add_class("schedule-legend-square");
        paintScheduleColor(*square, MonthlyCalendarView::colorForId(id), 1.0);
        item->pack_start(*square, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>(name);
        label->get_style_context()->add_class("schedule-row-subtitle");
        item->pack_start(*label, Gtk::PACK_SHRINK);
        flow->add(*item);
    }
    return flow;
}

struct MembershipScheduleLists::Watch {
    platform::AsyncValue<std::vector<SchedulePatternModel>> patterns =
        platform::AsyncValue<std::vector<SchedulePatternModel>>::loading();
    platform::AsyncValue<std::vector<ScheduleExceptionModel>> exceptions =
        platform::AsyncValue<std::vector<ScheduleExceptionModel>>::loading();
    platform::ProviderSubscription patternsSub;
    platform::ProviderSubscription exceptionsSub;
};

MembershipScheduleLists::MembershipScheduleLists(platform::ProviderContainer& container, std::function<void()> changed)
    : container_(container), changed_(std::move(changed)) {}

MembershipScheduleLists::~MembershipScheduleLists() { clear(); }

void MembershipScheduleLists::clear() {
    for (auto& w : watches_) {
        w->patternsSub.close();
        w->exceptionsSub.close();
    }
    watches_.clear();
    ids_.clear();
}

void MembershipScheduleLists::setMemberships(const std::string& userId,
                                             const std::vector<OrganizationMembershipModel>& memberships) {
    std::vector<std::string> ids;
    for (const auto& m : memberships) ids.push_back(m.id);
    if (userId == userId_ && ids == ids_) return;
    clear();
    userId_ = userId;
    ids_ = ids;
    if (userId.empty()) return;
    quiet_ = true;
    for (const std::string& id : ids) {
        auto watch = std::make_unique<Watch>();
        Watch* w = watch.get();
        const SchedulePatternsKey key{userId, id};
        w->patternsSub = platform::listen(
            container_, schedulePatternsProvider(key),
            [this, w](const auto*, const auto& next) {
                w->patterns = next;
                if (!quiet_ && changed_) changed_();
            },
            true);
        w->exceptionsSub = platform::listen(
            container_, scheduleExceptionsProvider(key),
            [this, w](const auto*, const auto& next) {
                w->exceptions = next;
                if (!quiet_ && changed_) changed_();
            },
            true);
        watches_.push_back(std::move(watch));
    }
    quiet_ = false;
}

std::vector<SchedulePatternModel> MembershipScheduleLists::patterns() const {
    std::vector<SchedulePatternModel> out;
    for (const auto& w : watches_)
        if (const auto* held = w->patterns.valueOrNull()) out.insert(out.end(), held->begin(), held->end());
    return out;
}

std::vector<ScheduleExceptionModel> MembershipScheduleLists::exceptions() const {
    std::vector<ScheduleExceptionModel> out;
    for (const auto& w : watches_)
        if (const auto* held = w->exceptions.valueOrNull()) out.insert(out.end(), held->begin(), held->end());
    return out;
}

bool MembershipScheduleLists::loading() const {
    return std::any_of(watches_.begin(), watches_.end(),
                       [](const auto& w) { return w->patterns.isLoading() || w->exceptions.isLoading(); });
}

}  // namespace quorvane
