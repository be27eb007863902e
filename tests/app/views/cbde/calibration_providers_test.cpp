// The calibration providers on the virtual clock: the member's rounds wait
// for a member and the start-up gate, ask once, and read a failure as no
// rounds; the keyed reads share one request per key and ask again after an
// invalidation, dropping the answer that arrives late.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <map>

#include "app/api/vexo_instance.h"
#include "app/core/startup_trace/startup_gate.h"
#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/calibration/calibration_nav_entry.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "platform/http/interceptor.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

struct ClosedGate : StartupGate {
    bool build() override { return false; }
};

// Answers each path with its queued answer, else {"data": []}; a held path
// answers only when released.
struct ScriptedBackend {
    std::map<std::string, int> asked;
    std::map<std::string, std::deque<std::pair<int, Json>>> answers;
    std::string held;
    std::vector<platform::Promise<platform::RequestStep>> waiting;

    void install(const std::shared_ptr<VexoInstance>& api) {
        auto self = this;
        api->client()->interceptors().insert(
            api->client()->interceptors().begin(),
            std::make_shared<platform::InterceptorsWrapper>([self](platform::RequestOptions o) {
                ++self->asked[o.path];
                std::pair<int, Json> a{200, Json{{"data", Json::array()}}};
                auto& q = self->answers[o.path];
                if (!q.empty()) {
                    a = q.front();
                    q.pop_front();
                }
                platform::Response r;
                r.requestOptions = o;
                r.statusCode = a.first;
                r.data = platform::ResponseData::fromJson(a.second);
                platform::RequestStep step = a.first >= 400
                                                 ? platform::RequestStep::reject(platform::VexoException::badResponse(o, r))
                                                 : platform::RequestStep::resolve(std::move(r));
                if (o.path == self->held) {
                    self->waiting.emplace_back();
                    auto f = self->waiting.back().future();
                    self->stepsHeld.push_back(std::move(step));
                    return f;
                }
                return platform::makeReadyFuture(std::move(step));
            }));
    }
    void releaseAll() {
        for (std::size_t i = 0; i < waiting.size(); ++i) waiting[i].setValue(std::move(stepsHeld[i]));
        waiting.clear();
        stepsHeld.clear();
    }
    std::vector<platform::RequestStep> stepsHeld;
};

class CalibrationProvidersTest : public ::testing::Test {
protected:
    void make(std::optional<std::string> member) {
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:9";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        backend.install(api);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(calibrationApiProvider.overrideWithValue(std::make_shared<CalibrationApi>(api, nullptr, nullptr)));
        o.overrides.push_back(startupWorkReleasedProvider.overrideWith([] { return std::make_shared<ClosedGate>(); }));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(member));
        o.overrides.push_back(myCalibrationRoundsProvider.overrideWith(buildMyCalibrationRounds));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void open() {
        platform::notifier(*container, startupWorkReleasedProvider)->setState(true);
        fx.loop.runUntilIdle();
    }
    std::vector<CalibrationRoundSummary> rounds() {
        auto v = platform::read(*container, myCalibrationRoundsProvider);
        return v.valueOrNull() ? *v.valueOrNull() : std::vector<CalibrationRoundSummary>{};
    }
    void TearDown() override {
        for (auto& s : watching) s.close();
        backend.releaseAll();
        container.reset();
        fx.loop.runUntilIdle();
    }

    error_reporting_test::ServiceFixture fx;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    ScriptedBackend backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<platform::ProviderSubscription> watching;
};

