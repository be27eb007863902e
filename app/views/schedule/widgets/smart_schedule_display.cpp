#include "app/views/schedule/widgets/smart_schedule_display.h"

#include <gtkmm/label.h>

#include "app/views/schedule/providers/schedule_providers.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

SmartScheduleDisplay::SmartScheduleDisplay(platform::ProviderContainer& container, std::string userId,
                                           std::string membershipId, std::optional<WorkScheduleModel> workSchedule,
                                           bool compact)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), workSchedule_(std::move(workSchedule)), compact_(compact) {
    set_name("smart-schedule-display");
    set_no_show_all(true);
    showStoredWeek();
    // Without both ids there is no affiliation to ask about.
    if (userId.empty() || membershipId.empty()) return;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container, schedulePatternsProvider(SchedulePatternsKey{std::move(userId), std::move(membershipId)}),
        [this, alive](const platform::AsyncValue<std::vector<SchedulePatternModel>>& value) {
            if (!alive) return;
            const auto* patterns = value.valueOrNull();
            std::vector<const SchedulePatternModel*> usable;
            // Until the first list arrives and after a failure the stored
            // week stands in; a reload keeps the last list meanwhile.
            if (patterns && !value.hasError())
                for (const auto& p : *patterns)
                    if (p.isActive && !p.days.empty()) usable.push_back(&p);
            if (usable.empty()) showStoredWeek();
            else if (usable.size() == 1) showPatterns(usable.front()->scheduleSummary());
            else showPatterns(std::to_string(usable.size()) + " schedule patterns");
        });
}

SmartScheduleDisplay::~SmartScheduleDisplay() { lifetime_.end(); }

void SmartScheduleDisplay::showStoredWeek() {
    if (built_ && !patterns_) return;
    patterns_ = false;
    auto* week = Gtk::make_managed<WorkScheduleDisplay>(workSchedule_, compact_);
    replaceChild(*week, week->text());
}

void SmartScheduleDisplay::showPatterns(const std::string& summary) {
    if (built_ && patterns_ && summary == text_) return;
    patterns_ = true;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, compact_ ? 6 : 8);
    row->set_halign(Gtk::ALIGN_START);
    auto* icon = Gtk::make_managed<MIcon>("calendar_month", compact_ ? 14 : 16);
    icon->get_style_context()->add_class("primary-tint");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Label>(summary);
    line->set_xalign(0);
    line->set_single_line_mode(true);
    line->set_ellipsize(Pango::ELLIPSIZE_END);
    line->get_style_context()->add_class("dim-label");
    line->get_style_context()->add_class(compact_ ? "text-body-small" : "text-body-medium");
    row->pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
    row->show_all();
    replaceChild(*row, summary);
}

void SmartScheduleDisplay::replaceChild(Gtk::Widget& child, const std::string& text) {
    built_ = true;
    for (Gtk::Widget* old : get_children()) remove(*old);
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    const bool changed = text != text_;
    text_ = text;
    if (text_.empty()) hide();
    else show();
    if (changed) textChanged_.emit(text_);
}

}  // namespace quorvane
