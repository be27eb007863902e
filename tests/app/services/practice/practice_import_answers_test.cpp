// The two NPI imports of the practice service against a loopback server
// that answers as each case says: the "success" flag and "data", the
// answer's own message, the statuses each accepts, and a server that is
// not there.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/services/practice/practice_service.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"

namespace {

using quorvane::NPILocationRoleAssignment;
using quorvane::PracticeRelationType;
using quorvane::PracticeService;
using quorvane::PracticeServiceException;

class PracticeImportAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Post("/api/practices/import-from-npi", [this](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        service = serviceAt("http://127.0.0.1:" + std::to_string(port));
    }
    void TearDown() override {
        service.reset();
        clients.clear();
        server.stop();
        thread.join();
        loop.runUntilIdle();
    }
    std::shared_ptr<PracticeService> serviceAt(const std::string& base) {
        quorvane::ApiConfig config;
        config.apiBaseUrl = base;
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "token";
        clients.push_back(quorvane::VexoInstance::create(session.hooks(), std::nullopt, config));
        return std::make_shared<PracticeService>(clients.back()->client());
    }
    static std::vector<NPILocationRoleAssignment> oneLocation() {
        NPILocationRoleAssignment a;
        a.location.practiceName = "Maple Dental";
        a.location.addressLine1 = "5 Maple St";
        a.location.city = "Ann Arbor";
        a.location.state = "MI";
        a.relationType = PracticeRelationType::associate;
        return {a};
    }
    // The failure's text, or "imported N" for an answer.
    std::string importWith(PracticeService& s) {
        auto f = s.importPracticesFromNPIWithRoles(oneLocation());
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        try {
            return "imported " + std::to_string(f.get().summary.total);
        } catch (const PracticeServiceException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
    }
    bool registryImport() {
        quorvane::NpiRegistryPractice info;
        info.practiceName = "Maple Dental";
        info.practiceAddress1 = "5 Maple St";
        info.city = "Ann Arbor";
        info.state = "MI";
        auto f = service->importPracticeFromNpiRegistry(info);
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    int status = 200;
    std::string body;
    std::vector<std::shared_ptr<quorvane::VexoInstance>> clients;
    std::shared_ptr<PracticeService> service;
};

TEST_F(PracticeImportAnswersTest, TheImportReadsSuccessDataAndTheAnswersMessage) {
    struct Case {
        int status;
        std::string body;
        std::string outcome;
    };
    const Case cases[] = {
        {201, R"({"success":true,"data":{"summary":{"total":1}}})", "imported 1"},
        {200, R"({"success":true,"data":{}})", "imported 0"},
        {200, R"({"success":false})", "Import failed"},
        {201, R"({"success":false,"message":"Practice quota reached"})", "Practice quota reached"},
        {200, R"({"success":true,"data":null})", "Import failed"},
        // Only true itself counts.
        {200, R"({"success":"true","data":{}})", "Import failed"},
        {500, R"({"success":true,"data":{}})", "Failed to import practices from NPI: 500"},
        {404, "", "Failed to import practices from NPI: 404"},
    };
    for (const Case& c : cases) {
        status = c.status;
        body = c.body;
        EXPECT_EQ(importWith(*service), c.outcome) << c.status << " " << c.body;
    }
}

TEST_F(PracticeImportAnswersTest, AServerThatIsNotThereIsThePracticeFailure) {
    // Port 1: nothing listens there, so the connection is refused.
    auto nowhere = serviceAt("http://127.0.0.1:1");
    const std::string text = importWith(*nowhere);
    EXPECT_EQ(text.rfind("Failed to import practices: ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Failed to import practices: ").size());
}

TEST_F(PracticeImportAnswersTest, TheRegistryImportAcceptsOnly200WithSuccess) {
    struct Case {
        int status;
        std::string body;
        bool imported;
    };
    const Case cases[] = {
        {200, R"({"success":true})", true},
        {201, R"({"success":true})", false},
        {200, R"({"success":false})", false},
        {200, R"([true])", false},
        {500, R"({"success":true})", false},
    };
    for (const Case& c : cases) {
        status = c.status;
        body = c.body;
        EXPECT_EQ(registryImport(), c.imported) << c.status << " " << c.body;
    }
}

}  // namespace
