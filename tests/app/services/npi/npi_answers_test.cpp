// The validation service's reading of odd answers, on a loopback server
// that answers as each case says: error statuses, bodies that are not
// objects, the "success" and "found" flags, values of unexpected types in
// the registry's shape, and a server that is not there.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/services/npi/npi_validation_service.h"
#include "platform/async/test_event_loop.h"

namespace {

using Json = nlohmann::ordered_json;
using quorvane::NPIValidationResult;
using quorvane::NPIValidationService;

class NpiAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        NPIValidationService::clearSharedCache();
        server.Get(R"(/public/npi/(\d+))", [this](const httplib::Request&, httplib::Response& res) {
            ++lookups;
            {
                std::unique_lock<std::mutex> lock(holdMutex);
                holdCv.wait_for(lock, std::chrono::seconds(10), [this] { return !holding; });
            }
            res.status = status;
            res.set_content(body, contentType);
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override {
        release();
        server.stop();
        thread.join();
        loop.runUntilIdle();
        NPIValidationService::clearSharedCache();
    }
    NPIValidationResult lookUp() {
        NPIValidationService service(nullptr, config);
        auto f = service.validateNPI("1234567893");
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        NPIValidationService::clearSharedCache();
        return f.get();
    }

    void release() {
        {
            std::lock_guard<std::mutex> lock(holdMutex);
            holding = false;
        }
        holdCv.notify_all();
    }

    platform::TestEventLoop loop;
    std::atomic<int> lookups{0};
    std::mutex holdMutex;
    std::condition_variable holdCv;
    bool holding = false;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    quorvane::ApiConfig config;
};

TEST_F(NpiAnswersTest, PublicAnswersReadAsTheirMessagesSay) {
    struct Case {
        int status;
        std::string body;
        const char* contentType;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {500, R"({"error":"boom"})", "application/json", "NPI lookup unavailable"},
        {404, "", "text/plain", "NPI lookup unavailable"},
        {200, "[1,2]", "application/json", "Invalid response format"},
        {200, "not json", "text/plain", "Invalid response format"},
        {200, R"({"success":false})", "application/json", "NPI lookup unavailable"},
        {200, R"({"data":{"success":true,"found":false}})", "application/json", "NPI not found in registry"},
        {200, R"({"firstName":"  ","lastName":null})", "application/json", "NPI not found in registry"},
        // A JSON object sent as text is read all the same.
        {200, R"({"firstName":"ana","lastName":"ruiz"})", "text/plain", std::nullopt},
        {200, R"({"data":{"firstName":"ana","lastName":7}})", "application/json", std::nullopt},
    };
    for (const Case& c : cases) {
        status = c.status;
        body = c.body;
        contentType = c.contentType;
        NPIValidationResult r = lookUp();
        EXPECT_EQ(r.errorMessage, c.message) << c.body;
        EXPECT_EQ(r.isValid, !c.message.has_value()) << c.body;
    }
}

TEST_F(NpiAnswersTest, TheFlatShapeTakesSpecialtiesAndLicencesFromItsTaxonomies) {
    body = Json{{"firstName", " JANE "},
                {"lastName", "DOE"},
                {"practiceAddress1", "1 Elm St"},
                {"city", "Troy"},
                {"state", "NY"},
                {"practicePostalCode", "121801234"},
                {"specialty", "Ignored"},
                {"taxonomies",
                 Json::array({{{"code", "1223P0221X"}, {"license", "A1"}, {"state", "NY"}},
                              {{"code", "unknown"}, {"desc", "Periodontics"}, {"primary", true}},
                              {{"desc", "Periodontics"}, {"license", ""}, {"state", "NY"}},
                              "not an object"})}}
               .dump();
    NPIValidationResult r = lookUp();
    ASSERT_TRUE(r.verified());
    const auto& info = *r.providerInfo;
    EXPECT_EQ(info.firstName, "JANE");
    EXPECT_EQ(info.specialties, (std::vector<std::string>{"Periodontics", "Pediatric Dentistry"}));
    ASSERT_EQ(info.licenses.size(), 1u);
    EXPECT_TRUE(info.licenses[0].isPrimary);  // the only one becomes primary
    EXPECT_EQ(info.licenses[0].specialty, "Pediatric Dentistry");
    EXPECT_EQ(info.licenseNumber, "A1");
    ASSERT_NE(info.primaryLocation(), nullptr);
    EXPECT_EQ(info.primaryLocation()->addressPurpose, "LOCATION");

    // Without taxonomies the top-level specialty is the only one.
    body = R"({"firstName":"a","lastName":"b","specialty":"Orthodontics"})";
    EXPECT_EQ(lookUp().providerInfo->specialties, std::vector<std::string>{"Orthodontics"});
}

TEST_F(NpiAnswersTest, TheRegistryShapeRefusesValuesOfTheWrongType) {
    struct Case {
        Json body;
        std::optional<std::string> message;
    };
    const Json basic{{"first_name", "A"}, {"last_name", "B"}};
    const Case cases[] = {
        {Json{{"result_count", 0}}, "NPI not found in registry"},
        {Json{{"result_count", 1}, {"results", Json::array()}}, "NPI not found in registry"},
        {Json{{"result_count", "1"}}, "Failed to parse provider information"},
        {Json{{"result_count", 1}, {"results", Json::array({Json{{"basic", basic}, {"addresses", "x"}}})}},
         "Failed to parse provider information"},
        {Json{{"result_count", 1}, {"results", Json::array({Json{{"basic", Json{{"first_name", 5}}}}})}},
         "Failed to parse provider information"},
        {Json{{"result_count", 1}, {"results", Json::array({Json{{"basic", basic}}})}}, std::nullopt},
        {Json{{"result_count", 1}, {"results", Json{{"basic", basic}}}}, "Failed to parse provider information"},
    };
    for (const Case& c : cases) {
        NPIValidationResult r = NPIValidationService::_parseNPPESResponse(c.body, "1234567893");
        EXPECT_EQ(r.errorMessage, c.message) << c.body.dump();
    }
}

TEST_F(NpiAnswersTest, AServerThatIsNotThereIsANetworkError) {
    server.stop();
    thread.join();
    thread = std::thread([] {});
    NPIValidationResult r = lookUp();
    EXPECT_EQ(r.errorMessage, "Network error - check your connection");
}

// A lookup of the member who signed out, answered after the purge, stays
// out of the cache: the next member's lookup of the number asks again.
TEST_F(NpiAnswersTest, AnAnswerAfterThePurgeIsNotKeptForTheNextMember) {
    body = R"({"firstName":"ana","lastName":"ruiz"})";
    holding = true;
    NPIValidationService service(nullptr, config);
    auto late = service.validateNPI("1234567893");
    ASSERT_TRUE(loop.runUntil([&] { return lookups.load() == 1; }, std::chrono::seconds(5)));
    NPIValidationService::clearSharedCache();
    release();
    ASSERT_TRUE(loop.runUntil([&] { return late.isReady(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(late.get().isValid);

    auto next = service.validateNPI("1234567893");
    loop.runUntilIdle();
    ASSERT_TRUE(next.isReady());
    EXPECT_TRUE(next.get().isValid);
    EXPECT_EQ(lookups.load(), 2) << "answered from a cache the purge had emptied";
    // Within one session a valid answer is kept as before.
    auto again = service.validateNPI("1234567893");
    loop.runUntilIdle();
    EXPECT_EQ(lookups.load(), 2);
}

}  // namespace
