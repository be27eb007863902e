#include "app/views/cbde/calibration/calibration_report_widgets.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

CalibrationFlagBadge::CalibrationFlagBadge() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    get_style_context()->add_class("calibration-flag-badge");
    set_halign(Gtk::ALIGN_START);
    auto* glyph = Gtk::make_managed<MIcon>("outlined_flag", 14);
    a11y::exclude(*glyph);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    label_.set_text("Low agreement");
    label_.get_style_context()->add_class("text-label-small");
    pack_start(label_, Gtk::PACK_SHRINK);
    a11y::setRole(*this, ATK_ROLE_LABEL);
    a11y::setName(*this, "Low agreement");
    show_all_children();
}

CalibrationTrendTable::CalibrationTrendTable(const std::vector<CalibrationTrendPoint>& trend)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("calibration-trend-table");
    get_style_context()->add_class("calibration-trend-table");
    grid_.set_column_spacing(24);
    grid_.set_row_spacing(8);
    grid_.set_border_width(12);
    auto cell = [this](const std::string& text, int column, bool numeric, bool head) {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_xalign(numeric ? 1.0f : 0.0f);
        label->set_halign(numeric ? Gtk::ALIGN_END : Gtk::ALIGN_START);
        label->get_style_context()->add_class(head ? "calibration-trend-heading" : "text-body-small");
        grid_.attach(*label, column, rows_);
    };
    const char* headings[] = {"Closed", "Round", "Exact", "Alpha", "Kappa", "Flagged"};
    for (int c = 0; c < 6; ++c) cell(headings[c], c, c >= 2, true);
    ++rows_;
    for (const CalibrationTrendPoint& p : trend) {
        cell(calibrationShortDate(p.closedAt), 0, false, false);
        cell(p.name, 1, false, false);
        cell(calibrationPct(p.meanPctExact), 2, true, false);
        cell(calibrationStat(p.meanAlpha), 3, true, false);
        cell(calibrationStat(p.meanKappa), 4, true, false);
        cell(std::to_string(p.flaggedCount), 5, true, false);
        ++rows_;
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_propagate_natural_height(true);
    scroller->add(grid_);
    pack_start(*scroller, Gtk::PACK_SHRINK);
    show_all_children();
}

std::vector<std::vector<std::string>> CalibrationTrendTable::cells() const {
    std::vector<std::vector<std::string>> out(static_cast<std::size_t>(rows_), std::vector<std::string>(6));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < 6; ++c)
            if (auto* label = dynamic_cast<const Gtk::Label*>(const_cast<Gtk::Grid&>(grid_).get_child_at(c, r)))
                out[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = label->get_text();
    return out;
}

}  // namespace quorvane
