// The files area over real HTTP as the demo member and hostile members meet
// it: her own shelf filtered and searched, a document written, read and
// removed, and every refusal: another member's document ids, wrong types,
// no token, and a server whose Files are switched off.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/files/files_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class FilesApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    std::vector<std::string> titles(const std::string& path, const std::string& token) {
        Answer a = api().get(path, token);
        EXPECT_EQ(a.status, 200) << path << " " << a.body.dump();
        std::vector<std::string> out;
        for (const Json& d : a.body["documents"]) out.push_back(d["title"].get<std::string>());
        return out;
    }
    std::string dana, marcus;
    const std::string letter = demoDocumentId("dana-reyes/referral-letter");
    const std::string marcusNote = demoDocumentId("marcus-chen/own-note");
};

TEST_F(FilesApiTest, TheMemberListsHerOwnDocumentsNewestFirstByKindAndSearch) {
    EXPECT_EQ(titles("/documents?limit=50", dana),
              (std::vector<std::string>{"Study club questions", "Molar root canal card", "Referral to endodontics",
                                        "Implant planning note"}));
    EXPECT_EQ(titles("/documents?kind=letter&limit=50", dana), std::vector<std::string>{"Referral to endodontics"});
    EXPECT_EQ(titles("/documents?q=IMPLANT&limit=50", dana), std::vector<std::string>{"Implant planning note"});
    // Found in the body as well as the title.
    EXPECT_EQ(titles("/documents?q=retreatment", dana), std::vector<std::string>{"Referral to endodontics"});
    EXPECT_EQ(titles("/documents?limit=1", dana), std::vector<std::string>{"Study club questions"});
    EXPECT_EQ(titles("/documents", marcus), std::vector<std::string>{"Marcus's private note"});
    Answer card = api().get("/documents/" + demoDocumentId("dana-reyes/export-card"), dana);
    ASSERT_EQ(card.status, 200);
    EXPECT_EQ(card.body["kind"], "export_card");
    EXPECT_TRUE(card.body["body"].is_null());
    EXPECT_TRUE(card.body["size_bytes"].is_null());
}

TEST_F(FilesApiTest, ADocumentIsWrittenReadAndRemovedByItsOwner) {
    Answer made = api().post(
        "/documents",
        Json{{"title", "Untitled note"}, {"body", "Crown prep notes"}, {"kind", "note"}, {"source", "veska"}}, dana);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const std::string id = made.body["id"];
    EXPECT_EQ(made.body["size_bytes"], 16);
    EXPECT_TRUE(made.body["case_id"].is_null());
    Answer read = api().get("/documents/" + id, dana);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body["body"], "Crown prep notes");
    EXPECT_EQ(api().get("/documents/" + id, marcus).status, 404);
    EXPECT_EQ(api().del("/documents/" + id, marcus).status, 404);
    EXPECT_EQ(api().del("/documents/" + id, dana).status, 200);
    EXPECT_EQ(api().get("/documents/" + id, dana).status, 404);
    Answer withCase = api().post("/documents",
                                 Json{{"title", "Card"}, {"body", "b"}, {"kind", "export_card"}, {"source", "export"},
                                      {"case_id", "case-1"}},
                                 dana);
    ASSERT_EQ(withCase.status, 201);
    EXPECT_EQ(withCase.body["case_id"], "case-1");
}

TEST_F(FilesApiTest, HostileRequestsReadAndChangeNothing) {
    struct Case {
        std::string method;
        std::string path;
        Json body;
        std::optional<std::string> token;
        int status;
    };
    const Json good{{"title", "t"}, {"body", "b"}, {"kind", "note"}, {"source", "veska"}};
    auto with = [&](const char* key, Json value) {
        Json b = good;
        b[key] = std::move(value);
        return b;
    };
    const Case cases[] = {
        {"GET", "/documents/" + letter, Json(), marcus, 404},  // another member's document
        {"DELETE", "/documents/" + letter, Json(), marcus, 404},
        {"GET", "/documents/" + marcusNote, Json(), dana, 404},
        {"GET", "/documents/" + demoDocumentId("nobody"), Json(), dana, 404},
        {"GET", "/documents", Json(), std::nullopt, 401},
        {"GET", "/documents/" + letter, Json(), std::nullopt, 401},
        {"DELETE", "/documents/" + letter, Json(), std::nullopt, 401},
        {"POST", "/documents", good, std::nullopt, 401},
        {"GET", "/documents?kind=poem", Json(), dana, 400},
        {"GET", "/documents?limit=0", Json(), dana, 400},
        {"GET", "/documents?limit=many", Json(), dana, 400},
        {"POST", "/documents", with("title", 5), dana, 400},
        {"POST", "/documents", with("body", Json::array()), dana, 400},
        {"POST", "/documents", with("kind", "poem"), dana, 400},
        {"POST", "/documents", with("source", "fax"), dana, 400},
        {"POST", "/documents", with("case_id", true), dana, 400},
        {"POST", "/documents", with("title", "a\u0001b"), dana, 400},
        {"POST", "/documents", Json::array(), dana, 400},
    };
    for (const Case& c : cases) {
        Answer a = c.method == "GET"      ? api().get(c.path, c.token)
                   : c.method == "DELETE" ? api().del(c.path, c.token)
                                          : api().post(c.path, c.body, c.token);
        EXPECT_EQ(a.status, c.status) << c.method << " " << c.path << " " << c.body.dump();
        if (c.status == 400 && c.method == "POST" && c.body.is_object()) EXPECT_TRUE(a.body.contains("field"));
    }
    EXPECT_EQ(titles("/documents", dana).size(), 4u);
    EXPECT_EQ(titles("/documents", marcus).size(), 1u);
}

TEST_F(FilesApiTest, SwitchedOffEveryRouteAnswers503) {
    DevServerOptions options = testOptions(clock());
    options.settings["files"] = "503";
    startServer(std::move(options));
    const std::string token = api().signIn().access;
    EXPECT_EQ(api().get("/documents", token).status, 503);
    EXPECT_EQ(api().get("/documents", token).body["error"], "files_unavailable");
    EXPECT_EQ(api().post("/documents", Json{{"title", "t"}, {"body", "b"}, {"kind", "note"}, {"source", "veska"}},
                         token)
                  .status,
              503);
    EXPECT_EQ(api().get("/documents/" + letter, token).status, 503);
    EXPECT_EQ(api().del("/documents/" + letter, token).status, 503);
}

}  // namespace
}  // namespace quorvane::devserver::testing
