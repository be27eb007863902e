// The faculty affiliations store against a loopback server: the current
// faculty memberships of the member's list, the previous list kept while a
// write runs, the list read again after it, a refused write reaching the
// caller and leaving the store in error, a removal the server did not make,
// the hard delete's query, the bodies of add and change, and the banner
// that invites a member flagged as faculty to add an affiliation.
#include "tests/app/repositories/postable/postable_fixture.h"

#include <atomic>
#include <condition_variable>

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/current_user_controller.h"
#include "app/repositories/organization/organization_repository.h"
#include "app/views/profile/providers/faculty_memberships_provider.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace profile_faculty_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using postable_test::failureOf;
using postable_test::settled;

constexpr const char* kMember = "member-f";
constexpr const char* kList = "GET /api/users/member-f/memberships";

Json membership(const std::string& id, const char* role, bool current) {
    return Json{{"id", id},          {"userId", kMember}, {"organizationId", "org-" + id},
                {"roleType", role}, {"isCurrent", current}};
}

Json listOf(std::initializer_list<Json> memberships) {
    Json list = Json::array();
    for (const Json& m : memberships) list.push_back(m);
    return Json{{"success", true}, {"data", list}};
}

// The signed-in member as the page sees it, without the current-user service.
class FixedMember : public CurrentUserController {
public:
    explicit FixedMember(std::optional<UserModel> member) : member_(std::move(member)) {}
    platform::Future<std::optional<UserModel>> build() override {
        return platform::Future<std::optional<UserModel>>::ready(member_);
    }

private:
    std::optional<UserModel> member_;
};

UserModel flagged(std::optional<bool> faculty) {
    UserModel u;
    u.id = kMember;
    u.facultyMember = faculty;
    return u;
}

class FacultyMembershipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        auto handler = [this](const char* method) {
            return [this, method](const httplib::Request& req, httplib::Response& res) {
                const std::string route = std::string(method) + " " + req.path;
                if (method != std::string("GET") && holdWrite) {
                    std::unique_lock lock(holdMutex);
                    holdCv.wait(lock, [this] { return !holdWrite.load(); });
                }
                const auto a = script.next(route, {404, Json::object()});
                res.status = a.first;
                if (!a.second.is_null() && a.first != 204) res.set_content(a.second.dump(), "application/json");
            };
        };
        s.Get(".*", handler("GET"));
        s.Post(".*", handler("POST"));
        s.Patch(".*", handler("PATCH"));
        s.Delete(".*", handler("DELETE"));
        api.start();
    }
    void start(std::optional<UserModel> member = flagged(true)) {
        ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUIDProvider.overrideWithValue(std::optional<std::string>(kMember)));
        o.overrides.push_back(currentUserControllerProvider.overrideWith(
            [member] { return std::make_shared<FixedMember>(member); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        keep = platform::listen(*container, facultyMembershipsProvider, [this](const auto*, const auto& next) {
            states.push_back(next);
        });
    }
    void restart(std::optional<UserModel> member) {
        keep = {};
        container.reset();
        states.clear();
        start(std::move(member));
    }
    void TearDown() override {
        release();
        keep = {};
        container.reset();
        api.stop();
    }
    void release() {
        {
            std::lock_guard lock(holdMutex);
            holdWrite = false;
        }
        holdCv.notify_all();
    }
    std::shared_ptr<FacultyMembershipsNotifier> notifier() {
        return platform::notifier(*container, facultyMembershipsProvider);
    }
    // As the location tab reads it, while it listens.
    bool banner() {
        auto listening = platform::listen(*container, shouldShowFacultyMigrationBannerProvider, [](auto*, auto&) {});
        return settled(loop, platform::readFuture(*container, shouldShowFacultyMigrationBannerProvider));
    }
    std::vector<std::string> loadedIds() {
        std::vector<std::string> ids;
        for (const auto& m : settled(loop, platform::readFuture(*container, facultyMembershipsProvider)))
            ids.push_back(m.id);
        return ids;
    }
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        const auto state = platform::read(*container, facultyMembershipsProvider);
        if (const auto* list = state.valueOrNull())
            for (const auto& m : *list) ids.push_back(m.id);
        return ids;
    }
    const testing_http::SeenRequest* seen(const std::string& method, const std::string& path) {
        seenCopy = api.requests();
        for (const auto& r : seenCopy)
            if (r.method == method && r.path == path) return &r;
        return nullptr;
    }
    int countOf(const std::string& method, const std::string& path) {
        int n = 0;
        for (const auto& r : api.requests()) n += r.method == method && r.path == path;
        return n;
    }

    platform::TestEventLoop loop;
    postable_test::RecordedReports reports;
    testing_http::LoopbackServer api;
    repository_test::Script script;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription keep;
    std::vector<platform::AsyncValue<std::vector<OrganizationMembershipModel>>> states;
    std::vector<testing_http::SeenRequest> seenCopy;
    std::atomic<bool> holdWrite{false};
    std::mutex holdMutex;
    std::condition_variable holdCv;
};

