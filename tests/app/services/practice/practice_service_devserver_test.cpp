// The practice service against the local backend: the search with and
// without place suggestions, create-or-link, the registry import, a
// chain's locations and its provider, with the failure texts; and the
// membership controller widening a membership to chosen locations.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/providers/organization/membership_controller.h"
#include "app/providers/practice/practice_search_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/services/practice/practice_service.h"
#include "app/views/shared/providers/membership_providers.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "tests/app/services/npi/npi_test_support.h"

namespace {

using quorvane::PracticeService;
using quorvane::PracticeServiceException;
using quorvane::devserver::practiceId;

class PracticeServiceDevserverTest : public npi_test::NpiBackendTest {
protected:
    void SetUp() override {
        NpiBackendTest::SetUp();
        service = std::make_shared<PracticeService>(api_client->client());
    }
    template <class T>
    std::string failureOf(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        try {
            f.get();
        } catch (const PracticeServiceException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
        return "no failure";
    }
    std::shared_ptr<PracticeService> service;
};

TEST_F(PracticeServiceDevserverTest, SearchReadsPracticesAndPlaces) {
    auto answer = settle(service->searchPracticesWithGoogle("ann arbor"));
    ASSERT_FALSE(answer.practices.empty());
    EXPECT_EQ(answer.practices[0].id, practiceId("reyes-family-dentistry"));
    EXPECT_EQ(answer.practices[0].googlePlaceId, "qv-place-reyes-family-dentistry");
    bool bakery = false;
    for (const auto& s : answer.googleSuggestions) bakery |= s.name == "Corner Bakery" && !s.isLikelyHealthcare();
    EXPECT_TRUE(bakery);

    // The short search keeps five practices and drops the places.
    auto shortList = settle(service->searchPractices("dental"));
    EXPECT_LE(shortList.size(), 5u);
    EXPECT_FALSE(shortList.empty());
    EXPECT_EQ(failureOf(service->searchPracticesWithGoogle("   ")), "Failed to search practices: 400");
}

TEST_F(PracticeServiceDevserverTest, CreateOrLinkAndItsFailure) {
    PracticeService::CreateOrLink request;
    request.googlePlaceId = "qv-place-chen-endodontics";
    request.practiceData = {{"name", "Chen Endodontics"}, {"address", "455 Market St"}, {"city", "San Francisco"},
                            {"state", "CA"}, {"postal_code", "94105"}, {"country", "USA"},
                            {"google_place_id", "qv-place-chen-endodontics"}, {"latitude", 37.79}, {"longitude", -122.4}};
    request.relationshipType = quorvane::PracticeRelationType::owner;
    request.roleType = "owner";
    request.startDate = platform::DateTime::utc(2020, 1, 1);
    const quorvane::PracticeModel made = settle(service->createOrLinkPractice(request));
    EXPECT_EQ(made.practiceName, "Chen Endodontics");
    EXPECT_EQ(made.googlePlaceId, "qv-place-chen-endodontics");
    EXPECT_FALSE(made.id.empty());
    EXPECT_EQ(settle(service->createOrLinkPractice(request)).id, made.id);

    request.practiceData = nlohmann::ordered_json::object();
    EXPECT_EQ(failureOf(service->createOrLinkPractice(request)), "Failed to create or link practice: 400");
}

TEST_F(PracticeServiceDevserverTest, RegistryImportAnswersTrueOrFalse) {
    quorvane::NpiRegistryPractice info;
    info.practiceName = "Maple Dental";
    info.practiceAddress1 = "5 Maple St";
    info.city = "";
    info.state = "MI";
    const int before = requestsTo("/api/practices/import-from-npi");
    EXPECT_FALSE(settle(service->importPracticeFromNpiRegistry(info)));
    EXPECT_EQ(requestsTo("/api/practices/import-from-npi"), before);
    info.city = "Ann Arbor";
    EXPECT_TRUE(settle(service->importPracticeFromNpiRegistry(info)));
    EXPECT_EQ(requestsTo("/api/practices/import-from-npi"), before + 1);
    info.practiceName.reset();  // refused by the backend: false, not a failure
    EXPECT_FALSE(settle(service->importPracticeFromNpiRegistry(info)));
}

TEST_F(PracticeServiceDevserverTest, ChainLocationsAndTheirProvider) {
    auto locations = settle(service->getChainLocations(practiceId("lakeside-dental")));
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0].displayNameWithLocation(), "Lakeside Dental - Ypsilanti");
    EXPECT_EQ(failureOf(service->getChainLocations("nope")), "Failed to get chain locations: 404");

