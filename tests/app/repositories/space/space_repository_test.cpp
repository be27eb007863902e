// The space repository against a loopback server: the paths and bodies it
// sends, the exact statuses it accepts, the refused leave with and without
// a body, an edit refused with a reason against a plain failure, lists that
// keep what they can read, and transport failures that are errors.
#include "tests/app/repositories/postable/postable_fixture.h"

#include "app/repositories/space/space_repository.h"
#include "app/repositories/space/space_repository_provider.h"
#include "platform/state/providers.h"
#include "platform/http/vexo_exception.h"

namespace space_repository_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using postable_test::failureOf;
using postable_test::settled;

const platform::FixedClock kClock(platform::DateTime::utc(2026, 1, 5, 12));

Json spaceJson(const std::string& id, Json extra = Json::object()) {
    Json out{{"id", id}, {"name", "Space " + id}, {"createdAt", "2026-01-01T00:00:00Z"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
    return out;
}

std::string paramOf(const testing_http::SeenRequest& r, const std::string& key) {
    auto it = r.params.find(key);
    return it == r.params.end() ? "" : it->second;
}

template <class E>
std::string messageOf(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const E& caught) {
        return caught.what();
    } catch (...) {
        return "another failure";
    }
    return "no failure";
}

class SpaceRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        auto handler = [this](const char* method) {
            return [this, method](const httplib::Request& req, httplib::Response& res) {
                const auto a = script.next(std::string(method) + " " + req.path, {200, Json{{"data", Json::array()}}});
                res.status = a.first;
                if (!a.second.is_null()) res.set_content(a.second.dump(), "application/json");
            };
        };
        s.Get(".*", handler("GET"));
        s.Post(".*", handler("POST"));
        s.Put(".*", handler("PUT"));
        s.Patch(".*", handler("PATCH"));
        s.Delete(".*", handler("DELETE"));
        api.start();
        repo = std::make_shared<SpaceRepositoryImpl>(postable_test::clientOf(session, api.url()), kClock);
    }
    void TearDown() override { api.stop(); }

    template <class T>
    T value(platform::Future<T> f) {
        return settled(loop, std::move(f));
    }
    template <class T>
    std::exception_ptr failure(platform::Future<T> f) {
        return failureOf(loop, std::move(f));
    }
    void done(platform::Future<void> f) {
        ASSERT_TRUE(postable_test::settle(loop, f));
        EXPECT_FALSE(f.hasError());
    }
    std::exception_ptr failure(platform::Future<void> f) {
        EXPECT_TRUE(postable_test::settle(loop, f));
        return f.hasError() ? f.error() : nullptr;
    }
    Json lastBody() { return Json::parse(api.last().body); }

    platform::TestEventLoop loop;
    postable_test::RecordedReports reports;
    testing_http::LoopbackServer api;
    repository_test::Script script;
    testing_api::FakeSession session;
    std::shared_ptr<SpaceRepositoryImpl> repo;
};

TEST_F(SpaceRepositoryTest, ListsKeepWhatTheyCanReadInServerOrder) {
    const Json oddMember = Json::array({Json{{"userId", "u1"}, {"role", "Admin"}, {"joinedAt", "2026-01-01T00:00:00Z"}},
                                        Json{{"userId", "u2"}, {"role", "member"}, {"joinedAt", "2026-01-01T00:00:00Z"}}});
    script.push("GET /spaces", 200,
                Json{{"data", Json::array({spaceJson("b"), 5, Json{{"id", 3}}, spaceJson("a", {{"members", oddMember}})})}});
    const auto spaces = value(repo->getSpaces());
    ASSERT_EQ(spaces.size(), 2u);
    EXPECT_EQ(spaces[0].id, "b");
    EXPECT_EQ(spaces[1].id, "a");
    // The odd member entry is skipped with one report; the space stays.
    ASSERT_EQ(spaces[1].members.size(), 1u);
    EXPECT_EQ(spaces[1].members[0].userId, "u2");
    loop.runUntilIdle();
    const auto all = reports.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "SpaceRepository");
    EXPECT_EQ(all[0].function, "getSpaces()");

    const auto seen = api.last();
    EXPECT_EQ(seen.path, "/spaces");
    const std::multimap<std::string, std::string> want = {{"limit", "20"},          {"offset", "0"},
                                                          {"includePhoto", "true"}, {"includeMembers", "true"},
                                                          {"sortBy", "updated_at"}, {"sortOrder", "desc"}};
    const std::multimap<std::string, std::string> got(seen.params.begin(), seen.params.end());
    EXPECT_EQ(got, want);
}

