#pragma once
// The member's locations on the NPI development page until the profile
// settings page hosts them: the home address form, the member's locations
// with set-primary, and an NPI record's locations enriched with place data
// and their link status.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "app/services/npi/npi_link_status_service.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class HomeAddressFormWidget;
class NPIAutoPopulationService;
class NPILocationEnhancementService;
struct LocationState;

// An NPI record's practice locations, enriched with place data and with
// their link status.
platform::Future<std::vector<EnrichedNPILocation>> enrichedRecordLocations(
    std::string npi, std::shared_ptr<NPIAutoPopulationService> autofill,
    std::shared_ptr<NPILocationEnhancementService> enhancement, std::shared_ptr<NPILinkStatusService> links);
class LocationsDevSection : public Gtk::Box {
public:
    LocationsDevSection(platform::ProviderContainer& container, std::string npi);
    ~LocationsDevSection() override;

    HomeAddressFormWidget* homeForm() const { return form_; }
    // Loads the NPI record's locations again.
    void loadNpiLocations();

private:
    void showLocations(const LocationState* state, bool loading, std::exception_ptr error);
    void showNpiLocations();
    void rebuildForm(const LocationState* state);

    platform::ProviderContainer& container_;
    Glib::RefPtr<Gtk::EntryBuffer> npi_;
    Gtk::Box formSlot_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Box npiList_{Gtk::ORIENTATION_VERTICAL, 8};
    HomeAddressFormWidget* form_ = nullptr;
    std::optional<std::string> formFor_;
    bool formBuilt_ = false;
    bool npiLoading_ = false;
    std::optional<std::string> npiError_;
    std::vector<EnrichedNPILocation> npiLocations_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
