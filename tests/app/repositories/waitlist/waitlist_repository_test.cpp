// The administrators' waiting list: against the local backend as an
// administrator and as a plain member, and on a loopback server for the
// answers the backend does not give.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/waitlist/waitlist_repository.h"
#include "devserver/areas/waitlist/waitlist_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using testing_repositories::settleOn;

std::string seeded(int index) { return devserver::WaitlistApi::seededApplicationId(index); }

class WaitlistRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend.start(fx.loop, testing_repositories::devserverOptions(), "alex.morgan@quorvane.test");
        repo = std::make_unique<WaitlistRepositoryImpl>(backend.api);
    }
    template <class T>
    T settled(platform::Future<T> f) {
        EXPECT_TRUE(settleOn(fx.loop, f));
        return f.get();
    }

    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<WaitlistRepositoryImpl> repo;
};

TEST_F(WaitlistRepositoryDevserverTest, TheFirstPageAndTheNextFollowTheSeed) {
    auto first = settled(repo->getWaitlistApplications(std::string("pending"), 10, 0, "applied_at", "desc"));
    auto second = settled(repo->getWaitlistApplications(std::string("pending"), 10, 10, "applied_at", "desc"));
    ASSERT_EQ(first.size(), 10u);
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(first[0].id, seeded(0));
    EXPECT_TRUE(first[0].isPending());
    EXPECT_TRUE(first[0].appliedAt.isAfter(second[0].appliedAt));
    auto all = settled(repo->getWaitlistApplications(std::nullopt, 100, 0, "status", "asc"));
    EXPECT_EQ(all.size(), 30u);
}

TEST_F(WaitlistRepositoryDevserverTest, TheCountsTheApplicationAndItsLog) {
    EXPECT_EQ(settled(repo->getWaitlistCount(std::nullopt)), 30);
    EXPECT_EQ(settled(repo->getWaitlistCount(std::string("pending"))), 16);
    EXPECT_EQ(settled(repo->getWaitlistCount(std::string("rejected"))), 4);
    auto one = settled(repo->getWaitlistApplicationById(seeded(22)));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->isRejected());
    EXPECT_EQ(one->rejectionReason, "We could not verify the licence number you gave.");
    auto log = settled(repo->getAuditLog(seeded(22), 20));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].actionDisplayName(), "Application Rejected");
    EXPECT_EQ(log[2].actionDisplayName(), "Application Submitted");
    EXPECT_FALSE(settled(repo->getWaitlistApplicationById("no-such-application")));
}

TEST_F(WaitlistRepositoryDevserverTest, ApprovingAnswersWithTheDecidedRecordAndOnlyOnce) {
    auto approved = settled(repo->approveApplication(seeded(0), "Checked."));
    EXPECT_TRUE(approved.success) << approved.message;
    EXPECT_TRUE(approved.welcomeEmailSent());
    ASSERT_TRUE(approved.application());
    EXPECT_EQ(approved.application()->status, "approved");
    EXPECT_EQ(approved.application()->statusChangedBy, devserver::demoMemberId("alex-morgan"));
    auto again = settled(repo->approveApplication(seeded(0), ""));
    EXPECT_FALSE(again.success);
    EXPECT_EQ(again.message, "Error approving application: This application was already decided.");
    EXPECT_EQ(settled(repo->getAuditLog(seeded(0), 20))[0].notes, "Checked.");
}

TEST_F(WaitlistRepositoryDevserverTest, RejectingSendsTheEmailChoice) {
    auto rejected = settled(repo->rejectApplication(seeded(1), "No licence found.", false));
    EXPECT_TRUE(rejected.success) << rejected.message;
    auto log = settled(repo->getAuditLog(seeded(1), 20));
    ASSERT_FALSE(log.empty());
    ASSERT_TRUE(log[0].newData);
    EXPECT_EQ((*log[0].newData)["sendEmail"], false);
    EXPECT_EQ(settled(repo->getWaitlistApplicationById(seeded(1)))->rejectionReason, "No licence found.");
}

// An id is one path segment: a crafted one cannot reach another endpoint.
TEST_F(WaitlistRepositoryDevserverTest, IdsAreOneSegmentAndDotIdsAreRefusedWithoutARequest) {
    for (const std::string id : {"", ".", ".."}) {
        auto read = repo->getWaitlistApplicationById(id);
        ASSERT_TRUE(read.isReady()) << id;
        EXPECT_TRUE(read.hasError()) << id;
        auto log = repo->getAuditLog(id, 20);
        ASSERT_TRUE(log.isReady()) << id;
        EXPECT_TRUE(log.hasError()) << id;
        auto approved = settled(repo->approveApplication(id, ""));
        EXPECT_FALSE(approved.success);
        EXPECT_EQ(approved.message.rfind("Error approving application: ", 0), 0u);
    }
    // Were the segment sent as written, these would reach the approve route.
    auto crafted = repo->getWaitlistApplicationById("approve/" + seeded(2));
    ASSERT_TRUE(settleOn(fx.loop, crafted));
    EXPECT_TRUE(crafted.hasError() || !crafted.get());
    auto escape = settled(repo->rejectApplication("../approve/" + seeded(2), "x", false));
    EXPECT_FALSE(escape.success);
    EXPECT_TRUE(settled(repo->getWaitlistApplicationById(seeded(2)))->isPending());
}

