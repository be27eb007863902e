// The e-mail templates: the record's reader and writer, the repository
// against the local backend as an administrator and as a plain member, and
// on a loopback server for the answers the backend does not give.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/email_template/email_template_repository.h"
#include "devserver/areas/email_templates/email_templates_api.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using testing_repositories::settleOn;

std::string seededTemplate(const char* key) { return devserver::EmailTemplatesApi::seededTemplateId(key); }

Json fullTemplate() {
    return Json{{"id", "t1"},           {"name", "Welcome"},
                {"subject", "Hello"},   {"body", "<p>Hi</p>"},
                {"preheader", "Ready"}, {"created_at", "2024-03-05T10:00:00Z"},
                {"updated_at", "2024-03-06T11:30:00"}};
}

TEST(EmailTemplateRecordTest, TheReaderFollowsEachKeysRule) {
    struct Case {
        const char* why;
        Json change;  // keys set on a full record; null values erase
        bool fails;
    };
    const Case cases[] = {
        {"a full record", Json::object(), false},
        {"no id", Json{{"id", nullptr}}, true},
        {"an id that is a number", Json{{"id", 7}}, true},
        {"no name", Json{{"name", nullptr}}, true},
        {"a name that is a list", Json{{"name", Json::array()}}, true},
        {"no subject or body", Json{{"subject", nullptr}, {"body", nullptr}}, false},
        {"a subject that is a number", Json{{"subject", 3}}, true},
        {"an updated_at that is no date", Json{{"updated_at", "last Tuesday"}}, false},
        {"a created_at that is a number", Json{{"created_at", 12}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Json json = fullTemplate();
        for (auto it = c.change.begin(); it != c.change.end(); ++it) {
            if (it->is_null())
                json.erase(it.key());
            else
                json[it.key()] = *it;
        }
        if (c.fails) {
            EXPECT_THROW(EmailTemplate::fromJson(json), EmailTemplateDecodeError);
            continue;
        }
        EmailTemplate t = EmailTemplate::fromJson(json);
        EXPECT_EQ(t.id, "t1");
        EXPECT_EQ(t.subject.has_value(), json.contains("subject"));
        EXPECT_EQ(t.body.has_value(), json.contains("body"));
        EXPECT_EQ(t.updatedAt.has_value(), json["updated_at"] == "2024-03-06T11:30:00");
        EXPECT_EQ(t.createdAt.has_value(), json["created_at"].is_string());
    }
    // A zone designator reads as UTC, none as local time.
    EmailTemplate t = EmailTemplate::fromJson(fullTemplate());
    EXPECT_TRUE(t.createdAt->isUtc());
    EXPECT_FALSE(t.updatedAt->isUtc());
}

TEST(EmailTemplateRecordTest, TheWriterGivesSevenKeysInOrderWithNullsAndTheDatesForm) {
    EmailTemplate t = EmailTemplate::fromJson(fullTemplate());
    Json written = t.toJson();
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "subject", "body", "preheader", "created_at", "updated_at"}));
    EXPECT_EQ(EmailTemplate::fromJson(written), t);
    EmailTemplate bare{.id = "b", .name = "Bare"};
    Json nulls = bare.toJson();
    for (const char* key : {"subject", "body", "preheader", "created_at", "updated_at"}) EXPECT_TRUE(nulls[key].is_null()) << key;
}

TEST(EmailTemplateRecordTest, TheAnswerReaderAndTheDateLine) {
    auto only = EmailTemplateActionResponse::fromJson(Json{{"success", true}});
    EXPECT_TRUE(only.success);
    EXPECT_EQ(only.message, "");
    EXPECT_FALSE(only.data);
    auto none = EmailTemplateActionResponse::fromJson(Json::object());
    EXPECT_FALSE(none.success);
    auto full = EmailTemplateActionResponse::fromJson(Json{{"success", true}, {"message", "Saved."}, {"data", fullTemplate()}});
    ASSERT_TRUE(full.data);
    EXPECT_EQ(full.data->name, "Welcome");
    EXPECT_THROW(EmailTemplateActionResponse::fromJson(Json{{"success", true}, {"data", {{"name", "no id"}}}}),
                 EmailTemplateDecodeError);

    struct Date {
        platform::DateTime value;
        const char* line;
    };
    for (const Date& d : {Date{platform::DateTime::utc(2024, 3, 5, 23, 30), "5/3/2024"},
                          Date{platform::DateTime::local(2025, 12, 31), "31/12/2025"},
                          Date{platform::DateTime::utc(2026, 1, 1), "1/1/2026"}})
        EXPECT_EQ(emailTemplateDate(d.value), d.line);
}

class EmailTemplateRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend.start(fx.loop, testing_repositories::devserverOptions(), "alex.morgan@quorvane.test");
        repo = std::make_unique<EmailTemplateRepositoryImpl>(backend.api);
    }
    template <class T>
    T settled(platform::Future<T> f) {
        EXPECT_TRUE(settleOn(fx.loop, f));
        return f.get();
    }

    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    std::unique_ptr<EmailTemplateRepositoryImpl> repo;
};