TEST(FacultyMembershipRulesTest, OnlyCurrentFacultyInTheListsOrder) {
    std::vector<OrganizationMembershipModel> all;
    for (const Json& m : {membership("b", "faculty", true), membership("past", "faculty", false),
                          membership("owner", "owner", true), membership("a", "faculty", true),
                          membership("director", "program_director", true)})
        all.push_back(OrganizationMembershipModel::fromJson(m));
    std::vector<std::string> ids;
    for (const auto& m : currentFacultyMemberships(all)) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a"})) << "kept in order, not sorted";
    EXPECT_TRUE(currentFacultyMemberships({}).empty());
}

TEST(FacultyMembershipRulesTest, TheBannerRule) {
    auto list = [](std::initializer_list<Json> ms) {
        std::vector<OrganizationMembershipModel> out;
        for (const Json& m : ms) out.push_back(OrganizationMembershipModel::fromJson(m));
        return out;
    };
    struct Case {
        const char* what;
        std::optional<UserModel> member;
        std::vector<OrganizationMembershipModel> memberships;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"flagged, no memberships", flagged(true), {}, true},
        {"flagged, only other roles", flagged(true), list({membership("o", "owner", true)}), true},
        {"flagged, a current faculty one", flagged(true), list({membership("f", "faculty", true)}), false},
        {"flagged, only a past faculty one", flagged(true), list({membership("f", "faculty", false)}), false},
        {"not flagged", flagged(false), {}, false},
        {"flag absent", flagged(std::nullopt), {}, false},
        {"no member", std::nullopt, {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(shouldShowFacultyMigrationBanner(c.member, c.memberships), c.shown) << c.what;
}

TEST_F(FacultyMembershipsTest, TheBannerProviderAsksTheMembersWholeList) {
    script.push(kList, 200, listOf({membership("past", "faculty", false)}));
    start(flagged(true));
    EXPECT_FALSE(banner())
        << "a past faculty membership hides it, though the store does not list it";
    EXPECT_TRUE(loadedIds().empty());

    script.push(kList, 200, listOf({membership("o", "owner", true)}));
    restart(flagged(true));
    EXPECT_TRUE(banner());

    restart(std::nullopt);
    EXPECT_FALSE(banner());
}

TEST_F(FacultyMembershipsTest, AddKeepsThePreviousListWhileItRunsThenReadsAgain) {
    script.push(kList, 200, listOf({membership("f1", "faculty", true)}));
    start();
    ASSERT_EQ(loadedIds(), std::vector<std::string>{"f1"});
    holdWrite = true;
    script.push("POST /api/users/member-f/memberships/faculty", 201, Json{{"data", membership("f2", "faculty", true)}});
    script.push(kList, 200, listOf({membership("f1", "faculty", true), membership("f2", "faculty", true)}));
    // The loop waits for requests in flight, so the state is read before it runs.
    auto writing = notifier()->createMembership("school-1", "Clinical Instructor", std::nullopt, "2021-09-01");
    const auto during = platform::read(*container, facultyMembershipsProvider);
    EXPECT_TRUE(during.isLoading());
    EXPECT_EQ(shownIds(), std::vector<std::string>{"f1"}) << "the previous list stays on screen";
    release();
    EXPECT_EQ(failureOf(loop, std::move(writing)), nullptr);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(countOf("GET", "/api/users/member-f/memberships"), 2);
    const auto* post = seen("POST", "/api/users/member-f/memberships/faculty");
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->body,
              R"({"dentalSchoolId":"school-1","title":"Clinical Instructor","isPrimary":false,"isCurrent":true,)"
              R"("startDate":"2021-09-01"})");
}

TEST_F(FacultyMembershipsTest, AChangeSendsOnlyWhatItNames) {
    script.push(kList, 200, listOf({membership("f1", "faculty", true)}));
    start();
    ASSERT_EQ(loadedIds().size(), 1u);
    script.push("PATCH /api/users/member-f/memberships/by-id/f1", 200, Json{{"data", membership("f1", "faculty", true)}});
    script.push(kList, 200, listOf({membership("f1", "faculty", true)}));
    FacultyMembershipUpdate changes;
    changes.title = "Professor";
    changes.isCurrent = true;
    changes.clinicalLocationIds = std::vector<std::string>{"loc-1"};
    EXPECT_EQ(failureOf(loop, notifier()->updateMembership("f1", changes)), nullptr);
    const auto* patch = seen("PATCH", "/api/users/member-f/memberships/by-id/f1");
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->body, R"({"title":"Professor","isCurrent":true,"clinicalLocations":["loc-1"]})")
        << "no end date: a stored one is not cleared";
}

