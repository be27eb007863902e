// The location controller and its preloader on the test loop's virtual
// clock, over a repository whose answers each test decides: the first
// fetch, the lone location made primary, writes, the primary choice, and
// the place lookups' statuses, retry and reports.
#include <gtest/gtest.h>

#include <deque>

#include "app/core/startup_trace/startup_gate.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/location/location_repository_provider.h"
#include "app/services/auth/session/session_state.h"
#include "app/views/location/location_controller.h"
#include "app/views/location/location_preloader.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/providers.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

UserLocationModel at(const char* id, bool primary, LocationType type = LocationType::practice) {
    UserLocationModel l;
    l.id = std::string(id);
    l.locationType = type;
    l.addressLine1 = std::string("1 ") + id + " St";
    l.city = "Ann Arbor";
    l.state = "MI";
    l.country = "USA";
    l.isPrimary = primary;
    return l;
}

class FakeLocations : public LocationRepository {
public:
    UserLocationList list;
    std::exception_ptr listFailure;
    std::exception_ptr writeFailure;
    std::deque<std::exception_ptr> lookupFailures;
    int lists = 0, creates = 0, updates = 0, primaries = 0, lookups = 0;
    std::vector<platform::MonoTime> lookupTimes;

    platform::Future<UserLocationList> getUserLocations() override {
        ++lists;
        if (listFailure) return platform::Future<UserLocationList>::failed(listFailure);
        return platform::makeReadyFuture(list);
    }
    platform::Future<UserLocationModel> createLocation(UserLocationModel l) override {
        ++creates;
        if (writeFailure) return platform::Future<UserLocationModel>::failed(writeFailure);
        l.id = "created-" + std::to_string(creates);
        return platform::makeReadyFuture(l);
    }
    platform::Future<UserLocationModel> updateLocation(std::string id, UserLocationModel l) override {
        ++updates;
        if (writeFailure) return platform::Future<UserLocationModel>::failed(writeFailure);
        l.id = id;
        return platform::makeReadyFuture(l);
    }
    platform::Future<bool> setPrimaryLocation(std::string) override {
        ++primaries;
        if (writeFailure) return platform::Future<bool>::failed(writeFailure);
        return platform::makeReadyFuture(true);
    }
    platform::Future<Json> lookup() {
        ++lookups;
        lookupTimes.push_back(platform::EventLoop::current().now());
        if (!lookupFailures.empty()) {
            auto e = lookupFailures.front();
            lookupFailures.pop_front();
            return platform::Future<Json>::failed(e);
        }
        return platform::makeReadyFuture(Json{{"status", "OK"}, {"predictions", Json::array({{{"place_id", "p"}}})}});
    }
    platform::Future<Json> getPlacesAutocomplete(std::string) override { return lookup(); }
    platform::Future<Json> getPlaceDetails(std::string) override { return lookup(); }
    platform::Future<UserLocationList> getPublicLocationsByUserId(std::string) override {
        return platform::makeReadyFuture(UserLocationList{});
    }
};

struct AuthSwitch : platform::Notifier<AuthStatus> {
    AuthStatus build() override { return AuthStatus::authenticated; }
};
// Kept: a switch flipped while nothing watches it keeps its position.
const platform::NotifierProvider<AuthSwitch> authSwitchProvider("authSwitchProvider", platform::Lifetime::kept);

struct TestGate : StartupGate {
    bool build() override { return false; }
};

