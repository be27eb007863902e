#pragma once
// The members tab's way into a space's CE offerings: for its owners and
// administrators, when the space is a study club or belongs to a
// professional organization.
#include <gtkmm/box.h>

#include <optional>

#include "app/models/organization/organization_model.h"
#include "app/models/space/space_model.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CeOfferingsEntryCard : public Gtk::Box {
public:
    static constexpr const char* kKey = "space.ceCertificates";
    CeOfferingsEntryCard(platform::ProviderContainer& container, SpaceModel space);
    ~CeOfferingsEntryCard() override;

private:
    void render(std::optional<OrganizationType> ownerType);

    platform::ProviderContainer& container_;
    SpaceModel space_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
