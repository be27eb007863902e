#include "app/views/shared/npi/npi_dev_page.h"

#include <nlohmann/json.hpp>

#include <gtkmm/box.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "app/views/location/locations_dev_section.h"
#include "app/views/shared/npi/enhanced_practice_info_card.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "app/views/shared/npi/npi_registry_link.h"
#include "app/views/shared/npi/npi_verification_card.h"
#include "app/views/shared/npi/practice_import_dev_section.h"
#include "app/views/shared/user/credential_pills.h"
#include "app/views/shared/user/membership_position_heading.h"
#include "app/views/shared/user/position_pill.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* npiDevSection(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-title-small");
    label->get_style_context()->add_class("dim-label");
    return label;
}

// What a place lookup might add, with a count sent as a real number.
nlohmann::ordered_json demoEnrichment() {
    return {{"google_phone", "(734) 555-0100"},
            {"google_website", "reyesfamilydental.example"},
            {"google_rating", 4.7},
            {"google_reviews_count", 128.0},
            {"google_business_hours", {{"monday", "8:00 AM - 5:00 PM"}}},
            {"google_open_now", true},
            {"google_business_status", "OPERATIONAL"}};
}

}  // namespace

NpiDevPage::NpiDevPage()
    : cardField_(Gtk::EntryBuffer::create()), badgeField_(Gtk::EntryBuffer::create()) {
    set_name("npi-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column_ = column;
    column->set_border_width(24);

    column->pack_start(*npiDevSection("Verification card"), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<NPIVerificationCard>(cardField_), Gtk::PACK_SHRINK);

    column->pack_start(*npiDevSection("Status badge"), Gtk::PACK_SHRINK);
    badgeReport_.set_name("npiDevBadgeReport");
    badgeReport_.set_xalign(0);
    badgeReport_.set_text("Nothing handed to the form");
    Gtk::Label* report = &badgeReport_;
    column->pack_start(
        *Gtk::make_managed<NPIStatusBadge>(badgeField_,
                                           [report](const std::optional<NPIValidationResult>& r) {
                                               if (!r)
                                                   report->set_text("Nothing handed to the form");
                                               else if (r->verified())
                                                   report->set_text("Verified: " + r->providerInfo->displayName());
                                               else
                                                   report->set_text("Not verified: " + r->errorMessage.value_or(""));
                                           }),
        Gtk::PACK_SHRINK);
    column->pack_start(badgeReport_, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    column->pack_start(*npiDevSection("Name fields"), Gtk::PACK_SHRINK);
    auto* locked =
        Gtk::make_managed<NpiLockedNameField>(NpiLockedNameField::Params{.controller = Gtk::EntryBuffer::create("Dana"),
                                                                         .label = "First name",
                                                                         .locked = true,
                                                                         .autofillHint = std::string("givenName"),
                                                                         .lockedNote = "From your NPI record"});
    locked->set_name("npiDevLockedName");
    column->pack_start(*locked, Gtk::PACK_SHRINK);
    auto* unlocked = Gtk::make_managed<NpiLockedNameField>(NpiLockedNameField::Params{
        .controller = Gtk::EntryBuffer::create(), .label = "Last name", .autofillHint = std::string("familyName")});
    unlocked->set_name("npiDevUnlockedName");
    column->pack_start(*unlocked, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<NpiRegistryLink>(), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    column->pack_start(*npiDevSection("Practice information"), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<EnhancedPracticeInfoCard>(demoEnrichment(), false), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    column->pack_start(*npiDevSection("Pills"), Gtk::PACK_SHRINK);
    column->pack_start(
        *Gtk::make_managed<CredentialPills>(CredentialPills::Params{.licensedDentist = true, .quorvaneTeam = true}),
        Gtk::PACK_SHRINK);
    column->pack_start(
        *Gtk::make_managed<CredentialPills>(CredentialPills::Params{.licensedDentist = true, .compact = true}),
        Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<PositionPill>(std::string("Dean")), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<PositionPill>(std::string("Professor")), Gtk::PACK_SHRINK);
    OrganizationMembershipModel membership;
    membership.roleType = OrganizationRoleType::faculty;
    membership.title = "Associate Dean";
    column->pack_start(*Gtk::make_managed<MembershipPositionHeading>(membership, "School of Dentistry"),
                       Gtk::PACK_SHRINK);
    add(*column);
    show_all();
    signal_realize().connect([this] { addLocationsSection(); });
}

void NpiDevPage::addLocationsSection() {
    if (locations_) return;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) return;
    column_->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* section = Gtk::make_managed<LocationsDevSection>(*container, kDemoNpi);
    locations_ = section;
    column_->pack_start(*section, Gtk::PACK_SHRINK);
    column_->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* imports = Gtk::make_managed<PracticeImportDevSection>(*container, kDemoNpi);
    practices_ = imports;
    column_->pack_start(*imports, Gtk::PACK_SHRINK);
    column_->show_all();
}

}  // namespace quorvane