TEST_F(SpaceRepositoryTest, AnswersOfAnotherShapeOrStatusAreNoSpaces) {
    struct Row {
        const char* name;
        int status;
        Json body;
    };
    const std::vector<Row> rows = {
        {"empty data", 200, Json{{"data", Json::array()}}},
        {"list under another key", 200, Json{{"spaces", Json::array({spaceJson("a")})}}},
        {"bare list", 200, Json::array({spaceJson("a")})},
        {"data not a list", 200, Json{{"data", "a"}}},
        {"no body", 204, Json()},
        {"another 2xx", 203, Json{{"data", Json::array({spaceJson("a")})}}},
        {"a client error", 404, Json{{"error", "not_found"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* path : {"GET /spaces", "GET /users/u1/spaces", "GET /spaces_discover"}) {
            script.push(path, r.status, r.body);
        }
        EXPECT_TRUE(value(repo->getSpaces()).empty());
        EXPECT_TRUE(value(repo->getUserSpaces("u1")).empty());
        EXPECT_TRUE(value(repo->getDiscoverSpaces()).empty());
    }
}

TEST_F(SpaceRepositoryTest, ATransportFailureIsAnErrorNotAnEmptyList) {
    script.pushEvery("GET /spaces", 503, Json{{"error", "unavailable"}});
    auto failed = failure(repo->getSpaces());
    ASSERT_TRUE(failed);
    EXPECT_EQ(platform::responseStatusOf(failed), 503);
    // The read was tried three times (two retries) before it failed.
    EXPECT_EQ(api.count("/spaces"), 3u);
    script.clear("GET /spaces");
    script.pushEvery("GET /spaces_discover", 500);
    EXPECT_TRUE(failure(repo->getDiscoverSpaces()));

    // No server at all.
    testing_http::LoopbackServer gone;
    gone.start();
    const std::string url = gone.url();
    gone.stop();
    SpaceRepositoryImpl offline(postable_test::clientOf(session, url), kClock);
    auto unanswered = failure(offline.getUserSpaces("u1"));
    ASSERT_TRUE(unanswered);
    EXPECT_FALSE(platform::responseStatusOf(unanswered).has_value());
}

TEST_F(SpaceRepositoryTest, DiscoverLeavesOutPersonalPractices) {
    script.push("GET /spaces_discover", 200,
                Json{{"data", Json::array({spaceJson("personal", {{"type", "privatePractice"}}),
                                           spaceJson("template", {{"templateId", "private_practice"}}),
                                           spaceJson("of-org", {{"type", "privatePractice"}, {"ownerOrganizationId", "o"}}),
                                           spaceJson("location", {{"templateId", "private_practice"}, {"parentSpaceId", "p"}}),
                                           spaceJson("club")})}});
    std::vector<std::string> ids;
    for (const auto& s : value(repo->getDiscoverSpaces())) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"of-org", "location", "club"}));
}

