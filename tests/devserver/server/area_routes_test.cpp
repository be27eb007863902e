// Route precedence, conflicts between areas and every kind of access policy,
// through the real server with areas of the test's own.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/server/access.h"
#include "devserver/server/router.h"

#include <stdexcept>

namespace quorvane::devserver::testing {
namespace {

// An area made of whatever routes a test gives it.
class TestArea : public Area {
public:
    using Routes = std::function<void(Router&)>;
    using Resolvers = std::function<void(AccessGate&)>;
    TestArea(std::string name, Routes routes, Resolvers resolvers = {})
        : name_(std::move(name)), routes_(std::move(routes)), resolvers_(std::move(resolvers)) {}
    std::string name() const override { return name_; }
    void addRoutes(Router& router) override { routes_(router); }
    void addRoleResolvers(AccessGate& gate) override {
        if (resolvers_) resolvers_(gate);
    }

private:
    std::string name_;
    Routes routes_;
    Resolvers resolvers_;
};

AreaMaker testArea(std::string name, TestArea::Routes routes, TestArea::Resolvers resolvers = {}) {
    return [=](AreaContext&) { return std::make_unique<TestArea>(name, routes, resolvers); };
}

Router::Handler answer(std::string text) {
    return [text](ApiRequest& r) { return jsonReply({{"route", text}, {"member", r.memberId}, {"params", r.pathParams}}); };
}

// Clubs of a test area of its own: who holds which role where.
const std::map<std::string, std::map<std::string, std::string>>& spaceRoles() {
    static const std::map<std::string, std::map<std::string, std::string>> roles = {
        {"study-club", {{demoMemberId("grace-liu"), "owner"}, {demoMemberId("marcus-chen"), "moderator"},
                        {demoMemberId(kDemoMemberName), "member"}}},
    };
    return roles;
}

void addSpaceResolver(AccessGate& gate) {
    gate.addRoleResolver("club", [](std::string_view space, std::string_view member)
                                      -> std::optional<std::vector<std::string>> {
        auto it = spaceRoles().find(std::string(space));
        if (it == spaceRoles().end()) return std::nullopt;
        auto role = it->second.find(std::string(member));
        if (role == it->second.end()) return std::vector<std::string>{};
        return std::vector<std::string>{role->second};
    });
}

class DevserverAreaRoutesTest : public DevServerTest {
protected:
    void SetUp() override {}
    void startWith(std::vector<AreaMaker> areas) {
        DevServerOptions options = testOptions(clock());
        options.extraAreas = std::move(areas);
        startServer(std::move(options));
    }
    std::string tokenOf(const std::string& name) {
        return api().signIn(name == kDemoMemberName ? kTestEmail : memberEmail(name), kTestPassword).access;
    }
};

TEST_F(DevserverAreaRoutesTest, AFixedSegmentWinsOverAParameterWhateverTheOrder) {
    // The users area adds GET /users/:id first; this area adds /users/me
    // afterwards, and a pair of its own the other way round.
    startWith({testArea("settings", [](Router& router) {
        router.add("GET", "/users/me", Access::member(), answer("me"));
        router.add("GET", "/settings/:section/:key", Access::member(), answer("section key"));
        router.add("GET", "/settings/:section/theme", Access::member(), answer("section theme"));
        router.add("GET", "/settings/privacy/:key", Access::member(), answer("privacy key"));
    })});
    std::string token = tokenOf(std::string(kDemoMemberName));
    EXPECT_EQ(api().get("/users/me", token).body["route"], "me");
    EXPECT_EQ(api().get("/users/" + demoId(), token).body["id"], demoId());

    struct Case {
        const char* path;
        const char* route;
    };
    for (const Case& c : {Case{"/settings/privacy/theme", "privacy key"}, Case{"/settings/display/theme", "section theme"},
                          Case{"/settings/privacy/phone", "privacy key"}, Case{"/settings/display/font", "section key"}}) {
        SCOPED_TRACE(c.path);
        Answer reply = api().get(c.path, token);
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body["route"], c.route);
    }
    EXPECT_EQ(api().get("/settings/display/font", token).body["params"],
              (Json{{"key", "font"}, {"section", "display"}}));
}

TEST_F(DevserverAreaRoutesTest, ConflictingRoutesFailAtStartUpNamingBothAreas) {
    struct Case {
        const char* name;
        TestArea::Routes routes;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"duplicate of another area", [](Router& r) { r.add("GET", "/users/:id", Access::member(), answer("x")); },
         {"duplicate", "GET /users/:id", "area users", "area clash"}},
        {"shadowed by another area", [](Router& r) { r.add("GET", "/users/:userId", Access::member(), answer("x")); },
         {"shadowed", "/users/:userId", "/users/:id", "area users", "area clash"}},
        {"duplicate within the area",
         [](Router& r) {
             r.add("POST", "/clash", Access::open(), answer("a"));
             r.add("POST", "/clash", Access::member(), answer("b"));
         },
         {"duplicate", "POST /clash"}},
        {"repeated parameter", [](Router& r) { r.add("GET", "/clash/:id/x/:id", Access::member(), answer("x")); },
         {"/clash/:id/x/:id", "parameter"}},
        {"policy names a missing parameter",
         [](Router& r) { r.add("GET", "/clash/:id", Access::memberInPath("userId"), answer("x")); },
         {":userId", "/clash/:id"}},
        {"roles nobody resolves",
         [](Router& r) { r.add("GET", "/clash/:id", Access::roleIn("cohort", "id", {"grader"}), answer("x")); },
         {"cohort", "/clash/:id", "no area resolves"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevServerOptions options = testOptions(clock());
        options.extraAreas = {testArea("clash", c.routes)};
        try {
            DevServer server(std::move(options));
            ADD_FAILURE() << "the server started";
        } catch (const std::logic_error& error) {
            for (const auto& text : c.mentions) EXPECT_NE(std::string(error.what()).find(text), std::string::npos) << error.what();
        }
    }
    // The same shape under another method is no conflict.
    startWith({testArea("other-method", [](Router& r) { r.add("PUT", "/users/:userId", Access::member(), answer("put")); })});
    EXPECT_EQ(api().send("PUT", "/users/x", "", tokenOf(std::string(kDemoMemberName))).body["route"], "put");
}

TEST_F(DevserverAreaRoutesTest, EachPolicyIsCheckedBeforeTheHandler) {
    int handled = 0;
    auto counted = [&handled](ApiRequest& r) {
        ++handled;
        return jsonReply({{"member", r.memberId}});
    };
    startWith({testArea(
        "policies",
        [&](Router& r) {
            r.add("GET", "/p/open", Access::open(), counted);
            r.add("GET", "/p/member", Access::member(), counted);
            r.add("GET", "/p/self/:memberId", Access::memberInPath("memberId"), counted);
            r.add("GET", "/p/self-or-admin/:memberId", Access::memberInPath("memberId").orAdmin(), counted);
            r.add("GET", "/p/admin", Access::admin(), counted);
            r.add("GET", "/p/spaces/:spaceId/moderation", Access::roleIn("club", "spaceId", {"owner", "moderator"}),
                  counted);
            r.add("GET", "/p/spaces/:spaceId/settings", Access::roleIn("club", "spaceId", {"owner"}).orAdmin(),
                  counted);
        },
        addSpaceResolver)});
    const std::string dana = demoId();
    const std::string danaToken = tokenOf(std::string(kDemoMemberName));
    const std::string grace = tokenOf("grace-liu");
    const std::string marcus = tokenOf("marcus-chen");
    const std::string admin = tokenOf("alex-morgan");

    struct Case {
        std::string path;
        std::optional<std::string> token;
        int status;
    };
    const std::vector<Case> cases = {
        {"/p/open", std::nullopt, 200},
        {"/p/member", std::nullopt, 401},
        {"/p/member", std::string("not-a-token"), 401},
        {"/p/member", danaToken, 200},
        {"/p/self/" + dana, danaToken, 200},
        {"/p/self/" + dana, grace, 403},
        {"/p/self/" + dana, admin, 403},
        {"/p/self-or-admin/" + dana, admin, 200},
        {"/p/self-or-admin/" + dana, grace, 403},
        {"/p/self-or-admin/" + dana, std::nullopt, 401},
        {"/p/admin", admin, 200},
        {"/p/admin", danaToken, 403},
        {"/p/spaces/study-club/moderation", grace, 200},
        {"/p/spaces/study-club/moderation", marcus, 200},
        {"/p/spaces/study-club/moderation", danaToken, 403},
        {"/p/spaces/study-club/moderation", tokenOf("sam-okafor"), 403},
        {"/p/spaces/study-club/moderation", admin, 403},
        {"/p/spaces/no-such-space/moderation", grace, 404},
        {"/p/spaces/study-club/moderation", std::nullopt, 401},
        {"/p/spaces/study-club/settings", grace, 200},
        {"/p/spaces/study-club/settings", marcus, 403},
        {"/p/spaces/study-club/settings", admin, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.token == danaToken ? " as Dana" : ""));
        const int before = handled;
        Answer reply = api().get(c.path, c.token);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(handled, before + (c.status == 200 ? 1 : 0)) << "the handler ran for a refused call";
        // One shape for every refusal.
        switch (c.status) {
            case 401:
                EXPECT_EQ(reply.body, (Json{{"error", "invalid_token"}, {"message", "Sign in to continue."}}));
                EXPECT_FALSE(reply.header("WWW-Authenticate").empty());
                break;
            case 403: EXPECT_EQ(reply.body, (Json{{"error", "forbidden"}, {"message", "You may not do that."}})); break;
            case 404: EXPECT_EQ(reply.body["error"], "not_found"); break;
            default: break;
        }
    }
    // The acting member comes from the bearer.
    EXPECT_EQ(api().get("/p/member", grace).body["member"], demoMemberId("grace-liu"));
}

TEST(DevserverAccessTest, PoliciesDescribeThemselvesAsTheReadmeWritesThem) {
    EXPECT_EQ(Access::open().describe(), "open");
    EXPECT_EQ(Access::member().describe(), "member");
    EXPECT_EQ(Access::admin().describe(), "admin");
    EXPECT_EQ(Access::memberInPath("id").orAdmin().describe(), "the member :id or an admin");
    EXPECT_EQ(Access::roleIn("space", "spaceId", {"owner", "moderator"}).describe(), "space owner or moderator of :spaceId");
}

}  // namespace
}  // namespace quorvane::devserver::testing

