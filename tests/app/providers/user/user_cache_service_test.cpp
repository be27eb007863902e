// g++ 12 warns, wrongly, that the nested optional a failed lookup's promise
// destroys may be uninitialised.
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include "app/providers/user/user_cache_service.h"

#include "app/core/errors/developer_log.h"
#include "tests/app/providers/user/member_backend.h"

using namespace quorvane;
using namespace std::chrono_literals;
using testing_users::Json;
using testing_users::MemberBackend;
using testing_users::settled;

namespace {

std::vector<std::string> idsOf(const std::vector<UserModel>& users) {
    std::vector<std::string> out;
    for (const auto& u : users) out.push_back(u.id.value_or("?"));
    return out;
}

// A photo service that never answers.
class SilentGallery : public GalleryRepository {
public:
    platform::Future<std::optional<PhotoModel>> getPhotoByParentLast(std::string) override {
        ++asked;
        return pending.future();
    }
    platform::Future<std::optional<PhotoModel>> uploadPhoto(PhotoModel, std::optional<std::string>) override {
        return pending.future();
    }
    platform::Future<PhotoUploadOutcome> uploadPhotoWithOutcome(PhotoModel, UploadProgress, UploadOptions) override {
        return platform::Promise<PhotoUploadOutcome>().future();
    }
    platform::Future<std::vector<PhotoModel>> getPhotosByParent(std::string, bool) override {
        return platform::Promise<std::vector<PhotoModel>>().future();
    }
    platform::Future<std::map<std::string, std::vector<PhotoModel>>> getPhotosByParentBatch(
        std::vector<std::string>, std::optional<std::vector<ImageTier>>) override {
        return platform::Promise<std::map<std::string, std::vector<PhotoModel>>>().future();
    }
    platform::Future<std::optional<PhotoModel>> getPhotoById(std::string) override { return pending.future(); }
    platform::Future<void> deletePhoto(std::string, bool) override { return platform::Promise<void>().future(); }
    platform::Future<void> deletePhotosByParent(std::string) override { return platform::Promise<void>().future(); }
    platform::Future<PhotoModel> markPhotoAsPrimary(std::string) override {
        return platform::Promise<PhotoModel>().future();
    }
    platform::Future<std::vector<PhotoModel>> reorderPhotos(std::string, std::vector<PhotoOrder>) override {
        return platform::Promise<std::vector<PhotoModel>>().future();
    }
    platform::Promise<std::optional<PhotoModel>> pending;
    int asked = 0;
};

// A user repository whose profile read fails outright.
class BrokenProfiles : public UserRepository {
public:
    platform::Future<std::optional<UserModel>> getUserById(std::string) override {
        return platform::Future<std::optional<UserModel>>::failed(
            std::make_exception_ptr(std::runtime_error("profile read broke")));
    }
    platform::Future<std::vector<UserModel>> getUsersByIds(std::vector<std::string>) override { return none<std::vector<UserModel>>(); }
    platform::Future<platform::Owned<std::vector<UserModel>>> getUsers(bool) override {
        return platform::makeReadyFuture(platform::Owned(std::vector<UserModel>{}));
    }
    platform::Future<std::optional<std::vector<UserModel>>> getUsersSummary(std::vector<std::string>) override {
        return none<std::optional<std::vector<UserModel>>>();
    }
    platform::Future<std::map<std::string, PhotoModel>> getAvatarsByUserIds(std::vector<std::string>) override {
        return none<std::map<std::string, PhotoModel>>();
    }
    platform::Future<nlohmann::ordered_json> getUserMetadataByUserId(std::string) override {
        return none<nlohmann::ordered_json>();
    }
    platform::Future<UserModel> updateUserProfile(std::string, nlohmann::ordered_json) override { return none<UserModel>(); }
    platform::Future<void> changeOwnPassword(std::string, std::string) override { return platform::makeReadyFuture(); }
    platform::Future<void> signOutEverywhere() override { return platform::makeReadyFuture(); }
    platform::Future<void> deleteUser() override { return platform::makeReadyFuture(); }

private:
    template <class T>
    static platform::Future<T> none() {
        return platform::makeReadyFuture(T{});
    }
};

class UserCacheServiceTest : public ::testing::Test {
protected:
    MemberBackend backend;
    std::vector<std::string> manyIds(int n) {
        std::vector<std::string> ids;
        for (int i = 0; i < n; ++i) {
            ids.push_back("m" + std::to_string(i));
            backend.addMember(Json{{"id", ids.back()}, {"firstName", "Member " + std::to_string(i)}});
        }
        return ids;
    }
};

}  // namespace

