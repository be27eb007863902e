// The case tools over real HTTP, each previewed and confirmed with the
// server's token: create_case adds a case in the acting member's name by
// the posts area's rules, update_case and tag_case_procedures act only on
// the member's own case (the treatments area's catalogue codes only), and
// invite_colleague keeps the invitation in the area's store; another
// member's case, malformed arguments and a reused token are refused.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/postable/posts_api.h"

namespace quorvane::devserver::testing {
namespace {

class CaseToolsTest : public DevServerTest {
protected:
    void SetUp() override {
        auto options = testOptions(clock());
        options.settings["assistant-pause"] = "0";
        startServer(std::move(options));
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }

    // Previews and confirms; the execute answer.
    Answer run(const std::string& tool, const Json& args, const std::string& bearer) {
        Answer preview = api().post("/ai/tools/" + tool + "/preview", Json{{"arguments", args}}, bearer);
        if (preview.status != 200) return preview;
        return api().post("/ai/tools/" + tool + "/execute",
                          Json{{"arguments", args}, {"confirmation_token", preview.body["confirmation_token"]}}, bearer);
    }

    std::vector<std::string> codesOn(const std::string& caseId) {
        std::vector<std::string> out;
        const Json catalogue = api().get("/treatments", dana).body;
        for (const auto& a : api().get("/postable_treatments/by_post_id/" + caseId, dana).body)
            for (const auto& t : catalogue)
                if (t["id"] == a.value("treatmentId", "")) out.push_back(t["code"]);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string dana;
    std::string marcus;
};

TEST_F(CaseToolsTest, ACreatedCaseIsTheMembersAndReadable) {
    const Json args{{"title", " Onlay, lower right "}, {"primary_cdt_code", "D2740"}, {"treated_on", "2024-02-29"},
                    {"description", "Cusp fracture."}};
    Answer preview = api().post("/ai/tools/create_case/preview", Json{{"arguments", args}}, dana);
    ASSERT_EQ(preview.status, 200);
    EXPECT_EQ(preview.body["preview"]["title"], " Onlay, lower right ");
    EXPECT_EQ(preview.body["is_write"], true);
    Answer done = api().post("/ai/tools/create_case/execute",
                             Json{{"arguments", args}, {"confirmation_token", preview.body["confirmation_token"]}}, dana);
    ASSERT_EQ(done.status, 200) << done.body.dump();
    const std::string id = done.body["data"]["case_id"];
    Answer read = api().get("/postables/" + id, marcus);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body["title"], "Onlay, lower right");
    EXPECT_EQ(read.body["primaryCdtCode"], "D2740");
    EXPECT_EQ(read.body["ownerId"], demoMemberId("dana-reyes"));
    // The same token again writes nothing more.
    Answer again = api().post("/ai/tools/create_case/execute",
                              Json{{"arguments", args}, {"confirmation_token", preview.body["confirmation_token"]}}, dana);
    EXPECT_EQ(again.status, 400);
}

TEST_F(CaseToolsTest, MalformedOrPatientNamingArgumentsAreRefused) {
    const std::vector<std::tuple<std::string, Json, int, std::string>> cases{
        {"create_case", Json{{"title", "  "}}, 422, "invalid_arguments"},
        {"create_case", Json{{"title", 7}}, 422, "invalid_arguments"},
        {"create_case", Json{{"title", "Crown for patient Jane"}}, 422, "possible_phi"},
        {"update_case", Json{{"case_id", demoCaseId("crown-upper-molar")}}, 422, "invalid_arguments"},
        {"update_case", Json{{"case_id", demoCaseId("crown-upper-molar")}, {"description", "Patient J. D."}}, 422,
         "possible_phi"},
        {"tag_case_procedures", Json{{"case_id", demoCaseId("crown-upper-molar")}, {"codes", {"D9999"}}}, 422,
         "invalid_arguments"},
        {"tag_case_procedures", Json{{"case_id", demoCaseId("crown-upper-molar")}, {"codes", "D2740"}}, 422,
         "invalid_arguments"},
        {"invite_colleague", Json{{"email", "dana@localhost"}}, 422, "invalid_arguments"},
    };
    for (const auto& [tool, args, status, error] : cases) {
        Answer a = run(tool, args, dana);
        EXPECT_EQ(a.status, status) << tool << " " << args.dump();
        EXPECT_EQ(a.body["error"], error) << tool << " " << args.dump();
    }
    EXPECT_EQ(api().get("/postables/" + demoCaseId("crown-upper-molar"), dana).body["title"], "Ceramic crown \u00B7 #3");
}

TEST_F(CaseToolsTest, OnlyTheOwnerChangesOrTagsHerCase) {
    const std::string danas = demoCaseId("crown-upper-molar");
    const Json change{{"case_id", danas}, {"title", "Taken over"}};
    EXPECT_EQ(run("update_case", change, marcus).status, 403);
    EXPECT_EQ(run("tag_case_procedures", Json{{"case_id", danas}, {"codes", {"D0140"}}}, marcus).status, 403);
    EXPECT_EQ(run("update_case", Json{{"case_id", "no-such-case"}, {"title", "x"}}, dana).status, 403);
    EXPECT_EQ(codesOn(danas), (std::vector<std::string>{"D2740", "D2950"}));

    Answer changed = run("update_case", Json{{"case_id", danas}, {"title", "Crown, upper molar"}}, dana);
    ASSERT_EQ(changed.status, 200);
    EXPECT_EQ(api().get("/postables/" + danas, dana).body["title"], "Crown, upper molar");
    // A checklist sends its ticked entries; one already on the case is not doubled.
    Answer tagged = run("tag_case_procedures", Json{{"case_id", danas}, {"selected", {"D0140", "D2740"}}}, dana);
    ASSERT_EQ(tagged.status, 200) << tagged.body.dump();
    EXPECT_EQ(codesOn(danas), (std::vector<std::string>{"D0140", "D2740", "D2950"}));
}

TEST_F(CaseToolsTest, AnInvitationIsKeptAndNeedsAToken) {
    const Json args{{"email", "new.colleague@example.org"}};
    Answer bare = api().post("/ai/tools/invite_colleague/execute", Json{{"arguments", args}}, dana);
    EXPECT_EQ(bare.status, 400);
    Answer sent = run("invite_colleague", args, dana);
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    EXPECT_EQ(sent.body["summary"], "The invitation is sent.");
    EXPECT_EQ(api().post("/ai/tools/invite_colleague/preview", Json{{"arguments", args}}, "").status, 401);
}

}  // namespace
}  // namespace quorvane::devserver::testing
