#include "app/views/schedule/widgets/smart_schedule_display.h"

#include <gtkmm/label.h>

#include "app/views/schedule/providers/schedule_providers.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {
constexpr const char* kClock = "schedule";
constexpr const char* kCalendar = "calendar_month";
}  // namespace

std::string workScheduleLine(const std::optional<WorkScheduleModel>& schedule, bool compact) {
    if (schedule && schedule->hasAnyWorkDays()) return schedule->isVisible ? schedule->compactDisplayString() : "";
    return compact ? "" : "No schedule set";
}

SmartScheduleDisplay::SmartScheduleDisplay(platform::ProviderContainer& container, std::string userId,
                                           std::string membershipId, std::optional<WorkScheduleModel> workSchedule,
                                           bool compact)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, compact ? 6 : 8), workSchedule_(std::move(workSchedule)), compact_(compact) {
    set_name("smart-schedule-display");
    set_no_show_all(true);
    const std::string fallback = workScheduleLine(workSchedule_, compact_);
    show(fallback, kClock);
    // Without both ids there is no affiliation to ask about.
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
                    if (p.isActive && !p.days.empty()) active.push_back(&p);
            if (active.empty()) show(fallback, kClock);
            else if (active.size() == 1) show(active.front()->scheduleSummary(), kCalendar);
            else show(std::to_string(active.size()) + " schedule patterns", kCalendar);
        });
}

SmartScheduleDisplay::~SmartScheduleDisplay() { lifetime_.end(); }

void SmartScheduleDisplay::show(const std::string& text, const char* iconName) {
    if (text == text_ && !get_children().empty()) return;
    const bool changed = text != text_;
    text_ = text;
    for (Gtk::Widget* child : get_children()) remove(*child);
    if (text.empty()) {
        hide();
        if (changed) textChanged_.emit(text_);
        return;
    }
    auto* icon = Gtk::make_managed<MIcon>(iconName, compact_ ? 14 : 16);
    icon->get_style_context()->add_class("dim-label");
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Label>(text);
    line->set_xalign(0);
    line->set_single_line_mode(true);
    line->set_ellipsize(Pango::ELLIPSIZE_END);
    line->get_style_context()->add_class("dim-label");
    if (compact_) line->get_style_context()->add_class("text-body-small");
    pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    Gtk::Box::show();
    if (changed) textChanged_.emit(text_);
}

}  // namespace quorvane
