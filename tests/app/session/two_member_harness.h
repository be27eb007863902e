#pragma once
// Two members, one after the other, in one process: member A signs in and
// starts work, A signs out and B signs in while that work is still in
// flight, and the test then looks at what B's session holds and what went
// out on the wire. Every test of per-member state uses it.
//
// The backend is a real loopback server (sign-on, members, the token
// exchange, a REST route for fallbacks, a failing route for diagnostics)
// whose answers a test can hold on the wire; the posts' repositories are the
// post tests' fakes, whose answers a test completes when it wants. The
// container is the start-up's (the credential store over a keyring, the
// session hooks, the session steps).
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/api/vexo_instance.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/treatments/treatments_provider.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/store/jwt_utils.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "tests/app/services/auth/session/session_test_support.h"
#include "tests/app/session/wire_hold.h"
#include "tests/app/views/postable/fake_backend.h"

namespace quorvane::two_member {

using namespace std::chrono_literals;

// The post fakes, with a case create that can wait for the test.
class HeldPosts : public postable_fakes::FakePosts {
public:
    using FakePosts::FakePosts;
    bool holdCreates = false;
    std::deque<platform::Promise<CaseModel>> heldCreates;
    platform::Future<CaseModel> createCase(CaseModel c) override {
        auto created = FakePosts::createCase(std::move(c));
        if (!holdCreates) return created;
        heldCreates.emplace_back();
        return heldCreates.back().future();
    }
    void closeHeld() override {
        FakePosts::closeHeld();
        postable_fakes::closeHeldAnswers(heldCreates);
    }
};

class TwoMemberTest : public testing_session::SessionTest {
protected:
    static constexpr const char* kMemberA = "member-a";
    static constexpr const char* kMemberB = "member-b";

