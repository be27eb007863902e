// The locations journey in the application's window against the local
// backend running in this process: the demo member signs in, opens
// "/dev/npi", types a street into the home address form, chooses the
// place the gazetteer suggests through the accessibility tree, saves it
// over the home she had, makes it primary, and the list follows; the backend holds the place's
// coordinates.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <atk/atk.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/location/location_controller.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/widgets/location/home_address_form_widget.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "devserver/server/demo_seed.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class LocationJourneyTest : public AppJourneyTest {
protected:
    LocationState state() {
        auto v = platform::read(*container, locationControllerProvider);
        return v.valueOrNull() ? *v.valueOrNull() : LocationState{};
    }
    const UserLocationModel* byStreet(const LocationState& s, const std::string& street) {
        for (const auto& l : s.userLocations)
            if (l.addressLine1 == street) return &l;
        return nullptr;
    }
    // Scrolls the page so that `widget` is at the top of the view, for the
    // screenshots.
    void scrollTo(Gtk::Widget& widget) {
        for (Gtk::Widget* up = widget.get_parent(); up; up = up->get_parent()) {
            auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(up);
            if (!scroll || !scroll->get_child()) continue;
            int x = 0, y = 0;
            if (widget.translate_coordinates(*scroll->get_child(), 0, 0, x, y)) {
                scroll->get_vadjustment()->set_value(y);
                viewtest::settle(loop, 2);
            }
            return;
        }
    }
    // Presses a control the way an assistive technology does: by its
    // accessible's first action, after checking the name it announces.
    void pressByAccessibility(Gtk::Widget& widget, const std::string& expectedName) {
        AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(std::string(atk_object_get_name(accessible) ? atk_object_get_name(accessible) : ""), expectedName);
        viewtest::pressAccessibly(widget, loop);
    }
};

TEST_F(LocationJourneyTest, AHomeChosenFromASuggestionIsSavedMadePrimaryAndListed) {
    wireAsTheStartUp();
    openTheApp(1200, 1400);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());

    AppRouter::authenticatedRouterConfig(*container)->go("/dev/npi");
    ASSERT_TRUE(runAdvancing([&] {
        return onScreen("home-address-street-entry") != nullptr &&
               onScreen("my-location-" + devserver::demoId("location", "dana-practice")) != nullptr;
    }));
    EXPECT_NE(onScreen("my-location-" + devserver::demoId("location", "dana-home")), nullptr);
    ASSERT_NE(state().primaryLocation, std::nullopt);
    EXPECT_EQ(state().primaryLocation->id, devserver::demoId("location", "dana-practice"));

    auto* form = dynamic_cast<HomeAddressFormWidget*>(onScreen("home-address-form"));
    ASSERT_NE(form, nullptr);
    type(*dynamic_cast<Gtk::Entry*>(onScreen("home-address-street-entry")), "350 Fifth");
    ASSERT_TRUE(runAdvancing([&] { return onScreen("home-address-suggestion-0") != nullptr; }));
    EXPECT_GE(requestsTo("GET /locations/google/places", 1), 1u);

    pressByAccessibility(*onScreen("home-address-suggestion-0"),
                         "350 Fifth Avenue, New York, NY 10118, USA, use this address");
    ASSERT_TRUE(runAdvancing([&] { return form->city()->get_text() == "New York"; }));
    EXPECT_EQ(form->street()->get_text(), "350 Fifth Avenue");
    EXPECT_EQ(form->state()->get_text(), "NY");
    EXPECT_EQ(form->zip()->get_text(), "10118");

    form->saveButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return byStreet(state(), "350 Fifth Avenue") != nullptr; }));
    // The member had a home: the form edits it rather than adding another.
    const std::string home = devserver::demoId("location", "dana-home");
    EXPECT_EQ(requestsTo("PUT /locations/" + home, 1), 1u);
    EXPECT_EQ(requestsTo("POST /locations"), 0u);
    const UserLocationModel saved = *byStreet(state(), "350 Fifth Avenue");
    ASSERT_EQ(saved.id, home);
    EXPECT_EQ(byStreet(state(), "1400 Washtenaw Ave"), nullptr);
    EXPECT_EQ(saved.locationType, LocationType::home);
    EXPECT_FALSE(saved.isPrimary);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("make-primary-" + *saved.id) != nullptr; }));

    pressByAccessibility(*onScreen("make-primary-" + *saved.id), "Make primary: " + saved.formattedAddress());
    ASSERT_TRUE(runAdvancing([&] {
        return state().primaryLocation && state().primaryLocation->id == saved.id &&
               onScreen("make-primary-" + *saved.id) == nullptr;
    }));
    // The badge moved to the home's row.
    EXPECT_EQ(viewtest::findAll(onScreen("my-location-" + home), "my-location-primary").size(), 1u);
    EXPECT_TRUE(viewtest::findAll(onScreen("my-location-" + devserver::demoId("location", "dana-practice")),
                                  "my-location-primary")
                    .empty());
    // The former primary can be made primary again; the new one cannot.
    EXPECT_NE(onScreen("make-primary-" + devserver::demoId("location", "dana-practice")), nullptr);
    scrollTo(*onScreen("locations-dev-section"));
    viewtest::screenshotIfAsked(*window, "location_journey_primary");

    // What the backend holds, read again from it: the gazetteer's
    // coordinates for the Empire State Building, and one primary.
    auto reloaded = platform::notifier(*container, locationControllerProvider)->refreshLocations();
    ASSERT_TRUE(runAdvancing([&] { return reloaded.isReady(); }));
    const LocationState fresh = state();
    const UserLocationModel* held = byStreet(fresh, "350 Fifth Avenue");
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(held->latitude.has_value() && held->longitude.has_value());
    EXPECT_NEAR(*held->latitude, 40.74844, 1e-5);
    EXPECT_NEAR(*held->longitude, -73.98566, 1e-5);
    EXPECT_TRUE(held->isPrimary);
    int primaries = 0;
    for (const auto& l : fresh.userLocations) primaries += l.isPrimary ? 1 : 0;
    EXPECT_EQ(primaries, 1);

    // The record locations of a five-address record: enriched, each with
    // its link status.
    auto* npi = dynamic_cast<MTextField*>(onScreen("npi-locations-number"));
    ASSERT_NE(npi, nullptr);
    type(npi->entry(), "1554433221");
    dynamic_cast<Gtk::Button*>(onScreen("npi-locations-load"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("npi-location-4") != nullptr; }));
    EXPECT_EQ(viewtest::findAll(onScreen("npi-record-locations"), "npi-location-status").size(), 5u);
    viewtest::settle(loop, 4);
    scrollTo(*onScreen("npi-record-locations"));
    scrollTo(*onScreen("npi-record-locations"));
    viewtest::screenshotIfAsked(*window, "location_journey_record_locations");
}

}  // namespace
