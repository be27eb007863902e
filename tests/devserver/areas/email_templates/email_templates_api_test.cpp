// The e-mail templates area over real HTTP: the five seeded templates and
// their keys, one template, an edit that stamps its time, a preheader
// cleared with an empty text and kept when left out, blank fields refused
// with a sentence and wrong types naming the field, and every route
// refused to a plain member, to another member's edit and without a token.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/email_templates/email_templates_api.h"

namespace quorvane::devserver::testing {
namespace {

class EmailTemplatesApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    }
    static std::string path(const std::string& key) {
        return "/api/admin/emails/templates/" + EmailTemplatesApi::seededTemplateId(key);
    }
    Answer put(const std::string& to, const Json& body, const std::optional<std::string>& bearer) {
        return api().send("PUT", to, body.dump(), bearer);
    }
    static Json edit(const char* name = "Welcome", const char* subject = "Hello", const char* body = "<p>Hi</p>") {
        return Json{{"name", name}, {"subject", subject}, {"body", body}};
    }
    std::string admin;
};

TEST_F(EmailTemplatesApiTest, TheListHoldsTheFiveSeededTemplatesWithEveryKey) {
    Answer a = api().get("/api/admin/emails/templates", admin);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["success"], true);
    const Json& templates = a.body["data"]["templates"];
    ASSERT_EQ(templates.size(), 5u);
    std::vector<std::string> ids;
    for (const Json& t : templates) ids.push_back(t["id"]);
    std::vector<std::string> seeded;
    for (const char* key : {"welcome", "waitlist-approved", "waitlist-rejected", "invitation", "password-reset"})
        seeded.push_back(EmailTemplatesApi::seededTemplateId(key));
    EXPECT_EQ(ids, seeded);
    std::vector<std::string> keys;
    for (auto it = templates[0].begin(); it != templates[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "subject", "body", "preheader", "created_at", "updated_at"}));
    EXPECT_TRUE(templates[2]["preheader"].is_null());

    Answer one = api().get(path("invitation"), admin);
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.body["data"], templates[3]);
    Answer missing = api().get("/api/admin/emails/templates/no-such-template", admin);
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(missing.body["error"].is_string());
}

TEST_F(EmailTemplatesApiTest, AnEditIsStoredAndStampedAndAnEmptyPreheaderClearsIt) {
    clock().advance(std::chrono::minutes(10));
    admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    Json body = edit("Welcome aboard", "Welcome, {{first_name}}", "<h1>Hi</h1>");
    body["preheader"] = "Ready when you are";
    Answer a = put(path("welcome"), body, admin);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["success"], true);
    EXPECT_TRUE(a.body["message"].is_string());
    EXPECT_EQ(a.body["data"]["name"], "Welcome aboard");
    EXPECT_EQ(a.body["data"]["updated_at"], utcTimestamp(clock().now()));
    EXPECT_EQ(api().get(path("welcome"), admin).body["data"]["preheader"], "Ready when you are");

    // No key keeps the preheader; an empty text clears it.
    ASSERT_EQ(put(path("welcome"), edit(), admin).status, 200);
    EXPECT_EQ(api().get(path("welcome"), admin).body["data"]["preheader"], "Ready when you are");
    Json cleared = edit();
    cleared["preheader"] = "";
    ASSERT_EQ(put(path("welcome"), cleared, admin).status, 200);
    EXPECT_TRUE(api().get(path("welcome"), admin).body["data"]["preheader"].is_null());
}

TEST_F(EmailTemplatesApiTest, BlankFieldsAreRefusedWithASentenceAndWrongTypesNameTheField) {
    struct Case {
        Json body;
        const char* field;  // null: a sentence in "error"
        const char* why;
    };
    const Case cases[] = {
        {Json{{"subject", "S"}, {"body", "B"}}, nullptr, "no name"},
        {edit("   "), nullptr, "a blank name"},
        {edit("N", ""), nullptr, "an empty subject"},
        {edit("N", "S", " \n "), nullptr, "a blank body"},
        {Json{{"name", 5}, {"subject", "S"}, {"body", "B"}}, "name", "a number for a name"},
        {Json{{"name", "N"}, {"subject", Json::array()}, {"body", "B"}}, "subject", "a list for a subject"},
        {Json{{"name", "N"}, {"subject", "S"}, {"body", true}}, "body", "a flag for a body"},
        {Json{{"name", "N"}, {"subject", "S"}, {"body", "B"}, {"preheader", 1}}, "preheader", "a number preheader"},
        {edit("a\x01name"), "name", "a control character in the name"},
        {Json{{"name", "N"}, {"subject", "S"}, {"body", "B"}, {"preheader", std::string(501, 'p')}}, "preheader",
         "a long preheader"},
    };
    const Json before = api().get(path("password-reset"), admin).body["data"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Answer a = put(path("password-reset"), c.body, admin);
        EXPECT_EQ(a.status, 400);
        if (c.field) {
            EXPECT_EQ(a.body["field"], c.field);
        } else {
            EXPECT_EQ(a.body["success"], false);
            EXPECT_TRUE(a.body["error"].is_string());
        }
    }
    EXPECT_EQ(api().send("PUT", path("password-reset"), "[1]", admin).status, 400);
    EXPECT_EQ(api().get(path("password-reset"), admin).body["data"], before) << "nothing refused is stored";
    EXPECT_EQ(put("/api/admin/emails/templates/nope", edit(), admin).status, 404);
}

TEST_F(EmailTemplatesApiTest, MembersAnotherMembersTokenAndNoTokenAreRefusedOnEveryRoute) {
    const std::string dana = api().signIn().access;
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    const Json before = api().get(path("welcome"), admin).body["data"];
    struct Who {
        std::optional<std::string> bearer;
        int status;
    };
    for (const Who& who : {Who{dana, 403}, Who{grace, 403}, Who{std::nullopt, 401}, Who{std::string("not-a-token"), 401}}) {
        SCOPED_TRACE(who.bearer.value_or("(none)"));
        EXPECT_EQ(api().get("/api/admin/emails/templates", who.bearer).status, who.status);
        EXPECT_EQ(api().get(path("welcome"), who.bearer).status, who.status);
        EXPECT_EQ(put(path("welcome"), edit("Taken over"), who.bearer).status, who.status);
    }
    EXPECT_EQ(api().get(path("welcome"), admin).body["data"], before);
}

}  // namespace
}  // namespace quorvane::devserver::testing