TEST_F(EmailTemplateRepositoryDevserverTest, TheSeededTemplatesOneOfThemAndAnUnknownId) {
    auto all = settled(repo->getTemplates());
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].id, seededTemplate("welcome"));
    EXPECT_EQ(all[0].name, "Welcome");
    EXPECT_TRUE(all[0].updatedAt);
    EXPECT_FALSE(all[2].preheader);
    auto one = settled(repo->getTemplate(seededTemplate("invitation")));
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, all[3]);
    EXPECT_FALSE(settled(repo->getTemplate("no-such-template")));
}

TEST_F(EmailTemplateRepositoryDevserverTest, AnEditIsStoredAndAnEmptyPreheaderClearsTheStoredOne) {
    const std::string id = seededTemplate("welcome");
    auto saved = settled(repo->updateTemplate(id, "Welcome aboard", " ", "<p>Hi</p>", std::string("New line")));
    EXPECT_FALSE(saved.success) << "a blank subject is the server's to refuse";
    EXPECT_EQ(saved.message, "Error updating template: A template needs a subject.");
    saved = settled(repo->updateTemplate(id, "Welcome aboard", "Hello", "<p>Hi</p>", std::string("New line")));
    ASSERT_TRUE(saved.success) << saved.message;
    ASSERT_TRUE(saved.data);
    EXPECT_EQ(saved.data->name, "Welcome aboard");
    EXPECT_EQ(settled(repo->getTemplate(id))->preheader, "New line");
    ASSERT_TRUE(settled(repo->updateTemplate(id, "Welcome aboard", "Hello", "<p>Hi</p>", std::nullopt)).success);
    EXPECT_EQ(settled(repo->getTemplate(id))->preheader, "New line") << "no key keeps it";
    ASSERT_TRUE(settled(repo->updateTemplate(id, "Welcome aboard", "Hello", "<p>Hi</p>", std::string())).success);
    EXPECT_FALSE(settled(repo->getTemplate(id))->preheader) << "an empty text clears it";
}

// An id is one path segment: a crafted one cannot read or write another template.
TEST_F(EmailTemplateRepositoryDevserverTest, IdsAreOneSegmentAndDotIdsAreRefusedWithoutARequest) {
    for (const std::string id : {"", ".", ".."}) {
        auto read = repo->getTemplate(id);
        ASSERT_TRUE(read.isReady()) << id;
        EXPECT_TRUE(read.hasError()) << id;
        auto saved = settled(repo->updateTemplate(id, "N", "S", "B", std::nullopt));
        EXPECT_FALSE(saved.success);
        EXPECT_EQ(saved.message.rfind("Error updating template: ", 0), 0u);
    }
    const std::string target = seededTemplate("password-reset");
    const auto before = settled(repo->getTemplate(target));
    for (const std::string& crafted :
         std::vector<std::string>{target + "?x=1", target + "#x", target + "/", "x/../" + target, target + "%00"}) {
        SCOPED_TRACE(crafted);
        auto read = repo->getTemplate(crafted);
        ASSERT_TRUE(settleOn(fx.loop, read));
        EXPECT_TRUE(read.hasError() || !read.get());
        EXPECT_FALSE(settled(repo->updateTemplate(crafted, "Taken", "Over", "<p>x</p>", std::nullopt)).success);
    }
    EXPECT_EQ(settled(repo->getTemplate(target)), before);
}

TEST(EmailTemplateRepositoryMemberTest, AMembersReadsFailAndEditsAreRefused) {
    error_reporting_test::ServiceFixture fx;
    testing_repositories::SignedInDevserver backend;
    backend.start(fx.loop);
    EmailTemplateRepositoryImpl repo(backend.api);
    auto list = repo.getTemplates();
    ASSERT_TRUE(settleOn(fx.loop, list));
    EXPECT_TRUE(list.hasError());
    auto one = repo.getTemplate(seededTemplate("welcome"));
    ASSERT_TRUE(settleOn(fx.loop, one));
    EXPECT_TRUE(one.hasError());
    auto saved = repo.updateTemplate(seededTemplate("welcome"), "N", "S", "B", std::nullopt);
    ASSERT_TRUE(settleOn(fx.loop, saved));
    EXPECT_FALSE(saved.get().success);
}

class EmailTemplateRepositoryLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // The target as sent, before the server decodes it.
            requests.push_back(req.method + " " + req.target + " " + req.body);
            res.status = status;
            if (!body.empty()) res.set_content(body, "application/json");
        };
        server.Get(".*", answer);
        server.Put(".*", answer);
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        repo = std::make_unique<EmailTemplateRepositoryImpl>(api);
    }
    void TearDown() override {
        server.stop();
        thread.join();
        fx.loop.runUntilIdle();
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
    std::size_t reports() {
        fx.deliver();
        return fx.ingest.received().size();
    }

    error_reporting_test::ServiceFixture fx;
    testing_api::FakeSession session;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<EmailTemplateRepositoryImpl> repo;
    std::mutex mutex;
    std::vector<std::string> requests;
    int status = 200;
    std::string body = "{}";
};

