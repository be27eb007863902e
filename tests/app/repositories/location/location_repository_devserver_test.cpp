// The location repository against the local backend: REST, gRPC on and in
// shadow, the fall back to REST on UNIMPLEMENTED, UNAVAILABLE and
// UNAUTHENTICATED, in-band errors, and another member's location refused.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <nlohmann/json.hpp>

#include "app/repositories/location/location_repository.h"
#include "app/repositories/location/location_saved_reading.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/location_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;

struct Recorder : GrpcCallObserver {
    std::vector<GrpcCallEvent> events;
    void record(const GrpcCallEvent& e) override { events.push_back(e); }
};

std::vector<std::string> idsOf(const UserLocationList& list) {
    std::vector<std::string> out;
    for (const auto& l : list) out.push_back(l.id.value_or(""));
    return out;
}

UserLocationModel newHome() {
    UserLocationModel l;
    l.locationType = LocationType::home;
    l.addressLine1 = "350 Fifth Avenue";
    l.city = "New York";
    l.state = "NY";
    l.postalCode = "10118";
    l.country = "USA";
    l.latitude = 40.74844;
    l.longitude = -73.98566;
    l.googlePlaceId = "qv-place-empire-state";
    l.isPublic = true;
    return l;
}

template <class T>
platform::Future<T> failing(GrpcStatusCode code) {
    return platform::Future<T>::failed(std::make_exception_ptr(GrpcStatusError(code, "injected")));
}

class LocationRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.grpcPort = 0;
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        backend.start(fx.loop, std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = backend.server->grpcRootCertificatePem();
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(backend.server->grpcPort()),
                                      grpc::SslCredentials(ssl));
    }

    template <class T>
    T value(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(fx.loop, f));
        return f.get();
    }
    template <class T>
    std::string failure(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(fx.loop, f));
        EXPECT_TRUE(f.hasError());
        try {
            f.get();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    LocationGrpc realGrpc() {
        LocationServiceClient client(channel, CallOptions{std::chrono::seconds(10),
                                                          {{"authorization", "Bearer " + backend.session.bearer.value_or("")}}});
        return LocationGrpc{[client](auto r) { return client.listLocations(r); },
                            [client](auto r) { return client.createLocation(r); },
                            [client](auto r) { return client.updateLocation(r); },
                            [client](auto r) { return client.setPrimaryLocation(r); }};
    }
    std::shared_ptr<LocationRepositoryImpl> repository(std::optional<GrpcMode> mode, std::optional<LocationGrpc> grpc = {}) {
        std::shared_ptr<RestFallback> fallback;
        if (mode)
            fallback = std::make_shared<RestFallback>([m = *mode](GrpcArea) { return m; }, recorder, [] { return true; });
        return std::make_shared<LocationRepositoryImpl>(backend.api, fallback, grpc ? *grpc : realGrpc());
    }
    int requests(const std::string& contains) {
        std::lock_guard lock(logMutex);
        int n = 0;
        for (const auto& line : log) n += line.find(contains) != std::string::npos ? 1 : 0;
        return n;
    }

    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<grpc::Channel> channel;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::mutex logMutex;
    std::vector<std::string> log;
    const std::string danaHome = devserver::demoId("location", "dana-home");
    const std::string danaPractice = devserver::demoId("location", "dana-practice");
    const std::string marcusPractice = devserver::demoId("location", "marcus-practice");
};

TEST_F(LocationRepositoryDevserverTest, RestListsCreatesUpdatesAndChoosesThePrimary) {
    auto repo = repository(std::nullopt);
    const UserLocationList mine = value(repo->getUserLocations());
    EXPECT_EQ(idsOf(mine), (std::vector<std::string>{danaHome, danaPractice}));
    EXPECT_TRUE(mine[1].isPrimary);
    UserLocationModel home = newHome();
    home.latitude.reset();
    home.longitude.reset();
    const UserLocationModel created = value(repo->createLocation(home));
    ASSERT_TRUE(created.id);
    EXPECT_FALSE(created.latitude);
    UserLocationModel changed = created;
    changed.city = "Brooklyn";
    changed.latitude = 40.6782;
    changed.longitude = -73.9442;
    const UserLocationModel updated = value(repo->updateLocation(*created.id, changed));
    EXPECT_EQ(updated.city, "Brooklyn");
    EXPECT_DOUBLE_EQ(*updated.latitude, 40.6782);
    EXPECT_TRUE(value(repo->setPrimaryLocation(*created.id)));
    const UserLocationList after = value(repo->getUserLocations());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(after[2].isPrimary);
    EXPECT_FALSE(after[1].isPrimary);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_TRUE(value(repo->getPublicLocationsByUserId(devserver::demoMemberId("marcus-chen"))).empty());
}

