// The administrators' bulk actions: the bodies and their key order, the
// dry run's reading (an answer that does not say whether to proceed is an
// error), the blast lines and outcome texts, and the controller against a
// loopback server for every refusal and against the local backend.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/views/admin/providers/admin_spaces_bulk_controller.h"
#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace platform;
using Json = nlohmann::ordered_json;

namespace {

std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(AdminSpacesBulkBodyTest, EachActionSendsItsKeysInOrder) {
    using Keys = std::vector<std::string>;
    EXPECT_EQ(keysOf(adminSpacesBulkBody("archive", {"a", "b"}, std::nullopt, std::nullopt)),
              (Keys{"action", "space_ids"}));
    EXPECT_EQ(keysOf(adminSpacesBulkBody("toggle_visibility", {"a"}, false, std::nullopt)),
              (Keys{"action", "space_ids", "is_private"}));
    EXPECT_EQ(adminSpacesBulkBody("toggle_visibility", {"a"}, false, std::nullopt)["is_private"], false);
    EXPECT_EQ(keysOf(adminSpacesBulkBody("change_template", {"a"}, std::nullopt, "dso")),
              (Keys{"action", "space_ids", "template_id"}));
    const Json dry = adminSpacesPreflightBody({"b", "a"});
    EXPECT_EQ(keysOf(dry), (Keys{"action", "space_ids", "dry_run"}));
    EXPECT_EQ(dry["action"], "hard_delete");
    EXPECT_EQ(dry["space_ids"], Json::array({"b", "a"})) << "selection order";
    EXPECT_FALSE(adminSpacesBulkBody("hard_delete", {"a"}, std::nullopt, std::nullopt).contains("dry_run"));
}

TEST(AdminSpacesPreflightTest, AnAnswerThatDoesNotSayWhetherToProceedIsAnError) {
    EXPECT_THROW(AdminSpacesPreflight::fromAnswer(Json::object()), AdminSpacesPreflightMissing);
    EXPECT_THROW(AdminSpacesPreflight::fromAnswer(Json{{"preflight", Json::object()}}), AdminSpacesPreflightMissing);
    EXPECT_THROW(AdminSpacesPreflight::fromAnswer(Json{{"preflight", {{"can_proceed", nullptr}}}}),
                 AdminSpacesPreflightMissing);
    EXPECT_THROW(AdminSpacesPreflight::fromAnswer(Json()), AdminSpacesPreflightMissing);
    EXPECT_ANY_THROW(AdminSpacesPreflight::fromAnswer(Json{{"preflight", {{"can_proceed", "yes"}}}}));
    EXPECT_ANY_THROW(AdminSpacesPreflight::fromAnswer(Json{{"destructive", "yes"}, {"preflight", {{"can_proceed", true}}}}));
    EXPECT_ANY_THROW(
        AdminSpacesPreflight::fromAnswer(Json{{"preflight", {{"can_proceed", true}, {"total_child_rows", "3"}}}}));

    const auto p = AdminSpacesPreflight::fromAnswer(Json::parse(R"({"destructive": true, "preflight": {
        "can_proceed": true, "total_child_rows": 5,
        "per_space": [{"space_id": "0123456789", "child_row_counts": {"a": 3, "b": "2", "c": "n/a"}}, {}, {"space_id": 42}]}})"));
    EXPECT_TRUE(p.canProceed);
    EXPECT_EQ(p.totalChildRows, 5);
    ASSERT_EQ(p.perSpace.size(), 3u);
    EXPECT_EQ(p.perSpace[0], (AdminSpacesPerSpace{"0123456789", 5}));
    EXPECT_EQ(p.perSpace[1], (AdminSpacesPerSpace{"?", 0}));
    EXPECT_EQ(p.perSpace[2].spaceId, "42");
}

