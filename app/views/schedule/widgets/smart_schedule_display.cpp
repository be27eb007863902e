#include "app/views/schedule/widgets/smart_schedule_display.h"

#include <gtkmm/label.h>

#include <array>

#include "app/views/schedule/providers/schedule_providers.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr std::array<const char*, 7> kScheduleDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string scheduleHours(const DayScheduleModel& day) {
    if (day.is24Hours) return "24 hours";
    if (day.openTime && day.closeTime) return *day.openTime + "–" + *day.closeTime;
    return "open";
}

}  // namespace

std::string workScheduleSummary(const WorkScheduleModel& schedule) {
    // Monday first, Sunday last, as a working week reads.
    constexpr std::array<int, 7> order{1, 2, 3, 4, 5, 6, 0};
    std::string out;
    std::size_t i = 0;
    while (i < order.size()) {
        const auto& day = schedule.days[static_cast<std::size_t>(order[i])];
        if (!day || !day->isOpen) {
            ++i;
            continue;
        }
        const std::string hours = scheduleHours(*day);
        std::size_t j = i;
        while (j + 1 < order.size()) {
            const auto& next = schedule.days[static_cast<std::size_t>(order[j + 1])];
            if (!next || !next->isOpen || scheduleHours(*next) != hours) break;
            ++j;
        }
        if (!out.empty()) out += " · ";
        out += kScheduleDays[static_cast<std::size_t>(order[i])];
        if (j > i) out += std::string(j == i + 1 ? ", " : "–") + kScheduleDays[static_cast<std::size_t>(order[j])];
        out += " " + hours;
        i = j + 1;
    }
    return out;
}

SmartScheduleDisplay::SmartScheduleDisplay(platform::ProviderContainer& container, std::string userId,
                                           std::string membershipId, std::optional<WorkScheduleModel> workSchedule,
                                           bool compact)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, compact ? 6 : 8), workSchedule_(std::move(workSchedule)), compact_(compact) {
    set_name("smart-schedule-display");
    set_no_show_all(true);
    const std::string fallback = workSchedule_ ? workScheduleSummary(*workSchedule_) : std::string();
    show(fallback);
    if (userId.empty() || membershipId.empty()) return;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container, schedulePatternsProvider(SchedulePatternsKey{userId, membershipId}),
        [this, alive, fallback](const platform::AsyncValue<std::vector<SchedulePatternModel>>& value) {
            if (!alive) return;
            const auto* patterns = value.valueOrNull();
            std::vector<const SchedulePatternModel*> active;
            if (patterns && !value.hasError())
                for (const auto& p : *patterns)
                    if (p.isActive && !p.daysOfWeek.empty()) active.push_back(&p);
            if (active.empty()) show(fallback);
            else if (active.size() == 1) show(active.front()->summary());
            else show(std::to_string(active.size()) + " schedule patterns");
        });
}

SmartScheduleDisplay::~SmartScheduleDisplay() { lifetime_.end(); }

void SmartScheduleDisplay::show(const std::string& text) {
    if (text == text_ && !get_children().empty()) return;
    const bool changed = text != text_;
    text_ = text;
    for (Gtk::Widget* child : get_children()) remove(*child);
    if (text.empty()) {
        hide();
        if (changed) textChanged_.emit(text_);
        return;
    }
    auto* icon = Gtk::make_managed<MIcon>("calendar_today", compact_ ? 14 : 16);
    icon->get_style_context()->add_class("dim-label");
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Label>(text);
    line->set_xalign(0);
    line->set_line_wrap(true);
    line->get_style_context()->add_class("dim-label");
    if (compact_) line->get_style_context()->add_class("text-body-small");
    pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    Gtk::Box::show();
    if (changed) textChanged_.emit(text_);
}

}  // namespace quorvane