TEST_F(LocationRepositoryDevserverTest, AnotherMembersLocationIsRefusedOverBothRoads) {
    auto rest = repository(GrpcMode::off);
    EXPECT_EQ(failure(rest->setPrimaryLocation(marcusPractice)),
              "Exception: Location not found or you do not have permission to modify it");
    EXPECT_FALSE(failure(rest->updateLocation(marcusPractice, newHome())).empty());
    auto grpc = repository(GrpcMode::on);
    EXPECT_EQ(failure(grpc->setPrimaryLocation(marcusPractice)),
              "Exception: Location not found or you do not have permission to modify it");
    // In-band not_found of an update is the mapped gRPC error, not a REST retry.
    const int puts = requests("PUT /locations/");
    EXPECT_FALSE(failure(grpc->updateLocation(marcusPractice, newHome())).empty());
    EXPECT_EQ(requests("PUT /locations/"), puts);
    // An id made to leave its segment stays inside it.
    EXPECT_FALSE(failure(rest->setPrimaryLocation("../users/x")).empty());
    // The server decodes the path before it routes: the whole id stayed in its segment.
    EXPECT_EQ(requests("PATCH /locations/../users/x/primary 404"), 1);
    EXPECT_EQ(requests("PATCH /users"), 0);
}

TEST_F(LocationRepositoryDevserverTest, OnRunsEveryCallOverGrpc) {
    auto repo = repository(GrpcMode::on);
    const UserLocationList mine = value(repo->getUserLocations());
    EXPECT_EQ(idsOf(mine), (std::vector<std::string>{danaHome, danaPractice}));
    EXPECT_DOUBLE_EQ(*mine[0].latitude, 42.27652);
    ASSERT_TRUE(mine[0].createdAt);
    EXPECT_FALSE(mine[0].createdAt->isUtc());
    UserLocationModel home = newHome();
    home.latitude.reset();
    const UserLocationModel created = value(repo->createLocation(home));
    EXPECT_FALSE(created.latitude);
    EXPECT_DOUBLE_EQ(*created.longitude, -73.98566);
    EXPECT_EQ(created.googlePlaceId, "qv-place-empire-state");
    EXPECT_TRUE(value(repo->setPrimaryLocation(*created.id)));
    UserLocationModel bad = created;
    bad.city = "  ";
    EXPECT_FALSE(failure(repo->updateLocation(*created.id, bad)).empty());
    EXPECT_EQ(requests("/locations"), 0);
    ASSERT_GE(recorder->events.size(), 3u);
    EXPECT_EQ(recorder->events[0].operation, "listLocations");
    EXPECT_EQ(recorder->events[0].outcome, GrpcCallOutcome::grpc);
    EXPECT_EQ(recorder->events[1].operation, "createLocation");
    EXPECT_EQ(recorder->events[2].operation, "setPrimaryLocation");
}

TEST_F(LocationRepositoryDevserverTest, ShadowAnswersRestAndRecordsTheComparison) {
    auto repo = repository(GrpcMode::shadow);
    EXPECT_EQ(value(repo->getUserLocations()).size(), 2u);
    for (int i = 0; i < 500 && recorder->events.empty(); ++i) {
        fx.loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].outcome, GrpcCallOutcome::shadowMatch);

    // The same ids in another order: the REST list still answers.
    LocationGrpc reversed = realGrpc();
    reversed.list = [inner = reversed.list](v1::ListLocationsRequest r) {
        return inner(r).then([](const v1::ListLocationsResponse& response) {
            v1::ListLocationsResponse out = response;
            std::reverse(out.mutable_locations()->begin(), out.mutable_locations()->end());
            return out;
        });
    };
    recorder->events.clear();
    auto mismatched = repository(GrpcMode::shadow, reversed);
    EXPECT_EQ(idsOf(value(mismatched->getUserLocations())), (std::vector<std::string>{danaHome, danaPractice}));
    for (int i = 0; i < 500 && recorder->events.empty(); ++i) {
        fx.loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].outcome, GrpcCallOutcome::shadowMismatch);
    // Writes never run in shadow.
    EXPECT_TRUE(value(mismatched->setPrimaryLocation(danaHome)));
    EXPECT_EQ(requests("PATCH /locations/"), 1);
}

