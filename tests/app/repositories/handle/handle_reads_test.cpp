// The public handle reads against a loopback server, and the records they
// give: the reading rules of each record, the failures' predicates and
// texts, what every status of a read, a resolve and a short-case lookup
// means, the normalised handle on the wire and nothing sent for an empty one.
#include "tests/app/repositories/postable/postable_fixture.h"

#include "app/repositories/handle/handle_repository.h"

namespace handle_reads_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using postable_test::failureOf;
using postable_test::settled;

TEST(HandleRecords, TargetsNeedTypeIdAndHandle) {
    struct Case {
        Json body;
        std::optional<HandleTarget> expected;
    };
    const std::vector<Case> cases{
        {{{"data", {{"type", " Space "}, {"id", "s1"}, {"handle", "Endo_Club"}}}},
         HandleTarget{HandleOwnerType::space, "s1", "endo_club", std::nullopt}},
        {{{"data", {{"type", " Space "}, {"handle", "Endo_Club"}}}}, std::nullopt},
        {{{"type", "user"}, {"id", 12}, {"handle", "ann"}, {"display_name", " Ann Lee "}},
         HandleTarget{HandleOwnerType::user, "12", "ann", std::string("Ann Lee")}},
        {{{"type", "member"}, {"id", "u1"}, {"handle", "ann"}}, std::nullopt},
        {{{"type", "user"}, {"id", "u1"}, {"handle", "  "}}, std::nullopt},
        {Json::array(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HandleTarget::tryParse(c.body), c.expected) << c.body.dump();
}

TEST(HandleRecords, ReferencesTryTheirKeysInOrder) {
    struct Case {
        Json body;
        std::optional<PublicProfileRef> expected;
    };
    const std::vector<Case> cases{
        {{{"userId", "u1"}, {"firstName", "Ann"}}, PublicProfileRef{"u1", std::nullopt, std::string("Ann"), std::nullopt}},
        {{{"handle", "ann"}, {"name", "Ann"}}, std::nullopt},
        {{{"data", {{"user_id", "u1"}, {"id", "other"}, {"last_name", "Lee"}, {"first_name", " "}, {"avatarUrl", "https://a/p.png"}}}},
         PublicProfileRef{"u1", std::nullopt, std::string("Lee"), std::string("https://a/p.png")}},
        {{{"id", "u2"}, {"handle", "bo"}, {"displayName", ""}, {"name", "Bo Park"}, {"firstName", "X"}},
         PublicProfileRef{"u2", std::string("bo"), std::string("Bo Park"), std::nullopt}},
        {{{"id", "u3"}, {"first_name", "Cy"}, {"lastName", "Ode"}, {"photo_url", " "}},
         PublicProfileRef{"u3", std::nullopt, std::string("Cy Ode"), std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(PublicProfileRef::tryParse(c.body), c.expected) << c.body.dump();
}

TEST(HandleRecords, PreviewsReadEveryField) {
    const Json body{{"data",
                     {{"user_id", "u1"},
                      {"handle", "grace_liu"},
                      {"follower_count", " 12 "},
                      {"following_count", "twelve"},
                      {"published_case_count", 7.9},
                      {"licensed_dentist", "true"},
                      {"graduation_year", 2015},
                      {"residency_graduation_year", "2019"},
                      {"city", " Austin "},
                      {"organizations",
                       Json::array({Json{{"name", "Smile Co"}, {"role", ""}}, Json{{"name", " Bright "}, {"role", "Owner"}},
                                    "not an object", Json{{"name", "No role"}}})}}}};
    const auto preview = PublicProfilePreview::tryParse(body);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->displayName, "@grace_liu");
    EXPECT_EQ(preview->followerCount, 12);
    EXPECT_EQ(preview->followingCount, 0);
    EXPECT_EQ(preview->publishedCaseCount, 7);
    EXPECT_FALSE(preview->licensedDentist);
    EXPECT_EQ(preview->graduationYear, 2015);
    EXPECT_EQ(preview->residencyGraduationYear, 2019);
    EXPECT_EQ(preview->organizations, (std::vector<PublicOrgPill>{{"Bright", "Owner"}}));
    EXPECT_EQ(preview->location(), std::optional<std::string>("Austin"));
    EXPECT_EQ(preview->nameWithCredentials(), "@grace_liu");

    auto named = *preview;
    named.displayName = "Grace Liu";
    named.credentials = " DDS, MS ";
    named.state = "TX";
    EXPECT_EQ(named.nameWithCredentials(), "Grace Liu, DDS, MS");
    EXPECT_EQ(named.location(), std::optional<std::string>("Austin, TX"));
    named.city = " ";
    EXPECT_EQ(named.location(), std::optional<std::string>("TX"));
    named.state.reset();
    EXPECT_EQ(named.location(), std::nullopt);

    EXPECT_EQ(PublicProfilePreview::tryParse(Json{{"user_id", "u1"}}), std::nullopt);
    EXPECT_EQ(PublicProfilePreview::tryParse(Json{{"handle", "ann"}}), std::nullopt);
    EXPECT_EQ(PublicProfilePreview::tryParse(Json("text")), std::nullopt);
    const auto licensed = PublicProfilePreview::tryParse(Json{{"user_id", "u1"}, {"handle", "a_b"}, {"licensed_dentist", true}});
    ASSERT_TRUE(licensed);
    EXPECT_TRUE(licensed->licensedDentist);
    EXPECT_EQ(licensed->publishedCaseCount, 0);
}

TEST(HandleRecords, FailuresAnswerTheirPredicatesAndText) {
    using S = std::optional<int>;
    using C = std::optional<std::string>;
    struct Case {
        S status;
        C code;
        C message;
        bool signIn, forbidden, reserved, conflict, malformed;
        std::string text;
    };
    const std::vector<Case> cases{
        {401, std::nullopt, std::nullopt, true, false, false, false, false, "Handle request failed (HTTP 401)"},
        {401, C("nope"), std::nullopt, false, false, false, false, false, "Handle request failed (HTTP 401, nope)"},
        {200, C("authentication_required"), C(""), true, false, false, false, false,
         "Handle request failed (HTTP 200, authentication_required)"},
        {403, std::nullopt, C("Private."), false, true, false, false, false, "Private."},
        {400, C("forbidden"), std::nullopt, false, true, false, false, false, "Handle request failed (HTTP 400, forbidden)"},
        {400, C("handle_reserved"), std::nullopt, false, false, true, false, false,
         "Handle request failed (HTTP 400, handle_reserved)"},
        {409, C("whatever"), std::nullopt, false, false, false, true, false, "Handle request failed (HTTP 409, whatever)"},
        {422, C("handle_taken"), std::nullopt, false, false, false, true, false,
         "Handle request failed (HTTP 422, handle_taken)"},
        {400, std::nullopt, std::nullopt, false, false, false, false, true, "Handle request failed (HTTP 400)"},
        {422, C("short_id_malformed"), std::nullopt, false, false, false, false, true,
         "Handle request failed (HTTP 422, short_id_malformed)"},
        {404, C("handle_malformed"), std::nullopt, false, false, false, false, true,
         "Handle request failed (HTTP 404, handle_malformed)"},
        {std::nullopt, std::nullopt, std::nullopt, false, false, false, false, false, "Handle request failed (HTTP null)"},
    };
    for (const auto& c : cases) {
        const HandleException e(c.status, c.code, c.message);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(e.requiresSignIn(), c.signIn);
        EXPECT_EQ(e.isForbidden(), c.forbidden);
        EXPECT_EQ(e.isReserved(), c.reserved);
        EXPECT_EQ(e.isConflict(), c.conflict);
        EXPECT_EQ(e.isMalformedIdentifier(), c.malformed);
        EXPECT_EQ(std::string(e.what()), c.text);
    }
    EXPECT_EQ(std::string(HandleRouteUnavailable().what()), "Handle resolver route is not available");
}

TEST(HandleRecords, ErrorBodiesGiveTheirCodeAndMessage) {
    using C = std::optional<std::string>;
    struct Case {
        Json body;
        C code;
        C message;
    };
    const std::vector<Case> cases{
        {{{"error", {{"code", " not_found "}, {"message", "No such handle."}}}}, C("not_found"), C("No such handle.")},
        {{{"error", {{"code", ""}}}, {"code", "top"}}, C("top"), C("")},
        {{{"data", {{"code", "inner"}}}, {"message", "Outer."}}, C("inner"), C("Outer.")},
        {{{"error", ""}, {"message", "Later."}}, std::nullopt, C("")},
        {{{"error", nullptr}, {"message", "Later."}}, std::nullopt, C("Later.")},
        {Json("plain text"), std::nullopt, C("plain text")},
        {Json(""), std::nullopt, std::nullopt},
        {Json::array(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HandleException::codeFrom(&c.body), c.code) << c.body.dump();
        EXPECT_EQ(HandleException::messageFrom(&c.body), c.message) << c.body.dump();
    }
    EXPECT_EQ(HandleException::codeFrom(nullptr), std::nullopt);
}

class HandleReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        api.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            const auto a = script.next("GET " + req.path, {404, Json::object()});
            res.status = a.first;
            if (a.second.is_string()) res.set_content(a.second.get<std::string>(), "text/plain");
            else if (!a.second.is_null()) res.set_content(a.second.dump(), "application/json");
        });
        api.start();
        repo = std::make_shared<HandleRepositoryImpl>(postable_test::clientOf(session, api.url()));
    }
    void TearDown() override { api.stop(); }

    // "none", "value <what>" or "refused <status> <code>", as a read ends.
    template <class T, class Show>
    std::string outcome(platform::Future<std::optional<T>> f, Show show) {
        if (!postable_test::settle(loop, f)) return "unsettled";
        try {
            auto v = f.get();
            return v ? "value " + show(*v) : "none";
        } catch (const HandleException& e) {
            return "refused " + (e.status ? std::to_string(*e.status) : std::string("null")) + " " +
                   e.code.value_or("-") + (e.isReserved() ? " reserved" : "");
        } catch (const HandleRouteUnavailable&) {
            return "no route";
        } catch (const std::exception& e) {
            return std::string("other ") + e.what();
        }
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    repository_test::Script script;
    testing_api::FakeSession session;
    std::shared_ptr<HandleRepositoryImpl> repo;
};

TEST_F(HandleReadsTest, EachStatusOfTheReads) {
    struct Case {
        int status;
        Json body;
        std::string expected;
    };
    const std::vector<Case> cases{
        {404, Json::object(), "none"},
        {404, {{"error", {{"code", "not_found"}}}}, "none"},
        {400, Json::object(), "none"},
        {400, {{"code", "handle_malformed"}}, "none"},
        {400, {{"error", {{"code", "handle_reserved"}}}}, "refused 400 handle_reserved reserved"},
        {201, Json::object(), "refused 201 -"},
        {403, {{"code", "forbidden"}}, "refused 403 forbidden"},
        {401, Json::object(), "refused 401 -"},
        {410, {{"error", "Gone."}}, "refused 410 -"},
    };
    const auto refOf = [](const PublicProfileRef& r) { return r.id; };
    const auto previewOf = [](const PublicProfilePreview& p) { return p.userId; };
    const auto idOf = [](const std::string& id) { return id; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body.dump());
        for (int i = 0; i < 10; ++i) {
            script.push("GET /public/handles/grace_liu", c.status, c.body);
            script.push("GET /public/handles/grace_liu/preview", c.status, c.body);
            script.push("GET /public/c/abc123", c.status, c.body);
        }
        EXPECT_EQ(outcome<PublicProfileRef>(repo->resolveHandle("grace_liu"), refOf), c.expected);
        EXPECT_EQ(outcome<PublicProfilePreview>(repo->loadPreview("grace_liu"), previewOf), c.expected);
        EXPECT_EQ(outcome<std::string>(repo->resolveShortCase("abc123"), idOf), c.expected);
        for (const char* route : {"GET /public/handles/grace_liu", "GET /public/handles/grace_liu/preview", "GET /public/c/abc123"})
            script.clear(route);
    }
    // A 200 reads its record; one the reader rejects is none.
    script.push("GET /public/handles/grace_liu", 200, {{"data", {{"user_id", "u1"}}}});
    EXPECT_EQ(outcome<PublicProfileRef>(repo->resolveHandle("grace_liu"), refOf), "value u1");
    script.push("GET /public/handles/grace_liu/preview", 200, {{"user_id", "u1"}, {"handle", "grace_liu"}});
    EXPECT_EQ(outcome<PublicProfilePreview>(repo->loadPreview("grace_liu"), previewOf), "value u1");
    script.push("GET /public/handles/grace_liu/preview", 200, {{"user_id", "u1"}});
    EXPECT_EQ(outcome<PublicProfilePreview>(repo->loadPreview("grace_liu"), previewOf), "none");
    struct Post {
        Json body;
        std::string expected;
    };
    for (const Post& p : {Post{{{"data", {{"postable_id", "p1"}, {"id", "x"}}}}, "value p1"},
                          Post{{{"postableId", " "}, {"case_id", "p2"}}, "value p2"}, Post{{{"caseId", 42}}, "value 42"},
                          Post{{{"id", "p4"}}, "value p4"}, Post{Json::object(), "none"}, Post{Json::array(), "none"}}) {
        script.push("GET /public/c/abc123", 200, p.body);
        EXPECT_EQ(outcome<std::string>(repo->resolveShortCase(" abc123 "), idOf), p.expected) << p.body.dump();
    }
}

TEST_F(HandleReadsTest, EachStatusOfTheResolveRoute) {
    struct Case {
        int status;
        Json body;
        std::string expected;
    };
    const std::vector<Case> cases{
        {200, {{"data", {{"type", " Space"}, {"id", "s1"}, {"handle", "Endo_Club"}}}}, "value space s1 endo_club"},
        {200, {{"type", "space"}, {"handle", "endo_club"}}, "none"},
        {404, Json::object(), "no route"},
        {404, Json(nullptr), "no route"},
        {404, {{"error", {{"code", "not_found"}}}}, "none"},
        {400, Json::object(), "none"},
        {400, {{"code", "handle_malformed"}}, "none"},
        {400, {{"code", "handle_reserved"}}, "refused 400 handle_reserved reserved"},
        {401, {{"code", "authentication_required"}}, "refused 401 authentication_required"},
        {202, Json::object(), "refused 202 -"},
    };
    const auto show = [](const HandleTarget& t) { return std::string(toWire(t.type)) + " " + t.id + " " + t.handle; };
    for (const auto& c : cases) {
        script.pushEvery("GET /public/handles/endo_club/resolve", c.status, c.body);
        EXPECT_EQ(outcome<HandleTarget>(repo->resolveTarget("@Endo_Club"), show), c.expected)
            << c.status << " " << c.body.dump();
        script.clear("GET /public/handles/endo_club/resolve");
    }
}

TEST_F(HandleReadsTest, TheNormalisedHandleIsSentAndAnEmptyOneSendsNothing) {
    script.push("GET /public/handles/grace_liu", 200, {{"user_id", "u1"}});
    script.push("GET /public/handles/grace_liu/preview", 200, {{"user_id", "u1"}, {"handle", "grace_liu"}});
    script.push("GET /public/handles/grace_liu/resolve", 200, {{"type", "user"}, {"id", "u1"}, {"handle", "grace_liu"}});
    EXPECT_TRUE(settled(loop, repo->resolveHandle("  @@Grace_LIU ")));
    EXPECT_TRUE(settled(loop, repo->loadPreview("@Grace_Liu")));
    EXPECT_TRUE(settled(loop, repo->resolveTarget("GRACE_LIU ")));
    EXPECT_EQ(api.requests().size(), 3u);

    const std::size_t before = api.requests().size();
    EXPECT_EQ(settled(loop, repo->resolveHandle(" @@ ")), std::nullopt);
    EXPECT_EQ(settled(loop, repo->loadPreview("@")), std::nullopt);
    EXPECT_EQ(settled(loop, repo->resolveTarget("   ")), std::nullopt);
    EXPECT_EQ(settled(loop, repo->resolveShortCase("  ")), std::nullopt);
    EXPECT_EQ(api.requests().size(), before);
}

TEST_F(HandleReadsTest, AShortIdIsOneEncodedSegment) {
    script.push("GET /public/c/a/b?x", 200, {{"id", "p9"}});
    EXPECT_EQ(settled(loop, repo->resolveShortCase("a/b?x")), std::optional<std::string>("p9"));
    ASSERT_EQ(api.requests().size(), 1u);
    EXPECT_TRUE(api.last().params.empty());
}

TEST_F(HandleReadsTest, NoAnswerAtAllIsAFailureWithoutParts) {
    auto gone = std::make_shared<HandleRepositoryImpl>(postable_test::clientOf(session, "http://127.0.0.1:1"));
    for (auto error : {failureOf(loop, gone->resolveHandle("grace_liu")), failureOf(loop, gone->loadPreview("grace_liu")),
                       failureOf(loop, gone->resolveShortCase("abc")), failureOf(loop, gone->resolveTarget("grace_liu"))}) {
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const HandleException& e) {
            EXPECT_EQ(e.status, std::nullopt);
            EXPECT_EQ(e.code, std::nullopt);
            EXPECT_EQ(e.message, std::nullopt);
        } catch (...) {
            ADD_FAILURE() << "not a HandleException";
        }
    }
}

}  // namespace
}  // namespace handle_reads_test