class LocationControllerTest : public ::testing::Test {
protected:
    void make(std::optional<std::string> member = std::string("member-a")) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(locationRepositoryProvider.overrideWithValue(repo));
        o.overrides.push_back(getAuthStatusProvider.overrideWith([](platform::Ref r) { return r.watch(authSwitchProvider); }));
        o.overrides.push_back(startupWorkReleasedProvider.overrideWith([] { return std::make_shared<TestGate>(); }));
        if (member) o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(*member));
        else
            o.overrides.push_back(currentUIDAsyncProvider.overrideWith([](platform::Ref) {
                return platform::Future<std::string>::failed(std::make_exception_ptr(std::runtime_error("signed out")));
            }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        watching = platform::listen(*container, locationControllerProvider, [](const auto*, const auto&) {});
        fx.loop.runUntilIdle();
    }
    std::shared_ptr<LocationController> controller() { return platform::notifier(*container, locationControllerProvider); }
    LocationState state() {
        auto v = platform::read(*container, locationControllerProvider);
        EXPECT_TRUE(v.valueOrNull());
        return v.valueOrNull() ? *v.valueOrNull() : LocationState{};
    }
    template <class T>
    T done(platform::Future<T> f) {
        fx.loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    void doneVoid(platform::Future<void> f) {
        fx.loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        if (f.isReady()) f.get();
    }
    void TearDown() override {
        watching.close();
        container.reset();
        fx.loop.runUntilIdle();
    }

    error_reporting_test::ServiceFixture fx;
    std::shared_ptr<FakeLocations> repo = std::make_shared<FakeLocations>();
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watching;
};

TEST_F(LocationControllerTest, ALoneLocationIsMadePrimaryOnTheFirstFetch) {
    repo->list = {at("only", false)};
    make();
    const LocationState s = state();
    EXPECT_EQ(repo->updates, 1);
    ASSERT_EQ(s.userLocations.size(), 1u);
    EXPECT_TRUE(s.userLocations[0].isPrimary);
    ASSERT_TRUE(s.primaryLocation);
    EXPECT_EQ(s.primaryLocation->id, "only");
    EXPECT_EQ(s.status, StateStatus::success);
}

TEST_F(LocationControllerTest, AFailedPromotionKeepsTheListWithoutAPrimary) {
    repo->list = {at("only", false)};
    repo->writeFailure = std::make_exception_ptr(std::runtime_error("nope"));
    make();
    const LocationState s = state();
    ASSERT_EQ(s.userLocations.size(), 1u);
    EXPECT_FALSE(s.userLocations[0].isPrimary);
    EXPECT_FALSE(s.primaryLocation);
    EXPECT_EQ(s.status, StateStatus::success);
}

TEST_F(LocationControllerTest, AnEmptyRefetchKeepsTheLoadedListAndAFailureKeepsItWithError) {
    repo->list = {at("a", true), at("b", false)};
    make();
    repo->list.clear();
    doneVoid(controller()->refreshLocations());
    EXPECT_EQ(state().userLocations.size(), 2u);
    EXPECT_EQ(state().status, StateStatus::success);
    repo->listFailure = std::make_exception_ptr(std::runtime_error("down"));
    doneVoid(controller()->refreshLocations());
    EXPECT_EQ(state().userLocations.size(), 2u);
    EXPECT_EQ(state().status, StateStatus::error);
}

TEST_F(LocationControllerTest, WithoutAMemberThereIsNothingToLoad) {
    repo->list = {at("a", true)};
    make(std::nullopt);
    EXPECT_EQ(state().status, StateStatus::success);
    EXPECT_TRUE(state().userLocations.empty());
    EXPECT_EQ(repo->lists, 0);
    const Json answer = done(controller()->getPlacesAutocomplete("350 Fifth"));
    EXPECT_EQ(answer["status"], "USER_ID_ERROR");
    EXPECT_EQ(repo->lookups, 0);
}

TEST_F(LocationControllerTest, WritesKeepExactlyOnePrimary) {
    repo->list = {at("a", true), at("b", false)};
    make();
    UserLocationModel fresh = at("ignored", true, LocationType::home);
    fresh.id.reset();
    doneVoid(controller()->createLocation(fresh));
    LocationState s = state();
    ASSERT_EQ(s.userLocations.size(), 3u);
    EXPECT_EQ(s.userLocations.back().id, "created-1");
    int primaries = 0;
    for (const auto& l : s.userLocations) primaries += l.isPrimary ? 1 : 0;
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(s.primaryLocation->id, "created-1");
    EXPECT_EQ(s.updateStatus, StateStatus::success);

    UserLocationModel demoted = s.userLocations.back();
    demoted.isPrimary = false;
    doneVoid(controller()->updateLocation("created-1", demoted));
    EXPECT_FALSE(state().primaryLocation);

    doneVoid(controller()->setPrimaryLocation("b"));
    s = state();
    EXPECT_EQ(s.primaryLocation->id, "b");
    EXPECT_TRUE(s.userLocations[1].isPrimary);
    EXPECT_FALSE(s.userLocations[0].isPrimary);
    EXPECT_FALSE(s.updatingLocationId);

    const int before = repo->primaries;
    doneVoid(controller()->setPrimaryLocation("not-in-the-list"));
    EXPECT_EQ(repo->primaries, before);
}

TEST_F(LocationControllerTest, AFailedWriteShowsInTheUpdateStatusAndAFailedPrimaryRaises) {
    repo->list = {at("a", true), at("b", false)};
    make();
    repo->writeFailure = std::make_exception_ptr(std::runtime_error("refused"));
    doneVoid(controller()->createLocation(at("c", false)));
    EXPECT_EQ(state().updateStatus, StateStatus::error);
    EXPECT_EQ(state().userLocations.size(), 2u);
    auto f = controller()->setPrimaryLocation("b");
    fx.loop.runUntilIdle();
    ASSERT_TRUE(f.hasError());
    try {
        f.get();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Failed to set primary location: refused");
    }
    EXPECT_FALSE(state().updatingLocationId);
    EXPECT_EQ(state().primaryLocation->id, "a");
}

TEST_F(LocationControllerTest, PlaceLookupsAnswerEveryStatus) {
    make();
    EXPECT_EQ(done(controller()->getPlacesAutocomplete("350 Fifth"))["status"], "OK");
    // A refusal is tried once; a slow network twice, 500 ms apart.
    repo->lookupFailures = {std::make_exception_ptr(std::runtime_error("HTTP 404 for the input"))};
    const int before = repo->lookups;
    const Json refused = done(controller()->getPlacesAutocomplete("350 Fifth"));
    EXPECT_EQ(refused["status"], "ERROR");
    EXPECT_EQ(refused["error"], "HTTP 404 for the input");
    EXPECT_EQ(repo->lookups - before, 1);

    repo->lookupFailures = {std::make_exception_ptr(std::runtime_error("connection timed out")),
                            std::make_exception_ptr(std::runtime_error("connection timed out"))};
    repo->lookupTimes.clear();
    auto slow = controller()->getPlacesAutocomplete("350 Fifth");
    fx.loop.runUntilIdle();
    EXPECT_FALSE(slow.isReady());
    fx.loop.advance(499ms);
    EXPECT_EQ(repo->lookupTimes.size(), 1u);
    fx.loop.advance(1ms);
    fx.loop.runUntilIdle();
    ASSERT_TRUE(slow.isReady());
    EXPECT_EQ(slow.get()["status"], "ERROR");
    ASSERT_EQ(repo->lookupTimes.size(), 2u);
    EXPECT_EQ(repo->lookupTimes[1] - repo->lookupTimes[0], 500ms);

    repo->lookupFailures = {std::make_exception_ptr(std::runtime_error("reset by peer"))};
    auto details = controller()->getPlaceDetails("qv-place-empire-state");
    fx.loop.advance(1s);
    fx.loop.runUntilIdle();
    ASSERT_TRUE(details.isReady());
    EXPECT_EQ(details.get()["status"], "OK");

    // Reports carry the operation and the input's length, never the text.
    fx.deliver();
    EXPECT_FALSE(fx.ingest.received().empty());
    for (const auto& envelope : fx.ingest.received()) EXPECT_EQ(envelope.body.find("350 Fifth"), std::string::npos);

    platform::notifier(*container, authSwitchProvider)->setState(AuthStatus::unauthenticated);
    fx.loop.runUntilIdle();
    ASSERT_EQ(platform::read(*container, getAuthStatusProvider), AuthStatus::unauthenticated);
    const int now = repo->lookups;
    const Json signedOut = done(platform::notifier(*container, locationControllerProvider)->getPlaceDetails("x"));
    EXPECT_EQ(signedOut["status"], "AUTH_ERROR");
    EXPECT_TRUE(signedOut["result"].is_null());
    EXPECT_EQ(repo->lookups, now);
}

TEST_F(LocationControllerTest, ThePreloaderWaitsForTheStartUpGate) {
    repo->list = {at("a", true)};
    platform::ProviderContainer::Options o;
    o.overrides.push_back(locationRepositoryProvider.overrideWithValue(repo));
    o.overrides.push_back(getAuthStatusProvider.overrideWith([](platform::Ref r) { return r.watch(authSwitchProvider); }));
    o.overrides.push_back(startupWorkReleasedProvider.overrideWith([] { return std::make_shared<TestGate>(); }));
    o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(std::string("member-a")));
    container = std::make_unique<platform::ProviderContainer>(std::move(o));
    watching = platform::listen(*container, locationPreloaderProvider, [](const auto*, const auto&) {});
    fx.loop.advance(10s);
    fx.loop.runUntilIdle();
    EXPECT_EQ(repo->lists, 0);
    platform::notifier(*container, startupWorkReleasedProvider)->setState(true);
    fx.loop.runUntilIdle();
    EXPECT_EQ(repo->lists, 1);
    // Signed out: the controller is let go; signed in again, it loads again.
    platform::notifier(*container, authSwitchProvider)->setState(AuthStatus::unauthenticated);
    fx.loop.runUntilIdle();
    platform::notifier(*container, authSwitchProvider)->setState(AuthStatus::authenticated);
    fx.loop.runUntilIdle();
    EXPECT_EQ(repo->lists, 2);
}

}  // namespace
}  // namespace quorvane
