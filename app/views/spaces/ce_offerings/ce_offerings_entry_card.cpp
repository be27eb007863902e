#include "app/views/spaces/ce_offerings/ce_offerings_entry_card.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/views/spaces/ce_offerings/ce_offering_providers.h"
#include "app/views/spaces/ce_offerings/ce_offering_rules.h"
#include "app/views/spaces/ce_offerings/ce_offerings_page.h"
#include "app/views/spaces/ce_offerings/ce_offerings_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

CeOfferingsEntryCard::CeOfferingsEntryCard(platform::ProviderContainer& container, SpaceModel space)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), space_(std::move(space)) {
    ensureCeOfferingStyles();
    set_name("ce-offerings-entry");
    set_margin_start(16);
    set_margin_end(16);
    set_no_show_all(true);
    if (!ceOfferingsCanManage(space_)) return;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, ceOwnerOrgTypeProvider(space_.ownerOrganizationId),
                                     [this, alive](const std::optional<OrganizationType>& type) {
                                         if (alive) render(type);
                                     });
}

CeOfferingsEntryCard::~CeOfferingsEntryCard() { lifetime_.end(); }

void CeOfferingsEntryCard::render(std::optional<OrganizationType> ownerType) {
    ceClear(*this);
    if (!ceOfferingsEligible(space_, ownerType)) {
        hide();
        return;
    }
    auto* card = Gtk::make_managed<Gtk::Button>();
    card->set_name(kKey);
    card->set_relief(Gtk::RELIEF_NONE);
    card->get_style_context()->add_class("ce-card");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<MIcon>("workspace_premium", 24);
    icon->get_style_context()->add_class("ce-entry-icon");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>("CE certificates");
    title->set_halign(Gtk::ALIGN_START);
    title->get_style_context()->add_class("ce-title");
    auto* subtitle = Gtk::make_managed<Gtk::Label>("Issue CE certificates for your meetings");
    subtitle->set_halign(Gtk::ALIGN_START);
    subtitle->get_style_context()->add_class("ce-subtitle");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*Gtk::make_managed<MIcon>("chevron_right", 20), Gtk::PACK_SHRINK);
    card->add(*row);
    a11y::setName(*card, "CE certificates");
    a11y::setDescription(*card, "Issue CE certificates for your meetings");
    auto alive = lifetime_.token();
    card->signal_clicked().connect([this, alive] {
        if (!alive) return;
        if (platform::Router* r = platform::routerOf(*this)) r->push(CeOfferingsPage::pathFor(space_.id)).ignore();
    });
    pack_start(*card, Gtk::PACK_SHRINK);
    card->show_all();
    show();
}

}  // namespace quorvane
