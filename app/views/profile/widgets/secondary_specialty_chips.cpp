#include "app/views/profile/widgets/secondary_specialty_chips.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>

#include "app/views/profile/widgets/specialty_picker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

std::string SecondarySpecialtyChips::chipKey(JobPosition position) {
    return "secondarySpecialtyChips." + std::string(position.name());
}

std::vector<JobPosition> SecondarySpecialtyChips::offered(const std::optional<JobPosition>& primary) {
    std::vector<JobPosition> out;
    for (JobPosition p : JobPosition::displaySpecialties())
        if (!primary || p != *primary) out.push_back(p);
    return out;
}

std::vector<JobPosition> SecondarySpecialtyChips::toggled(const std::vector<JobPosition>& selected,
                                                          JobPosition position) {
    std::vector<JobPosition> next = selected;
    if (std::find(next.begin(), next.end(), position) != next.end())
        std::erase_if(next, [&](JobPosition p) { return p == position; });
    else
        next.push_back(position);
    return next;
}

SecondarySpecialtyChips::SecondarySpecialtyChips(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), params_(std::move(params)) {
    set_name("secondary-specialty-chips");
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<span weight=\"500\">Also list (up to 3)</span>");
    title->set_xalign(0);
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* wrap = Gtk::make_managed<Gtk::FlowBox>();
    wrap->set_selection_mode(Gtk::SELECTION_NONE);
    wrap->set_column_spacing(6);
    wrap->set_row_spacing(2);
    wrap->set_max_children_per_line(14);
    pack_start(*wrap, Gtk::PACK_SHRINK);
    const std::vector<JobPosition> npi = SpecialtyPicker::npiSpecialties(params_.npiTaxonomies);
    const bool atCap = params_.selected.size() >= kMaxSelected;
    for (JobPosition p : offered(params_.primarySpecialty)) {
        const bool selected =
            std::find(params_.selected.begin(), params_.selected.end(), p) != params_.selected.end();
        const bool onRecord = std::find(npi.begin(), npi.end(), p) != npi.end();
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>();
        chip->set_name(chipKey(p));
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        if (onRecord) {
            auto* mark = Gtk::make_managed<MIcon>("verified", 16);
            a11y::setName(*mark, "on your NPI record");
            row->pack_start(*mark, Gtk::PACK_SHRINK);
        }
        row->pack_start(*Gtk::make_managed<Gtk::Label>(std::string(p.label())), Gtk::PACK_SHRINK);
        chip->add(*row);
        chip->set_active(selected);
        chip->set_tooltip_text(onRecord ? "On your NPI record" : "Self-reported");
        chip->set_sensitive(selected || !atCap);
        chip->get_style_context()->add_class("filter-chip");
        a11y::setName(*chip, std::string(p.label()));
        chip->signal_toggled().connect([this, p] {
            if (params_.onChanged) params_.onChanged(toggled(params_.selected, p));
        });
        wrap->add(*chip);
        chips_.emplace_back(p, chip);
    }
}

Gtk::ToggleButton* SecondarySpecialtyChips::chip(JobPosition position) const {
    for (const auto& [p, c] : chips_)
        if (p == position) return c;
    return nullptr;
}

}  // namespace quorvane
