// The registry lookup repository: the flat record's reading, the three
// statuses, refusals as exceptions and a missing answer reported as null.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/npi/npi_repository.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(NpiProviderInfoReadTest, TextsAreTrimmedAndTheFlagMustBeAFlag) {
    const NpiProviderInfo info = NpiProviderInfo::fromJson(Json{{"firstName", "  DANA "},
                                                                {"middleName", ""},
                                                                {"lastName", "REYES"},
                                                                {"practicePostalCode", 48104},
                                                                {"isActive", "true"},
                                                                {"city", "Ann Arbor"},
                                                                {"state", " "},
                                                                {"practiceAddress1", "120 Main St"}});
    EXPECT_EQ(info.npi, "");
    EXPECT_EQ(info.firstName, "DANA");
    EXPECT_FALSE(info.middleName);
    EXPECT_EQ(info.practicePostalCode, "48104");
    EXPECT_FALSE(info.isActive);
    EXPECT_EQ(info.prefillFirstName(), "DANA");
    EXPECT_EQ(info.fullName(), "DANA REYES");
    EXPECT_FALSE(info.hasPracticeLocation());
    EXPECT_EQ(NpiProviderInfo::fromJson(Json{{"isActive", false}}).isActive, false);
    EXPECT_EQ(toString(NpiLookupStatus::notFound), "NpiLookupStatus.notFound");
}

TEST(NpiProviderInfoReadTest, BodiesGiveTheThreeStatuses) {
    struct Row {
        Json body;
        NpiLookupStatus status;
    };
    const Row rows[] = {
        {Json{{"success", true}, {"data", {{"found", true}, {"firstName", "Dana"}}}}, NpiLookupStatus::found},
        {Json{{"success", true}, {"data", {{"found", false}}}}, NpiLookupStatus::notFound},
        {Json{{"firstName", "   "}}, NpiLookupStatus::notFound},
        {Json{{"success", false}, {"firstName", "Dana"}}, NpiLookupStatus::unavailable},
        {Json{{"success", "no"}, {"lastName", "Reyes"}}, NpiLookupStatus::found},
        {Json::array(), NpiLookupStatus::unavailable},
    };
    for (const Row& r : rows) {
        const NpiLookupResult result = NpiRepositoryImpl::readBody(&r.body);
        EXPECT_EQ(result.status, r.status) << r.body.dump();
        EXPECT_EQ(result.data.has_value(), r.status == NpiLookupStatus::found);
    }
    EXPECT_EQ(NpiRepositoryImpl::readBody(nullptr).status, NpiLookupStatus::unavailable);
}

class NpiRepositoryLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Get(R"(/public/npi/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                paths.push_back(req.path);
            }
            res.status = status;
            res.set_content(body, "application/json");
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
    }
    void TearDown() override {
        server.stop();
        thread.join();
        fx.loop.runUntilIdle();
    }
    platform::Future<std::optional<NpiLookupResult>> lookUp(const std::string& npi) {
        NpiRepositoryImpl repo(api);
        auto f = repo.lookupNpi(npi);
        EXPECT_TRUE(testing_repositories::settleWithRetriesOn(fx.loop, f));
        return f;
    }

    error_reporting_test::ServiceFixture fx;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    int status = 200;
    std::string body = "{}";
    std::mutex mutex;
    std::vector<std::string> paths;
};

TEST_F(NpiRepositoryLoopbackTest, TheDigitsAloneAreLookedUp) {
    body = R"({"success": true, "data": {"found": true, "npi": "1234567893", "firstName": "Dana", "lastName": "Reyes"}})";
    auto f = lookUp("123-456 7893");
    ASSERT_TRUE(f.get());
    EXPECT_EQ(f.get()->status, NpiLookupStatus::found);
    EXPECT_EQ(f.get()->data->npi, "1234567893");
    std::lock_guard lock(mutex);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], "/public/npi/1234567893");
}

TEST_F(NpiRepositoryLoopbackTest, NotFoundIsUnavailableAndOtherRefusalsThrow) {
    status = 404;
    auto missing = lookUp("1234567893");
    ASSERT_TRUE(missing.get());
    EXPECT_EQ(missing.get()->status, NpiLookupStatus::unavailable);

    status = 422;
    body = R"({"error": "NPI is deactivated"})";
    auto refused = lookUp("1234567893");
    ASSERT_TRUE(refused.hasError());
    try {
        refused.get();
    } catch (const NpiLookupException& e) {
        EXPECT_STREQ(e.what(), "NPI is deactivated");
        EXPECT_EQ(e.statusCode, 422);
    }
    body = "";
    auto bare = lookUp("1234567893");
    try {
        bare.get();
        ADD_FAILURE() << "no exception";
    } catch (const NpiLookupException& e) {
        EXPECT_STREQ(e.what(), "NPI lookup failed (HTTP 422)");
    }
    fx.deliver();
    EXPECT_TRUE(fx.ingest.received().empty());
}

TEST_F(NpiRepositoryLoopbackTest, NoAnswerIsNullAndReported) {
    server.stop();
    thread.join();
    thread = std::thread([] {});
    auto f = lookUp("1234567893");
    ASSERT_FALSE(f.hasError());
    // Handed to the error reporting, which drops a refused connection as
    // expected transport noise.
    EXPECT_FALSE(f.get());
}

TEST(NpiRepositoryDevserverTest, SeededRecordsAndUnknownNumbers) {
    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    backend.start(fx.loop);
    NpiRepositoryImpl repo(backend.api);
    auto found = repo.lookupNpi("1554433221");
    ASSERT_TRUE(testing_repositories::settleOn(fx.loop, found));
    ASSERT_TRUE(found.get());
    EXPECT_EQ(found.get()->data->fullName(), "GRACE LIU");
    EXPECT_TRUE(found.get()->data->hasPracticeLocation());
    EXPECT_EQ(found.get()->data->city, "SEATTLE");
    auto unknown = repo.lookupNpi("1555666779");
    ASSERT_TRUE(testing_repositories::settleOn(fx.loop, unknown));
    EXPECT_EQ(unknown.get()->status, NpiLookupStatus::notFound);
    auto bare = repo.lookupNpi("1665544338");
    ASSERT_TRUE(testing_repositories::settleOn(fx.loop, bare));
    EXPECT_FALSE(bare.get()->data->hasPracticeLocation());
}

}  // namespace
}  // namespace quorvane