namespace quorvane::devserver::testing {
namespace {

// Only a GET or a route that declares it looks things up runs without a
// recorded write; every other POST, PUT, PATCH or DELETE, an unknown one
// too, is undone from the store's undo log when it fails.
TEST(DevserverRouterReadsTest, OnlyGetsAndDeclaredLookupsRunWithoutARecordedWrite) {
    AccessGate gate;
    Router router{gate};
    auto ok = [](ApiRequest&) { return jsonReply(Json::object()); };
    router.add("GET", "/things/:id", Access::open(), ok);
    router.add("POST", "/things", Access::open(), ok);
    router.addReading("POST", "/things/batch/lookup", Access::open(), ok);
    router.add("POST", "/things/:id", Access::open(), ok);
    router.add("PUT", "/things/:id", Access::open(), ok);
    router.add("POST", "/things/:id/finalize", Access::open(), ok);
    struct Case {
        const char* method;
        const char* path;
        Undo undo;
    };
    for (const Case& c :
         {Case{"GET", "/things/7", Undo::nothing}, Case{"GET", "/nowhere", Undo::nothing},
          Case{"POST", "/things", Undo::recorded}, Case{"POST", "/things/batch/lookup", Undo::nothing},
          Case{"POST", "/things/batch", Undo::recorded}, Case{"POST", "/nowhere", Undo::recorded},
          Case{"DELETE", "/things/batch/lookup", Undo::recorded}, Case{"PUT", "/things/7", Undo::recorded},
          Case{"POST", "/things/7/finalize", Undo::recorded}, Case{"DELETE", "/things/7", Undo::recorded},
          Case{"PUT", "/nowhere", Undo::recorded}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        EXPECT_EQ(router.readsOnly(c.method, c.path), c.undo == Undo::nothing);
        EXPECT_EQ(router.undoOf(c.method, c.path), c.undo);
        EXPECT_EQ(router.resolve(c.method, c.path).undo, c.undo);
    }
}

// The server looks a request's route up once, before the store's lock, and
// dispatches what it found: the same route, parameters and errors as a
// dispatch that looks for itself.
TEST(DevserverRouterReadsTest, AResolvedRequestGoesToTheRouteItWasResolvedTo) {
    AccessGate gate;
    Router router{gate};
    auto named = [](std::string name) {
        return [name](ApiRequest& r) { return jsonReply(Json{{"route", name}, {"id", r.param("id")}}); };
    };
    router.add("GET", "/things/:id", Access::open(), named("one"));
    router.add("GET", "/things/batch", Access::open(), named("batch"));
    router.add("POST", "/things/:id/finalize", Access::open(), named("finalize"));
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* route;
        const char* id;
    };
    for (const Case& c : {Case{"GET", "/things/7", 200, "one", "7"}, Case{"GET", "/things/batch", 200, "batch", ""},
                          Case{"POST", "/things/7/finalize", 200, "finalize", "7"},
                          Case{"DELETE", "/things/7", 405, nullptr, nullptr},
                          Case{"GET", "/nowhere", 404, nullptr, nullptr}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        for (const bool resolvedFirst : {true, false}) {
            ApiRequest request;
            request.method = c.method;
            request.path = c.path;
            const ApiReply reply = resolvedFirst ? router.dispatch(request, router.resolve(c.method, c.path))
                                                 : router.dispatch(request);
            EXPECT_EQ(reply.status, c.status);
            if (!c.route) continue;
            EXPECT_EQ(reply.body["route"], c.route);
            EXPECT_EQ(reply.body["id"], c.id);
        }
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