TEST_F(SpaceRepositoryTest, OneSpaceAndSubspaces) {
    script.push("GET /spaces/s0", 200, spaceJson("s0", {{"currentUserRole", "admin"}}));
    EXPECT_EQ(value(repo->getSpaceById("s0")).currentUserRole, SpaceRole::admin);
    script.push("GET /spaces/s1", 200, spaceJson("s1", {{"currentUserRole", "Admin"}}));
    EXPECT_TRUE(failure(repo->getSpaceById("s1")));
    script.push("GET /spaces/s1", 203, spaceJson("s1"));
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->getSpaceById("s1"))),
              "Exception: Failed to get space by id (status: 203)");

    script.push("GET /spaces/s1/subspaces", 200, Json{{"data", Json::array({spaceJson("c1"), spaceJson("c2")})}});
    EXPECT_EQ(value(repo->getSubspaces("s1")).size(), 2u);
    EXPECT_EQ(paramOf(api.last(), "sortBy"), "created_at");
    script.push("GET /spaces/s1/subspaces", 204, Json());
    EXPECT_TRUE(value(repo->getSubspaces("s1")).empty());
    script.pushEvery("GET /spaces/s1/subspaces", 403, Json{{"error", "forbidden"}});
    EXPECT_EQ(platform::responseStatusOf(failure(repo->getSubspaces("s1"))), 403);
}

TEST_F(SpaceRepositoryTest, CreateTakesExactly200) {
    script.push("POST /spaces", 201, spaceJson("new"));
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->createSpace(SpaceModel{.id = "", .name = "New"}))),
              "Exception: Failed to create space (status: 201)");
    script.push("POST /spaces", 200, spaceJson("new"));
    EXPECT_EQ(value(repo->createSpace(SpaceModel{.id = "", .name = "New"})).id, "new");
    EXPECT_EQ(lastBody()["name"], "New");
}

TEST_F(SpaceRepositoryTest, AnEditSendsOnlyTheEditableFields) {
    SpaceReadNotes notes;
    const SpaceModel stale = SpaceModel::fromJson(
        spaceJson("s1", {{"owner", "someone-else"},
                         {"members", Json::array({Json{{"userId", "u"}, {"role", "owner"}, {"joinedAt", "2026-01-01T00:00:00Z"}}})},
                         {"memberCount", 40},
                         {"handle", "club"},
                         {"templateId", "study_club"},
                         {"visibility", "organization"}}),
        kClock, &notes);
    script.push("PATCH /spaces/s1", 200, Json::object());
    EXPECT_TRUE(value(repo->updateSpace(stale)));
    EXPECT_EQ(lastBody(), (Json{{"name", "Space s1"}, {"description", ""}, {"isPrivate", true},
                                {"visibility", "organization"}, {"type", "public"}}));

    SpaceModel course = stale.copyWith("Course", "About", false, "public", SpaceType::dentalSchool, "dental_school",
                                       std::nullopt, true);
    course.hasReferralFormUrl = true;
    script.push("PATCH /spaces/s1", 200, Json::object());
    EXPECT_TRUE(value(repo->updateSpace(course, true)));
    EXPECT_EQ(lastBody(), (Json{{"name", "Course"}, {"description", "About"}, {"isPrivate", false},
                                {"visibility", "public"}, {"type", "dentalSchool"}, {"templateId", "dental_school"},
                                {"peerViewingEnabled", true}, {"referralFormUrl", nullptr}}));
}

TEST_F(SpaceRepositoryTest, AnEditRefusedWithAReasonIsNotAPlainFailure) {
    const SpaceModel s{.id = "s1", .name = "Club"};
    struct Row {
        const char* name;
        int status;
        Json body;
        std::optional<std::string> rejection;
    };
    for (const Row& r : {Row{"refused with a reason", 422, Json{{"error", "That name is taken."}, {"code", "name_taken"}},
                             "That name is taken."},
                         Row{"reason whatever the code", 400, Json{{"error", "Too long"}, {"code", 7}}, "Too long"},
                         Row{"blank reason", 422, Json{{"error", "  "}}, std::nullopt},
                         Row{"reason not text", 422, Json{{"error", 3}}, std::nullopt},
                         Row{"server failure", 500, Json{{"error", "boom"}}, std::nullopt},
                         Row{"another 2xx", 202, Json::object(), std::nullopt}}) {
        SCOPED_TRACE(r.name);
        const std::size_t before = api.count("/spaces/s1");
        script.push("PATCH /spaces/s1", r.status, r.body);
        auto f = repo->updateSpace(s);
        ASSERT_TRUE(postable_test::settle(loop, f));
        if (r.rejection) {
            EXPECT_EQ(messageOf<SpaceUpdateRejectedException>(f.hasError() ? f.error() : nullptr), *r.rejection);
        } else {
            ASSERT_FALSE(f.hasError());
            EXPECT_FALSE(f.get());
        }
        // Writes are never retried.
        EXPECT_EQ(api.count("/spaces/s1"), before + 1);
    }
    script.push("PATCH /spaces/s1", 200, Json::object());
    EXPECT_TRUE(value(repo->updateSpace(s)));
}

