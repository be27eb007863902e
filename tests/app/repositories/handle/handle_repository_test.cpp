// The handle repository against a loopback server: what each availability
// answer means, the fallback to resolving the handle, no request for an
// invalid handle, and the space handle write with its stored handle and
// its refusals.
#include "tests/app/repositories/postable/postable_fixture.h"

#include "app/repositories/handle/handle_repository.h"

namespace handle_repository_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using postable_test::failureOf;
using postable_test::settled;

class HandleRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        auto handler = [this](const char* method) {
            return [this, method](const httplib::Request& req, httplib::Response& res) {
                const auto a = script.next(std::string(method) + " " + req.path, {404, Json::object()});
                res.status = a.first;
                if (!a.second.is_null()) res.set_content(a.second.dump(), "application/json");
            };
        };
        s.Get(".*", handler("GET"));
        s.Put(".*", handler("PUT"));
        s.Patch(".*", handler("PATCH"));
        api.start();
        repo = std::make_shared<HandleRepositoryImpl>(postable_test::clientOf(session, api.url()));
    }
    void TearDown() override { api.stop(); }

    HandleAvailability check(const std::string& handle, const std::string& spaceId = "s1") {
        return settled(loop, repo->checkAvailability(handle, spaceId));
    }
    std::size_t requests() { return api.requests().size(); }

    platform::TestEventLoop loop;
    postable_test::RecordedReports reports;
    testing_http::LoopbackServer api;
    repository_test::Script script;
    testing_api::FakeSession session;
    std::shared_ptr<HandleRepositoryImpl> repo;
};

const char* const kAvail = "GET /public/handles/endo_club/availability";
const char* const kResolve = "GET /public/handles/endo_club";

TEST_F(HandleRepositoryTest, ReadsEachAvailabilityAnswer) {
    struct Case {
        int status;
        Json body;
        HandleAvailability expected;
    };
    const std::vector<Case> cases{
        {200, {{"available", true}}, HandleAvailability::available},
        {200, {{"available", false}}, HandleAvailability::taken},
        {200, {{"available", true}, {"mine", true}}, HandleAvailability::mine},
        {200, {{"data", {{"available", false}, {"mine", true}}}}, HandleAvailability::mine},
        {200, {{"data", {{"available", true}}}}, HandleAvailability::available},
        {200, {{"available", false}, {"code", "handle_reserved"}}, HandleAvailability::reserved},
        // Only a 200 object says anything; a refusal is no availability.
        {422, {{"code", "handle_reserved"}}, HandleAvailability::unknown},
        {200, {{"something", "else"}}, HandleAvailability::unknown},
        {200, Json::array(), HandleAvailability::unknown},
    };
    for (const auto& c : cases) {
        script.push(kAvail, c.status, c.body);
        EXPECT_EQ(check("@Endo_Club "), c.expected) << c.body.dump();
    }
    const auto seen = api.requests();
    const auto& first = seen.front();
    EXPECT_EQ(first.path, "/public/handles/endo_club/availability");
    EXPECT_EQ(first.params.find("space_id")->second, "s1");
}

TEST_F(HandleRepositoryTest, FallsBackToResolvingWhenAvailabilityIsNotThere) {
    struct Case {
        int resolveStatus;
        Json resolveBody;
        HandleAvailability expected;
    };
    const std::vector<Case> cases{
        {200, {{"user_id", "u9"}}, HandleAvailability::taken},
        // An answer without an owner's id names nobody.
        {200, {{"type", "space"}}, HandleAvailability::available},
        {404, Json::object(), HandleAvailability::available},
        {403, Json::object(), HandleAvailability::taken},
        {410, {{"code", "handle_reserved"}}, HandleAvailability::reserved},
        {400, {{"code", "handle_reserved"}}, HandleAvailability::reserved},
        // A malformed handle is nobody's.
        {400, Json::object(), HandleAvailability::available},
        {500, {{"code", "boom"}}, HandleAvailability::unknown},
    };
    for (const auto& c : cases) {
        script.push(kAvail, 404, Json::object());
        // The client asks a failed read again: the same answer each time.
        script.pushEvery(kResolve, c.resolveStatus, c.resolveBody);
        EXPECT_EQ(check("endo_club"), c.expected) << c.resolveStatus;
        script.clear(kResolve);
    }
    // A sign-in refusal, however often the client tries again.
    script.push(kAvail, 404, Json::object());
    script.pushEvery(kResolve, 401, Json::object());
    EXPECT_EQ(check("endo_club"), HandleAvailability::taken);
    script.clear(kResolve);
    // A 404 that names its reason is an answer, not a missing route.
    const std::size_t before = requests();
    script.push(kAvail, 404, {{"code", "space_not_found"}});
    EXPECT_EQ(check("endo_club"), HandleAvailability::unknown);
    EXPECT_EQ(requests(), before + 1);
}

TEST_F(HandleRepositoryTest, TheMembersOwnHandleIsMine) {
    // Without a space the availability request carries no space id.
    script.push(kAvail, 200, {{"available", true}, {"mine", true}});
    EXPECT_EQ(settled(loop, repo->checkAvailability("endo_club", "", "u1")), HandleAvailability::mine);
    EXPECT_EQ(api.last().params.count("space_id"), 0u);
    // Resolved instead: an owner equal to the member is the member's own.
    struct Case {
        Json owner;
        HandleAvailability expected;
    };
    for (const Case& c : {Case{{{"data", {{"type", "user"}, {"id", "u1"}}}}, HandleAvailability::mine},
                          Case{{{"userId", "u2"}}, HandleAvailability::taken},
                          Case{{{"type", "space"}, {"id", "s9"}}, HandleAvailability::taken}}) {
        script.push(kAvail, 404, Json::object());
        script.push(kResolve, 200, c.owner);
        EXPECT_EQ(settled(loop, repo->checkAvailability("endo_club", "", "u1")), c.expected) << c.owner.dump();
    }
}

