#include "app/widgets/quorvane/m_chip.h"

#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <locale>
#include <set>
#include <sstream>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

MChip::MChip(Params p) : MTappable("QuorvaneMChip"), params_(std::move(p)) {
    auto style = get_style_context();
    style->add_class("m-chip");
    setCornerRadius(8);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* label = Gtk::make_managed<Gtk::Label>(params_.label);
    const bool selectable = static_cast<bool>(params_.onSelected);
    if (selectable) {
        style->add_class("selectable");
        if (params_.selected) {
            style->add_class("selected");
            row->pack_start(*Gtk::make_managed<MIcon>("check", 18), Gtk::PACK_SHRINK);
        }
        row->set_margin_start(12);
        row->set_margin_end(12);
        set_size_request(-1, 48);  // the tap target; the chip itself is 32 high
        setVerticalInset(8);
    } else {
        style->add_class("read-only");
        row->set_margin_start(12);
        row->set_margin_end(12);
        row->set_margin_top(6);
        row->set_margin_bottom(6);
    }
    row->pack_start(*label, Gtk::PACK_SHRINK);
    row->set_valign(Gtk::ALIGN_CENTER);
    add(*row);
    row->show_all();
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(*label);
    a11y::setRole(*this, selectable ? ATK_ROLE_TOGGLE_BUTTON : ATK_ROLE_LABEL);
    a11y::setName(*this, params_.label);
    a11y::setSelection(*this, selectable, params_.selected);
    if (selectable) {
        setOnTap([this] {
            auto cb = params_.onSelected;
            cb(!params_.selected);
        });
    }
}

namespace {

// What the theme's chip rules (".m-chip.selectable") leave to the toolkit
// button under them, and the slider in the same colours. Segments already
// have the theme's ".segmented" rules.
constexpr const char* kKitLook =
    "button.m-chip.selectable { background-image: none; box-shadow: none; text-shadow: none;"
    " -gtk-icon-shadow: none; padding: 0 12px; min-height: 30px; }\n"
    "button.m-chip.selectable image { color: @on_surface_variant; }\n"
    "button.m-chip.selectable.selected image { color: @on_primary_container; }\n"
    "button.m-chip.menu.selected { background-color: @secondary_container; border-color: @secondary_container; }\n"
    "button.m-chip.menu.selected label, button.m-chip.menu.selected image { color: @on_secondary_container; }\n"
    "button.m-chip:focus { outline: 2px solid alpha(@primary, 0.6); outline-offset: 2px; }\n"
    ".m-slider scale trough { background-image: none; background-color: @surface_container_highest;"
    " border: none; min-height: 4px; border-radius: 2px; }\n"
    ".m-slider scale highlight { background-image: none; background-color: @primary; border: none;"
    " border-radius: 2px; }\n"
    ".m-slider scale slider { background-image: none; background-color: @primary; border: none; box-shadow: none;"
    " min-width: 20px; min-height: 20px; border-radius: 10px; }\n"
    ".m-slider label.value { color: @on_surface; font-feature-settings: \"tnum\"; }\n";

void ensureKitLook() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kKitLook);
}

void markChips(Gtk::Widget& w) {
    auto style = w.get_style_context();
    if (style->has_class("chip")) {
        style->add_class("m-chip");
        style->add_class("selectable");
        return;
    }
    if (style->has_class("value-slider")) style->add_class("m-slider");
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (Gtk::Widget* child : c->get_children()) markChips(*child);
}

}  // namespace

void tintMChip(Gtk::Widget& chip, const std::string& tint, const std::string& colour, double iconOpacity) {
    static std::set<std::string> installed;
    const std::string cls = "m-chip-tint-" + tint;
    if (!installed.count(tint)) {
        ensureKitLook();
        std::ostringstream opacity;
        opacity.imbue(std::locale::classic());
        opacity << iconOpacity;
        // Above the kit's chosen chip (primary container): installed after it.
        const std::string rule =
            "button.m-chip.selectable." + cls + " image.leading { color: @on_surface_variant; }\n" +
            "button.m-chip.selectable.selected." + cls + " { background-color: alpha(" + colour + ", 0.15); }\n" +
            "button.m-chip.selectable.selected." + cls + " image.leading { color: alpha(" + colour + ", " +
            opacity.str() + "); }\n";
        if (platform::addStylesAboveTheme(rule.c_str())) installed.insert(tint);
    }
    chip.get_style_context()->add_class(cls);
}

void applyMChipLook(Gtk::Widget& control) {
    ensureKitLook();
    markChips(control);
}

}  // namespace quorvane