    platform::ProviderContainer::Options o;
    o.overrides.push_back(quorvane::practiceServiceProvider.overrideWithValue(service));
    platform::ProviderContainer container(std::move(o));
    EXPECT_EQ(quorvane::practiceChainLocationsProvider("x").name(), "practiceChainLocationsProvider(\"x\")");
    auto keepOk = platform::listen(container, quorvane::practiceChainLocationsProvider(practiceId("lakeside-dental")),
                                   [](const auto*, const auto&) {}, false);
    auto keepBad = platform::listen(container, quorvane::practiceChainLocationsProvider("nope"),
                                    [](const auto*, const auto&) {}, false);
    loop.runUntilIdle();
    auto ok = platform::read(container, quorvane::practiceChainLocationsProvider(practiceId("lakeside-dental")));
    ASSERT_TRUE(ok.hasValue());
    EXPECT_EQ(ok.value()->size(), 2u);
    EXPECT_TRUE(platform::read(container, quorvane::practiceChainLocationsProvider("nope")).hasError());
}

TEST_F(PracticeServiceDevserverTest, TheSearchControllerMovesThroughItsStates) {
    platform::ProviderContainer::Options o;
    o.overrides.push_back(quorvane::practiceServiceProvider.overrideWithValue(service));
    platform::ProviderContainer container(std::move(o));
    std::vector<std::string> states;
    auto keep = platform::listen(
        container, quorvane::practiceSearchControllerProvider,
        [&](const auto*, const auto& s) { states.push_back(s.isLoading() ? "loading" : s.hasError() ? "error" : "data"); },
        false);
    loop.runUntilIdle();
    auto controller = platform::notifier(container, quorvane::practiceSearchControllerProvider);
    states.clear();
    auto searching = controller->searchPractices("  lakeside ");
    settle(std::move(searching));
    EXPECT_EQ(states, (std::vector<std::string>{"loading", "data"}));
    auto value = platform::read(container, quorvane::practiceSearchControllerProvider);
    EXPECT_EQ(value.value()->practices.size(), 3u);
    controller->clearSearch();
    EXPECT_FALSE(platform::read(container, quorvane::practiceSearchControllerProvider).value()->hasResults());
}

TEST_F(PracticeServiceDevserverTest, TheMembershipControllerMovesAMembershipToTheChain) {
    const std::string dana = quorvane::devserver::demoMemberId("dana-reyes");
    platform::ProviderContainer::Options o;
    o.overrides.push_back(quorvane::apiConfigProvider.overrideWithValue(config));
    o.overrides.push_back(quorvane::restSessionHooksProvider.overrideWithValue(session.hooks()));
    o.overrides.push_back(quorvane::currentUserIdProvider.overrideWithValue(std::optional<std::string>(dana)));
    o.overrides.push_back(quorvane::userMembershipsProvider.overrideWith(quorvane::loadUserMemberships));
    o.overrides.push_back(quorvane::userPracticeMembershipsProvider.overrideWith(quorvane::loadUserPracticeMemberships));
    platform::ProviderContainer container(std::move(o));
    auto keep = platform::listen(container, quorvane::userPracticeMembershipsProvider, [](const auto*, const auto&) {}, false);
    loop.runUntilIdle();
    auto before = platform::read(container, quorvane::userPracticeMembershipsProvider);
    ASSERT_TRUE(before.hasValue());
    std::string mid;
    for (const auto& m : *before.value())
        if (m.organizationId == practiceId("lakeside-dental-ypsilanti")) mid = m.id;
    ASSERT_FALSE(mid.empty());

    auto keepController = platform::listen(container, quorvane::membershipControllerProvider, [](const auto*, const auto&) {}, false);
    auto controller = platform::notifier(container, quorvane::membershipControllerProvider);
    const std::vector<std::string> ids{practiceId("lakeside-dental-saline"), practiceId("lakeside-dental-ypsilanti")};
    auto updated = settle(controller->applyPositionToLocations(ids, mid, practiceId("lakeside-dental")));
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->membershipScope, quorvane::MembershipScope::selectedLocations);
    EXPECT_EQ(updated->selectedLocationIds, ids);
    // The list reloads from the backend.
    EXPECT_TRUE(loop.runUntil([&] {
        auto after = platform::read(container, quorvane::userPracticeMembershipsProvider);
        if (!after.hasValue() || after.isLoading()) return false;
        for (const auto& m : *after.value())
            if (m.id == mid && m.organizationId == practiceId("lakeside-dental")) return true;
        return false;
    }));

    auto refused = controller->applyPositionToLocations({"nope"}, mid, practiceId("lakeside-dental"));
    loop.runUntilIdle();
    ASSERT_TRUE(refused.isReady());
    EXPECT_THROW(refused.get(), std::exception);
}

}  // namespace
