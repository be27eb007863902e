// What a verified NPI offers and how its locations are linked and enriched:
// the derived provider values, the auto-fill suggestions in key order, the
// practice name rules, the link answer's reading, the hours conversion, and
// the services against the local backend.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/npi/npi_auto_population_service.h"
#include "app/services/npi/npi_link_status_service.h"
#include "app/services/npi/npi_location_enhancement_service.h"
#include "app/services/npi/npi_location_service.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/services/places/google_places_enhancement_service.h"
#include "app/services/places/google_places_hours_service.h"
#include "app/services/practice/practice_name_service.h"
#include "tests/app/services/npi/npi_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kGraceNpi = "1554433221";
constexpr const char* kSamNpi = "1665544338";

NPIPracticeLocation address(const char* purpose, const char* line, const char* city, const char* state,
                            std::optional<std::string> zip, std::optional<std::string> phone = std::nullopt) {
    return NPIPracticeLocation{std::string(line), std::nullopt, std::string(city), std::string(state), std::move(zip),
                               std::move(phone), std::string(purpose) == "MAILING", std::string(purpose)};
}

NPIProviderInfo provider() {
    NPIProviderInfo p;
    p.npi = "1554433221";
    p.firstName = "GRACE";
    p.lastName = "LIU";
    p.credential = "DDS";
    p.specialties = {"General Practice Dentistry"};
    return p;
}

TEST(NpiProviderInfoTest, TheFirstKnownSpecialtySuggestsThePosition) {
    const std::pair<std::vector<std::string>, std::optional<std::string>> rows[] = {
        {{"Dental Public Health", "Periodontics"}, "dentalPublicHealthSpecialist"},
        {{"Unknown", "Oral & Maxillofacial Surgery"}, "oralSurgeon"},
        {{"Orthodontics and Dentofacial Orthopedics"}, "orthodontist"},
        {{"General Dentist"}, "generalDentist"},
        {{"Orofacial Pain"}, "orofacialPainSpecialist"},
        {{"Something else"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [specialties, position] : rows) {
        NPIProviderInfo p;
        p.specialties = specialties;
        EXPECT_EQ(p.suggestedPosition(), position) << (specialties.empty() ? "none" : specialties.front());
    }
}

TEST(NpiProviderInfoTest, ALicenceIsItsNumberAndState) {
    const ProfessionalLicense a{"D-1", "MI", std::string("Dentist"), true};
    const ProfessionalLicense b = a.copyWith({.specialty = std::string("Endodontics"), .isPrimary = false});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    EXPECT_EQ(b.specialty, "Endodontics");
    EXPECT_FALSE(b.isPrimary);
    EXPECT_NE(a, a.copyWith({.licenseState = std::string("OH")}));
    EXPECT_EQ(a.toJson().dump(),
              R"({"licenseNumber":"D-1","licenseState":"MI","specialty":"Dentist","isPrimary":true})");
}

TEST(NpiAutoFillTest, SuggestionsComeInKeyOrderWithNullsWhereTheRecordHasNothing) {
    NPIAutoPopulationService service;
    NPIProviderInfo p = provider();
    p.practiceLocations = {address("LOCATION", "120 MAIN ST", "ANN ARBOR", "MI", "481041234", "7345550100")};
    const NPIFieldSuggestions s = service.suggestionsFor(p);
    std::vector<std::string> keys;
    for (const auto& [k, v] : s.suggestions) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"firstName", "lastName", "address", "city", "state", "zipcode", "phone",
                                              "practiceName", "position", "formattedAddress", "practicePhone",
                                              "location", "allLocations"}));
    EXPECT_EQ(std::get<std::string>(*s.find("practiceName")), "Grace Liu, DDS");
    EXPECT_EQ(std::get<std::string>(*s.find("position")), "generalDentist");
    const auto text = s.nonEmptySuggestions();
    EXPECT_EQ(text.size(), 11u);
    for (const auto& [k, v] : text) EXPECT_TRUE(k != "location" && k != "allLocations") << k;
    EXPECT_EQ(s.metadata["firstName"], "npi_data");
    EXPECT_TRUE(s.metadata.contains("last_updated"));

    const NPIFieldSuggestions bare = service.suggestionsFor(provider());
    EXPECT_EQ(bare.suggestions.size(), 9u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*bare.find("address")));
    EXPECT_FALSE(bare.metadata.contains("address"));
    EXPECT_TRUE(bare.hasSuggestions());
}

