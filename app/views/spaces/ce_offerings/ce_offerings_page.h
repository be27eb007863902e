#pragma once
// A space's CE offerings, one card each in the server's order, with the
// "New offering" button in every state; each card opens its offering.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <optional>
#include <string>
#include <vector>

#include "app/repositories/credentials/ce_offerings_api.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CeOfferingsPage : public Gtk::Box {
public:
    CeOfferingsPage(platform::ProviderContainer& container, std::string spaceId);
    ~CeOfferingsPage() override;

    // "/spaces/<id>/ce-offerings".
    static std::string pathFor(const std::string& spaceId);
    const std::string& spaceId() const { return spaceId_; }
    Gtk::Button* newOfferingButton() { return fab_; }
    // Opens an offering's page; the list reloads once it is left.
    platform::Future<void> openOffering(std::string offeringId);
    // Opens the form; the list reloads when it created one.
    platform::Future<void> openForm();

private:
    void render(const platform::AsyncValue<std::vector<CeOffering>>& value);

    platform::ProviderContainer& container_;
    std::string spaceId_;
    Gtk::Overlay overlay_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Button* fab_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
