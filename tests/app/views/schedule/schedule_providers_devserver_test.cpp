// The schedule reads against the local backend program: the demo member's
// seeded patterns and an organization's locations as the app reads them,
// an empty list that is no failure, an answer without "success" failing
// with the resource's message, one request for two listeners (counted in
// the program's own request log), the month's range as the program reads
// it, another member reading her exceptions without their reasons, and the
// pattern writer storing and renaming a pattern the list then shows, and
// the exception writes adding, changing and deleting one.
#include <gtest/gtest.h>

#include <httplib.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/models/schedule/schedule_computer.h"
#include "app/views/schedule/dialogs/schedule_exception_writes.h"
#include "app/views/schedule/providers/schedule_pattern_notifier.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/devserver/devserver_session.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::CivilDate;

std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

const std::string kDana = devserver::demoMemberId("dana-reyes");
const std::string kGrace = devserver::demoMemberId("grace-liu");
const std::string kReyes = devserver::demoId("practice-relationship", "dana-reyes-reyes-family-dentistry");
const std::string kYpsilanti = devserver::demoId("practice-relationship", "dana-reyes-lakeside-dental-ypsilanti");
const std::string kDowntown = devserver::demoId("practice-relationship", "grace-liu-liu-dental-group-downtown");

class ScheduleProvidersDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(child, {"--port", "0", "--ephemeral", "--test-faults"}, port));
        // Every line the program prints from here on, among them one per answered request.
        reader = std::thread([this] {
            for (std::string line = child.readLine(); !line.empty(); line = child.readLine()) {
                std::lock_guard lock(mutex);
                lines.push_back(line);
            }
        });
        signInAs("demo@quorvane.test");
    }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
        if (child.pid > 0) {
            ::kill(child.pid, SIGKILL);
            child.wait();
        }
        if (reader.joinable()) reader.join();
    }

    // A fresh container for the member of `email`.
    void signInAs(const std::string& email) {
        container.reset();
        loop.runUntilIdle();
        session.bearer = devserver_session::signIn(port, email);
        ASSERT_FALSE(session.bearer->empty()) << email;
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(devserver_session::apiConfig(port)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }

    // The settled value of a family member, listened to until it settles.
    template <class P>
    auto settled(const P& provider) {
        using Value = std::decay_t<decltype(platform::read(*container, provider))>;
        std::optional<Value> last;
        auto sub = platform::listen(*container, provider, [&](const auto*, const Value& v) { last = v; },
                                    /*fireImmediately=*/true);
        EXPECT_TRUE(devserver_session::awaitOn(loop, [&] { return last && !last->isLoading(); }));
        sub.close();
        return *last;
    }

    // The program's log lines of answered requests to `path`, counted once a
    // later marker request has been logged, so every earlier one is in.
    int answeredRequestsTo(const std::string& path) {
        const std::string marker = "/api/users/marker-" + std::to_string(++markers) + "/schedule";
        (void)devserver_session::call(port, session.bearer.value_or(""), "GET", marker);
        const auto logged = [&](const std::string& what) {
            std::lock_guard lock(mutex);
            int count = 0;
            for (const auto& line : lines)
                if (line.find("GET " + what + " ") != std::string::npos) ++count;
            return count;
        };
        for (int i = 0; i < 500 && logged(marker) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(logged(marker), 1) << "the program's log reached the test";
        return logged(path);
    }

    void fail(const std::string& route, int status, int count = 1) {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post("/test/faults",
                             Json{{"method", "GET"}, {"route", route}, {"status", status}, {"count", count}}.dump(),
                             "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }

    // The status of a POST of `body` to one of Dana's memberships' exceptions.
    int postException(const std::string& membership, const Json& body) {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post(membershipSchedulePath(kDana, membership, "schedule-exceptions"),
                             httplib::Headers{{"Authorization", "Bearer " + session.bearer.value_or("")}}, body.dump(),
                             "application/json");
        return r ? r->status : 0;
    }

    devserver_program::Child child;
    int port = 0;
    std::thread reader;
    std::mutex mutex;
    std::vector<std::string> lines;
    int markers = 0;
    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(ScheduleProvidersDevserverTest, TheSeededPatternsAndTheirLocationsReadAsTheProgramKeepsThem) {
    auto own = settled(schedulePatternsProvider(SchedulePatternsKey{kDana, kReyes}));
    ASSERT_FALSE(own.hasError()) << messageOf(own.error());
    ASSERT_EQ(own.valueOrNull()->size(), 1u);
    const SchedulePatternModel& weekdays = own.valueOrNull()->front();
    EXPECT_EQ(weekdays.patternName, "Practice days");
    EXPECT_EQ(weekdays.scheduleSummary(), "Mon, Tue, Wed, Thu, 8:00 AM - 5:00 PM");
    ASSERT_EQ(weekdays.days.size(), 4u);
    EXPECT_EQ(weekdays.days[0].breakStart, "12:00");
    EXPECT_EQ(weekdays.effectiveFrom, CivilDate(2021, 3, 1));
    EXPECT_EQ(weekdays.organizationName, "Reyes Family Dentistry");
    EXPECT_EQ(weekdays.notes, "Closed for lunch on Mondays");

    auto fridays = settled(schedulePatternsProvider(SchedulePatternsKey{kDana, kYpsilanti}));
    ASSERT_FALSE(fridays.hasError());
    ASSERT_EQ(fridays.valueOrNull()->size(), 2u);
    EXPECT_FALSE(fridays.valueOrNull()->at(1).isActive) << "her paused Saturdays";
    const SchedulePatternModel& friday = fridays.valueOrNull()->at(0);
    EXPECT_EQ(friday.patternType, PatternType::monthlyWeeks);
    EXPECT_EQ(friday.weekOfMonth, (std::vector<int>{1, 3}));
    EXPECT_TRUE(friday.useLastFullWeek);
    EXPECT_EQ(friday.locationName, "Lakeside Dental Ypsilanti");
    ASSERT_TRUE(friday.organizationId && friday.locationId);

    // The office is one of the pattern's own organization, the Ypsilanti practice.
    EXPECT_EQ(*friday.organizationId, devserver::practiceId("lakeside-dental-ypsilanti"));
    auto locations = settled(organizationLocationsProvider(*friday.organizationId));
    ASSERT_FALSE(locations.hasError()) << messageOf(locations.error());
    const OrganizationLocationModel* office = nullptr;
    for (const auto& l : *locations.valueOrNull())
        if (l.id == *friday.locationId) office = &l;
    ASSERT_NE(office, nullptr) << "the pattern's location is one its organization lists";
    EXPECT_EQ(office->name, "Lakeside Dental Ypsilanti");
    EXPECT_EQ(office->locationType, OrganizationLocationType::satellite);
    EXPECT_TRUE(office->googlePlaceId);

    // Grace keeps no exceptions: an empty list, no failure.
    signInAs("grace.liu@quorvane.test");
    auto none = settled(scheduleExceptionsProvider(SchedulePatternsKey{kGrace, kDowntown}));
    ASSERT_FALSE(none.hasError()) << messageOf(none.error());
    EXPECT_TRUE(none.valueOrNull()->empty());
}

TEST_F(ScheduleProvidersDevserverTest, AnAnswerWithoutSuccessFailsWithTheResourcesMessage) {
    // The injected answer is {"error": "injected_fault"}: no "success" true.
    struct Case {
        const char* route;
        int status;
        std::function<std::exception_ptr()> read;
        const char* message;
    } cases[] = {
        {"/api/users/:id/memberships/by-id/:mid/schedule-patterns", 200,
         [this] { return settled(schedulePatternsProvider(SchedulePatternsKey{kDana, kReyes})).error(); },
         "Failed to fetch schedule patterns"},
        {"/api/users/:id/memberships/by-id/:mid/schedule-exceptions", 202,
         [this] { return settled(scheduleExceptionsProvider(SchedulePatternsKey{kDana, kReyes})).error(); },
         "Failed to fetch schedule exceptions"},
        {"/api/users/:id/schedule", 200,
         [this] {
             return settled(computedScheduleProvider(ComputedScheduleKey{kDana, "2024-05-01", "2024-05-31"})).error();
         },
         "Failed to fetch computed schedule"},
        {"/api/organizations/:id/locations", 200,
         [this] { return settled(organizationLocationsProvider("any-organization")).error(); },
         "Failed to fetch organization locations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        ASSERT_NO_FATAL_FAILURE(fail(c.route, c.status));
        std::exception_ptr error = c.read();
        ASSERT_TRUE(error);
        EXPECT_EQ(messageOf(error), c.message);
    }
    // The fault is spent: the same read answers again.
    auto again = settled(schedulePatternsProvider(SchedulePatternsKey{kDana, kReyes}));
    EXPECT_FALSE(again.hasError());
}

TEST_F(ScheduleProvidersDevserverTest, TwoListenersShareOneRequestAndTheNextListenerAsksAgain) {
    const auto key = SchedulePatternsKey{kDana, kYpsilanti};
    const std::string path = membershipSchedulePath(kDana, kYpsilanti, "schedule-patterns");
    std::optional<platform::AsyncValue<std::vector<SchedulePatternModel>>> first, second;
    auto a = platform::listen(*container, schedulePatternsProvider(key),
                              [&](const auto*, const auto& v) { first = v; });
    auto b = platform::listen(*container, schedulePatternsProvider(key),
                              [&](const auto*, const auto& v) { second = v; });
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] {
        return first && !first->isLoading() && second && !second->isLoading();
    }));
    EXPECT_EQ(first->valueOrNull()->size(), 2u);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(answeredRequestsTo(path), 1);
    a.close();
    b.close();
    loop.runUntilIdle();
    (void)settled(schedulePatternsProvider(key));
    EXPECT_EQ(answeredRequestsTo(path), 2) << "nothing listened in between: the list was read again";
}

TEST_F(ScheduleProvidersDevserverTest, TheMonthsScheduleHoldsExactlyTheDaysOfItsRange) {
    for (const char* date : {"2024-04-30", "2024-05-01", "2024-05-31", "2024-06-01"}) {
        ASSERT_EQ(postException(kReyes, Json{{"exception_date", date},
                                             {"exception_type", "day_off"},
                                             {"reason", std::string("Away on ") + date}}),
                  201)
            << date;
    }
    auto may = settled(computedScheduleProvider(ComputedScheduleKey{kDana, "2024-05-01", "2024-05-31"}));
    ASSERT_FALSE(may.hasError()) << messageOf(may.error());
    std::vector<std::string> dates;
    for (const auto& e : may.valueOrNull()->exceptions) dates.push_back(e.exceptionDate.toString());
    EXPECT_EQ(dates, (std::vector<std::string>{"2024-05-01", "2024-05-31"})) << "both bounds in, nothing beyond";
    EXPECT_EQ(may.valueOrNull()->exceptions.front().reason, "Away on 2024-05-01");
    ASSERT_EQ(may.valueOrNull()->patterns.size(), 3u) << "both affiliations' patterns, the paused one too";

    // The app computes the days: her own practice is off on the 1st and
    // works the 2nd; Ypsilanti has the last Friday (its last full week) and
    // not the second one.
    const auto days = ScheduleComputer{}.computeSchedule(CivilDate(2024, 5, 1), CivilDate(2024, 5, 31),
                                                         may.valueOrNull()->patterns, may.valueOrNull()->exceptions);
    auto on = [&](CivilDate d, const std::string& membership) -> const ComputedScheduleEntry* {
        for (const auto& e : days)
            if (e.date == d && e.membershipId == membership) return &e;
        return nullptr;
    };
    ASSERT_NE(on(CivilDate(2024, 5, 1), kReyes), nullptr);
    EXPECT_TRUE(on(CivilDate(2024, 5, 1), kReyes)->isOff);
    ASSERT_NE(on(CivilDate(2024, 5, 2), kReyes), nullptr);
    EXPECT_FALSE(on(CivilDate(2024, 5, 2), kReyes)->isOff);
    ASSERT_NE(on(CivilDate(2024, 5, 31), kYpsilanti), nullptr);
    EXPECT_EQ(on(CivilDate(2024, 5, 31), kYpsilanti)->startTime, "09:00");
    EXPECT_EQ(on(CivilDate(2024, 5, 10), kYpsilanti), nullptr) << "the second Friday is no week of hers";
}

TEST_F(ScheduleProvidersDevserverTest, AnotherMemberReadsTheShownAffiliationsWithoutReasons) {
    ASSERT_EQ(postException(kReyes, Json{{"exception_date", "2024-05-07"},
                                         {"exception_type", "day_off"},
                                         {"reason", "Family matters"}}),
              201);
    signInAs("grace.liu@quorvane.test");
    auto hers = settled(scheduleExceptionsProvider(SchedulePatternsKey{kDana, kReyes}));
    ASSERT_FALSE(hers.hasError()) << messageOf(hers.error());
    bool found = false;
    for (const auto& e : *hers.valueOrNull()) {
        EXPECT_FALSE(e.reason) << e.exceptionDate.toString();
        if (e.exceptionDate == CivilDate(2024, 5, 7)) found = true;
    }
    EXPECT_TRUE(found);
    auto month = settled(computedScheduleProvider(ComputedScheduleKey{kDana, "2024-05-01", "2024-05-31"}));
    ASSERT_FALSE(month.hasError());
    ASSERT_EQ(month.valueOrNull()->exceptions.size(), 1u);
    EXPECT_FALSE(month.valueOrNull()->exceptions.front().reason);

    // Her own membership under Dana's id is no membership of Dana's: nothing of it.
    auto mixed = settled(schedulePatternsProvider(SchedulePatternsKey{kDana, kDowntown}));
    ASSERT_FALSE(mixed.hasError());
    EXPECT_TRUE(mixed.valueOrNull()->empty());
}

TEST_F(ScheduleProvidersDevserverTest, ThePatternWriterStoresAndRenamesAPatternAndTheListFollows) {
    const SchedulePatternsKey key{kDana, kReyes};
    std::optional<platform::AsyncValue<std::vector<SchedulePatternModel>>> list;
    auto shown = platform::listen(*container, schedulePatternsProvider(key), [&](const auto*, const auto& v) { list = v; });
    auto holding = platform::listen(*container, schedulePatternProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return list && !list->isLoading(); }));
    ASSERT_EQ(list->valueOrNull()->size(), 1u);

    SchedulePatternModel saturdays;
    saturdays.membershipId = kReyes;
    saturdays.patternName = "Saturday mornings";
    saturdays.notes = "Every other week";
    SchedulePatternDayModel day;
    day.dayOfWeek = 6;
    day.startTime = "08:00";
    day.endTime = "12:00";
    saturdays.days.push_back(day);
    auto creating = platform::notifier(*container, schedulePatternProvider)->createPattern(kDana, kReyes, saturdays);
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return creating.isReady(); }));
    ASSERT_FALSE(creating.hasError());
    const std::string id = creating.get();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return !list->isLoading() && list->valueOrNull()->size() == 2u; }));

    saturdays.id = id;
    saturdays.patternName = "Saturday clinic";
    auto updating = platform::notifier(*container, schedulePatternProvider)->updatePattern(kDana, kReyes, saturdays);
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return updating.isReady(); }));
    ASSERT_FALSE(updating.hasError());
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] {
        if (list->isLoading()) return false;
        for (const auto& p : *list->valueOrNull())
            if (p.id == id) return p.patternName == std::optional<std::string>("Saturday clinic");
        return false;
    }));
    for (const auto& p : *list->valueOrNull())
        if (p.id == id) EXPECT_EQ(p.notes, "Every other week");
    shown.close();
    holding.close();

    // Another member writes nothing of hers: the backend's refusal, as it is.
    signInAs("grace.liu@quorvane.test");
    auto held = platform::listen(*container, schedulePatternProvider, [](const auto*, const auto&) {});
    auto refused = platform::notifier(*container, schedulePatternProvider)->createPattern(kDana, kReyes, saturdays);
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return refused.isReady(); }));
    ASSERT_TRUE(refused.hasError());
    EXPECT_NE(messageOf(refused.error()), "Failed to create schedule pattern");
    held.close();
}