TEST_F(SpaceRepositoryTest, PhotoWritesReportFailureAsFalse) {
    for (const auto& [status, want] : {std::pair{200, true}, std::pair{204, false}, std::pair{500, false}}) {
        script.push("PUT /spaces/s1/photo", status, Json::object());
        EXPECT_EQ(value(repo->setSpacePhoto("s1", "p1")), want) << status;
        script.push("DELETE /spaces/s1/photo", status, Json::object());
        EXPECT_EQ(value(repo->deleteSpacePhoto("s1")), want) << status;
    }
    script.push("PUT /spaces/s1/photo", 200, Json::object());
    value(repo->setSpacePhoto("s1", "p1"));
    EXPECT_EQ(lastBody(), (Json{{"photoId", "p1"}}));
}

TEST_F(SpaceRepositoryTest, JoiningAskingAndTheRefusedLeave) {
    struct JoinRow {
        int status;
        Json body;
        SpaceJoinOutcome outcome;
    };
    for (const JoinRow& r : {JoinRow{200, Json{{"status", "pending"}}, SpaceJoinOutcome::requested},
                             JoinRow{201, Json{{"alreadyRequested", true}}, SpaceJoinOutcome::requested},
                             JoinRow{200, Json{{"status", "active"}}, SpaceJoinOutcome::joined},
                             JoinRow{201, Json::array(), SpaceJoinOutcome::joined},
                             JoinRow{201, Json(), SpaceJoinOutcome::joined}}) {
        script.push("POST /spaces/s1/join", r.status, r.body);
        EXPECT_EQ(value(repo->joinSpace("s1")), r.outcome) << r.body.dump();
    }
    script.push("POST /spaces/s1/join", 202, Json::object());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->joinSpace("s1"))), "Exception: Failed to join space: 202");

    script.push("POST /spaces/s1/join_requests", 201, Json::object());
    EXPECT_TRUE(value(repo->requestToJoin("s1", std::string("   "))));
    EXPECT_EQ(lastBody(), Json::object());
    script.push("POST /spaces/s1/join_requests", 200, Json::object());
    EXPECT_TRUE(value(repo->requestToJoin("s1", std::string("  Hello  "))));
    EXPECT_EQ(lastBody(), (Json{{"message", "Hello"}}));
    script.push("POST /spaces/s1/join_requests", 204, Json());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->requestToJoin("s1"))),
              "Exception: Failed to request to join: 204");

    script.push("POST /spaces/s1/leave", 403, Json{{"error", "The owner cannot leave."}});
    EXPECT_EQ(messageOf<SpaceLeaveRestrictedException>(failure(repo->leaveSpace("s1"))), "The owner cannot leave.");
    script.push("POST /spaces/s1/leave", 403, Json());
    EXPECT_EQ(messageOf<SpaceLeaveRestrictedException>(failure(repo->leaveSpace("s1"))), "You cannot leave this space.");
    script.push("POST /spaces/s1/leave", 403, Json{{"message", "no"}});
    EXPECT_EQ(messageOf<SpaceLeaveRestrictedException>(failure(repo->leaveSpace("s1"))), "You cannot leave this space.");
    script.push("POST /spaces/s1/leave", 204, Json());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->leaveSpace("s1"))), "Exception: Failed to leave space: 204");
    script.push("POST /spaces/s1/leave", 404, Json{{"error", "not_found"}});
    EXPECT_EQ(platform::responseStatusOf(failure(repo->leaveSpace("s1"))), 404);
    script.push("POST /spaces/s1/leave", 200, Json::object());
    done(repo->leaveSpace("s1"));
}

