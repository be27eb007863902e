#include "app/views/network/shared_training_line.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"

namespace quorvane {

SharedTrainingLine::SharedTrainingLine(const UserModel& user, const UserModel& viewer)
    : training_(SharedTraining::between(user, viewer)) {
    set_name("shared-training-line");
    set_relief(Gtk::RELIEF_NONE);
    set_halign(Gtk::ALIGN_START);
    if (!training_) {
        set_no_show_all(true);
        hide();
        return;
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*Gtk::make_managed<MIcon>("handshake", 16), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(training_->line);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_lines(1);
    text->set_xalign(0);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    add(*row);
    a11y::setName(*this, training_->line + ". See people from " + training_->query.displayLabel());
    signal_clicked().connect([this] {
        if (platform::Router* router = platform::routerOf(*this)) pushNetworkRoster(*router, training_->query).ignore();
    });
    show_all();
}

}  // namespace quorvane