TEST_F(EmailTemplateRepositoryLoopbackTest, TheListKeepsTheOrderReceived) {
    Json second = fullTemplate();
    second["id"] = "t2";
    second.erase("subject");
    body = Json{{"success", true}, {"data", {{"templates", {fullTemplate(), second}}}}}.dump();
    auto list = run(repo->getTemplates());
    ASSERT_FALSE(list.hasError());
    ASSERT_EQ(list.get().size(), 2u);
    EXPECT_EQ(list.get()[1].id, "t2");
    EXPECT_FALSE(list.get()[1].subject);
    EXPECT_EQ(sent().at(0), "GET /api/admin/emails/templates ");
}

// A failed load is an error the pages show with Retry, never an empty list
// or "not found"; an answer that merely says no is not reported.
TEST_F(EmailTemplateRepositoryLoopbackTest, AFailedLoadIsAnErrorNotAnEmptyListOrNothing) {
    Json noName = fullTemplate();
    noName.erase("name");
    struct Case {
        int status;
        std::string body;
        bool reported;
    };
    const Case cases[] = {
        {200, R"({"success": false, "data": null})", false},
        {200, R"({"success": true})", true},
        {200, "[]", true},
        {200, Json{{"success", true}, {"data", {{"templates", {fullTemplate(), noName}}}}}.dump(), true},
        {500, R"({"error": "internal"})", true},
        // The reporter's own filter drops refusals of access.
        {403, R"({"error": "forbidden"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        status = c.status;
        body = c.body;
        const std::size_t before = reports();
        auto list = run(repo->getTemplates());
        EXPECT_TRUE(list.hasError());
        EXPECT_EQ(reports() - before, c.reported ? 1u : 0u);
    }
    status = 200;
    body = R"({"success": false})";
    EXPECT_TRUE(run(repo->getTemplate("t1")).hasError());
    status = 404;
    body = R"({"error": "No such email template."})";
    auto missing = run(repo->getTemplate("t1"));
    ASSERT_FALSE(missing.hasError());
    EXPECT_FALSE(missing.get());
}

TEST_F(EmailTemplateRepositoryLoopbackTest, TheUpdateBodyAndItsAnswers) {
    struct Case {
        std::optional<std::string> preheader;
        const char* sentBody;
    };
    body = R"({"success": true})";
    for (const Case& c : {Case{std::nullopt, R"({"name":"N","subject":"S","body":"<b>B</b>"})"},
                          Case{std::string(), R"({"name":"N","subject":"S","body":"<b>B</b>","preheader":""})"},
                          Case{std::string("P"), R"({"name":"N","subject":"S","body":"<b>B</b>","preheader":"P"})"}}) {
        auto saved = run(repo->updateTemplate("a/b?c%d", "N", "S", "<b>B</b>", c.preheader));
        ASSERT_FALSE(saved.hasError());
        EXPECT_TRUE(saved.get().success);
        EXPECT_EQ(saved.get().message, "");
        EXPECT_EQ(sent().back(), std::string("PUT /api/admin/emails/templates/a%2Fb%3Fc%25d ") + c.sentBody);
    }

    struct Answer {
        int status;
        std::string body;
        bool success;
        std::string message;
    };
    for (const Answer& a : {Answer{204, "", false, "Failed to update template (204)"},
                            Answer{201, R"({"success": true})", false, "Failed to update template (201)"},
                            Answer{200, R"({"success": true, "message": "Saved."})", true, "Saved."},
                            Answer{400, R"({"success": false, "error": "A template needs a body."})", false,
                                   "Error updating template: A template needs a body."},
                            Answer{200, R"({"success": true, "data": {"id": 1}})", false, ""},
                            Answer{200, "[1]", false, ""}}) {
        SCOPED_TRACE(a.body);
        status = a.status;
        body = a.body;
        auto saved = run(repo->updateTemplate("t1", "N", "S", "B", std::nullopt));
        ASSERT_FALSE(saved.hasError());
        EXPECT_EQ(saved.get().success, a.success);
        if (!a.message.empty())
            EXPECT_EQ(saved.get().message, a.message);
        else
            EXPECT_EQ(saved.get().message.rfind("Error updating template: ", 0), 0u) << saved.get().message;
    }
}

TEST_F(EmailTemplateRepositoryLoopbackTest, ATransportFailureIsAFailedAnswer) {
    server.stop();
    thread.join();
    thread = std::thread([] {});
    auto saved = run(repo->updateTemplate("t1", "N", "S", "B", std::nullopt));
    ASSERT_FALSE(saved.hasError());
    EXPECT_FALSE(saved.get().success);
    EXPECT_EQ(saved.get().message.rfind("Error updating template: ", 0), 0u);
    EXPECT_TRUE(run(repo->getTemplates()).hasError());
}

}  // namespace
}  // namespace quorvane
