#include "app/views/admin/spaces/space_filter_chips.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

const std::vector<SpaceTemplateEntry>& spaceTemplateTable() {
    static const std::vector<SpaceTemplateEntry> table{
        {"dental_school", "Dental School", "school"},
        {"dso", "DSO", "apartment"},
        {"private_practice", "Private Practice", "local_hospital"},
        {"specialty_association", "Specialty Association", "groups"},
        {"study_club", "Study Club", "menu_book"},
        {"dental_staffing", "Dental Staffing", "work"},
        {"org_root", "Organization (Generic)", "business"},
    };
    return table;
}

std::string spaceTemplateLabel(const std::string& id) {
    for (const auto& t : spaceTemplateTable())
        if (id == t.id) return t.label;
    return id;
}

platform::SelectableButton* adminFilterChip(const std::string& label, const std::string& icon, const std::string& name,
                                            bool selected, std::function<void(bool)> onTap) {
    auto* chip = Gtk::make_managed<platform::SelectableButton>(platform::SelectableButton::Params{
        .label = label, .selected = selected, .onTap = std::move(onTap)});
    chip->set_name(name);
    chip->get_style_context()->add_class("admin-space-filter-chip");
    // The chip's face is its own row: the icon goes in front of its label.
    if (auto* row = dynamic_cast<Gtk::Box*>(chip->get_child())) {
        auto* glyph = Gtk::make_managed<MIcon>(icon, 16);
        a11y::exclude(*glyph);
        row->pack_start(*glyph, Gtk::PACK_SHRINK);
        row->reorder_child(*glyph, 0);
        glyph->show();
    }
    return chip;
}

Gtk::Button* adminClearFiltersChip(const std::string& name, std::function<void()> onClear) {
    auto* clear = Gtk::make_managed<Gtk::Button>("Clear Filters");
    clear->set_name(name);
    clear->get_style_context()->add_class("admin-space-filter-chip");
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* glyph = Gtk::make_managed<MIcon>("clear", 16);
    a11y::exclude(*glyph);
    face->pack_start(*glyph, Gtk::PACK_SHRINK);
    face->pack_start(*Gtk::make_managed<Gtk::Label>("Clear Filters"), Gtk::PACK_SHRINK);
    clear->remove();
    clear->add(*face);
    a11y::setName(*clear, "Clear Filters");
    clear->signal_clicked().connect([onClear = std::move(onClear)] {
        if (onClear) onClear();
    });
    return clear;
}

SpaceFilterChips::SpaceFilterChips(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("admin-spaces-filters");
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_column_spacing(6);
    flow->set_row_spacing(6);
    flow->set_max_children_per_line(20);
    flow->set_homogeneous(false);
    auto onTemplate = params.onTemplate;
    for (const auto& t : spaceTemplateTable()) {
        const std::string id = t.id;
        const bool on = params.templateId == id;
        auto* chip = adminFilterChip(t.label, t.icon, "admin-spaces-template-" + id, on, [onTemplate, id](bool wanted) {
            if (onTemplate) onTemplate(wanted ? std::optional<std::string>(id) : std::nullopt);
        });
        chips_.emplace_back("template:" + id, chip);
        flow->add(*chip);
    }
    auto onVisibility = params.onVisibility;
    auto* priv = adminFilterChip("Private", "lock", "admin-spaces-private", params.isPrivate == true, [onVisibility](bool wanted) {
        if (onVisibility) onVisibility(wanted ? std::optional<bool>(true) : std::nullopt);
    });
    chips_.emplace_back("private", priv);
    flow->add(*priv);
    auto* open = adminFilterChip("Open", "lock_open", "admin-spaces-open", params.isPrivate == false, [onVisibility](bool wanted) {
        if (onVisibility) onVisibility(wanted ? std::optional<bool>(false) : std::nullopt);
    });
    chips_.emplace_back("open", open);
    flow->add(*open);
    clear_ = adminClearFiltersChip("admin-spaces-clear-filter-chip", [onTemplate, onVisibility] {
        if (onTemplate) onTemplate(std::nullopt);
        if (onVisibility) onVisibility(std::nullopt);
    });
    flow->add(*clear_);
    // Tab moves through the chips, not into the flow box's own focus.
    for (Gtk::Widget* child : flow->get_children()) child->set_can_focus(false);
    pack_start(*flow, Gtk::PACK_SHRINK);
    show_all();
    clear_->get_parent()->set_no_show_all(true);
    show(params.templateId, params.isPrivate);
}

void SpaceFilterChips::show(const std::optional<std::string>& templateId, std::optional<bool> isPrivate) {
    for (auto& [key, chip] : chips_) {
        bool on = false;
        if (key == "private") on = isPrivate == true;
        else if (key == "open") on = isPrivate == false;
        else on = templateId && key == "template:" + *templateId;
        chip->setSelected(on);
    }
    clear_->get_parent()->set_visible(templateId.has_value() || isPrivate.has_value());
}

platform::SelectableButton* SpaceFilterChips::chip(const std::string& name) const {
    for (const auto& [key, chip] : chips_)
        if (chip->get_name() == name) return chip;
    return nullptr;
}

}  // namespace quorvane
