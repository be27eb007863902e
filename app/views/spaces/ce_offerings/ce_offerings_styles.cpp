#include "app/views/spaces/ce_offerings/ce_offerings_styles.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {
namespace {

const char* const kCeCss =
    ".ce-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 12px 16px; "
    "background-image: none; background-color: @surface; }\n"
    ".ce-card:hover { background-color: @surface_container_low; }\n"
    ".ce-entry-icon { color: @primary; }\n"
    ".ce-title { font-weight: 600; }\n"
    ".ce-subtitle, .ce-line { color: @on_surface_variant; font-size: 13px; }\n"
    ".ce-page-title { font-size: 22px; font-weight: 700; }\n"
    ".ce-heading { font-size: 16px; font-weight: 600; }\n"
    ".ce-centred { color: @on_surface_variant; }\n"
    ".ce-unavailable-icon { color: @outline; }\n"
    ".ce-unavailable-title { font-size: 18px; font-weight: 600; }\n"
    ".ce-error { color: @error; }\n"
    ".ce-banner { background-color: @secondary_container; color: @on_secondary_container; border-radius: 12px; "
    "padding: 10px 14px; }\n"
    ".ce-fab { background-image: none; background-color: @primary_container; color: @on_primary_container; "
    "border: none; border-radius: 16px; padding: 12px 20px; }\n"
    ".ce-fab label { color: @on_primary_container; font-weight: 600; }\n"
    ".ce-share { color: @primary; }\n"
    ".ce-share label { color: @primary; }\n";

}  // namespace

void ensureCeOfferingStyles() {
    static bool done = false;
    if (!done) done = platform::addStylesAboveTheme(kCeCss);
}

void ceClear(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

Gtk::ScrolledWindow* ceScrollingColumn(Gtk::Box*& column) {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->set_margin_bottom(16);
    column->set_valign(Gtk::ALIGN_START);
    auto* width = Gtk::make_managed<MPageWidth>(720, column);
    width->set_valign(Gtk::ALIGN_START);
    scroll->add(*width);
    return scroll;
}

Gtk::Widget* ceCentredText(const std::string& text, const std::string& key) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    if (!key.empty()) label->set_name(key);
    label->set_line_wrap(true);
    label->set_max_width_chars(60);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_vexpand(true);
    label->get_style_context()->add_class("ce-centred");
    return label;
}

CeOfferingsUnavailableState::CeOfferingsUnavailableState() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    ensureCeOfferingStyles();
    set_name(kKey);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_vexpand(true);
    auto* icon = Gtk::make_managed<MIcon>("workspace_premium", 64);
    icon->get_style_context()->add_class("ce-unavailable-icon");
    auto* title = Gtk::make_managed<Gtk::Label>("CE isn't available yet");
    title->set_justify(Gtk::JUSTIFY_CENTER);
    title->get_style_context()->add_class("ce-unavailable-title");
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*title, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane
