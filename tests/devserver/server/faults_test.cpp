#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/spaces/spaces_api.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace quorvane::devserver::testing {
namespace {

class DevserverFaultsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock_);
        options.testFaults = true;
        startServer(std::move(options));
    }
};

TEST_F(DevserverFaultsTest, TheNextAnswersOfARouteGetTheStatusThenTheHandlerAnswersAgain) {
    const std::string bearer = api().signIn().access;
    Answer armed = api().post("/test/faults", {{"method", "GET"}, {"route", "/app/flags"}, {"status", 503}, {"count", 2}});
    ASSERT_EQ(armed.status, 200) << armed.body.dump();

    // A refused call does not use a fault up, nor does another route.
    EXPECT_EQ(api().get("/app/flags").status, 401);
    EXPECT_EQ(api().get("/photos/parent/" + demoId(), bearer).status, 200);
    for (int i = 0; i < 2; ++i) {
        Answer failed = api().get("/app/flags", bearer);
        EXPECT_EQ(failed.status, 503);
        EXPECT_EQ(failed.body.value("error", ""), "injected_fault");
    }
    EXPECT_EQ(api().get("/app/flags", bearer).status, 200);

    // Cleared before they are used up.
    api().post("/test/faults", {{"method", "GET"}, {"route", "/app/flags"}, {"status", 500}, {"count", 5}});
    EXPECT_EQ(api().del("/test/faults", std::nullopt).status, 200);
    EXPECT_EQ(api().get("/app/flags", bearer).status, 200);
}

TEST_F(DevserverFaultsTest, AFaultWithABodyMatchFailsOnlyTheCasesOfThatSpace) {
    const std::string bearer = api().signIn().access;
    Answer armed = api().post("/test/faults", {{"method", "POST"},
                                               {"route", "/cases"},
                                               {"status", 503},
                                               {"count", 1},
                                               {"bodyMatch", {{"spaceId", demoSpaceId("endo-forum")}}}});
    ASSERT_EQ(armed.status, 200) << armed.body.dump();
    auto aCase = [&](const std::string& id, const std::string& space) {
        Json body{{"id", id}, {"ownerId", demoId()}, {"title", "Cracked cusp"}, {"description", "Margins."},
                  {"published", true}, {"postableType", "case"}};
        if (!space.empty()) body["spaceId"] = space;
        return body;
    };
    // Another space's case, and a refused call, leave the fault in place.
    EXPECT_EQ(api().post("/cases", aCase("c-none", demoSpaceId("endo-forum"))).status, 401);
    EXPECT_EQ(api().post("/cases", aCase("c-feed", ""), bearer).status, 201);
    Answer failed = api().post("/cases", aCase("c-endo", demoSpaceId("endo-forum")), bearer);
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.body.value("error", ""), "injected_fault");
    // Used up: the same case goes through now.
    EXPECT_EQ(api().post("/cases", aCase("c-endo", demoSpaceId("endo-forum")), bearer).status, 201);
}

TEST_F(DevserverFaultsTest, BadFaultsAreRefused) {
    for (const Json& body : {Json{{"method", "GET"}, {"route", "/app/flags"}}, Json{{"route", "/app/flags"}, {"status", 500}},
                             Json{{"method", "GET"}, {"route", "/app/flags"}, {"status", 99}},
                             Json{{"method", "GET"}, {"route", "/app/flags"}, {"status", 500}, {"count", "two"}},
                             Json{{"method", "GET"}, {"route", "/app/flags"}, {"delayMs", 0}},
                             Json{{"method", "GET"}, {"route", "/app/flags"}, {"delayMs", 60001}},
                             Json{{"method", "GET"}, {"route", "/app/flags"}, {"delayMs", "soon"}},
                             Json{{"method", "GET"}, {"route", "/app/flags"}, {"delayMs", 10}, {"status", 500}},
                             Json{{"route", "/app/flags"}, {"delayMs", 10}},
                             Json{{"method", "POST"}, {"route", "/cases"}, {"status", 503}, {"bodyMatch", "endo"}},
                             Json{{"method", "POST"}, {"route", "/cases"}, {"status", 503}, {"bodyMatch", {{"spaceId", 1}}}},
                             Json{{"method", "GET"}, {"route", "/app/flags"}, {"status", 500}, {"after", -1}},
                             Json{{"method", "GET"}, {"route", "/app/flags"}, {"status", 500}, {"after", "two"}}}) {
        EXPECT_EQ(api().post("/test/faults", body).status, 400) << body.dump();
    }
}

TEST_F(DevserverFaultsTest, AHeldAnswerLeavesLateWithoutHoldingBackOthers) {
    using Clock = std::chrono::steady_clock;
    const std::string bearer = api().signIn().access;
    Answer armed =
        api().post("/test/faults", {{"method", "GET"}, {"route", "/app/flags"}, {"delayMs", 400}, {"count", 1}});
    ASSERT_EQ(armed.status, 200) << armed.body.dump();
    // A refused call does not use the hold up.
    EXPECT_EQ(api().get("/app/flags").status, 401);

    Answer held;
    Clock::duration heldFor{};
    std::thread late([&] {
        ApiClient own(server_->port());
        const auto start = Clock::now();
        held = own.get("/app/flags", bearer);
        heldFor = Clock::now() - start;
    });
    // While it is held, the store answers everyone else at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    EXPECT_EQ(api().get("/photos/parent/" + demoId(), bearer).status, 200);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300));
    late.join();
    EXPECT_EQ(held.status, 200);
    EXPECT_GE(heldFor, std::chrono::milliseconds(400));
    // Used up: the next answer is on time.
    const auto again = Clock::now();
    EXPECT_EQ(api().get("/app/flags", bearer).status, 200);
    EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(300));

    // Cleared before it is used.
    server_->faults().delayNext("GET", "/app/flags", std::chrono::milliseconds(5000), 3);
    EXPECT_EQ(api().del("/test/faults", std::nullopt).status, 200);
    const auto cleared = Clock::now();
    EXPECT_EQ(api().get("/app/flags", bearer).status, 200);
    EXPECT_LT(Clock::now() - cleared, std::chrono::milliseconds(1000));
}

// A hold before the handler: the request waits, unanswered, until the test
// lets it go, while everyone else is answered.
TEST_F(DevserverFaultsTest, AnAnswerHeldBeforeItsHandlerWaitsForItsReleaseWithoutHoldingBackOthers) {
    using Clock = std::chrono::steady_clock;
    const std::string bearer = api().signIn().access;
    server_->faults().holdNext("GET", "/app/flags");
    EXPECT_FALSE(server_->faults().holding("GET", "/app/flags")) << "nothing has reached it yet";
    Answer held;
    std::atomic<bool> answered{false};
    std::thread late([&] {
        ApiClient own(server_->port());
        held = own.get("/app/flags", bearer);
        answered = true;
    });
    const auto reached = Clock::now() + std::chrono::seconds(10);
    while (!server_->faults().holding("GET", "/app/flags") && Clock::now() < reached) std::this_thread::yield();
    ASSERT_TRUE(server_->faults().holding("GET", "/app/flags"));
    const auto start = Clock::now();
    EXPECT_EQ(api().get("/photos/parent/" + demoId(), bearer).status, 200);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(answered) << "held until released";
    server_->faults().release("GET", "/app/flags");
    late.join();
    EXPECT_EQ(held.status, 200);
    EXPECT_FALSE(server_->faults().holding("GET", "/app/flags"));
    // Used up: the next answer is on time, and a hold let go before it was
    // reached holds nothing.
    server_->faults().holdNext("GET", "/app/flags");
    server_->faults().release("GET", "/app/flags");
    const auto again = Clock::now();
    EXPECT_EQ(api().get("/app/flags", bearer).status, 200);
    EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(1000));
}

TEST_F(DevserverFaultsTest, StorageRoutesTakeFaultsToo) {
    server_->faults().failNext("GET", "/storage/:id/:tier", 500, 1);
    httplib::Client storage("127.0.0.1", server_->storagePort());
    auto first = storage.Get("/storage/anything/thumb");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 500);
    // Then the handler again: an unsigned read is refused.
    auto second = storage.Get("/storage/anything/thumb");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 403);
}

// The third of a run fails with "after" 2: the first two pass untouched.
TEST_F(DevserverFaultsTest, AFaultAfterSomeAnswersLetsThemPassFirst) {
    const std::string bearer = api().signIn().access;
    ASSERT_EQ(api().post("/test/faults", {{"method", "GET"}, {"route", "/app/flags"}, {"status", 503}, {"after", 2}}).status,
              200);
    EXPECT_EQ(api().get("/app/flags").status, 401) << "a refused call does not count";
    EXPECT_EQ(api().get("/app/flags", bearer).status, 200);
    EXPECT_EQ(api().get("/app/flags", bearer).status, 200);
    EXPECT_EQ(api().get("/app/flags", bearer).status, 503);
    EXPECT_EQ(api().get("/app/flags", bearer).status, 200);
}

// The journal keeps the requests of the routes asked for, in order, with the
// fault each was given, past their access check; clearing the faults empties it.
TEST_F(DevserverFaultsTest, TheJournalKeepsTheRequestsOfItsRoutesInOrder) {
    const std::string bearer = api().signIn().access;
    EXPECT_EQ(api().post("/test/journal", Json::object()).status, 400);
    ASSERT_EQ(api().post("/test/journal", {{"route", "/app/"}}).status, 200);
    api().post("/test/faults", {{"method", "GET"}, {"route", "/app/flags"}, {"status", 500}, {"after", 1}});
    api().get("/app/flags");
    api().get("/app/flags", bearer);
    api().get("/app/flags", bearer);
    api().get("/photos/parent/" + demoId(), bearer);
    Answer journal = api().get("/test/journal");
    ASSERT_EQ(journal.status, 200);
    const Json& requests = journal.body["requests"];
    ASSERT_EQ(requests.size(), 2u) << requests.dump();
    EXPECT_EQ(requests[0]["route"], "/app/flags");
    EXPECT_TRUE(requests[0]["fault"].is_null());
    EXPECT_EQ(requests[1]["fault"], 500);
    EXPECT_EQ(api().del("/test/faults", std::nullopt).status, 200);
    EXPECT_TRUE(api().get("/test/journal").body["requests"].empty());
}

TEST_F(DevServerTest, FaultsCannotBeSetOverHttpUnlessAsked) {
    EXPECT_EQ(api().post("/test/faults", {{"method", "GET"}, {"route", "/app/flags"}, {"status", 503}}).status, 404);
    EXPECT_EQ(api().get("/test/journal").status, 404);
}

}  // namespace
}  // namespace quorvane::devserver::testing