TEST(WaitlistRepositoryMemberTest, AMembersReadsFailAndDecisionsAreRefused) {
    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    backend.start(fx.loop);
    WaitlistRepositoryImpl repo(backend.api);
    auto list = repo.getWaitlistApplications(std::nullopt, 20, 0, "applied_at", "desc");
    ASSERT_TRUE(settleOn(fx.loop, list));
    EXPECT_TRUE(list.hasError());
    auto count = repo.getWaitlistCount(std::string("pending"));
    ASSERT_TRUE(settleOn(fx.loop, count));
    EXPECT_TRUE(count.hasError());
    auto one = repo.getWaitlistApplicationById(seeded(0));
    ASSERT_TRUE(settleOn(fx.loop, one));
    EXPECT_TRUE(one.hasError());
    auto approve = repo.approveApplication(seeded(0), "");
    ASSERT_TRUE(settleOn(fx.loop, approve));
    EXPECT_FALSE(approve.get().success);
}

class WaitlistRepositoryLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // The target as sent, before the server decodes it.
            const std::string path = req.target.substr(0, req.target.find('?'));
            requests.push_back(req.method + " " + path + (req.params.empty() ? "" : "?") + queryOf(req) + " " +
                               req.body);
            res.status = status;
            res.set_content(body, "application/json");
        };
        server.Get(".*", answer);
        server.Post(".*", answer);
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        repo = std::make_unique<WaitlistRepositoryImpl>(api);
    }
    void TearDown() override {
        server.stop();
        thread.join();
        fx.loop.runUntilIdle();
    }
    static std::string queryOf(const httplib::Request& req) {
        std::string q;
        for (const auto& [k, v] : req.params) q += (q.empty() ? "" : "&") + k + "=" + v;
        return q;
    }
    template <class T>
    platform::Future<T> run(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleWithRetriesOn(fx.loop, f));
        return f;
    }
    std::vector<std::string> sent() {
        std::lock_guard lock(mutex);
        return requests;
    }

    error_reporting_test::ServiceFixture fx;
    testing_api::FakeSession session;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<WaitlistRepositoryImpl> repo;
    std::mutex mutex;
    std::vector<std::string> requests;
    int status = 200;
    std::string body = "{}";
};

Json loopbackApplication(const std::string& id) {
    return {{"id", id}, {"email", id + "@x.test"}, {"applicationData", Json::object()},
            {"appliedAt", "2026-03-04T15:20:00Z"}, {"status", "pending"}};
}

TEST_F(WaitlistRepositoryLoopbackTest, ABadElementIsSkippedAndTheOthersKept) {
    Json bad = loopbackApplication("b");
    bad.erase("email");
    body = Json{{"success", true}, {"data", {{"applications", {loopbackApplication("a"), bad, loopbackApplication("c")}}}}}
               .dump();
    auto list = run(repo->getWaitlistApplications(std::nullopt, 20, 0, "applied_at", "desc"));
    ASSERT_FALSE(list.hasError());
    ASSERT_EQ(list.get().size(), 2u);
    EXPECT_EQ(list.get()[1].id, "c");
    EXPECT_EQ(sent().at(0), "GET /api/admin/waitlist?limit=20&offset=0&sortBy=applied_at&sortOrder=desc ");
}

TEST_F(WaitlistRepositoryLoopbackTest, AnAnswerThatCannotBeReadIsAnErrorNotAnEmptyList) {
    const std::vector<std::pair<int, std::string>> cases = {
        {200, R"({"success": false, "data": null})"},
        {200, R"({"success": true, "data": {}})"},
        {200, "[]"},
        {500, R"({"error": "internal"})"},
    };
    for (const auto& [code, text] : cases) {
        status = code;
        body = text;
        auto list = run(repo->getWaitlistApplications(std::string("pending"), 20, 0, "applied_at", "desc"));
        EXPECT_TRUE(list.hasError()) << code << " " << text;
    }
    status = 200;
    body = R"({"count": "many"})";
    EXPECT_TRUE(run(repo->getWaitlistCount(std::nullopt)).hasError());
    body = R"({"not": "a list"})";
    EXPECT_TRUE(run(repo->getAuditLog("a", 20)).hasError());
}

TEST_F(WaitlistRepositoryLoopbackTest, ACountWithoutAStatusSendsNoQueryAndAMissingCountIsZero) {
    body = "{}";
    auto count = run(repo->getWaitlistCount(std::nullopt));
    ASSERT_FALSE(count.hasError());
    EXPECT_EQ(count.get(), 0);
    EXPECT_EQ(sent().at(0), "GET /api/waitlist/count ");
}

TEST_F(WaitlistRepositoryLoopbackTest, DecisionsSendTheirBodiesAndAnyTwoHundredIsTheAnswer) {
    status = 201;
    body = R"({"success": true, "message": "Approved."})";
    auto plain = run(repo->approveApplication("a b/../count", ""));
    EXPECT_TRUE(plain.get().success);
    EXPECT_EQ(plain.get().message, "Approved.");
    auto noted = run(repo->approveApplication("a", "Looks fine"));
    EXPECT_TRUE(noted.get().success);
    status = 200;
    auto rejected = run(repo->rejectApplication("a", "No", true));
    EXPECT_TRUE(rejected.get().success);
    const auto lines = sent();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "POST /api/admin/waitlist/approve/a%20b%2F..%2Fcount ");
    EXPECT_EQ(lines[1], R"(POST /api/admin/waitlist/approve/a {"adminNotes":"Looks fine"})");
    EXPECT_EQ(lines[2], R"(POST /api/admin/waitlist/reject/a {"reason":"No","sendEmail":true})");
    status = 500;
    body = R"({"error": "internal"})";
    auto failed = run(repo->approveApplication("a", ""));
    EXPECT_FALSE(failed.get().success);
    EXPECT_EQ(failed.get().message.rfind("Error approving application: ", 0), 0u);
}

}  // namespace
}  // namespace quorvane