TEST_F(LocationRepositoryDevserverTest, FallsBackToRestOnUnimplementedUnavailableAndUnauthenticated) {
    struct Row {
        GrpcStatusCode code;
        bool createFallsBack;
    };
    const Row rows[] = {{GrpcStatusCode::unimplemented, true},
                        {GrpcStatusCode::unavailable, false},
                        {GrpcStatusCode::unauthenticated, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.code));
        const GrpcStatusCode code = row.code;
        LocationGrpc broken{[code](auto) { return failing<v1::ListLocationsResponse>(code); },
                            [code](auto) { return failing<v1::CreateLocationResponse>(code); },
                            [code](auto) { return failing<v1::UpdateLocationResponse>(code); },
                            [code](auto) { return failing<v1::SetPrimaryLocationResponse>(code); }};
        recorder->events.clear();
        auto repo = repository(GrpcMode::on, broken);
        // Each row's create adds one.
        EXPECT_GE(value(repo->getUserLocations()).size(), 2u);
        EXPECT_TRUE(value(repo->setPrimaryLocation(danaPractice)));
        UserLocationModel practice = value(repository(std::nullopt)->getUserLocations())[1];
        EXPECT_EQ(value(repo->updateLocation(danaPractice, practice)).id, danaPractice);
        auto created = repo->createLocation(newHome());
        ASSERT_TRUE(testing_repositories::settleOn(fx.loop, created));
        // A create may not be sent twice after UNAVAILABLE.
        EXPECT_EQ(!created.hasError(), row.createFallsBack);
        ASSERT_EQ(recorder->events.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(recorder->events[i].outcome, GrpcCallOutcome::fallback);
        EXPECT_EQ(recorder->events[3].outcome,
                  row.createFallsBack ? GrpcCallOutcome::fallback : GrpcCallOutcome::grpcError);
    }
}

TEST_F(LocationRepositoryDevserverTest, AListingSkipsAnEntryItCannotRead) {
    v1::ListLocationsResponse answer;
    v1::SavedLocation* good = answer.add_locations();
    good->set_id("good");
    good->set_location_type("home");
    good->set_city("Ann Arbor");
    good->set_state("MI");
    good->set_country("USA");
    good->mutable_created_at()->set_seconds(1767225600);  // 2026-01-01T00:00:00Z
    v1::SavedLocation* noCity = answer.add_locations();
    noCity->set_id("no-city");
    noCity->set_state("MI");
    noCity->set_country("USA");
    LocationGrpc canned = realGrpc();
    canned.list = [answer](auto) { return platform::makeReadyFuture(answer); };
    const UserLocationList read = value(repository(GrpcMode::on, canned)->getUserLocations());
    ASSERT_EQ(idsOf(read), (std::vector<std::string>{"good"}));
    EXPECT_EQ(read[0].locationType, LocationType::home);
    EXPECT_EQ(read[0].createdAt->toIso8601(), "2026-01-01T00:00:00.000");
    EXPECT_EQ(savedLocationJson(*noCity)["city"], nullptr);

    v1::ListLocationsResponse refused;
    refused.set_error("permission_denied");
    canned.list = [refused](auto) { return platform::makeReadyFuture(refused); };
    EXPECT_FALSE(failure(repository(GrpcMode::on, canned)->getUserLocations()).empty());
}

TEST_F(LocationRepositoryDevserverTest, PlaceLookupsAlwaysGoOverRest) {
    auto repo = repository(GrpcMode::on);
    const Json predictions = value(repo->getPlacesAutocomplete("350 Fifth"));
    EXPECT_EQ(predictions["status"], "OK");
    EXPECT_EQ(predictions["predictions"][0]["place_id"], "qv-place-empire-state");
    const Json details = value(repo->getPlaceDetails("qv-place-empire-state"));
    EXPECT_DOUBLE_EQ(details["result"]["geometry"]["location"]["lat"].get<double>(), 40.74844);
    EXPECT_EQ(value(repo->getPlaceDetails("qv-place-nowhere"))["status"], "NOT_FOUND");
    EXPECT_EQ(requests("GET /locations/google/places"), 3);
    EXPECT_TRUE(recorder->events.empty());
}

}  // namespace
}  // namespace quorvane
