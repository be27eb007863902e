#pragma once
// The application wired as main wires it, opened at 1440 by 900 against the
// local backend, for the settings journeys: the signed-in router and the
// shown widget by key.
#include "tests/app/config/quorvane_app/app_journey.h"

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "platform/router/router.h"

namespace quorvane::authviewtest {

class SettingsJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    }
    platform::Router& signedIn() { return *AppRouter::authenticatedRouterConfig(*container); }
    Gtk::Widget* keyed(const std::string& key) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), key))
            if (w->get_mapped()) return w;
        return nullptr;
    }
};

}  // namespace quorvane::authviewtest
