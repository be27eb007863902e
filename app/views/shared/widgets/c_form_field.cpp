#include "app/views/shared/widgets/c_form_field.h"

#include <gtkmm/stylecontext.h>

#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

CFormField::CFormField(const std::string& title, const std::string& subtitle, Gtk::Widget* trailing)
    : Glib::ObjectBase("QuorvaneCFormField"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16) {
    ensureSharedWidgetStyles();
    get_style_context()->add_class("c-form-field");
    title_.set_text(title);
    title_.get_style_context()->add_class("title");
    subtitle_.set_text(subtitle);
    subtitle_.get_style_context()->add_class("subtitle");
    for (Gtk::Label* l : {&title_, &subtitle_}) {
        l->set_xalign(0);
        l->set_line_wrap(true);
        l->set_max_width_chars(1);
        l->set_hexpand(true);
    }
    texts_.set_valign(Gtk::ALIGN_CENTER);
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
    pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    if (trailing) {
        trailing->set_valign(Gtk::ALIGN_CENTER);
        pack_end(*trailing, Gtk::PACK_SHRINK);
        // The control is what the keyboard reaches: it names its line.
        a11y::setDescription(*trailing, title + ". " + subtitle);
    }
    show_all_children();
}

}  // namespace quorvane