TEST_F(ScheduleProvidersDevserverTest, TheExceptionWritesAddChangeAndDeleteOne) {
    const SchedulePatternsKey key{kDana, kReyes};
    std::shared_ptr<platform::Vexo> api = platform::read(*container, vexoInstanceProvider(std::nullopt));
    auto settle = [&](platform::Future<void> f) {
        EXPECT_TRUE(devserver_session::awaitOn(loop, [&] { return f.isReady(); }));
        f.ignore();
        return !f.hasError();
    };
    auto exceptionsOn = [&](CivilDate d) {
        platform::invalidate(*container, scheduleExceptionsProvider(key));
        auto list = settled(scheduleExceptionsProvider(key));
        std::vector<ScheduleExceptionModel> out;
        if (const auto* all = list.valueOrNull())
            for (const auto& e : *all)
                if (e.exceptionDate == d) out.push_back(e);
        return out;
    };
    const CivilDate monday(2026, 1, 5);
    auto pattern = settled(schedulePatternsProvider(key));
    ASSERT_FALSE(pattern.hasError());
    const SchedulePatternModel* of = patternOfDay(*pattern.valueOrNull(), monday);
    ASSERT_NE(of, nullptr) << "her weekday pattern is in force on a Monday";
    ScheduleExceptionDraft draft{ExceptionType::modifiedHours, std::nullopt, std::string("10:00"), std::string("14:00"),
                                 std::string("   ")};
    ASSERT_TRUE(settle(addScheduleException(api, kDana, kReyes, scheduleExceptionBody(of->id, monday, draft))));
    auto stored = exceptionsOn(monday);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].patternId, of->id);
    EXPECT_EQ(stored[0].exceptionType, ExceptionType::modifiedHours);
    EXPECT_EQ(stored[0].startTime, "10:00");
    EXPECT_FALSE(stored[0].reason) << "a reason of spaces went as null";

    draft.type = ExceptionType::dayOff;
    draft.reason = "Snowed in";
    ASSERT_TRUE(settle(updateScheduleException(api, kDana, kReyes, stored[0].id,
                                               scheduleExceptionBody(stored[0].patternId, monday, draft))));
    stored = exceptionsOn(monday);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].exceptionType, ExceptionType::dayOff);
    EXPECT_EQ(stored[0].reason, "Snowed in");

    ASSERT_TRUE(settle(deleteScheduleException(api, kDana, kReyes, stored[0].id)));
    EXPECT_TRUE(exceptionsOn(monday).empty());
    EXPECT_FALSE(settle(deleteScheduleException(api, kDana, kReyes, stored[0].id))) << "gone: the backend's 404";
    EXPECT_FALSE(settle(deleteScheduleException(api, kDana, kReyes, ""))) << "no id, no request";
}

}  // namespace
}  // namespace quorvane