TEST_F(CalibrationProvidersTest, TheRoundsWaitForTheGateThenAskOnce) {
    make(std::string("dana"));
    backend.answers["/calibration_rounds"].push_back({200, Json{{"data", Json::array({{{"id", "r1"}}, {{"id", "r2"}}})}}});
    watching.push_back(platform::listen(*container, myCalibrationRoundsProvider, [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    fx.loop.advance(std::chrono::seconds(60));
    EXPECT_EQ(backend.asked["/calibration_rounds"], 0);
    EXPECT_TRUE(rounds().empty());
    open();
    EXPECT_EQ(backend.asked["/calibration_rounds"], 1);
    ASSERT_EQ(rounds().size(), 2u);
    EXPECT_EQ(rounds()[1].id, "r2");
}

TEST_F(CalibrationProvidersTest, NoMemberMeansNoRequest) {
    for (std::optional<std::string> member : {std::optional<std::string>(), std::optional<std::string>("")}) {
        make(member);
        watching.push_back(platform::listen(*container, myCalibrationRoundsProvider, [](const auto*, const auto&) {}));
        open();
        EXPECT_TRUE(rounds().empty());
        EXPECT_EQ(backend.asked["/calibration_rounds"], 0);
        for (auto& s : watching) s.close();
        watching.clear();
    }
}

TEST_F(CalibrationProvidersTest, AFailureIsNoRoundsNotAnError) {
    make(std::string("dana"));
    backend.answers["/calibration_rounds"].push_back({500, Json{{"error", "down"}}});
    watching.push_back(platform::listen(*container, myCalibrationRoundsProvider, [](const auto*, const auto&) {}));
    open();
    fx.loop.advance(std::chrono::seconds(5));
    auto v = platform::read(*container, myCalibrationRoundsProvider);
    EXPECT_FALSE(v.hasError());
    ASSERT_NE(v.valueOrNull(), nullptr);
    EXPECT_TRUE(v.valueOrNull()->empty());
}

TEST_F(CalibrationProvidersTest, OneRequestPerKeyAndAnotherForAnotherKey) {
    make(std::string("dana"));
    const auto path = [](const std::string& r, const std::string& s) {
        return "/calibration_rounds/" + r + "/cases/" + s + "/photos";
    };
    for (auto key : {CalibrationPhotosKey{"r1", "a"}, CalibrationPhotosKey{"r1", "a"}, CalibrationPhotosKey{"r1", "b"},
                     CalibrationPhotosKey{"r2", "a"}})
        watching.push_back(platform::listen(*container, calibrationCasePhotosProvider(key), [](const auto*, const auto&) {}));
    watching.push_back(platform::listen(*container, calibrationRoundProvider("r1"), [](const auto*, const auto&) {}));
    watching.push_back(platform::listen(*container, calibrationRoundProvider("r1"), [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.asked[path("r1", "a")], 1);
    EXPECT_EQ(backend.asked[path("r1", "b")], 1);
    EXPECT_EQ(backend.asked[path("r2", "a")], 1);
    EXPECT_EQ(backend.asked["/calibration_rounds/r1"], 1);
}

TEST_F(CalibrationProvidersTest, ALateAnswerAfterAnInvalidationIsDropped) {
    make(std::string("dana"));
    backend.held = "/calibration_rounds/r1";
    backend.answers["/calibration_rounds/r1"].push_back({200, Json{{"data", {{"role", "stale"}}}}});
    backend.answers["/calibration_rounds/r1"].push_back({200, Json{{"data", {{"role", "admin"}}}}});
    watching.push_back(platform::listen(*container, calibrationRoundProvider("r1"), [](const auto*, const auto&) {}));
    fx.loop.runUntilIdle();
    platform::invalidate(*container, calibrationRoundProvider("r1"));
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.asked["/calibration_rounds/r1"], 2);
    // The second answer first, then the first one late.
    auto first = std::move(backend.waiting[0]);
    auto firstStep = std::move(backend.stepsHeld[0]);
    backend.waiting.erase(backend.waiting.begin());
    backend.stepsHeld.erase(backend.stepsHeld.begin());
    backend.releaseAll();
    fx.loop.runUntilIdle();
    first.setValue(std::move(firstStep));
    fx.loop.runUntilIdle();
    auto v = platform::read(*container, calibrationRoundProvider("r1"));
    ASSERT_NE(v.valueOrNull(), nullptr);
    EXPECT_EQ(v.valueOrNull()->role, "admin");
}

// The rail's count: none without rounds or while they load, else the rounds
// neither closed nor submitted by the member.
TEST_F(CalibrationProvidersTest, TheOpenCountLeavesOutClosedAndSubmittedRounds) {
    struct Case {
        const char* name;
        Json rounds;
        std::optional<int> count;
        const char* label;
    };
    const Json waiting{{"id", "o"}, {"status", "open"}};
    const Json closed{{"id", "c"}, {"status", "closed"}};
    const Json submitted{{"id", "s"}, {"status", "open"}, {"my_submitted_at", "2026-01-02T10:00:00Z"}};
    for (const Case& c : {Case{"none", Json::array(), std::nullopt, ""},
                          Case{"all done", Json{closed, submitted}, 0, "Calibration"},
                          Case{"two open", Json{waiting, closed, waiting}, 2, "Calibration (2)"}}) {
        make(std::string("dana"));
        backend.answers["/calibration_rounds"].push_back({200, Json{{"data", c.rounds}}});
        watching.push_back(platform::listen(*container, myCalibrationRoundsProvider, [](const auto*, const auto&) {}));
        // Still loading: no count.
        EXPECT_EQ(calibrationOpenCount(*container), std::nullopt) << c.name;
        open();
        EXPECT_EQ(calibrationOpenCount(*container), c.count) << c.name;
        if (c.count) EXPECT_EQ(calibrationRailLabel(*c.count), c.label) << c.name;
        for (auto& w : watching) w.close();
        watching.clear();
    }
}

}  // namespace
}  // namespace quorvane