TEST_F(FacultyMembershipsTest, ARefusedWriteReachesTheCallerAndLeavesTheStoreInError) {
    script.push(kList, 200, listOf({membership("f1", "faculty", true)}));
    start();
    ASSERT_EQ(loadedIds().size(), 1u);
    script.push("POST /api/users/member-f/memberships/faculty", 403, Json{{"error", "not yours"}});
    std::exception_ptr failure = failureOf(loop, notifier()->createMembership("school-1", "Dean"));
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        EXPECT_EQ(e.statusCode(), 403) << "the client's own error, status and answer kept";
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
    const auto after = platform::read(*container, facultyMembershipsProvider);
    EXPECT_TRUE(after.hasError());
    EXPECT_EQ(shownIds(), std::vector<std::string>{"f1"});
    EXPECT_EQ(countOf("GET", "/api/users/member-f/memberships"), 1) << "nothing read again after a refusal";
}

TEST_F(FacultyMembershipsTest, ARemovalTheServerDidNotMakeFails) {
    script.push(kList, 200, listOf({membership("f1", "faculty", true)}));
    start();
    ASSERT_EQ(loadedIds().size(), 1u);
    script.push("DELETE /organizations/memberships/f1", 500);
    std::exception_ptr failure = failureOf(loop, notifier()->removeMembership("f1", false));
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Failed to remove faculty affiliation");
    }
    EXPECT_TRUE(platform::read(*container, facultyMembershipsProvider).hasError());
    const auto* ended = seen("DELETE", "/organizations/memberships/f1");
    ASSERT_NE(ended, nullptr);
    EXPECT_TRUE(ended->params.empty()) << "ending sends no query";

    script.push("DELETE /organizations/memberships/f1", 200, Json{{"success", true}});
    script.push(kList, 200, listOf({}));
    EXPECT_EQ(failureOf(loop, notifier()->removeMembership("f1", true)), nullptr);
    EXPECT_TRUE(shownIds().empty());
    std::vector<std::string> queries;
    for (const auto& r : api.requests())
        if (r.method == "DELETE")
            for (const auto& [k, v] : r.params) queries.push_back(k + "=" + v);
    EXPECT_EQ(queries, std::vector<std::string>{"hard_delete=true"});
}

