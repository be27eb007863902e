#include "app/views/shared/npi/npi_registry_link.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/npi/npi_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

NpiRegistryLink::NpiRegistryLink(std::string label) {
    ensureNpiStyles();
    set_name("npiRegistryLink");
    get_style_context()->add_class("npi-registry-link");
    set_relief(Gtk::RELIEF_NONE);
    set_halign(Gtk::ALIGN_START);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    row->pack_start(*text, Gtk::PACK_SHRINK);
    auto* icon = Gtk::make_managed<MIcon>("open_in_new", 16);
    icon->get_style_context()->add_class("npi-registry-link");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    add(*row);
    a11y::setRole(*this, ATK_ROLE_LINK);
    a11y::setName(*this, label);
    show_all();
}

const std::string& NpiRegistryLink::registryUri() { return npiLinkConfig().registryUrl; }

void NpiRegistryLink::open(Gtk::Widget& from) { externalUrlLauncherFor(from).launch(registryUri()).ignore(); }

void NpiRegistryLink::on_clicked() { open(*this); }

}  // namespace quorvane
