// The space permission checker and its providers against a loopback server:
// the staff flag that spares the administrator request, the answers and
// failures of both lookups with what each provider then shows, the reports
// with their hint fields, and no request while the member's id is unknown.
#include "app/services/space_permission_checker/space_permission_checker.h"

#include <gtest/gtest.h>

#include <mutex>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/scripted_answers.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using repository_test::answer;

struct PermissionReport {
    std::string function;
    std::string spaceId;
    std::string userId;
    bool operator==(const PermissionReport&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PermissionReport& r) {
    return os << r.function << "(" << r.spaceId << ", " << r.userId << ")";
}

class SpacePermissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<repository_test::NoTransport>();
            o.beforeSend = [this](platform::sentry::SentryEvent, platform::sentry::Hint& hint)
                -> std::optional<platform::sentry::SentryEvent> {
                auto text = [&](const char* key) {
                    const auto* v = hint.get(key);
                    return v && v->string() ? *v->string() : std::string();
                };
                std::lock_guard lock(mutex);
                if (text("name") == "SpacePermissionChecker")
                    reports.push_back({text("function"), text("spaceId"), text("userId")});
                return std::nullopt;
            };
        }).ignore();
        server.server().Get(R"(/sso/admin/users/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("admin", {403, Json::object()}));
        });
        server.server().Get(R"(/api/spaces/([^/]+)/membership/([^/]+))",
                            [this](const httplib::Request&, httplib::Response& res) {
                                answer(res, script.next("membership", {200, Json{{"isMember", false}, {"role", nullptr}}}));
                            });
        server.start();
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        PollEtagInterceptor::instance()->clear();
    }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
        platform::sentry::Sentry::close();
    }

    // A checker over the server, with the given staff flag lookup.
    std::shared_ptr<SpacePermissionChecker> checker(StaffFlagLookup staff = {}) {
        if (!api) {
            api = VexoInstance::create(session.hooks(), std::nullopt, config);
            signOn = VexoInstance::create(session.hooks(), config.ssoBaseUrl(), config);
        }
        return std::make_shared<SpacePermissionChecker>(api->client(), signOn->client(), std::move(staff), "app-id");
    }
    // The container, the member's id answered by `uid`.
    void makeContainer(std::function<platform::Future<std::string>(platform::Ref)> uid) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWith(std::move(uid)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void signedInAs(const std::string& id) {
        makeContainer([id](platform::Ref) { return platform::Future<std::string>::ready(id); });
    }

    template <class T>
    platform::Future<T> settled(platform::Future<T> f) {
        for (int i = 0; i < 500 && !f.isReady(); ++i) {
            if (loop.runUntil([&] { return f.isReady(); }, std::chrono::milliseconds(10))) break;
            loop.advanceOpen(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(f.isReady());
        return f;
    }
    template <class P>
    platform::AsyncValue<typename P::ValueType> shown(const P& p) {
        for (int i = 0; i < 500 && platform::read(*container, p).isLoading(); ++i) {
            if (loop.runUntil([&] { return !platform::read(*container, p).isLoading(); }, std::chrono::milliseconds(10)))
                break;
            loop.advanceOpen(std::chrono::milliseconds(100));
        }
        return platform::read(*container, p);
    }
    std::vector<PermissionReport> reported() {
        std::lock_guard lock(mutex);
        return reports;
    }
    void clearReports() {
        std::lock_guard lock(mutex);
        reports.clear();
    }
    std::size_t adminAsks() { return server.count("/sso/admin/users/m1"); }
    std::size_t membershipAsks(const std::string& space = "s1") {
        return server.count("/api/spaces/" + space + "/membership/m1");
    }
    static std::string textOf(std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& caught) {
            return caught.what();
        }
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    repository_test::Script script;
    testing_api::FakeSession session;
    ApiConfig config;
    std::shared_ptr<VexoInstance> api, signOn;
    std::unique_ptr<platform::ProviderContainer> container;
    std::mutex mutex;
    std::vector<PermissionReport> reports;
};

TEST_F(SpacePermissionTest, TheLookupsTextNamesItsCause) {
    EXPECT_STREQ(SpacePermissionLookupException("Could not verify").what(), "SpacePermissionLookupException: Could not verify");
    const SpacePermissionLookupException wrapped("Could not verify",
                                                 std::make_exception_ptr(std::runtime_error("lookup returned 500")));
    EXPECT_STREQ(wrapped.what(), "SpacePermissionLookupException: Could not verify (lookup returned 500)");
    EXPECT_EQ(wrapped.message(), "Could not verify");
    EXPECT_TRUE(wrapped.cause());
}

TEST_F(SpacePermissionTest, AProfileOffTheTeamSparesTheAdministratorRequest) {
    auto staff = [](std::optional<bool> flag) { return [flag](const std::string&) { return flag; }; };
    EXPECT_FALSE(settled(checker(staff(false))->canCreateSpace("m1")).get());
    EXPECT_EQ(adminAsks(), 0u);

    // Staff, or a member not loaded: the sign-on service answers.
    script.push("admin", 200, Json::object());
    EXPECT_FALSE(settled(checker(staff(true))->canCreateSpace("m1")).get());
    script.push("admin", 200, Json{{"isQuorvaneAdmin", nullptr}});
    EXPECT_FALSE(settled(checker(staff(std::nullopt))->canCreateSpace("m1")).get());
    script.push("admin", 200, Json{{"isQuorvaneAdmin", true}});
    EXPECT_TRUE(settled(checker(staff(true))->canCreateSpace("m1")).get());
    EXPECT_EQ(adminAsks(), 3u);
    const auto seen = server.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().params.find("applicationId")->second, "app-id");
    EXPECT_TRUE(reported().empty());
}

TEST_F(SpacePermissionTest, TheAdministratorLookupsFailuresAreReportedAndRaised) {
    struct Row {
        int status;
        Json body;
        std::optional<bool> answer;
        std::string failure;
    } rows[] = {
        {403, Json::object(), false, ""},
        {201, Json::object(), std::nullopt, "SpacePermissionLookupException: Quorvane Admin lookup returned 201"},
        {200, Json::array(), std::nullopt, "SpacePermissionLookupException: Could not verify Quorvane Admin status"},
        {500, Json::object(), std::nullopt, "SpacePermissionLookupException: Could not verify Quorvane Admin status"},
    };
    for (const Row& r : rows) {
        clearReports();
        script.pushEvery("admin", r.status, r.body);
        auto f = settled(checker()->canCreateSpace("m1"));
        script.clear("admin");
        if (r.answer) {
            ASSERT_FALSE(f.hasError()) << r.status;
            EXPECT_EQ(f.get(), *r.answer);
            EXPECT_TRUE(reported().empty());
            continue;
        }
        ASSERT_TRUE(f.hasError()) << r.status;
        EXPECT_EQ(textOf(f.error()).rfind(r.failure, 0), 0u) << textOf(f.error());
        EXPECT_EQ(reported(), (std::vector<PermissionReport>{{"canCreateSpace()", "", "m1"}})) << r.status;
    }
}

TEST_F(SpacePermissionTest, TheMembershipLookupsAnswersAndFailures) {
    struct Row {
        int status;
        Json body;
        std::optional<SpaceRole> role;
        bool fails;
    } rows[] = {
        {200, Json{{"isMember", true}, {"role", "admin"}}, SpaceRole::admin, false},
        {200, Json{{"isMember", true}, {"role", "owner"}}, SpaceRole::owner, false},
        {200, Json{{"isMember", false}, {"role", "admin"}}, std::nullopt, false},
        {200, Json{{"isMember", true}, {"role", nullptr}}, std::nullopt, false},
        {200, Json{{"isMember", true}}, std::nullopt, false},
        {403, Json::object(), std::nullopt, false},
        {200, Json{{"isMember", true}, {"role", "boss"}}, std::nullopt, true},
        {200, Json::array(), std::nullopt, true},
        {204, Json::object(), std::nullopt, true},
        {500, Json::object(), std::nullopt, true},
    };
    for (const Row& r : rows) {
        clearReports();
        script.pushEvery("membership", r.status, r.body);
        auto role = settled(checker()->getUserRoleInSpace("s1", "m1"));
        script.clear("membership");
        const std::string what = std::to_string(r.status) + " " + r.body.dump();
        if (!r.fails) {
            ASSERT_FALSE(role.hasError()) << what;
            EXPECT_EQ(role.get(), r.role) << what;
            EXPECT_TRUE(reported().empty()) << what;
            continue;
        }
        ASSERT_TRUE(role.hasError()) << what;
        try {
            std::rethrow_exception(role.error());
        } catch (const SpacePermissionLookupException& e) {
            if (r.status == 204)
                EXPECT_EQ(e.message(), "Membership lookup returned 204");
            else
                EXPECT_EQ(e.message(), "Could not verify your membership in this space") << what;
        } catch (...) {
            ADD_FAILURE() << "not a lookup exception: " << what;
        }
        EXPECT_EQ(reported(), (std::vector<PermissionReport>{{"getUserRoleInSpace()", "s1", "m1"}})) << what;
    }

    // Inside a rule, a role text that names no role is false, reported by
    // the lookup and by the rule.
    clearReports();
    script.push("membership", 200, Json{{"isMember", true}, {"role", "boss"}});
    EXPECT_FALSE(settled(checker()->canManageSpace("s1", "m1")).get());
    EXPECT_EQ(reported(), (std::vector<PermissionReport>{{"getUserRoleInSpace()", "s1", "m1"},
                                                         {"canManageSpace()", "s1", "m1"}}));
}

TEST_F(SpacePermissionTest, TheRulesGoByTheRoleWhenTheAdministratorLookupFails) {
    struct Row {
        std::optional<std::string> role;
        bool admin;
        bool manage, assign, member;
    } rows[] = {
        {"owner", false, true, true, true},
        {"admin", false, true, false, true},
        {"member", false, false, false, true},
        {std::nullopt, false, false, false, false},
        {std::nullopt, true, true, true, false},
    };
    for (const Row& r : rows) {
        const Json membership = r.role ? Json{{"isMember", true}, {"role", *r.role}} : Json{{"isMember", false}};
        script.pushEvery("membership", 200, membership);
        script.pushEvery("admin", 200, Json{{"isQuorvaneAdmin", r.admin}});
        auto c = checker();
        const std::string what = r.role.value_or("none") + (r.admin ? " admin" : "");
        EXPECT_EQ(settled(c->canManageSpace("s1", "m1")).get(), r.manage) << what;
        EXPECT_EQ(settled(c->canInviteMembers("s1", "m1")).get(), r.manage) << what;
        EXPECT_EQ(settled(c->canRemoveMembers("s1", "m1")).get(), r.manage) << what;
        EXPECT_EQ(settled(c->canAssignAdmins("s1", "m1")).get(), r.assign) << what;
        EXPECT_EQ(settled(c->isSpaceMember("s1", "m1")).get(), r.member) << what;
        script.clear("membership");
        script.clear("admin");
    }

    // The administrator lookup failing: reported once, read as false, and
    // the owner's role still decides.
    clearReports();
    script.pushEvery("admin", 500, Json::object());
    script.push("membership", 200, Json{{"isMember", true}, {"role", "owner"}});
    EXPECT_TRUE(settled(checker()->canManageSpace("s1", "m1")).get());
    EXPECT_EQ(reported(), (std::vector<PermissionReport>{{"canCreateSpace()", "", "m1"}}));
}

TEST_F(SpacePermissionTest, TheProvidersShowTheLookupsAndAskNothingWithoutAMember) {
    signedInAs("m1");
    script.pushEvery("admin", 500, Json::object());
    script.pushEvery("membership", 200, Json{{"isMember", true}, {"role", "owner"}});
    auto admin = platform::listen(*container, isQuorvaneAdminProvider, [](auto*, auto&) {});
    auto create = platform::listen(*container, canCreateSpaceProvider, [](auto*, auto&) {});
    auto manage = platform::listen(*container, canManageSpaceProvider("s1"), [](auto*, auto&) {});
    auto role = platform::listen(*container, spaceRoleLookupProvider("s1"), [](auto*, auto&) {});
    // The administrator check is in error; the space rule answers from the role.
    EXPECT_TRUE(shown(isQuorvaneAdminProvider).hasError());
    EXPECT_TRUE(shown(canCreateSpaceProvider).hasError());
    EXPECT_EQ(shown(canManageSpaceProvider("s1")).valueOrNull() ? *shown(canManageSpaceProvider("s1")).valueOrNull()
                                                                 : false,
              true);
    ASSERT_TRUE(shown(spaceRoleLookupProvider("s1")).valueOrNull());
    EXPECT_EQ(*shown(spaceRoleLookupProvider("s1")).valueOrNull(), std::optional<SpaceRole>(SpaceRole::owner));
    script.clear("membership");
    script.clear("admin");
    admin.close();
    create.close();
    manage.close();
    role.close();

    // A failed membership lookup is the member provider's error and the rules' false.
    signedInAs("m1");
    script.pushEvery("admin", 403, Json::object());
    script.pushEvery("membership", 500, Json::object());
    auto member = platform::listen(*container, isSpaceMemberProvider("s1"), [](auto*, auto&) {});
    auto assign = platform::listen(*container, canAssignAdminsProvider("s1"), [](auto*, auto&) {});
    EXPECT_TRUE(shown(isSpaceMemberProvider("s1")).hasError());
    ASSERT_TRUE(shown(canAssignAdminsProvider("s1")).valueOrNull());
    EXPECT_FALSE(*shown(canAssignAdminsProvider("s1")).valueOrNull());
    member.close();
    assign.close();
    script.clear("membership");
    script.clear("admin");

    // Nobody signed in: false everywhere, nothing asked.
    const std::size_t adminBefore = adminAsks(), membershipBefore = membershipAsks();
    makeContainer([](platform::Ref) {
        return platform::Future<std::string>::failed(
            std::make_exception_ptr(std::runtime_error("User not authenticated - auth status is unauthenticated")));
    });
    std::vector<platform::ProviderSubscription> subs;
    auto watchAll = [&] {
        subs.push_back(platform::listen(*container, isQuorvaneAdminProvider, [](auto*, auto&) {}));
        subs.push_back(platform::listen(*container, canManageSpaceProvider("s1"), [](auto*, auto&) {}));
        subs.push_back(platform::listen(*container, canInviteMembersProvider("s1"), [](auto*, auto&) {}));
        subs.push_back(platform::listen(*container, canRemoveMembersProvider("s1"), [](auto*, auto&) {}));
        subs.push_back(platform::listen(*container, canAssignAdminsProvider("s1"), [](auto*, auto&) {}));
        subs.push_back(platform::listen(*container, isSpaceMemberProvider("s1"), [](auto*, auto&) {}));
    };
    watchAll();
    for (bool answer : {*shown(isQuorvaneAdminProvider).valueOrNull(), *shown(canManageSpaceProvider("s1")).valueOrNull(),
                        *shown(canInviteMembersProvider("s1")).valueOrNull(),
                        *shown(canRemoveMembersProvider("s1")).valueOrNull(),
                        *shown(canAssignAdminsProvider("s1")).valueOrNull(),
                        *shown(isSpaceMemberProvider("s1")).valueOrNull()})
        EXPECT_FALSE(answer);
    subs.clear();

    // The id still on its way: nothing is asked meanwhile.
    auto never = std::make_shared<platform::Promise<std::string>>();
    makeContainer([never](platform::Ref) { return never->future(); });
    watchAll();
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(platform::read(*container, canManageSpaceProvider("s1")).isLoading());
    subs.clear();
    EXPECT_EQ(adminAsks(), adminBefore);
    EXPECT_EQ(membershipAsks(), membershipBefore);
}

TEST_F(SpacePermissionTest, ClearingTheSpaceCacheMakesTheProvidersOnScreenAskAgain) {
    signedInAs("m1");
    script.pushEvery("membership", 200, Json{{"isMember", true}, {"role", "admin"}});
    auto manage = platform::listen(*container, canManageSpaceProvider("s1"), [](auto*, auto&) {});
    auto other = platform::listen(*container, canManageSpaceProvider("s2"), [](auto*, auto&) {});
    auto state = platform::listen(*container, spacePermissionStateProvider, [](auto*, auto&) {});
    ASSERT_TRUE(shown(canManageSpaceProvider("s1")).valueOrNull());
    ASSERT_TRUE(shown(canManageSpaceProvider("s2")).valueOrNull());
    EXPECT_EQ(membershipAsks("s1"), 1u);
    EXPECT_EQ(membershipAsks("s2"), 1u);
    const SpacePermissionStats before = platform::read(*container, spacePermissionStateProvider);
    EXPECT_EQ(before.cacheHits, 0);
    EXPECT_EQ(before.cacheMisses, 0);

    loop.advanceOpen(std::chrono::seconds(3));
    platform::notifier(*container, spacePermissionStateProvider)->clearSpaceCache();
    ASSERT_TRUE(shown(canManageSpaceProvider("s1")).valueOrNull());
    ASSERT_TRUE(shown(canManageSpaceProvider("s2")).valueOrNull());
    EXPECT_EQ(membershipAsks("s1"), 2u);
    EXPECT_EQ(membershipAsks("s2"), 2u);
    const SpacePermissionStats after = platform::read(*container, spacePermissionStateProvider);
    EXPECT_GE(after.lastCacheCleared.microsecondsSinceEpoch() - before.lastCacheCleared.microsecondsSinceEpoch(),
              3'000'000);
    EXPECT_EQ(after.cacheHits, 0);
    EXPECT_EQ(after.cacheMisses, 0);
}

}  // namespace
}  // namespace quorvane
