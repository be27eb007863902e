// The NPI practice import against the local backend: the request the
// service sends, the result it reads, the controller's states, the
// affiliation lists that reload after a success only, and a refused import
// passed on with its text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/practice/membership_list_seams.h"
#include "app/services/practice/npi_practice_import_controller.h"
#include "app/services/practice/practice_service.h"
#include "platform/state/providers.h"
#include "tests/app/services/npi/npi_test_support.h"

namespace {

using quorvane::NPILocationRoleAssignment;
using quorvane::NPIPracticeImportResult;
using quorvane::PracticeRelationType;
using quorvane::PracticeServiceException;

NPILocationRoleAssignment location(std::string name, std::string address, PracticeRelationType role) {
    NPILocationRoleAssignment a;
    a.location.practiceName = std::move(name);
    a.location.addressLine1 = std::move(address);
    a.location.city = "Ann Arbor";
    a.location.state = "MI";
    a.location.postalCode = "48104";
    a.location.country = "USA";
    a.relationType = role;
    return a;
}

class PracticeImportDevserverTest : public npi_test::NpiBackendTest {
protected:
    void SetUp() override {
        NpiBackendTest::SetUp();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::practiceServiceProvider.overrideWithValue(
            std::make_shared<quorvane::PracticeService>(api_client->client())));
        // The affiliation lists count their builds.
        for (const auto* list : {&quorvane::userMembershipsProvider, &quorvane::userPracticeMembershipsProvider}) {
            o.overrides.push_back(list->overrideWith([this](platform::Ref) {
                ++builds;
                return platform::Future<std::vector<quorvane::OrganizationMembershipModel>>::ready({});
            }));
        }
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        // Watched as the pages that show them do.
        for (const auto* list : {&quorvane::userMembershipsProvider, &quorvane::userPracticeMembershipsProvider})
            subscriptions.push_back(platform::listen(*container, *list, [](const auto*, const auto&) {}, false));
        controller = platform::notifier(*container, quorvane::nPIPracticeImportControllerProvider);
        keep = platform::listen(
            *container, quorvane::nPIPracticeImportControllerProvider,
            [this](const auto*, const auto& state) { states.push_back(state.isLoading() ? "loading" : state.hasError() ? "error" : "data"); },
            false);
        loop.runUntilIdle();
        states.clear();  // the controller's first state: data holding nothing
        builds = 0;
    }
    // Reloads of the two lists since the start, read as their pages would.
    int reloads() {
        platform::read(*container, quorvane::userMembershipsProvider);
        platform::read(*container, quorvane::userPracticeMembershipsProvider);
        return builds;
    }
    void TearDown() override {
        subscriptions.clear();
        keep = {};
        controller.reset();
        container.reset();
        NpiBackendTest::TearDown();
    }

    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<quorvane::NPIPracticeImportController> controller;
    std::vector<platform::ProviderSubscription> subscriptions;
    platform::ProviderSubscription keep;
    std::vector<std::string> states;
    int builds = 0;
};

TEST_F(PracticeImportDevserverTest, AnImportCreatesLinksAndSkipsThenTheListsReload) {
    auto dated = location("Lakeside Dental", "9 Lake Rd", PracticeRelationType::pastEmployee);
    dated.isCurrent = false;
    dated.startDate = platform::DateTime::utc(2019, 6, 1);
    dated.endDate = platform::DateTime::utc(2022, 1, 31);
    std::vector<NPILocationRoleAssignment> picks = {location("Lakeside Dental", "9 Lake Rd", PracticeRelationType::associate),
                                                    location("Lakeside Dental", "9 Lake Rd", PracticeRelationType::owner)};
    auto first = controller->importPracticesFromNPIWithRoles(picks);
    EXPECT_EQ(states, std::vector<std::string>{"loading"});
    EXPECT_EQ(reloads(), 0);
    NPIPracticeImportResult result = settle(std::move(first));
    ASSERT_EQ(result.imported.size(), 1u);
    EXPECT_EQ(result.imported[0].practiceName, "Lakeside Dental");
    EXPECT_EQ(result.imported[0].action, "created_new");
    EXPECT_FALSE(result.imported[0].practiceId.empty());
    ASSERT_EQ(result.skippedLocations.size(), 1u);
    EXPECT_TRUE(result.skippedLocations[0].locationSkipped);
    EXPECT_EQ(result.skippedLocations[0].locationId, std::nullopt);
    EXPECT_EQ(result.summary.total, 2);
    EXPECT_EQ(result.summary.practicesCreated, 1);
    EXPECT_EQ(result.summary.practicesLinked, 1);
    EXPECT_EQ(result.summary.relationshipsCreated, 1);
    EXPECT_FALSE(result.hasErrors());
    EXPECT_EQ(states, (std::vector<std::string>{"loading", "data"}));
    EXPECT_EQ(reloads(), 2);
    auto state = platform::read(*container, quorvane::nPIPracticeImportControllerProvider);
    ASSERT_TRUE(state.hasValue());
    EXPECT_EQ(*state.value(), result);

    // Dates go out as ISO text; the practice is the one made above.
    auto second = controller->importPracticesFromNPIWithRoles({dated});
    NPIPracticeImportResult again = settle(std::move(second));
    EXPECT_EQ(again.summary.practicesLinked + again.summary.practicesCreated, 1);
    EXPECT_EQ(again.skippedLocations.size(), 1u);  // already linked in the first import
    EXPECT_EQ(reloads(), 4);
}

