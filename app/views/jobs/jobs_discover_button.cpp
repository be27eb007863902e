#include "app/views/jobs/jobs_discover_button.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/config/router/records/feature_locations.h"
#include "app/providers/jobs/jobs_enabled.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

JobsDiscoverButton::JobsDiscoverButton(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("discover-jobs");
    if (!platform::read(container, jobsEnabledProvider)) {
        set_no_show_all(true);
        hide();
        return;
    }
    set_margin_top(16);
    button_ = Gtk::make_managed<Gtk::Button>();
    button_->set_name(kKey);
    a11y::setKey(*button_, kKey);
    button_->get_style_context()->add_class("outlined");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<MIcon>("work", 18);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>("Browse jobs"), Gtk::PACK_SHRINK);
    button_->add(*row);
    a11y::setName(*button_, "Browse jobs");
    button_->signal_clicked().connect([this] {
        if (platform::Router* router = platform::routerOf(*this)) router->push(FeatureLocations::jobs()).ignore();
    });
    pack_start(*button_, Gtk::PACK_SHRINK);
}

}  // namespace quorvane