TEST(AdminSpacesBlastLineTest, TheIdIsCutToEightAndTheNameComesFirst) {
    EXPECT_EQ(perSpaceBlastLineText({"0123456789", 5}), "\u2022 01234567\u2026: 5 related row(s)");
    EXPECT_EQ(perSpaceBlastLineText({"abc", 0}), "\u2022 abc\u2026: 0 related row(s)");
    EXPECT_EQ(perSpaceBlastLineText({"?", 0}), "\u2022 ?\u2026: 0 related row(s)");
    EXPECT_EQ(perSpaceBlastLineText({"0123456789", 2}, "Perio Club"),
              "\u2022 Perio Club (01234567\u2026): 2 related row(s)");
}

TEST(AdminSpacesOutcomeTest, APartialFailureIsCountedNotReportedAsSuccess) {
    AdminSpacesBulkResult all;
    all.affectedIds = {"a", "b"};
    EXPECT_EQ(adminSpacesBulkOutcome("Archived", 2, all).text, "Archived 2 space(s).");
    EXPECT_FALSE(adminSpacesBulkOutcome("Archived", 2, all).partial);
    AdminSpacesBulkResult some;
    some.affectedIds = {"a", "b", "c"};
    some.failedIds = {"d", "e"};
    const auto outcome = adminSpacesBulkOutcome("Permanently deleted", 5, some);
    EXPECT_EQ(outcome.text, "Permanently deleted 3 of 5 space(s); 2 failed.");
    EXPECT_TRUE(outcome.partial);
    AdminSpacesBulkResult silent;
    silent.affectedIds = {"a"};
    EXPECT_EQ(adminSpacesBulkOutcome("Archived", 2, silent).text, "Archived 1 of 2 space(s); 1 failed.")
        << "ids the server neither did nor named as failed still count as not done";
}

// --- the controller against a loopback server --------------------------

struct BulkHarness {
    explicit BulkHarness(const std::string& baseUrl) {
        config.apiBaseUrl = baseUrl;
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        c = std::make_unique<ProviderContainer>(std::move(o));
        controller = notifier(*c, adminSpacesBulkControllerProvider);
    }
    template <class T>
    T settle(Future<T>& f) {
        for (int i = 0; i < 20 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(2));
        }
        return f.get();
    }
    TestEventLoop loop;
    ApiConfig config;
    testing_api::FakeSession session;
    std::unique_ptr<ProviderContainer> c;
    std::shared_ptr<AdminSpacesBulkController> controller;
};

class AdminSpacesBulkControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Post("/admin/spaces/bulk", [this](const httplib::Request&, httplib::Response& res) {
            if (stall) server.waitGate();
            res.status = status;
            res.set_content(answer, "application/json");
        });
        server.server().Get("/admin/spaces", [this](const httplib::Request&, httplib::Response& res) {
            ++directoryLoads;
            res.set_content(R"({"data": []})", "application/json");
        });
        server.start();
        h = std::make_unique<BulkHarness>(server.url());
    }
    AdminSpacesBulkResult run(const char* action = "archive") {
        auto f = h->controller->execute(action, {"a", "b"});
        return h->settle(f);
    }
    testing_http::LoopbackServer server;
    std::unique_ptr<BulkHarness> h;
    int status = 200;
    std::string answer = "{}";
    std::atomic<bool> stall{false};
    std::atomic<int> directoryLoads{0};
    std::string lastBody() {
        std::string body;
        for (const auto& r : server.requests())
            if (r.path == "/admin/spaces/bulk") body = r.body;
        return body;
    }
    std::size_t bulkCalls() { return server.count("/admin/spaces/bulk"); }
};

