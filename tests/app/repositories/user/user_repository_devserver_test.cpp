// The member endpoints of the app against the local backend itself: what
// the repository, the user cache and the current-user service send is what
// the local backend answers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/current_user_service.h"
#include "app/providers/user/user_cache_service.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/user/change_password_exception.h"
#include "app/repositories/user/user_repository.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kEmail = "demo@quorvane.test";
constexpr const char* kPassword = "test-demo-password";

class UserRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options;
        options.port = 0;
        options.demoEmail = kEmail;
        options.demoPassword = kPassword;
        options.signingKey = "a signing key for tests, 32+ bytes long";
        options.passwordHashIterations = 1000;
        server = std::make_unique<devserver::DevServer>(options);
        server->start();

        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        PollEtagInterceptor::instance()->clear();
        sso = VexoInstance::create(session.hooks(), config.ssoBaseUrl(), config);
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        session.bearer = signIn(kPassword);
        users = std::make_shared<UserRepositoryImpl>(sso, api);
        follows = std::make_shared<FollowRepositoryImpl>(api);
        photos = std::make_shared<GalleryRepositoryImpl>(api);
        cache = std::make_shared<UserCacheService>(users, photos);
        service = std::make_shared<CurrentUserService>(users, photos, follows, cache);
    }

    // The access token, or "" when the sign-in is refused.
    std::string signIn(const std::string& password, const std::string& email = kEmail) {
        Json body{{"email", email}, {"password", password}};
        auto f = sso->client()->post("/public/auth/v2", platform::RequestData::json(body));
        loop.runUntilIdle();
        if (f.hasError() || !f.get().data.json()) return "";
        return f.get().data.json()->value("access_token", "");
    }
    void done(platform::Future<void> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        EXPECT_FALSE(f.hasError());
    }
    template <class T>
    T value(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    std::vector<UserModel> members(platform::Future<platform::Owned<std::vector<UserModel>>> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get().value;
    }
    template <class T>
    std::exception_ptr failure(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.hasError());
        return f.hasError() ? f.error() : nullptr;
    }
    static std::string id(const char* name) { return devserver::demoMemberId(name); }

    platform::TestEventLoop loop;
    std::unique_ptr<devserver::DevServer> server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> sso;
    std::shared_ptr<VexoInstance> api;
    std::shared_ptr<UserRepositoryImpl> users;
    std::shared_ptr<FollowRepositoryImpl> follows;
    std::shared_ptr<GalleryRepositoryImpl> photos;
    std::shared_ptr<UserCacheService> cache;
    std::shared_ptr<CurrentUserService> service;
};

}  // namespace

TEST_F(UserRepositoryDevserverTest, MembersSingleBatchedSummarisedAndListed) {
    auto dana = value(users->getUserById(id("dana-reyes")));
    ASSERT_TRUE(dana);
    EXPECT_EQ(dana->displayName(), "Dana Reyes");
    EXPECT_EQ(dana->role, UserRole::dentist);
    EXPECT_EQ(dana->displaySpecialty, JobPosition(JobPosition::generalDentist));
    EXPECT_TRUE(dana->handleKnown);

    auto batch = value(users->getUsersByIds({id("marcus-chen"), "not-a-member", id("sam-okafor")}));
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[1].graduationYear, 2027);

    auto summaries = value(cache->getUsers({id("marcus-chen"), id("priya-natarajan"), id("marcus-chen")}));
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].displayName(), "Marcus Chen");
    EXPECT_FALSE(summaries[0].email);  // the short form carries no e-mail

    auto everyone = members(users->getUsers());
    EXPECT_GE(everyone.size(), 8u);
    EXPECT_TRUE(members(users->getUsers(true)).empty()) << "the internal accounts are for administrators";
    session.bearer = signIn(kPassword, "alex.morgan@quorvane.test");
    auto withInternal = members(users->getUsers(true));
    EXPECT_EQ(withInternal.size(), everyone.size() + 1);
}

TEST_F(UserRepositoryDevserverTest, TheSignedInMemberWithDetailsAndRelations) {
    auto member = value(service->loadUser(id("dana-reyes")));
    ASSERT_TRUE(member);
    auto detailed = value(service->loadUserDetails(id("dana-reyes"), *member));
    EXPECT_EQ(detailed.colleagueUIDs(), (std::vector<std::string>{id("marcus-chen"), id("priya-natarajan")}));
    EXPECT_EQ(detailed.followerUIDs().size(), 3u);
    EXPECT_EQ(detailed.connectRequestReceivedUIDs(), std::vector<std::string>{id("sam-okafor")});
    EXPECT_EQ(detailed.connectRequestSentUIDs(), std::vector<std::string>{id("grace-liu")});
    EXPECT_EQ(detailed.bio, member->bio);
    EXPECT_EQ(detailed.jobPos, "generalDentist");

    auto sam = value(users->getUserById(id("sam-okafor")));
    auto samDetails = value(service->loadUserDetails(id("sam-okafor"), *sam));
    // Another member's metadata and connect requests are not ours to read.
    EXPECT_EQ(samDetails.graduationYear, 2027);
    EXPECT_TRUE(samDetails.connectRequests.empty());
}

TEST_F(UserRepositoryDevserverTest, ProfileAndSettingsWrites) {
    auto member = *value(users->getUserById(id("dana-reyes")));
    auto saved = value(service->updateProfile(member, "Dana", std::nullopt, "Reyes-Ortiz", "+1 503 555 0199",
                                              Json{{"bio", "Updated bio."}, {"city", nullptr}}));
    EXPECT_EQ(saved.lastName, "Reyes-Ortiz");
    EXPECT_EQ(saved.bio, "Updated bio.");
    EXPECT_EQ(saved.city, std::nullopt);
    auto hidden = value(service->patchOwnSettings(saved, Json{{"networkDiscoverable", false}}));
    EXPECT_EQ(hidden.networkDiscoverable, false);
    // Another member's profile is refused by the backend.
    auto refused = failure(users->updateUserProfile(id("marcus-chen"), Json{{"bio", "x"}}));
    try {
        std::rethrow_exception(refused);
    } catch (const platform::VexoException& e) {
        EXPECT_EQ(e.statusCode(), 403);
    }
}

TEST_F(UserRepositoryDevserverTest, PasswordChangeSignOutEverywhereAndDeletion) {
    auto wrong = failure(users->changeOwnPassword("not-the-password", "brand-new-pass"));
    try {
        std::rethrow_exception(wrong);
    } catch (const ChangePasswordException& e) {
        EXPECT_EQ(e.code(), "invalid_current_password");
        EXPECT_EQ(e.message(), "Your current password is incorrect.");
    }
    auto weak = failure(users->changeOwnPassword(kPassword, "short"));
    try {
        std::rethrow_exception(weak);
    } catch (const ChangePasswordException& e) {
        EXPECT_EQ(e.code(), "http_400");
    }
    done(users->changeOwnPassword(kPassword, "brand-new-pass"));
    EXPECT_TRUE(signIn(kPassword).empty());
    EXPECT_FALSE(signIn("brand-new-pass").empty());

    done(users->signOutEverywhere());
    // Signing out everywhere ends this session too: its token no longer
    // acts, so the deletion is made from a new sign-in.
    EXPECT_TRUE(failure(users->deleteUser()) != nullptr);
    EXPECT_FALSE(signIn("brand-new-pass").empty()) << "a refused deletion deletes nothing";
    session.bearer = signIn("brand-new-pass");
    done(users->deleteUser());
    EXPECT_TRUE(signIn("brand-new-pass").empty());
}