TEST_F(UserCacheServiceTest, BatchesGoToTheSummaryEndpointInChunksOf100) {
    auto ids = manyIds(250);
    auto users = settled(backend.loop, backend.cache->getUsers(ids));
    ASSERT_EQ(users.size(), 250u);
    EXPECT_EQ(users.front().id, "m0");
    EXPECT_EQ(users.back().id, "m249");
    std::vector<std::size_t> sizes;
    for (const auto& r : backend.server.requests()) {
        ASSERT_EQ(r.path, "/users/batch/summary");
        sizes.push_back(Json::parse(r.body)["userIds"].size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
}

TEST_F(UserCacheServiceTest, AMissingSummaryEndpointOnAnyChunkTakesTheFallbackForAllIds) {
    auto ids = manyIds(150);
    backend.summaryFailsOnCall = 2;
    backend.avatars["m3"] = Json{{"id", "avatar-3"}, {"url", "/a3"}};
    backend.members["m5"]["photo"] = Json{{"id", "own-5"}, {"body", "aGk="}};
    auto users = settled(backend.loop, backend.cache->getUsers(ids));
    EXPECT_EQ(idsOf(users), ids);  // the first chunk's summaries are discarded
    EXPECT_FALSE(users[0].firstName->empty());
    EXPECT_EQ(backend.count("/sso/client/application_users/batch/complete"), 1u);
    ASSERT_EQ(backend.count("/photos/batch/by_parents"), 1u);
    EXPECT_EQ(users[3].photo->id, "avatar-3");
    // A photo with only a base64 body still has no bytes: it gets the avatar road too, none found.
    EXPECT_EQ(users[5].photo->id, "own-5");
    EXPECT_FALSE(users[0].photo);
}

TEST_F(UserCacheServiceTest, OtherSummaryFailuresGiveAnEmptyList) {
    auto ids = manyIds(3);
    backend.summaryFailsOnCall = 1;
    backend.summaryStatus = 500;
    EXPECT_TRUE(settled(backend.loop, backend.cache->getUsers(ids)).empty());
    EXPECT_EQ(backend.count("/sso/client/application_users/batch/complete"), 0u);
}

TEST_F(UserCacheServiceTest, RepeatedIdsAreAskedOnce) {
    manyIds(2);
    auto users = settled(backend.loop, backend.cache->getUsers({"m1", "m0", "m1"}));
    EXPECT_EQ(idsOf(users), (std::vector<std::string>{"m1", "m0"}));
    EXPECT_EQ(Json::parse(backend.server.last().body)["userIds"], (Json{"m1", "m0"}));
    EXPECT_TRUE(settled(backend.loop, backend.cache->getUsers({})).empty());
}

TEST_F(UserCacheServiceTest, AMemberWhosePhotoHasOnlyUrlsGetsItsLatestPhoto) {
    backend.addMember(Json{{"id", "u1"}, {"photo", Json{{"id", "old"}, {"url", "/old"}}}});
    backend.addMember(Json{{"id", "u2"}, {"photo", Json{{"id", "inline"}, {"body", "aGk="}}}});
    backend.lastPhotos["u1"] = Json{{"id", "latest"}, {"url", "/latest"}};
    backend.lastPhotos["u2"] = Json{{"id", "unused"}};
    auto u1 = settled(backend.loop, backend.cache->getUser("u1"));
    ASSERT_TRUE(u1);
    EXPECT_EQ(u1->photo->id, "latest");
    auto u2 = settled(backend.loop, backend.cache->getUser("u2"));
    EXPECT_EQ(u2->photo->id, "inline");
    EXPECT_EQ(backend.count("/photos/parent/u1/last"), 1u);
    EXPECT_EQ(backend.count("/photos/parent/u2/last"), 0u);
}

TEST_F(UserCacheServiceTest, AProfileThatIsNotFoundFallsBackToTheBatch) {
    auto missing = settled(backend.loop, backend.cache->getUser("ghost"));
    EXPECT_FALSE(missing);
    EXPECT_EQ(backend.paths(), (std::vector<std::string>{"GET /users/profile/ghost",
                                                         "POST /sso/client/application_users/batch/complete",
                                                         "GET /users/authenticated/ghost", "GET /users/ghost"}));
}

TEST_F(UserCacheServiceTest, ASlowPhotoServiceIsLeftOutAfterTenSeconds) {
    backend.addMember(Json{{"id", "u1"}, {"firstName", "Ana"}});
    auto gallery = std::make_shared<SilentGallery>();
    UserCacheService cache(backend.users, gallery);
    auto f = cache.getUser("u1");
    backend.loop.runUntilIdle();
    EXPECT_EQ(gallery->asked, 1);
    backend.loop.advance(9999ms);
    EXPECT_FALSE(f.isReady());
    backend.loop.advance(1ms);
    ASSERT_TRUE(f.isReady());
    ASSERT_TRUE(f.get());
    EXPECT_EQ(f.get()->firstName, "Ana");
    EXPECT_FALSE(f.get()->photo);
}

TEST_F(UserCacheServiceTest, AFailureThatEscapesTheLoggingStillGivesNone) {
    const bool wasEnabled = DeveloperLog::enabled();
    DeveloperLog::setEnabled(true);
    DeveloperLog::setSink([](LogLevel, const std::string&) { throw std::runtime_error("log sink broke"); });
    UserCacheService cache(std::make_shared<BrokenProfiles>(), backend.photos);
    auto f = cache.getUser("u1");
    backend.loop.runUntilIdle();
    DeveloperLog::setSink(nullptr);
    DeveloperLog::setEnabled(wasEnabled);
    ASSERT_TRUE(f.isReady());
    ASSERT_FALSE(f.hasError());
    EXPECT_FALSE(f.get());
}
