// The Google photo seams against the local backend in this process: the
// sign-in methods say who has a picture, the preview gives its bytes or the
// mapped failure, and the import makes it the member's profile photo. Also
// the profile photo requirement's deadline setting and status.
#include <gtest/gtest.h>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/services/auth/social/social_auth.h"
#include "app/services/import/google_photo.h"
#include "app/providers/user/profile_photo_requirement.h"
#include "devserver/areas/avatar_import/avatar_import_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "platform/image/image_codec.h"
#include "tests/app/api/fake_session.h"
#include "tests/devserver/dev_server_fixture.h"
#include "tests/platform/http/loopback_server.h"
#include "app/services/auth/session/app_wide_providers.h"

namespace {

using quorvane::StoredGooglePhotoError;
using quorvane::StoredGooglePhotoException;
using quorvane::devserver::testing::DevServerTest;

class GooglePhotoDevserverTest : public DevServerTest {
protected:
    void TearDown() override {
        service.reset();
        sso.reset();
        client.reset();
        loop.runUntilIdle();
        DevServerTest::TearDown();
    }
    void signInAs(const std::string& email) {
        quorvane::ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server_->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = api().signIn(email).access;
        quorvane::PollEtagInterceptor::instance()->clear();
        client = quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
        sso = quorvane::VexoInstance::create(session.hooks(), config.ssoBaseUrl(), config);
        service = std::make_shared<quorvane::StoredGooglePhotoService>(client->client());
    }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        for (int i = 0; i < 200 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(11));
        }
        EXPECT_TRUE(f.isReady());
        return f;
    }
    template <class T>
    std::optional<StoredGooglePhotoError> errorOf(platform::Future<T> f) {
        f = settle(std::move(f));
        try {
            f.get();
        } catch (const StoredGooglePhotoException& e) {
            return e.error();
        } catch (...) {
        }
        return std::nullopt;
    }
    bool pictureAvailable() {
        quorvane::SocialAuthRepository repository(sso->client());
        auto answered = settle(repository.signInMethods());
        const std::optional<quorvane::SignInMethods>& methods = answered.get();
        EXPECT_TRUE(methods.has_value());
        return methods.has_value() && methods->googlePictureAvailable;
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    std::shared_ptr<quorvane::VexoInstance> client;
    std::shared_ptr<quorvane::VexoInstance> sso;
    std::shared_ptr<quorvane::StoredGooglePhotoService> service;
};

TEST_F(GooglePhotoDevserverTest, AMemberWithAPictureSeesItAndImportsIt) {
    signInAs(quorvane::devserver::testing::kTestEmail);
    EXPECT_TRUE(pictureAvailable());
    auto bytes = settle(service->preview()).get();
    auto header = platform::image::readHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, platform::image::ImageFormat::jpeg);

    EXPECT_FALSE(api().get("/users/" + demoId(), session.bearer).body.contains("photo"));
    auto url = settle(service->importPhoto()).get();
    ASSERT_TRUE(url);
    EXPECT_NE(url->find("/storage/"), std::string::npos);
    auto me = api().get("/users/" + demoId(), session.bearer).body;
    ASSERT_TRUE(me.contains("photo")) << me.dump();
    EXPECT_EQ(me["photo"]["parentId"], demoId());
    // The photo is read like any other: signed afresh by the photos area.
    auto photo = api().get("/photos/" + me["photo"]["id"].get<std::string>(), session.bearer);
    EXPECT_EQ(photo.status, 200);
}

TEST_F(GooglePhotoDevserverTest, AMemberWithoutAPictureIsToldSo) {
    signInAs(memberEmail("sam-okafor"));
    EXPECT_FALSE(pictureAvailable());
    EXPECT_EQ(errorOf(service->preview()), StoredGooglePhotoError::noPicture);
    EXPECT_EQ(errorOf(service->importPhoto()), StoredGooglePhotoError::noPicture);
}

