// The home address form in a window on the virtual clock: when it searches,
// what a search and a choice answer, the 15-second limit, and what Save
// hands its owner (blank fields refused, unknown coordinates absent).
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <deque>

#include "app/widgets/location/home_address_form_widget.h"
#include "platform/async/test_event_loop.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

Json prediction(const std::string& description, const std::string& placeId) {
    return Json{{"description", description}, {"place_id", placeId}};
}

Json component(const char* name, const char* shortName, const char* type) {
    return Json{{"long_name", name}, {"short_name", shortName}, {"types", Json::array({type})}};
}

Json empireState() {
    return Json{{"place_id", "qv-place-empire-state"},
                {"geometry", {{"location", {{"lat", 40.74844}, {"lng", -73.98566}}}}},
                {"address_components",
                 Json::array({component("350", "350", "street_number"), component("5th Ave", "5th Ave", "route"),
                              component("Fifth Avenue", "Fifth Avenue", "route"),
                              component("New York", "New York", "locality"),
                              component("New York", "NY", "administrative_area_level_1"),
                              component("10118", "10118", "postal_code")})}};
}

class HomeAddressFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }

    void open(std::optional<UserLocationModel> initial = std::nullopt) {
        HomeAddressFormWidget::Params p;
        p.initialLocation = std::move(initial);
        p.showHeader = true;
        p.onSave = [this](UserLocationModel l) { saved.push_back(std::move(l)); };
        p.onCancel = [this] { ++cancels; };
        p.lookups.autocomplete = [this](std::string input) {
            searches.push_back(input);
            pendingSearches.emplace_back();
            return pendingSearches.back().future();
        };
        p.lookups.details = [this](std::string placeId) {
            detailRequests.push_back(placeId);
            pendingDetails.emplace_back();
            return pendingDetails.back().future();
        };
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 720);
        host = Gtk::make_managed<platform::SnackbarHost>();
        form = Gtk::make_managed<HomeAddressFormWidget>(std::move(p));
        host->add(*form);
        window->add(*host);
        window->show_all();
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
    }
    void typeStreet(const std::string& text) {
        form->street()->set_text(text);
        loop.runUntilIdle();
    }
    void answerSearch(Json answer) {
        ASSERT_FALSE(pendingSearches.empty());
        pendingSearches.front().setValue(std::move(answer));
        pendingSearches.pop_front();
        viewtest::settle(loop, 2);
    }
    void answerDetails(Json answer) {
        ASSERT_FALSE(pendingDetails.empty());
        pendingDetails.front().setValue(std::move(answer));
        pendingDetails.pop_front();
        viewtest::settle(loop, 2);
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    HomeAddressFormWidget* form = nullptr;
    std::vector<UserLocationModel> saved;
    int cancels = 0;
    std::vector<std::string> searches;
    std::vector<std::string> detailRequests;
    std::deque<platform::Promise<Json>> pendingSearches;
    std::deque<platform::Promise<Json>> pendingDetails;
};

TEST_F(HomeAddressFormTest, SearchesOnce300MsAfterTheThirdCharacter) {
    open();
    typeStreet("35");
    loop.advance(1s);
    EXPECT_TRUE(searches.empty());
    typeStreet("350");
    loop.advance(200ms);
    typeStreet("350 ");
    loop.advance(299ms);
    EXPECT_TRUE(searches.empty());
    loop.advance(1ms);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0], "350 ");
    EXPECT_TRUE(form->searching());
    answerSearch(Json{{"status", "OK"},
                      {"predictions", Json::array({prediction("350 Fifth Avenue, New York, NY 10118, USA", "p1"),
                                                   prediction("350 Main St, McAllen, TX 78501, USA", "p2")})}});
    EXPECT_FALSE(form->searching());
    ASSERT_EQ(form->predictions().size(), 2u);
    auto rows = viewtest::findAll(window.get(), "home-address-suggestion-0");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(uitest::accessibleOf(*rows[0]).name, "350 Fifth Avenue, New York, NY 10118, USA, use this address");
    viewtest::screenshotIfAsked(*window, "home_address_form_suggestions");
    // Shortening to two characters clears them, without a search.
    typeStreet("35");
    loop.advance(1s);
    EXPECT_TRUE(form->predictions().empty());
    EXPECT_EQ(searches.size(), 1u);
}

TEST_F(HomeAddressFormTest, AnythingButOkClearsTheListAndALateAnswerIsIgnored) {
    open();
    typeStreet("350 Fifth");
    loop.advance(300ms);
    answerSearch(Json{{"status", "OK"}, {"predictions", Json::array({prediction("A", "p1")})}});
    EXPECT_EQ(form->predictions().size(), 1u);
    typeStreet("350 Fifth A");
    loop.advance(300ms);
    answerSearch(Json{{"status", "ZERO_RESULTS"}, {"predictions", Json::array({prediction("A", "p1")})}});
    EXPECT_TRUE(form->predictions().empty());

    typeStreet("350 Fifth Av");
    loop.advance(300ms);
    ASSERT_EQ(searches.size(), 3u);
    EXPECT_TRUE(form->searching());
    loop.advance(14999ms);
    EXPECT_TRUE(form->searching());
    loop.advance(1ms);
    viewtest::settle(loop, 2);
    EXPECT_FALSE(form->searching());
    EXPECT_TRUE(form->predictions().empty());
    answerSearch(Json{{"status", "OK"}, {"predictions", Json::array({prediction("late", "p9")})}});
    EXPECT_TRUE(form->predictions().empty());
    EXPECT_EQ(std::string(form->street()->get_text()), "350 Fifth Av");
}

