#include "app/views/cases/export/watermark_picker.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

constexpr const char* kPickerCss =
    ".watermark-chip { border-radius: 12px; border: 1px solid @outline_variant; background: @surface; "
    "padding: 6px 12px; min-height: 36px; }\n"
    ".watermark-chip.selected { border: 2px solid @primary; background: alpha(@primary, 0.12); }\n"
    ".watermark-chip.selected .watermark-chip-label { font-weight: bold; }\n"
    ".watermark-chip-second { font-size: smaller; color: @on_surface_variant; }\n"
    ".watermark-picker-title { font-weight: bold; }\n";

void ensurePickerStyles() {
    static bool done = false;
    if (!done) done = platform::addStylesAboveTheme(kPickerCss);
}

}  // namespace

std::vector<WatermarkAsset> WatermarkPicker::offeredMarks(const std::vector<WatermarkAsset>& marks) {
    std::vector<WatermarkAsset> out;
    for (const WatermarkAsset& m : marks) {
        // A card would have no image to draw for it.
        if (m.usable && m.kind == WatermarkKind::image && m.url.empty()) continue;
        out.push_back(m);
    }
    return out;
}

std::string WatermarkPicker::labelOf(const WatermarkAsset& m) {
    if (m.kind == WatermarkKind::text && m.text && !m.text->empty()) return *m.text;
    return m.name;
}

std::string WatermarkPicker::iconOf(const WatermarkAsset& m) {
    if (!m.usable) return "lock";
    if (m.kind == WatermarkKind::text) return "alternate_email";
    if (m.ownerType == WatermarkOwnerType::organization || m.ownerType == WatermarkOwnerType::space) return "business";
    return "image";
}

std::string WatermarkPicker::secondLineOf(const WatermarkAsset& m) {
    if (!m.usable)
        if (auto reason = m.displayReason()) return *reason;
    return m.spaceName.value_or("");
}

WatermarkPicker::WatermarkPicker(std::vector<WatermarkAsset> marks, std::string selectedId, Selected onSelected)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), selectedId_(std::move(selectedId)), onSelected_(std::move(onSelected)) {
    ensurePickerStyles();
    a11y::setKey(*this, "watermark-picker");
    auto* title = Gtk::make_managed<Gtk::Label>("Mark");
    title->set_halign(Gtk::ALIGN_START);
    title->get_style_context()->add_class("watermark-picker-title");
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_row_spacing(8);
    flow->set_column_spacing(8);
    flow->set_homogeneous(false);
    flow->set_max_children_per_line(20);
    pack_start(*flow, Gtk::PACK_SHRINK);
    auto add = [&](Gtk::Button* b) {
        flow->add(*b);
        // The flow box's own children take no focus: Tab goes from chip to chip.
        if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(b->get_parent())) child->set_can_focus(false);
    };
    add(chip(kQuorvaneMarkId, "Quorvane mark", "verified", "", "", selectedId_ == kQuorvaneMarkId, true));
    for (const WatermarkAsset& m : offeredMarks(marks)) {
        const std::string tooltip = m.usable ? "" : m.displayReason().value_or("");
        add(chip(m.id, labelOf(m), iconOf(m), secondLineOf(m), tooltip, selectedId_ == m.id, m.usable));
    }
    add(chip(kNoMarkId, "No mark", "block", "", "", selectedId_ == kNoMarkId, true));
}

Gtk::Button* WatermarkPicker::chip(const std::string& id, const std::string& label, const std::string& icon,
                                   const std::string& secondLine, const std::string& tooltip, bool selected,
                                   bool enabled) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("watermark-chip");
    if (selected) button->get_style_context()->add_class("selected");
    button->set_size_request(-1, 48);
    a11y::setKey(*button, std::string("watermark-option-") + (id == kNoMarkId ? "none" : id));
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
    a11y::exclude(*glyph);
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    // Names and reasons are the members' words: plain text, never markup.
    auto* name = Gtk::make_managed<Gtk::Label>(label);
    name->set_use_markup(false);
    name->set_halign(Gtk::ALIGN_START);
    name->get_style_context()->add_class("watermark-chip-label");
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    if (!secondLine.empty()) {
        auto* second = Gtk::make_managed<Gtk::Label>(secondLine);
        second->set_use_markup(false);
        second->set_halign(Gtk::ALIGN_START);
        second->set_xalign(0);
        second->set_line_wrap(true);
        second->set_lines(2);
        second->set_ellipsize(Pango::ELLIPSIZE_END);
        second->set_max_width_chars(28);
        second->get_style_context()->add_class("watermark-chip-second");
        texts->pack_start(*second, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_SHRINK);
    button->add(*row);
    a11y::setName(*button, secondLine.empty() ? label : label + ", " + secondLine);
    a11y::setSelection(*button, true, selected);
    if (!tooltip.empty()) button->set_tooltip_text(tooltip);
    button->set_sensitive(enabled);
    if (enabled)
        button->signal_clicked().connect([this, id] {
            if (onSelected_) onSelected_(id);
        });
    chips_.push_back(button);
    return button;
}

}  // namespace quorvane