TEST(NpiAutoFillTest, FiveAddressesNumberThePracticesAndHomeTheMailingOne) {
    NPIAutoPopulationService service;
    NPIProviderInfo p = provider();
    p.practiceLocations = {address("LOCATION", "1200 5TH AVE", "SEATTLE", "WA", "98101", "206-555-0110"),
                           address("MAILING", "400 BROAD ST", "SEATTLE", "WA", "98109"),
                           address("LOCATION", "2101 N NORTHLAKE WAY", "SEATTLE", "WA", "98103", "12065550111"),
                           address("LOCATION", "10500 NE 8TH ST", "BELLEVUE", "WA", "98004"),
                           address("LOCATION", "3000 LANDERHOLM CIR SE", "BELLEVUE", "WA", std::nullopt)};
    p.practiceLocations.push_back(address("LOCATION", "1 EMPTY ZIP RD", "BELLEVUE", "WA", std::string("")));
    const auto all = service.getAllLocationModels(p, std::string("Grace Liu, DDS"));
    // The one without a postal code gives none; an empty one still does.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].practiceName, "Grace Liu, DDS - Location 1");
    EXPECT_EQ(all[1].locationType, LocationType::home);
    EXPECT_EQ(all[1].practiceName, "Grace Liu, DDS");
    EXPECT_EQ(all[2].practiceName, "Grace Liu, DDS - Location 3");
    EXPECT_EQ(all[3].practiceName, "Grace Liu, DDS - Location 4");
    EXPECT_EQ(all[4].practiceName, "Grace Liu, DDS - Location 6");
    EXPECT_TRUE(all[0].isPrimary);
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_FALSE(all[i].isPrimary);
    EXPECT_EQ(all[0].practicePhone, "(206) 555-0110");
    EXPECT_EQ(all[2].practicePhone, "12065550111");
    EXPECT_EQ(all[0].country, "USA");
    // Not located yet: unknown, not 0°, 0°.
    for (const auto& l : all) {
        EXPECT_FALSE(l.latitude);
        EXPECT_FALSE(l.longitude);
        EXPECT_TRUE(l.toJson()["latitude"].is_null());
    }
    p.practiceLocations.resize(3);
    for (const auto& l : service.getAllLocationModels(p, std::string("Grace Liu, DDS")))
        EXPECT_EQ(l.practiceName, "Grace Liu, DDS");
}

TEST(PracticeNameServiceTest, TheRulesOfReplacingAPracticeName) {
    PracticeNameService names;
    struct Row {
        std::optional<std::string> current;
        const char* candidate;
        bool replace;
    };
    const Row rows[] = {
        {std::nullopt, "Anything", true},
        {std::string("   "), "Anything", true},
        {std::string("Grace Liu, DDS"), "Seattle Smiles", true},
        {std::string("Dana Reyes D.M.D."), "Reyes Family Dentistry", true},
        {std::string("Reyes Dental"), "Reyes Dental Care", false},
        {std::string("Reyes Dental"), "Reyes Smiles", false},
        {std::string("Reyes Dental"), "Downtown Clinic", false},
        {std::string("Reyes Smiles"), "Reyes Smiles Clinic", false},
        {std::string("Reyes Smiles"), "Downtown Clinic", true},
        {std::string("Reyes Smiles"), "Downtown Smiles", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(names.shouldReplacePracticeName(r.current, r.candidate), r.replace)
            << r.current.value_or("none") << " / " << r.candidate;
    EXPECT_FALSE(names.isNPIGeneratedName(""));
    EXPECT_TRUE(names.isNPIGeneratedName("Jane Doe, phd"));
    EXPECT_FALSE(names.isNPIGeneratedName("Addison Dental"));
}

UserLocationModel practiceAt(const char* line) {
    UserLocationModel l;
    l.addressLine1 = line;
    l.city = "Ann Arbor";
    l.state = "MI";
    l.country = "USA";
    return l;
}

TEST(NpiLinkStatusTest, AnswersAreReadAgainstTheLocationsSent) {
    const std::vector<UserLocationModel> sent = {practiceAt("1 A St"), practiceAt("2 B St"), practiceAt("3 C St")};
    const Json linked{{"is_already_linked", true},
                      {"existing_memberships",
                       Json::array({{{"role_type", "practice_owner"}}, {{"role_type", "associate"}, {"is_current", false}}})}};
    const Json single{{"existing_membership", {{"role_type", "associate"}, {"is_current", false}, {"start_date", "soon"}}}};
    auto answer = [](Json list) { return Json{{"success", true}, {"data", {{"locations", std::move(list)}}}}; };

    // A short answer leaves the rest new instead of dropping them.
    Json two = answer(Json::array({linked, single}));
    auto read = NPILinkStatusService::readAnswer(&two, 200, sent);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[0].isAlreadyLinked);
    EXPECT_EQ(read[0].existingRoleDisplay(), "2 positions: Practice Owner, Associate");
    EXPECT_EQ(read[1].existingRoleDisplay(), "Previous Associate");
    EXPECT_FALSE(read[1].existingMembership->startDate);
    EXPECT_FALSE(read[2].isAlreadyLinked);
    EXPECT_EQ(read[2].location, sent[2]);
    EXPECT_FALSE(read[2].existingRoleDisplay());

    const Json failures[] = {answer(Json::array({linked, linked, linked, linked})),
                             Json{{"success", false}, {"data", {{"locations", Json::array({linked})}}}},
                             Json{{"success", true}},
                             answer(Json::array({{{"is_already_linked", "yes"}}})),
                             Json::array()};
    for (const Json& f : failures) {
        auto all = NPILinkStatusService::readAnswer(&f, 200, sent);
        ASSERT_EQ(all.size(), 3u) << f.dump();
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FALSE(all[i].isAlreadyLinked);
            EXPECT_EQ(all[i].location, sent[i]);
        }
    }
    EXPECT_FALSE(NPILinkStatusService::readAnswer(&two, 500, sent)[0].isAlreadyLinked);
    const ExistingMembershipInfo plain = ExistingMembershipInfo::fromJson(Json::object());
    EXPECT_EQ(plain.roleType, "member");
    EXPECT_TRUE(plain.isCurrent);
}