TEST_F(HomeAddressFormTest, ChoosingASuggestionFillsTheFieldsFromItsDetails) {
    open();
    typeStreet("350 fif");
    loop.advance(300ms);
    answerSearch(Json{{"status", "OK"},
                      {"predictions", Json::array({prediction("350 Fifth Avenue, New York", "qv-place-empire-state")})}});
    // Down from the street reaches the suggestion; activating it chooses it.
    auto rows = viewtest::findAll(window.get(), "home-address-suggestion-0");
    ASSERT_EQ(rows.size(), 1u);
    viewtest::findAll(window.get(), "home-address-street-entry").at(0)->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Down);
    EXPECT_TRUE(rows[0]->is_focus());
    dynamic_cast<Gtk::Button*>(rows[0])->clicked();
    viewtest::settle(loop, 2);
    ASSERT_EQ(detailRequests, (std::vector<std::string>{"qv-place-empire-state"}));
    EXPECT_TRUE(form->predictions().empty());
    answerDetails(Json{{"status", "OK"}, {"result", empireState()}});
    // The second route wins; the filling starts no search.
    EXPECT_EQ(std::string(form->street()->get_text()), "350 Fifth Avenue");
    EXPECT_EQ(std::string(form->city()->get_text()), "New York");
    EXPECT_EQ(std::string(form->state()->get_text()), "NY");
    EXPECT_EQ(std::string(form->zip()->get_text()), "10118");
    loop.advance(1s);
    EXPECT_EQ(searches.size(), 1u);
    form->save();
    viewtest::settle(loop, 2);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(searches.size(), 1u);
    EXPECT_DOUBLE_EQ(*saved[0].latitude, 40.74844);
    EXPECT_EQ(saved[0].googlePlaceId, "qv-place-empire-state");
    EXPECT_EQ(saved[0].locationType, LocationType::home);
    EXPECT_EQ(saved[0].country, "USA");
    EXPECT_TRUE(saved[0].isPrimary);
    EXPECT_FALSE(saved[0].id);
}

TEST_F(HomeAddressFormTest, DetailsWithoutComponentsKeepTheTypedFields) {
    open();
    form->city()->set_text("Gotham");
    typeStreet("1 Typed Rd");
    loop.advance(300ms);
    answerSearch(Json{{"status", "OK"}, {"predictions", Json::array({prediction("1 Typed Rd", "typed-place")})}});
    form->chooseSuggestion(0);
    answerDetails(Json{{"status", "OK"}, {"result", {{"geometry", {{"location", {{"lat", 41}, {"lng", -74.5}}}}}}}});
    EXPECT_EQ(std::string(form->street()->get_text()), "1 Typed Rd");
    EXPECT_EQ(std::string(form->city()->get_text()), "Gotham");
    form->state()->set_text("NJ");
    form->save();
    viewtest::settle(loop, 2);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_DOUBLE_EQ(*saved[0].latitude, 41.0);
    EXPECT_EQ(saved[0].googlePlaceId, "typed-place");
}

TEST_F(HomeAddressFormTest, BlankRequiredFieldsAreRefused) {
    open();
    const std::pair<const char*, const char*> rows[] = {{"12 Elm St", ""}, {"12 Elm St", "   "}, {"  ", "Austin"}};
    for (const auto& [street, city] : rows) {
        typeStreet(street);
        form->city()->set_text(city);
        form->state()->set_text("TX");
        form->save();
        viewtest::settle(loop, 2);
        EXPECT_EQ(host->currentMessage(), "Please fill in all required fields") << street << "|" << city;
        host->clearSnackbars();
    }
    loop.advance(1s);
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(searches.empty());
}

TEST_F(HomeAddressFormTest, AnAddressTheLookupCannotFindIsSavedWithoutCoordinates) {
    open();
    form->street()->set_text("12 Nowhere Ln ");
    loop.advance(300ms);
    searches.clear();
    pendingSearches.clear();
    form->city()->set_text("Springfield");
    form->state()->set_text("IL");
    form->zip()->set_text("62701");
    form->save();
    viewtest::settle(loop, 2);
    EXPECT_TRUE(form->saving());
    EXPECT_FALSE(form->saveButton().get_sensitive());
    ASSERT_EQ(searches, (std::vector<std::string>{"12 Nowhere Ln , Springfield, IL 62701"}));
    answerSearch(Json{{"status", "ZERO_RESULTS"}, {"predictions", Json::array()}});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].latitude);
    EXPECT_FALSE(saved[0].longitude);
    EXPECT_TRUE(saved[0].toJson()["latitude"].is_null());
    EXPECT_EQ(saved[0].addressLine1, "12 Nowhere Ln");
    EXPECT_FALSE(form->saving());
}

TEST_F(HomeAddressFormTest, EditingALocatedHomeSavesWithoutALookupAndKeepsItsFlags) {
    UserLocationModel home;
    home.id = "home-1";
    home.locationType = LocationType::home;
    home.addressLine1 = "1400 Washtenaw Ave";
    home.city = "Ann Arbor";
    home.state = "MI";
    home.postalCode = "48104";
    home.country = "USA";
    home.latitude = 42.27652;
    home.longitude = -83.73296;
    home.isPrimary = false;
    home.isPublic = false;
    open(home);
    EXPECT_EQ(viewtest::findAll(window.get(), "home-address-close").size(), 1u);
    form->zip()->set_text("48105");
    form->save();
    viewtest::settle(loop, 2);
    EXPECT_TRUE(searches.empty());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, "home-1");
    EXPECT_FALSE(saved[0].isPrimary);
    EXPECT_FALSE(saved[0].isPublic);
    EXPECT_EQ(saved[0].postalCode, "48105");
    EXPECT_DOUBLE_EQ(*saved[0].longitude, -83.73296);
}

}  // namespace
}  // namespace quorvane
