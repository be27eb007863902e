#include "app/views/schedule/widgets/work_schedule_display.h"

#include <gtkmm/label.h>

#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {
constexpr const char* kNoSchedule = "No schedule set";
}  // namespace

std::string workScheduleLine(const std::optional<WorkScheduleModel>& schedule, bool compact) {
    if (schedule && schedule->hasAnyWorkDays()) return schedule->isVisible ? schedule->compactDisplayString() : "";
    return compact ? "" : kNoSchedule;
}

WorkScheduleDisplay::WorkScheduleDisplay(const std::optional<WorkScheduleModel>& schedule, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, compact ? 6 : 8), text_(workScheduleLine(schedule, compact)) {
    set_name("work-schedule-display");
    set_halign(Gtk::ALIGN_START);
    set_no_show_all(true);
    if (text_.empty()) {
        hide();
        return;
    }
    empty_ = !(schedule && schedule->hasAnyWorkDays());
    auto* icon = Gtk::make_managed<MIcon>(empty_ ? "schedule_outlined" : "schedule", compact ? 14 : 16);
    auto* line = Gtk::make_managed<Gtk::Label>(text_);
    line->set_xalign(0);
    line->set_single_line_mode(true);
    line->set_ellipsize(Pango::ELLIPSIZE_END);
    if (empty_) {
        icon->get_style_context()->add_class("work-schedule-empty-icon");
        line->get_style_context()->add_class("work-schedule-empty");
    } else {
        icon->get_style_context()->add_class("dim-label");
        line->get_style_context()->add_class("dim-label");
        line->get_style_context()->add_class(compact ? "text-body-small" : "text-body-medium");
    }
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    show();
}

}  // namespace quorvane