TEST_F(HandleRepositoryTest, TheMembersHandleIsPatchedAndRefusalsRaise) {
    script.push("PATCH /users/u1", 200, {{"data", {{"handle", " ann_lee "}}}});
    EXPECT_EQ(settled(loop, repo->updateHandle("@Ann_Lee", "u1")), "ann_lee");
    EXPECT_EQ(Json::parse(api.last().body), (Json{{"handle", "ann_lee"}}));
    // No stored handle in the answer: the one asked for.
    script.push("PATCH /users/u1", 204, Json(nullptr));
    EXPECT_EQ(settled(loop, repo->updateHandle("ann_lee", "u1")), "ann_lee");
    script.push("PATCH /users/u1", 200, {{"handle", "  "}});
    EXPECT_EQ(settled(loop, repo->updateHandle("ann_lee", "u1")), "ann_lee");

    struct Case {
        int status;
        Json body;
        bool conflict;
        std::string message;
    };
    for (const Case& c : {Case{409, {{"code", "handle_taken"}}, true, ""},
                          Case{400, {{"code", "handle_taken"}}, true, ""},
                          Case{400, {{"error", "That handle is reserved."}, {"code", "handle_reserved"}}, false,
                               "That handle is reserved."},
                          Case{403, Json::object(), false, ""}}) {
        script.push("PATCH /users/u1", c.status, c.body);
        auto failed = repo->updateHandle("ann_lee", "u1");
        loop.runUntilIdle();
        for (int i = 0; i < 20 && !failed.isReady(); ++i) {
            loop.advance(std::chrono::milliseconds(100));
            loop.runUntilIdle();
        }
        ASSERT_TRUE(failed.hasError()) << c.status;
        try {
            (void)failed.get();
        } catch (const HandleException& e) {
            EXPECT_EQ(e.status, c.status);
            EXPECT_EQ(e.isConflict(), c.conflict) << c.body.dump();
            EXPECT_EQ(e.message.value_or(""), c.message);
        }
    }
}

TEST_F(HandleRepositoryTest, AsksNothingForAnInvalidHandle) {
    for (const char* handle : {"ab", "", "has space", "way_too_long_for_a_handle_really_yes"}) {
        EXPECT_EQ(check(handle), HandleAvailability::unknown) << handle;
    }
    EXPECT_EQ(requests(), 0u);
}

TEST_F(HandleRepositoryTest, TransportFailuresAreUnknown) {
    auto gone = std::make_shared<HandleRepositoryImpl>(postable_test::clientOf(session, "http://127.0.0.1:1"));
    EXPECT_EQ(settled(loop, gone->checkAvailability("endo_club", "s1")), HandleAvailability::unknown);
}

TEST_F(HandleRepositoryTest, WritesTheNormalisedHandleOrNullAndReadsTheStoredOne) {
    script.push("PUT /spaces/s1/handle", 200, {{"data", {{"handle", " endo_club "}}}});
    EXPECT_EQ(settled(loop, repo->updateSpaceHandle(std::string("@Endo_Club"), "s1")), std::string("endo_club"));
    EXPECT_EQ(Json::parse(api.last().body), (Json{{"handle", "endo_club"}}));

    script.push("PUT /spaces/s1/handle", 200, {{"handle", nullptr}});
    EXPECT_EQ(settled(loop, repo->updateSpaceHandle(std::nullopt, "s1")), std::nullopt);
    EXPECT_EQ(Json::parse(api.last().body), (Json{{"handle", nullptr}}));

    script.push("PUT /spaces/s1/handle", 204, Json(nullptr));
    EXPECT_EQ(settled(loop, repo->updateSpaceHandle(std::string(""), "s1")), std::nullopt);
    EXPECT_EQ(Json::parse(api.last().body), (Json{{"handle", nullptr}}));
}

TEST_F(HandleRepositoryTest, RefusalsRaiseWithStatusCodeAndMessage) {
    struct Case {
        int status;
        Json body;
        bool conflict;
        std::string code;
        std::string message;
    };
    const std::vector<Case> cases{
        {409, {{"error", "That handle is taken."}}, true, "", "That handle is taken."},
        {422, {{"code", "handle_taken"}, {"message", "Gone."}}, true, "handle_taken", "Gone."},
        {422, {{"code", "handle_reserved"}, {"error", "That handle is reserved."}}, false, "handle_reserved",
         "That handle is reserved."},
        {403, Json::object(), false, "", ""},
    };
    for (const auto& c : cases) {
        script.push("PUT /spaces/s1/handle", c.status, c.body);
        const auto error = failureOf(loop, repo->updateSpaceHandle(std::string("endo_club"), "s1"));
        try {
            std::rethrow_exception(error);
        } catch (const HandleException& e) {
            EXPECT_EQ(e.status, c.status);
            EXPECT_EQ(e.isConflict(), c.conflict) << c.status;
            EXPECT_EQ(e.code.value_or(""), c.code);
            EXPECT_EQ(e.message.value_or(""), c.message);
        } catch (...) {
            ADD_FAILURE() << "not a HandleException for " << c.status;
        }
    }
}

}  // namespace
}  // namespace handle_repository_test