TEST_F(GooglePhotoDevserverTest, StatusesMapToTheirErrors) {
    signInAs(memberEmail("marcus-chen"));
    struct Case {
        int status;
        StoredGooglePhotoError error;
    };
    for (Case c : {Case{422, StoredGooglePhotoError::unusable}, Case{429, StoredGooglePhotoError::rateLimited},
                   Case{502, StoredGooglePhotoError::unusable}, Case{500, StoredGooglePhotoError::failed}}) {
        // More than the client's retries of a server error.
        server_->faults().failNext("GET", "/users/me/avatar/import", c.status, 5);
        EXPECT_EQ(errorOf(service->preview()), c.error) << c.status;
        server_->faults().failNext("POST", "/users/me/avatar/import", c.status, 5);
        EXPECT_EQ(errorOf(service->importPhoto()), c.error) << c.status;
        server_->faults().clear();
    }
    EXPECT_EQ(quorvane::storedGooglePhotoErrorForStatus(404), StoredGooglePhotoError::noPicture);
}

TEST(ProfilePhotoRequirementTest, DeadlineSettingAndStatus) {
    using quorvane::ProfilePhotoRequirement;
    using quorvane::ProfilePhotoStatus;
    auto march = ProfilePhotoRequirement::fromSetting("2027-03-01");
    ASSERT_TRUE(march.deadline);
    EXPECT_EQ(*march.deadline, platform::DateTime::utc(2027, 3, 1));
    EXPECT_EQ(ProfilePhotoRequirement::fromSetting("  2027-03-01\n").deadline, march.deadline);
    for (const char* bad : {"", "2027-3-1", "2027-02-30", "2027-13-01", "tomorrow", "2027-03-01T00:00", "2027/03/01"})
        EXPECT_FALSE(ProfilePhotoRequirement::fromSetting(bad).deadline) << bad;
    EXPECT_FALSE(ProfilePhotoRequirement::fromBuild().deadline);

    const auto before = platform::DateTime::utc(2027, 2, 28, 23, 59, 59);
    const auto at = platform::DateTime::utc(2027, 3, 1);
    struct Case {
        bool loaded, photo;
        ProfilePhotoRequirement requirement;
        platform::DateTime now;
        ProfilePhotoStatus status;
    };
    const Case cases[] = {
        {false, false, march, at, ProfilePhotoStatus::satisfied},
        {true, true, march, at, ProfilePhotoStatus::satisfied},
        {true, false, {}, at, ProfilePhotoStatus::prompt},
        {true, false, march, before, ProfilePhotoStatus::prompt},
        {true, false, march, at, ProfilePhotoStatus::softGate},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quorvane::profilePhotoStatusFor(c.loaded, c.photo, c.requirement, c.now), c.status);
}

// The reminder, once closed, stays closed for the next member; the offer is
// armed for one session only.
TEST(ProfilePhotoFlagsTest, TheDismissedFlagOutlivesTheSessionTheOfferFlagDoesNot) {
    EXPECT_TRUE(quorvane::isAppWideProvider(quorvane::profilePhotoPromptDismissedProvider.def()));
    EXPECT_FALSE(quorvane::isAppWideProvider(quorvane::googlePhotoOfferPendingProvider.def()));
}

// An import answered without "url" succeeded with no address to give; a
// "url" that is not text is a type error, not a photo error.
TEST(GooglePhotoImportAnswerTest, NoUrlIsNothingAndAWrongTypeFails) {
    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    std::string answer;
    std::mutex mutex;
    server.server().Post("/users/me/avatar/import", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.set_content(answer, "application/json");
    });
    server.start();
    quorvane::ApiConfig config;
    config.apiBaseUrl = server.url();
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    testing_api::FakeSession session;
    session.bearer = "token";
    auto client = quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
    quorvane::StoredGooglePhotoService service(client->client());
    auto settled = [&](platform::Future<std::optional<std::string>> f) {
        for (int i = 0; i < 200 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(1));
        }
        return f;
    };
    {
        std::lock_guard lock(mutex);
        answer = R"({"status": "ok"})";
    }
    auto none = settled(service.importPhoto());
    ASSERT_TRUE(none.isReady());
    EXPECT_EQ(none.get(), std::nullopt);
    {
        std::lock_guard lock(mutex);
        answer = R"({"url": 5})";
    }
    auto wrong = settled(service.importPhoto());
    ASSERT_TRUE(wrong.isReady());
    EXPECT_THROW(wrong.get(), std::runtime_error);
    try {
        wrong.get();
    } catch (const StoredGooglePhotoException&) {
        ADD_FAILURE() << "a type error is not a photo error";
    } catch (...) {
    }
    client.reset();
    loop.runUntilIdle();
    server.stop();
}

}  // namespace
