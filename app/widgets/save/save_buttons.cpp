#include "app/widgets/save/save_buttons.h"

#include <gtkmm/label.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

Gtk::Box* saveButtonContent(const std::string& icon, const std::string& label) {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    content->set_halign(Gtk::ALIGN_CENTER);
    if (!icon.empty()) {
        auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
        a11y::exclude(*glyph);
        content->pack_start(*glyph, Gtk::PACK_SHRINK);
    }
    content->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    return content;
}

Gtk::Button* saveButton(const std::string& icon, const std::string& label, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->add(*saveButtonContent(icon, label));
    a11y::setName(*button, label);
    return button;
}

}  // namespace quorvane