TEST_F(SpaceRepositoryTest, JoinRequestsFailWholeOnAnUnreadableEntry) {
    const Json good{{"id", "r1"}, {"userId", "u1"}, {"firstName", "Sam"}};
    script.push("GET /spaces/s1/join_requests", 200, Json{{"data", Json::array({good, 5, "x", good})}});
    EXPECT_EQ(value(repo->getJoinRequests("s1")).size(), 2u);
    script.push("GET /spaces/s1/join_requests", 200, Json{{"data", Json::array({good, Json{{"userId", "u2"}}})}});
    EXPECT_TRUE(failure(repo->getJoinRequests("s1")));
    script.push("GET /spaces/s1/join_requests", 200, Json::array({good}));
    EXPECT_TRUE(value(repo->getJoinRequests("s1")).empty());
    script.push("GET /spaces/s1/join_requests", 203, Json::object());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->getJoinRequests("s1"))),
              "Exception: Failed to load join requests: 203");

    script.push("PATCH /spaces/s1/join_requests/r0", 200, Json::object());
    done(repo->resolveJoinRequest("s1", "r0", false));
    EXPECT_EQ(lastBody(), (Json{{"action", "deny"}}));
    script.push("PATCH /spaces/s1/join_requests/r1", 204, Json());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->resolveJoinRequest("s1", "r1", true))),
              "Exception: Failed to resolve join request: 204");
}

TEST_F(SpaceRepositoryTest, SubspaceBodiesKeepTheirOrder) {
    script.push("POST /spaces/p1/subspaces", 201, spaceJson("c1", {{"parentSpaceId", "p1"}}));
    const SpaceModel made = value(repo->createSubspace({.parentSpaceId = "p1",
                                                        .name = "Fixed Pros",
                                                        .kind = SubspaceKind::course,
                                                        .isPrivate = true,
                                                        .description = "Third year",
                                                        .startsAt = platform::DateTime::utc(2026, 1, 12, 9),
                                                        .endsAt = platform::DateTime::utc(2026, 5, 1, 17)}));
    EXPECT_EQ(made.parentSpaceId, "p1");
    EXPECT_EQ(api.last().body,
              R"({"name":"Fixed Pros","subspaceKind":"course","isPrivate":true,"description":"Third year",)"
              R"("startsAt":"2026-01-12T09:00:00.000Z","endsAt":"2026-05-01T17:00:00.000Z"})");
    script.push("POST /spaces/p1/subspaces", 200, spaceJson("c2"));
    value(repo->createSubspace({.parentSpaceId = "p1", .name = "Denver", .kind = SubspaceKind::practiceLocation}));
    EXPECT_EQ(lastBody(), (Json{{"name", "Denver"}, {"subspaceKind", "practice_location"}, {"isPrivate", false}}));
    script.push("POST /spaces/p1/subspaces", 202, Json::object());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->createSubspace({.parentSpaceId = "p1", .name = "X"}))),
              "Exception: Failed to create subspace: 202");
}