    void SetUp() override {
        SessionTest::SetUp();
        // A test's own routes first: they win over everything below.
        addRoutes();
        // Registered before the shared backend's routes: these win.
        server.server().Post("/sso/oauth/token", [this](const httplib::Request&, httplib::Response& res) {
            tokenHold.pass();
            std::lock_guard<std::mutex> lock(backendMutex);
            res.status = refreshStatus;
            res.set_content(refreshBody, "application/json");
        });
        server.server().Get("/users", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[]", "application/json");
        });
        server.server().Get("/users/profile/colleague-of-a", [this](const httplib::Request&, httplib::Response& res) {
            profileHold.pass();
            res.set_content(memberJson("colleague-of-a"), "application/json");
        });
        server.server().Get("/fallback/rest", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(backendMutex);
            restLegBearers.push_back(req.get_header_value("Authorization"));
            res.set_content("{}", "application/json");
        });
        server.server().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("{}", "application/json");
        });
        installBackend();
        // The first override of a provider wins: a test's own go first.
        std::vector<platform::ProviderOverride> overrides = wiredOverrides();
        for (auto& fake : std::vector<platform::ProviderOverride>{
                 postableRepositoryProvider.overrideWithValue(posts), galleryRepositoryProvider.overrideWithValue(gallery),
                 followRepositoryProvider.overrideWithValue(follows), commentRepositoryProvider.overrideWithValue(comments),
                 treatmentRepositoryProvider.overrideWithValue(treatments),
                 notificationRepositoryProvider.overrideWithValue(notifications),
                 attestationRepositoryProvider.overrideWithValue(attestations),
                 caseUploadQueueProvider.overrideWith([q = queue]() -> std::shared_ptr<CaseUploadQueue> { return q; }),
                 aiServiceProvider.overrideWithValue(ai)})
            overrides.push_back(std::move(fake));
        makeContainer(std::move(overrides));
        // A's session, as a sign-in left it.
        setSignInMember(kMemberA);
        storeSession(kMemberA, std::chrono::hours(1), "refresh-a");
    }

    // What a test adds to the backend and to the root container.
    virtual void addRoutes() {}
    virtual std::vector<platform::ProviderOverride> wiredOverrides() { return {}; }

    void TearDown() override {
        tokenHold.release();
        profileHold.release();
        SessionTest::TearDown();
        posts->closeHeld();
        notifications->closeHeld();
        loop.runUntilIdle();
    }

    // Runs the loop until `done`, without waiting for answers still held on
    // the wire: virtual time moves on `openStep` at a time, each step after
    // the outside answers had a moment of real time to arrive (at most 30
    // virtual seconds).
    template <class P>
    bool settleOpen(P done) {
        const auto steps = std::chrono::duration_cast<platform::Duration>(std::chrono::seconds(30)) / openStep;
        for (std::int64_t i = 0; i < steps && !done(); ++i) {
            if (loop.runUntil(done, std::chrono::milliseconds(15))) break;
            loop.advanceOpen(openStep);
        }
        return done();
    }
    // Smaller for a test whose own timer must not come due while the loop
    // waits on a slow machine.
    platform::Duration openStep = 10ms;

    // Lets `d` of virtual time pass the same way.
    void settleFor(platform::Duration d) {
        for (platform::Duration passed{0}; passed < d; passed += 10ms) {
            loop.runUntil([] { return false; }, std::chrono::milliseconds(2));
            loop.advanceOpen(10ms);
        }
    }

    // A's sign-out through the member's own button, while A's work is in flight.
    void signOut() {
        auto done = runLogoutFromTap(*container);
        ASSERT_TRUE(settleOpen([&] { return done.isReady(); }));
        ASSERT_EQ(platform::read(*container, getAuthStatusProvider), AuthStatus::unauthenticated);
    }
    // The next member signs in from the login page.
    void signIn(const std::string& member) {
        setSignInMember(member);
        auto watching = platform::listen(*container, authControllerProvider,
                                         [](const AuthControllerState*, const AuthControllerState&) {});
        auto done = platform::notifier(*container, authControllerProvider)->login(member + "@example.com", "secret");
        ASSERT_TRUE(settleOpen([&] { return done.isReady(); }));
        ASSERT_FALSE(done.hasError());
        ASSERT_EQ(platform::read(*container, getAuthStatusProvider), AuthStatus::authenticated);
        ASSERT_EQ(store->getString(kAuthenticatedUserId), member);
        watching.close();
    }
    void switchToB() {
        signOut();
        signIn(kMemberB);
    }

    std::shared_ptr<platform::Vexo> api() { return platform::read(*container, vexoInstanceProvider(std::nullopt)); }
    // The member a stored access token was issued to.
    static std::optional<std::string> subjectOf(const std::optional<std::string>& token) {
        if (!token) return std::nullopt;
        return JwtUtils::getUserId(*token);
    }
    // The member a request's bearer token was issued to.
    std::optional<std::string> bearerMemberOf(const httplib::Request& req) const {
        const std::string auth = req.get_header_value("Authorization");
        if (auth.rfind("Bearer ", 0) != 0) return std::nullopt;
        return subjectOf(auth.substr(7));
    }
    // The real post repository over the session's REST client, for a test's
    // wiredOverrides to put ahead of the fakes.
    static platform::ProviderOverride realPostRepository() {
        return postableRepositoryProvider.overrideWith([](platform::Ref ref) -> std::shared_ptr<PostableRepository> {
            return std::make_shared<PostableRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
        });
    }
    std::vector<std::string> bearersOfRestLegs() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return restLegBearers;
    }

    WireHold tokenHold;
    WireHold profileHold;
    std::vector<std::string> restLegBearers;

    postable_fakes::Calls calls{&loop};
    std::shared_ptr<HeldPosts> posts = std::make_shared<HeldPosts>(calls);
    std::shared_ptr<postable_fakes::FakeGallery> gallery = std::make_shared<postable_fakes::FakeGallery>(calls);
    std::shared_ptr<postable_fakes::FakeFollows> follows = std::make_shared<postable_fakes::FakeFollows>(calls);
    std::shared_ptr<postable_fakes::FakeComments> comments = std::make_shared<postable_fakes::FakeComments>(calls);
    std::shared_ptr<postable_fakes::FakeTreatments> treatments =
        std::make_shared<postable_fakes::FakeTreatments>(calls);
    std::shared_ptr<postable_fakes::FakeNotifications> notifications =
        std::make_shared<postable_fakes::FakeNotifications>(calls);
    std::shared_ptr<postable_fakes::FakeAttestations> attestations =
        std::make_shared<postable_fakes::FakeAttestations>(calls);
    std::shared_ptr<postable_fakes::RecordingUploadQueue> queue =
        std::make_shared<postable_fakes::RecordingUploadQueue>(calls);
    std::shared_ptr<postable_fakes::RecordingAI> ai = std::make_shared<postable_fakes::RecordingAI>(calls);
};

}  // namespace quorvane::two_member