TEST_F(PracticeImportDevserverTest, TheLocationObjectsCarryEveryKey) {
    auto a = location("Lakeside Dental", "9 Lake Rd", PracticeRelationType::pastEmployee);
    a.startDate = platform::DateTime::utc(2019, 6, 1);
    a.location.latitude = 42.28;
    const auto json = a.toLocationJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"practice_name", "address_line1", "address_line2", "city", "state",
                                              "postal_code", "country", "latitude", "longitude", "phone", "website",
                                              "google_place_id", "relationship_type", "is_current", "start_date",
                                              "end_date"}));
    EXPECT_EQ(json["relationship_type"], "past_employee");
    EXPECT_EQ(json["start_date"], "2019-06-01T00:00:00.000Z");
    EXPECT_TRUE(json["end_date"].is_null());
    EXPECT_TRUE(json["address_line2"].is_null());
}

TEST_F(PracticeImportDevserverTest, ARefusedImportFailsWithItsTextAndReloadsNothing) {
    auto noAddress = location("Lakeside Dental", "", PracticeRelationType::associate);
    auto refused = controller->importPracticesFromNPIWithRoles({noAddress});
    loop.runUntilIdle();
    ASSERT_TRUE(refused.isReady());
    try {
        refused.get();
        FAIL() << "the import should fail";
    } catch (const PracticeServiceException& e) {
        EXPECT_EQ(e.message(), "Failed to import practices from NPI: 400");
    }
    EXPECT_EQ(reloads(), 0);
    EXPECT_EQ(states, (std::vector<std::string>{"loading", "error"}));
    EXPECT_TRUE(platform::read(*container, quorvane::nPIPracticeImportControllerProvider).hasError());
}

TEST(NPIPracticeImportResult, ReadsWhatIsThereAndDefaultsTheRest) {
    using Json = nlohmann::ordered_json;
    const auto result = NPIPracticeImportResult::fromJson(
        Json{{"imported", Json::array({Json{{"practice_id", "p1"}, {"location_id", nullptr}}})},
             {"errors", Json::array({Json::object(), Json{{"practice_name", "X"}, {"error", "bad"}}})},
             {"summary", Json{{"total", 3}, {"errors", 2.0}}}});
    ASSERT_EQ(result.imported.size(), 1u);
    EXPECT_EQ(result.imported[0].practiceName, "Unknown Practice");
    EXPECT_EQ(result.imported[0].action, "created_new");
    EXPECT_EQ(result.imported[0].relationshipId, "");
    EXPECT_TRUE(result.skippedLocations.empty());
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_EQ(result.errors[0].practiceName, "Unknown");
    EXPECT_EQ(result.errors[0].error, "Unknown error");
    EXPECT_EQ(result.errors[1].error, "bad");
    EXPECT_TRUE(result.hasErrors());
    EXPECT_EQ(result.summary.total, 3);
    EXPECT_EQ(result.summary.errors, 2);
    EXPECT_EQ(result.summary.practicesCreated, 0);
    EXPECT_EQ(NPIPracticeImportResult::fromJson(Json::object()).summary, quorvane::NPIPracticeImportSummary{});
    EXPECT_THROW(NPIPracticeImportResult::fromJson(Json{{"imported", "nope"}}), std::exception);
}

}  // namespace