TEST_F(SpaceRepositoryTest, MembersAndTheirExactStatuses) {
    script.push("GET /api/spaces/s1/members", 200,
                Json::array({Json{{"userId", "u1"}, {"firstName", "Ana"}}, Json{{"role", "member"}}, 7,
                             Json{{"userId", "u2"}, {"isQuorvaneTeam", "yes"}}, Json{{"userId", "u3"}}}));
    std::vector<std::string> ids;
    for (const auto& m : value(repo->getEnrichedMembers("s1"))) ids.push_back(m.userId);
    EXPECT_EQ(ids, (std::vector<std::string>{"u1", "u3"}));
    script.push("GET /api/spaces/s1/members", 200, Json{{"members", Json::array({Json{{"userId", "u1"}}})}});
    EXPECT_EQ(value(repo->getEnrichedMembers("s1")).size(), 1u);
    script.push("GET /api/spaces/s1/members", 200, Json{{"other", 1}});
    EXPECT_TRUE(value(repo->getEnrichedMembers("s1")).empty());

    script.push("POST /api/spaces/s1/members", 200, Json::object());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->addMember("s1", "u1"))),
              "Exception: Failed to add member: 200");
    script.push("POST /api/spaces/s1/members", 201, Json::object());
    done(repo->addMember("s1", "u1"));
    EXPECT_EQ(lastBody(), (Json{{"userId", "u1"}, {"role", "member"}}));

    script.push("PUT /api/spaces/s1/members/u1", 200, Json::object());
    done(repo->updateMemberRole("s1", "u1", SpaceRole::admin));
    EXPECT_EQ(lastBody(), (Json{{"role", "admin"}}));
    script.push("PUT /api/spaces/s1/members/u1", 201, Json::object());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->updateMemberRole("s1", "u1", SpaceRole::member))),
              "Exception: Failed to update member role: 201");
    script.push("DELETE /api/spaces/s1/members/u1", 204, Json());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->removeMember("s1", "u1"))),
              "Exception: Failed to remove member: 204");
    script.push("POST /api/spaces/s1/owner", 200, Json::object());
    done(repo->transferOwnership("s1", "u2"));
    EXPECT_EQ(lastBody(), (Json{{"userId", "u2"}}));
    script.push("POST /api/spaces/s1/members", 409, Json{{"error", "already_member"}});
    EXPECT_EQ(platform::responseStatusOf(failure(repo->addMember("s1", "u1"))), 409);
}

TEST_F(SpaceRepositoryTest, PortfolioRefusalsCarryTheirCode) {
    const std::string path = "GET /api/spaces/s1/members/u1/portfolio";
    script.push(path, 200, Json{{"spaceId", "s1"}, {"userId", "u1"}, {"total", 0}});
    EXPECT_EQ(value(repo->getStudentPortfolio("s1", "u1")).limit, 20);
    EXPECT_EQ(paramOf(api.last(), "limit"), "20");
    EXPECT_EQ(paramOf(api.last(), "offset"), "0");
    script.push(path, 403, Json{{"error", "forbidden"}, {"code", "peer_viewing_disabled"}});
    auto refused = failure(repo->getStudentPortfolio("s1", "u1"));
    EXPECT_EQ(messageOf<PortfolioAccessDeniedException>(refused),
              "PortfolioAccessDeniedException(code: peer_viewing_disabled)");
    script.push(path, 403, Json{{"code", 5}});
    EXPECT_EQ(messageOf<PortfolioAccessDeniedException>(failure(repo->getStudentPortfolio("s1", "u1"))),
              "PortfolioAccessDeniedException(code: null)");
    script.pushEvery(path, 404, Json{{"error", "not_found"}});
    EXPECT_EQ(platform::responseStatusOf(failure(repo->getStudentPortfolio("s1", "u1"))), 404);
    script.clear(path);
    script.push(path, 202, Json::object());
    EXPECT_EQ(messageOf<SpaceRequestException>(failure(repo->getStudentPortfolio("s1", "u1"))),
              "Exception: Failed to fetch portfolio: 202");
}

// The repository keeps nothing, so the container drops it with its last
// reader and builds a new one for the next.
TEST(SpaceRepositoryProviderTest, IsDroppedWhenNothingWatchesIt) {
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    std::weak_ptr<SpaceRepository> first;
    {
        auto sub = platform::listen(container, spaceRepositoryProvider, [](const auto*, const auto&) {});
        first = platform::read(container, spaceRepositoryProvider);
        EXPECT_EQ(first.lock(), platform::read(container, spaceRepositoryProvider));
        ASSERT_NE(dynamic_cast<SpaceRepositoryImpl*>(first.lock().get()), nullptr);
        sub.close();
    }
    loop.runUntilIdle();
    EXPECT_TRUE(first.expired());
    auto again = platform::listen(container, spaceRepositoryProvider, [](const auto*, const auto&) {});
    EXPECT_NE(platform::read(container, spaceRepositoryProvider), nullptr);
}

}  // namespace
}  // namespace space_repository_test
