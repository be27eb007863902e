#include "app/widgets/quorvane/m_chip.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

MChip::MChip(Params p) : MTappable("QuorvaneMChip"), params_(std::move(p)) {
    auto style = get_style_context();
    style->add_class("m-chip");
    setCornerRadius(8);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* label = Gtk::manage(new Gtk::Label(params_.label));
    const bool selectable = static_cast<bool>(params_.onSelected);
    if (selectable) {
        style->add_class("selectable");
        if (params_.selected) {
            style->add_class("selected");
            row->pack_start(*Gtk::manage(new MIcon("check", 18)), Gtk::PACK_SHRINK);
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

}  // namespace quorvane