TEST(GooglePlacesHoursTest, PeriodsBecomeAWeek) {
    auto point = [](int day, const char* time) { return Json{{"day", day}, {"time", time}}; };
    // A midday break keeps the first opening and the last closing.
    const Json lunch = Json::array({{{"open", point(1, "0800")}, {"close", point(1, "1200")}},
                                    {{"open", {{"day", 1}, {"hour", 13}}}, {"close", {{"day", 1}, {"hour", 17}, {"minute", 0}}}},
                                    {{"open", point(2, "0900")}, {"close", point(2, "1730")}},
                                    {{"open", point(7, "0900")}, {"close", point(7, "1000")}},
                                    {{"open", point(0, "0000")}}});
    const auto week = GooglePlacesHoursService::scheduleFromPeriods(lunch);
    ASSERT_TRUE(week);
    EXPECT_EQ(week->source, WorkScheduleSource::googlePlaces);
    EXPECT_TRUE(week->isVisible);
    EXPECT_FALSE(week->isModified);
    EXPECT_EQ(week->days.at(1), (DayScheduleModel{true, false, std::string("08:00"), std::string("17:00")}));
    EXPECT_EQ(week->days.at(2), (DayScheduleModel{true, false, std::string("09:00"), std::string("17:30")}));
    EXPECT_EQ(week->days.at(0), (DayScheduleModel{true, true, std::nullopt, std::nullopt}));
    for (int d : {3, 4, 5, 6}) EXPECT_FALSE(week->days.contains(d));
    EXPECT_FALSE(GooglePlacesHoursService::scheduleFromPeriods(Json::array()));
    EXPECT_THROW(GooglePlacesHoursService::scheduleFromPeriods(Json::array({"monday"})), std::invalid_argument);
    EXPECT_EQ(GooglePlacesHoursService::timeOf(Json{{"hour", 9}, {"minute", 5}}), "09:05");
    EXPECT_EQ(GooglePlacesHoursService::timeOf(Json{{"time", "0830"}}), "08:30");
    EXPECT_FALSE(GooglePlacesHoursService::timeOf(Json{{"time", "830"}}));
}

TEST(GooglePlacesEnhancementTest, OnlyAnEnhancedAnswerGivesData) {
    const Json yes{{"success", true}, {"enhanced", true}, {"practiceName", "Clinic"}, {"phone", ""},
                   {"latitude", 42.0}, {"rating", nullptr}};
    const auto data = GooglePlacesEnhancementService::resultFrom(yes);
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)["google_name"], "Clinic");
    EXPECT_TRUE((*data)["google_place_id"].is_null());
    EXPECT_FALSE(data->contains("google_phone"));
    EXPECT_FALSE(data->contains("google_rating"));
    EXPECT_EQ((*data)["enhancement_source"], "google_places");
    EXPECT_FALSE(GooglePlacesEnhancementService::resultFrom(Json{{"success", true}, {"enhanced", false}}));
}