TEST_F(AdminSpacesBulkControllerTest, ASuccessReloadsTheDirectoryAndAFailureDoesNot) {
    auto keep = listen(*h->c, adminSpacesListProvider, [](const auto*, const auto&) {});
    h->loop.runUntilIdle();
    const int first = directoryLoads.load();
    ASSERT_GE(first, 1);
    answer = R"({"affected_ids": ["a"], "failed": [{"id": "b", "error": "No such space."}], "audit_log_ids": [7]})";
    const auto done = run();
    EXPECT_FALSE(done.error);
    EXPECT_EQ(done.affectedIds, std::vector<std::string>{"a"});
    EXPECT_EQ(done.failedIds, std::vector<std::string>{"b"});
    EXPECT_EQ(done.auditLogIds, std::vector<std::string>{"7"});
    h->loop.runUntilIdle();
    EXPECT_EQ(directoryLoads.load(), first + 1);
    EXPECT_EQ(Json::parse(lastBody()), Json::parse(R"({"action": "archive", "space_ids": ["a", "b"]})"));

    status = 409;
    answer = R"({"error": "Another administrator is changing these spaces."})";
    const auto refused = run();
    EXPECT_EQ(refused.error, "Another administrator is changing these spaces.") << "a sentence is shown unchanged";
    h->loop.runUntilIdle();
    EXPECT_EQ(directoryLoads.load(), first + 1);
    EXPECT_FALSE(h->controller->running());
}

TEST_F(AdminSpacesBulkControllerTest, EveryRefusalHasItsText) {
    struct Case {
        int status;
        const char* answer;
        const char* error;
        std::size_t blocking;
    };
    const Case cases[] = {
        {400, R"({"error": "Organizations own them.", "blocking_organizations": [{"organization_name": "UMich"}]})",
         "Organizations own them.", 1},
        {400, R"({"blocking_organizations": [{"organization_id": "o1"}]})", "Hard delete refused.", 1},
        {400, R"({})", "Bulk action failed (HTTP 400).", 0},
        {500, "<html>", "Bulk action failed (HTTP 500).", 0},
    };
    for (const Case& c : cases) {
        status = c.status;
        answer = c.answer;
        const auto r = run("hard_delete");
        EXPECT_EQ(r.error, c.error) << c.answer;
        EXPECT_EQ(r.blockingOrganizations.size(), c.blocking) << c.answer;
    }
    server.stop();
    const auto none = run();
    EXPECT_EQ(none.error, "Bulk action failed (HTTP 0).");
}

TEST_F(AdminSpacesBulkControllerTest, ASuccessOfTheWrongShapeFailsAndTheDryRunReadsItsAnswer) {
    answer = R"({"affected_ids": "a"})";
    auto f = h->controller->execute("archive", {"a"});
    for (int i = 0; i < 20 && !f.isReady(); ++i) h->loop.runUntilIdle();
    ASSERT_TRUE(f.isReady());
    EXPECT_TRUE(f.hasError());
    EXPECT_FALSE(h->controller->running());

    answer = R"({"destructive": true})";
    auto dry = h->controller->preflight({"a"});
    for (int i = 0; i < 5 && !dry.isReady(); ++i) h->loop.runUntilIdle();
    ASSERT_TRUE(dry.isReady());
    EXPECT_TRUE(dry.hasError()) << "no pre-flight is no permission to delete";
    EXPECT_EQ(Json::parse(lastBody())["dry_run"], true);

    answer = R"({"preflight": {"can_proceed": false, "reason_if_blocked": "Owned."}})";
    auto blocked = h->controller->preflight({"a"});
    const auto p = h->settle(blocked);
    EXPECT_FALSE(p.canProceed);
    EXPECT_EQ(p.reasonIfBlocked, "Owned.");
}

TEST_F(AdminSpacesBulkControllerTest, OneCallAtATime) {
    stall = true;
    answer = R"({"affected_ids": ["a"]})";
    auto first = h->controller->execute("hard_delete", {"a"});
    h->loop.runUntil([&] { return bulkCalls() >= 1; }, std::chrono::seconds(10));
    EXPECT_TRUE(h->controller->running());
    auto second = h->controller->execute("hard_delete", {"a"});
    ASSERT_TRUE(second.isReady());
    EXPECT_EQ(second.get().error, "Another bulk action is still running.");
    server.openGate();
    const auto r = h->settle(first);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(bulkCalls(), 1u) << "the second call sent nothing";
}

}  // namespace
