#include "app/widgets/interests/dental_interests_selector.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>

#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

std::vector<DentalInterest> toggleDentalInterest(const std::vector<DentalInterest>& selection,
                                                 DentalInterest interest) {
    std::vector<DentalInterest> copy = selection;
    auto it = std::find(copy.begin(), copy.end(), interest);
    if (it != copy.end()) copy.erase(it);
    else copy.push_back(interest);
    return copy;
}

DentalInterestsSelector::DentalInterestsSelector(std::vector<DentalInterest> selection, OnChanged onChanged,
                                                 std::string title, std::string subtitle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      selection_(std::move(selection)),
      onChanged_(std::move(onChanged)),
      chips_(DentalInterest::count, nullptr) {
    ensureProfilePickerStyles();
    set_name("dental_interests_selector");
    get_style_context()->add_class("profile-picker-box");
    if (!title.empty()) pack_start(*profilePickerLine(title, "profile-picker-heading"), Gtk::PACK_SHRINK);
    if (!subtitle.empty()) pack_start(*profilePickerLine(subtitle, "profile-picker-muted"), Gtk::PACK_SHRINK);
    for (const auto& [heading, interests] : categorizedInterests()) {
        auto* head = profilePickerLine(std::string(heading), "interest-group-heading");
        a11y::setRole(*head, ATK_ROLE_HEADING);
        pack_start(*head, Gtk::PACK_SHRINK);
        auto* flow = Gtk::make_managed<Gtk::FlowBox>();
        flow->set_selection_mode(Gtk::SELECTION_NONE);
        flow->set_row_spacing(8);
        flow->set_column_spacing(8);
        flow->set_homogeneous(false);
        flow->set_max_children_per_line(12);
        for (DentalInterest interest : interests) {
            auto* chip = Gtk::make_managed<Gtk::ToggleButton>(std::string(interest.label()));
            chip->get_style_context()->add_class("interest-chip");
            chip->set_image_position(Gtk::POS_LEFT);
            a11y::setKey(*chip, "interest_chip_" + std::string(interest.name()));
            chip->signal_toggled().connect([this, interest] {
                if (refreshing_) return;
                auto next = toggleDentalInterest(selection_, interest);
                // The owner decides; until it passes a new selection the
                // chips show the one they were given.
                refresh();
                if (onChanged_) onChanged_(std::move(next));
            });
            chips_[static_cast<std::size_t>(interest.index())] = chip;
            flow->add(*chip);
            // Tab stops on the chip, not on the unnamed cell around it.
            if (Gtk::Widget* cell = chip->get_parent()) cell->set_can_focus(false);
        }
        pack_start(*flow, Gtk::PACK_SHRINK);
    }
    show_all();
    refresh();
}

void DentalInterestsSelector::setSelection(std::vector<DentalInterest> selection) {
    selection_ = std::move(selection);
    refresh();
}

Gtk::ToggleButton* DentalInterestsSelector::chip(DentalInterest interest) const {
    return chips_[static_cast<std::size_t>(interest.index())];
}

void DentalInterestsSelector::refresh() {
    refreshing_ = true;
    for (DentalInterest interest : DentalInterest::values()) {
        Gtk::ToggleButton* c = chip(interest);
        const bool on = std::find(selection_.begin(), selection_.end(), interest) != selection_.end();
        c->set_active(on);
        if (on) {
            c->get_style_context()->add_class("selected");
            c->set_label("✓ " + std::string(interest.label()));
        } else {
            c->get_style_context()->remove_class("selected");
            c->set_label(std::string(interest.label()));
        }
        a11y::setName(*c, std::string(interest.label()));
    }
    refreshing_ = false;
}

}  // namespace quorvane