class NpiLocationsDevserverTest : public npi_test::NpiBackendTest {
protected:
    template <class T>
    T wait(platform::Future<T> f) {
        for (int i = 0; i < 2000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    std::shared_ptr<platform::Vexo> client() { return api_client->client(); }
    void SetUp() override {
        NpiBackendTest::SetUp();
        NPIValidationService::clearSharedCache();
    }
};

TEST_F(NpiLocationsDevserverTest, TheFiveAddressRecordIsEnrichedAndCheckedForLinks) {
    NPIAutoPopulationService autofill(client());
    const NPIFieldSuggestions s = wait(autofill.generateSuggestions(kGraceNpi));
    ASSERT_TRUE(s.isValid);
    const auto& all = std::get<std::vector<UserLocationModel>>(*s.find("allLocations"));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(std::get<std::string>(*s.find("city")), "Seattle");

    NPILocationEnhancementService enhancement(client());
    const int before = requestsTo("/enhance-practice");
    const auto enhanced = wait(enhancement.enhanceUserLocations(all));
    // The mailing address is the home one: it is not sent.
    EXPECT_EQ(requestsTo("/enhance-practice") - before, 4);
    ASSERT_EQ(enhanced.size(), 5u);
    EXPECT_EQ(enhanced[0].googlePlaceId, "qv-place-liu-downtown");
    EXPECT_DOUBLE_EQ(*enhanced[0].latitude, 47.6094);
    // The name made of the provider's name and degree gives way.
    EXPECT_EQ(enhanced[0].practiceName, "Liu Dental Group Downtown");
    EXPECT_EQ(enhanced[0].practicePhone, "(206) 555-0110");
    EXPECT_EQ(enhanced[0].practiceWebsite, "https://liudental.example");
    EXPECT_EQ(enhanced[1], all[1]);
    EXPECT_FALSE(enhanced[1].latitude);

    NPILinkStatusService links(client());
    const auto checked = wait(links.checkLinkedStatus(enhanced));
    ASSERT_EQ(checked.size(), 5u);
    // The demo member holds no relationship in Seattle.
    for (const auto& c : checked) EXPECT_FALSE(c.isAlreadyLinked);
    EXPECT_TRUE(wait(links.checkLinkedStatus({})).empty());
}

TEST_F(NpiLocationsDevserverTest, TheDemoMembersOwnPracticeIsLinked) {
    NPIAutoPopulationService autofill(client());
    const NPIFieldSuggestions s = wait(autofill.generateSuggestions(npi_test::kDanaNpi));
    const auto& all = std::get<std::vector<UserLocationModel>>(*s.find("allLocations"));
    ASSERT_EQ(all.size(), 2u);
    NPILinkStatusService links(client());
    const auto checked = wait(links.checkLinkedStatus(all));
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_TRUE(checked[0].isAlreadyLinked);
    EXPECT_EQ(checked[0].existingRoleDisplay(), "Current Owner");
    EXPECT_EQ(checked[0].existingPractice->practiceName, "Reyes Family Dentistry");
}

TEST_F(NpiLocationsDevserverTest, ARecordWithoutAddressesGivesTheBasicKeysOnly) {
    NPIAutoPopulationService autofill(client());
    const NPIFieldSuggestions s = wait(autofill.generateSuggestions(kSamNpi));
    ASSERT_TRUE(s.isValid);
    EXPECT_EQ(s.suggestions.size(), 9u);
    EXPECT_FALSE(s.find("allLocations"));
    EXPECT_EQ(std::get<std::string>(*s.find("position")), "pediatricDentist");
    const NPIFieldSuggestions unknown = wait(autofill.generateSuggestions(npi_test::kUnknownNpi));
    EXPECT_TRUE(unknown.isValid);
    EXPECT_FALSE(unknown.hasSuggestions());
}

TEST_F(NpiLocationsDevserverTest, GeocodingAndHoursGoThroughTheBackend) {
    NPILocationService geocoder(client());
    const auto place = wait(geocoder.geocodeNPIAddress("350 Fifth Avenue", "New York", "10118-0001", "NY"));
    ASSERT_TRUE(place);
    EXPECT_EQ((*place)["place_id"], "qv-place-empire-state");
    EXPECT_DOUBLE_EQ((*place)["longitude"].get<double>(), -73.98566);
    EXPECT_FALSE(wait(geocoder.geocodeNPIAddress("1 Nowhere Rd", "Atlantis", "00000", "ZZ")));

    GooglePlacesHoursService hours(client());
    const auto week = wait(hours.fetchBusinessHours("qv-place-chen-endodontics"));
    ASSERT_TRUE(week);
    EXPECT_EQ(week->days.at(3), (DayScheduleModel{true, false, std::string("08:00"), std::string("17:00")}));
    EXPECT_FALSE(wait(hours.fetchBusinessHours("qv-place-empire-state")));
    EXPECT_FALSE(wait(hours.fetchBusinessHours("qv-place-nowhere")));

    GooglePlacesEnhancementService places(client());
    const int before = requestsTo("/enhance-practice");
    EXPECT_FALSE(wait(places.enhancePracticeLocationFromNPI(address("LOCATION", "120 MAIN ST", "ANN ARBOR", "MI",
                                                                     std::nullopt))));
    EXPECT_EQ(requestsTo("/enhance-practice"), before);
}

}  // namespace
}  // namespace quorvane