TEST_F(FacultyMembershipsTest, AStoredWriteIsNotReportedFailedWhenOnlyTheReadAfterItFails) {
    script.push(kList, 200, listOf({membership("f1", "faculty", true)}));
    start();
    ASSERT_EQ(loadedIds().size(), 1u);
    script.push("DELETE /organizations/memberships/f1", 204);
    script.pushEvery(kList, 500);
    EXPECT_EQ(failureOf(loop, notifier()->removeMembership("f1", false)), nullptr) << "the server holds it";
    EXPECT_TRUE(platform::read(*container, facultyMembershipsProvider).hasError());
}

TEST_F(FacultyMembershipsTest, TheRepositoryReadsEveryAnswerShape) {
    start();
    auto repository = platform::read(*container, organizationRepositoryProvider);
    auto messageOf = [&](std::exception_ptr e) -> std::string {
        if (!e) return "<none>";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            return x.what();
        }
    };
    const char* add = "POST /api/users/member-f/memberships/faculty";
    struct AddCase {
        int status;
        Json body;
        const char* failure;  // none: it gives the membership "f9"
    };
    const std::vector<AddCase> adds = {
        {201, Json{{"data", membership("f9", "faculty", true)}}, nullptr},
        {200, membership("f9", "faculty", true), nullptr},
        {200, Json{{"success", true}}, "Unexpected response format: missing membership data"},
        {201, Json::array({1}), "Unexpected response type: array"},
        {202, Json{{"data", membership("f9", "faculty", true)}}, "Failed to add faculty member: 202"},
    };
    for (const AddCase& c : adds) {
        SCOPED_TRACE(c.body.dump());
        script.push(add, c.status, c.body);
        FacultyMemberCreate member{"school-1", "Dean", std::nullopt, std::nullopt, std::nullopt, true, false, kMember};
        auto adding = repository->addFacultyMember(member);
        if (c.failure) {
            EXPECT_EQ(messageOf(failureOf(loop, std::move(adding))), c.failure);
        } else {
            EXPECT_EQ(settled(loop, std::move(adding)).id, "f9");
        }
    }
    const char* change = "PATCH /api/users/member-f/memberships/by-id/f9";
    script.push(change, 200, Json{{"success", true}, {"data", {{"id", "f9"}}}});
    MembershipChange title;
    title.title = "Dean";
    EXPECT_FALSE(settled(loop, repository->updateMemberV2("f9", kMember, title)).has_value())
        << "an acknowledgement without the membership";
    script.push(change, 200, Json{{"data", membership("f9", "faculty", true)}});
    EXPECT_EQ(settled(loop, repository->updateMemberV2("f9", kMember, title))->id, "f9");
    script.push(change, 200, Json{{"ok", true}});
    EXPECT_EQ(messageOf(failureOf(loop, repository->updateMemberV2("f9", kMember, title))),
              "Unexpected response format: missing membership data");
    script.push(change, 403, Json{{"error", "not yours"}});
    EXPECT_NE(failureOf(loop, repository->updateMemberV2("f9", kMember, title)), nullptr);
    // A removal never fails: it answers whether it happened.
    script.push("DELETE /organizations/memberships/f9", 404);
    EXPECT_FALSE(settled(loop, repository->removeMember("f9")));
}

TEST(OrganizationRepositoryFacultyTest, TheChangeBodysClearFlagsAndOrder) {
    MembershipChange c;
    c.clearTitle = true;
    c.department = "Perio";
    c.clearDepartment = true;
    c.clearEndDate = true;
    c.role = OrganizationRoleType::faculty;
    c.timelineShowSeparately = false;
    EXPECT_EQ(membershipChangeBody(c).dump(),
              R"({"roleType":"faculty","title":null,"department":"Perio","endDate":null,"timelineShowSeparately":false})")
        << "a clear flag sends null only without a value";
    EXPECT_EQ(membershipChangeBody({}).dump(), "{}");
}

}  // namespace
}  // namespace profile_faculty_test
