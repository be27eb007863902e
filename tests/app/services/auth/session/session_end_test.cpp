#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <gtest/gtest.h>

#include "app/api/vexo_instance.h"
#include "app/config/router/app_router.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/app_wide_providers.h"
#include "app/services/auth/session/auth_repository.h"
#include "app/services/auth/store/token_refresh_service.h"
#include "app/repositories/cases/member_draft_purge.h"
#include "app/api/session_expired_exception.h"
#include "app/core/buses/app_buses.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/temporary_files.h"
#include "platform/state/providers.h"
#include "tests/app/services/auth/session/session_test_support.h"
#include "tests/platform/sentry/sentry_test_support.h"

namespace quorvane::testing_session {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A member's own value that no area registers anywhere.
const platform::StateProvider<std::string> memberNoteProvider("memberNoteProvider",
                                                              [](platform::Ref) { return std::string(); },
                                                              platform::Lifetime::kept);

class SessionEndTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        steps->photoDiskCachePurge = [this](platform::ProviderContainer&) {
            ++photoCachePurges;
            return platform::makeReadyFuture();
        };
        steps->purgeStepFailed = [this](const std::string& step) { failedSteps.push_back(step); };
    }
    platform::ProviderContainer& signedIn(const std::string& member = "member-1") {
        installBackend();
        auto& c = makeContainer();
        storeSession(member);
        return c;
    }
    std::shared_ptr<platform::Vexo> api() { return platform::read(*container, vexoInstanceProvider(std::nullopt)); }
    AuthStatus status() { return platform::read(*container, getAuthStatusProvider); }

    int photoCachePurges = 0;
    std::vector<std::string> failedSteps;
};

// A repository whose revoke never answers.
class HangingRevoke final : public AuthRepository {
public:
    platform::Future<std::optional<AuthResult>> signIn(std::string, std::string) override {
        return platform::makeReadyFuture(std::optional<AuthResult>());
    }
    platform::Future<bool> signOut(std::optional<std::string>) override { return never.future(); }
    platform::Future<bool> sendPassResetEmail(std::string) override { return platform::makeReadyFuture(false); }
    platform::Promise<bool> never;
};

TEST_F(SessionEndTest, TwentyRefusedRequestsEndTheSessionOnceWithOneMessage) {
    auto& c = signedIn();
    refuseRefresh();
    const auto endsBefore = sessionEndedSignal().value();
    std::vector<platform::Future<platform::Response>> calls;
    for (int i = 0; i < 20; ++i) calls.push_back(api()->get("/thing"));
    loop.runUntilIdle();

    // A refused request fails with the session-expired error; one still on
    // its way when the session ended is cancelled for that reason.
    int expired = 0;
    for (auto& call : calls) {
        ASSERT_TRUE(call.hasError());
        try {
            std::rethrow_exception(call.error());
        } catch (const platform::VexoException& e) {
            ASSERT_TRUE(e.error);
            try {
                std::rethrow_exception(e.error);
            } catch (const SessionExpiredException&) {
                ++expired;
            } catch (...) {
                EXPECT_EQ(e.type, platform::VexoExceptionType::cancel);
                EXPECT_EQ(e.cancelReason(), "session expired");
            }
        }
    }
    EXPECT_GE(expired, 1);
    EXPECT_EQ(server.count("/sso/oauth/token"), 1u);
    EXPECT_EQ(photoCachePurges, 1);
    EXPECT_EQ(sessionEndedSignal().value(), endsBefore + 1);
    EXPECT_EQ(messages, (std::vector<std::string>{kDefaultSessionExpiredMessage}));
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), std::nullopt);
    EXPECT_EQ(store->getString(kAuthenticatedUserId), std::nullopt);
    EXPECT_EQ(store->getBool(kIsJwtToken), std::nullopt);
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    EXPECT_TRUE(expiredSessionGuardSet(c));
    // The expected refusal of the refresh token is not reported.
    EXPECT_TRUE(authReports.empty());
    (void)c;
}

// An expiry that no refused REST refresh started (a gRPC call's, the
// start-up's) still cancels the REST requests on their way: their late
// answers belong to no session, and a feature acting on one would send its
// follow-up requests with the next member's bearer.
// The root messenger's snackbars as a list: shown first, then waiting.
class ListedNotices final : public ScaffoldMessengerState {
public:
    bool mounted() const override { return true; }
    bool hasScaffold() const override { return true; }
    void removeAllSnackBars() override { shown.clear(); }
    void showSnackBar(const std::string& text, platform::Duration) override { shown.push_back(text); }
    void showActionSnackBar(MessengerSnackBar snackBar) override { shown.push_back(snackBar.text); }
    void hideCurrentSnackBar() override {
        if (!shown.empty()) shown.erase(shown.begin());
    }
    void showMaterialBanner(MessengerBanner) override {}
    void hideCurrentMaterialBanner() override {}
    std::vector<std::string> shown;
};

// A member's notices, the one on screen and those waiting, go with the
// session, ended by the member or by the server: the next member signing in
// at once never reads them.
TEST_F(SessionEndTest, TheMembersNoticesLeaveTheScreenWhenSheSignsOut) {
    auto& c = signedIn();
    ListedNotices notices;
    rootScaffoldMessengerKey.attach(&notices);
    notices.showSnackBar("Case A saved.", 4s);
    notices.showActionSnackBar(MessengerSnackBar{"Dana's draft kept.", 4s, false, "Undo", [] {}});
    LocalSignOut out = signOutThisDevice(c, false);
    loop.runUntilIdle();
    rootScaffoldMessengerKey.detach(&notices);
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    EXPECT_EQ(notices.shown, std::vector<std::string>{});
}

TEST_F(SessionEndTest, TheMembersNoticesLeaveTheScreenWhenHerSessionExpires) {
    signedIn();
    ListedNotices notices;
    rootScaffoldMessengerKey.attach(&notices);
    notices.showSnackBar("Case A saved.", 4s);
    refuseRefresh();
    auto call = api()->get("/thing");
    loop.runUntilIdle();
    rootScaffoldMessengerKey.detach(&notices);
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    EXPECT_EQ(notices.shown, std::vector<std::string>{});
    EXPECT_EQ(messages, (std::vector<std::string>{kDefaultSessionExpiredMessage}));
}

TEST_F(SessionEndTest, AnExpiryFromElsewhereCancelsTheRequestsStillOnTheirWay) {
    std::mutex held;
    std::condition_variable changed;
    bool arrived = false;
    bool released = false;
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(held);
        arrived = true;
        changed.notify_all();
        changed.wait_for(lock, 10s, [&] { return released; });
        res.set_content("{}", "application/json");
    });
    auto release = [&] {
        std::lock_guard lock(held);
        released = true;
        changed.notify_all();
    };
    auto& c = signedIn();
    auto call = api()->get("/slow");
    const bool reached = loop.runUntil([&] {
        std::lock_guard lock(held);
        return arrived;
    });
    if (!reached) release();
    ASSERT_TRUE(reached);

    clearExpiredSession(c);
    release();
    ASSERT_TRUE(loop.runUntil([&] { return call.isReady(); }));
    ASSERT_TRUE(call.hasError());
    try {
        std::rethrow_exception(call.error());
    } catch (const platform::VexoException& e) {
        EXPECT_EQ(e.type, platform::VexoExceptionType::cancel);
        EXPECT_EQ(e.cancelReason(), "session expired");
    }
    // Requests made after the end go out as usual.
    auto later = api()->get("/thing");
    ASSERT_TRUE(loop.runUntil([&] { return later.isReady(); }));
    ASSERT_TRUE(later.hasError());
    try {
        std::rethrow_exception(later.error());
    } catch (const platform::VexoException& e) {
        EXPECT_NE(e.type, platform::VexoExceptionType::cancel);
    }
}

TEST_F(SessionEndTest, DisplacedSessionFencesOffTheOtherAccountsCredentials) {
    signedIn("member-1");
    createDraftTables();
    addRow("cbde_drafts", "cbde_draft_self_member-1_s1");
    const std::string otherToken = jwt({{"sub", "member-2"}, {"exp", 4102444800}});
    // Another tab signs in as member-2 while the refresh gets ready.
    plain->onReload = [&] {
        store->setString(kAuthenticatedUserToken, otherToken).ignore();
        store->setString(kAuthenticatedUserRefreshToken, "refresh-2").ignore();
        store->setString(kAuthenticatedUserId, "member-2").ignore();
    };
    auto call = api()->get("/thing");
    loop.runUntilIdle();

    ASSERT_TRUE(call.hasError());
    EXPECT_EQ(server.count("/sso/oauth/token"), 0u);
    EXPECT_EQ(messages, (std::vector<std::string>{kDisplacedSessionMessage}));
    EXPECT_TRUE(displacedSessionLatched());
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), otherToken);
    EXPECT_EQ(currentBearer(*store), std::nullopt);
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    EXPECT_EQ(rowKeys(), (std::vector<std::string>{"cbde_draft_self_member-1_s1"}));

    // Nothing of the other account goes out while fenced off.
    auto again = api()->get("/thing");
    loop.runUntilIdle();
    EXPECT_FALSE(server.last().hasHeader("Authorization"));
    again.ignore();
}

TEST_F(SessionEndTest, SignOutLeavesOnlyTheKeysThatOutliveTheMember) {
    auto& c = signedIn();
    for (const char* key : {"IS_FIRST_TIME", "NOTIFICATION_SOFT_PROMPT_SHOWN", "PUSH_DEVICE_OPTED_OUT"})
        store->setBool(key, true).ignore();
    store->setString("NOTIFICATION_PROMPT_DENIED", "x").ignore();
    store->setInt("NOTIFICATION_PROMPT_SNOOZED_UNTIL", 5).ignore();
    store->setBool("pendingInviteDismissed:inv-1", true).ignore();
    store->setString("THEME_MODE", "dark").ignore();
    store->setString("caseForm:member-1", "{}").ignore();
    store->setString(AppRouter::kIntendedRouteKey, "/cases").ignore();
    loop.runUntilIdle();

    auto done = runLogoutFromTap(c);
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError());
    EXPECT_EQ(store->getKeys(),
              (std::vector<std::string>{"IS_FIRST_TIME", "NOTIFICATION_PROMPT_DENIED", "NOTIFICATION_PROMPT_SNOOZED_UNTIL",
                                        "NOTIFICATION_SOFT_PROMPT_SHOWN", "PUSH_DEVICE_OPTED_OUT",
                                        "pendingInviteDismissed:inv-1"}));
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    ASSERT_EQ(server.count("/sso/oauth/revoke"), 1u);
    auto revoke = json::parse(server.last().body);
    EXPECT_EQ(revoke, (json{{"token", "refresh-1"}, {"token_type_hint", "refresh_token"}}));
    EXPECT_FALSE(expiredSessionGuardSet(c));
}

TEST_F(SessionEndTest, ASignOutWhileTheKeyringIsStuckRestoresNoSessionAtTheNextStart) {
    auto& c = signedIn();
    ASSERT_EQ(keyring->values.count(kAuthenticatedUserRefreshToken), 1u);
    keyring->stuckWrites = true;
    keyring->stuckRemoves = true;
    auto done = runLogoutFromTap(c);
    loop.advance(30s);
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    // The process ends with the deletions unanswered: the keyring still
    // holds the session.
    ASSERT_EQ(keyring->values.count(kAuthenticatedUserRefreshToken), 1u);
    container.reset();
    loop.runUntilIdle();

    // The next start, the keyring answering again; what it was asked before
    // is never carried out.
    keyring->stuckWrites = false;
    keyring->stuckRemoves = false;
    auto stalled = std::move(keyring->stalled);
    keyring->stalled.clear();
    store.reset();
    openStore();
    for (const char* key : kCredentialKeys) EXPECT_FALSE(store->containsKey(key)) << key;
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::unauthenticated);
    EXPECT_EQ(keyring->values.count(kAuthenticatedUserRefreshToken), 0u);
    EXPECT_TRUE(store->pendingDeletes().empty());
}

TEST_F(SessionEndTest, TheRevokeSendsTheRefreshTokenOnlyWhereCredentialsMayGo) {
    installBackend();
    // "127.1" reaches the loopback server but is no loopback literal: plain
    // http to it counts as an outside host.
    for (const auto& [base, revokes] : std::vector<std::pair<std::string, std::size_t>>{
             {"http://127.1:" + std::to_string(server.port()), 0u}, {server.url(), 1u}}) {
        ApiConfig config;
        config.apiBaseUrl = base;
        config.oauthClientId = "client-1";
        auto repository = std::make_shared<AuthRepositoryImpl>(buildSsoPublicVexo(config), config);
        auto done = repository->signOut(std::string("refresh-1"));
        loop.runUntilIdle();
        ASSERT_TRUE(done.isReady()) << base;
        EXPECT_EQ(server.count("/sso/oauth/revoke"), revokes) << base;
    }
}

TEST_F(SessionEndTest, TheSignInSendsThePasswordOnlyWhereCredentialsMayGo) {
    installBackend();
    struct Case {
        std::string apiBase;
        std::string signOnBase;
        std::size_t posts;
    };
    // "127.1" reaches the loopback server but is no loopback literal.
    const std::string outside = "http://127.1:" + std::to_string(server.port());
    for (const Case& c : std::vector<Case>{{outside, outside + "/sso", 0u},
                                           {"https://api.example.com", server.url() + "/sso", 0u},
                                           {server.url(), server.url() + "/sso", 1u}}) {
        ApiConfig config;
        config.apiBaseUrl = c.apiBase;
        config.oauthClientId = "client-1";
        platform::BaseOptions options;
        options.baseUrl = c.signOnBase;
        auto repository = std::make_shared<AuthRepositoryImpl>(platform::Vexo::create(options), config);
        const std::size_t before = server.count("/sso/public/auth/v2");
        auto done = repository->signIn("a@example.com", "secret");
        loop.runUntilIdle();
        ASSERT_TRUE(done.isReady()) << c.signOnBase;
        EXPECT_EQ(server.count("/sso/public/auth/v2") - before, c.posts) << c.apiBase << " " << c.signOnBase;
        if (c.posts == 0) EXPECT_TRUE(done.hasError()) << "a refused sign-in is a failure the page shows";
    }
}

TEST_F(SessionEndTest, RevokeThatHangsFailsTheSignOutAfterFiveSecondsYetSignsOut) {
    installBackend();
    auto revoke = std::make_shared<HangingRevoke>();
    auto& c = makeContainer({authRepositoryProvider.overrideWithValue(revoke)});
    storeSession("member-1");

    auto done = logout(c);
    loop.advance(4900ms);
    EXPECT_FALSE(done.isReady());
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    loop.advance(200ms);
    ASSERT_TRUE(done.hasError());
    EXPECT_THROW(std::rethrow_exception(done.error()), platform::TimeoutError);

    storeSession("member-1");
    auto tap = runLogoutFromTap(c);
    loop.advance(5100ms);
    ASSERT_TRUE(tap.isReady());
    EXPECT_FALSE(tap.hasError());
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
}

TEST_F(SessionEndTest, FailingPurgeStepIsReportedAndTheOthersStillRun) {
    auto& c = signedIn();
    int imageCacheClears = 0;
    steps->purge.clearNpiSharedCache = [] { throw std::runtime_error("npi cache"); };
    steps->purge.clearImageCache = [&] { ++imageCacheClears; };
    steps->pushLogout = [] { return platform::makeFailedFuture<void>(std::runtime_error("push")); };
    platform::notifier(c, memberNoteProvider)->setState("ana's note");

    auto done = purgeSessionData(c);
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError());
    EXPECT_EQ(failedSteps, (std::vector<std::string>{"npi_shared_cache", "push_logout"}));
    // Once by the session reset, once by its own step.
    EXPECT_EQ(imageCacheClears, 2);
    EXPECT_EQ(platform::read(c, memberNoteProvider), "");
    EXPECT_EQ(photoCachePurges, 1);
}

TEST_F(SessionEndTest, EveryProviderButTheAppWideOnesIsResetWithTheSession) {
    auto& c = signedIn();
    platform::notifier(c, memberNoteProvider)->setState("ana's note");
    auto buses = platform::read(c, appBusesProvider);
    auto prefs = platform::read(c, sharedPreferencesProvider);
    auto service = platform::read(c, tokenRefreshServiceProvider);
    // Nobody registered the note: a provider is the member's unless the
    // session end counts it app-wide.
    EXPECT_FALSE(isAppWideProvider(memberNoteProvider.def()));
    resetSessionScopedProviders(c);
    loop.runUntilIdle();
    EXPECT_EQ(platform::read(c, memberNoteProvider), "");
    EXPECT_EQ(platform::read(c, appBusesProvider), buses);
    EXPECT_EQ(platform::read(c, sharedPreferencesProvider), prefs);
    EXPECT_EQ(platform::read(c, tokenRefreshServiceProvider), service);
}

// A request a page issues while the sign-out runs already belongs to no
// session: the generation moves on, and the session's gRPC token is
// cancelled, before any purge step.
TEST_F(SessionEndTest, TheGenerationMovesOnBeforeAnyPurgeStep) {
    auto& c = signedIn();
    const std::uint64_t before = sessionGeneration();
    platform::CancelToken sessionToken = sessionCancelToken();
    std::optional<std::uint64_t> seenByPurge;
    bool tokenCancelledByThen = false;
    steps->photoDiskCachePurge = [&](platform::ProviderContainer&) {
        seenByPurge = sessionGeneration();
        tokenCancelledByThen = sessionToken.isCancelled();
        return platform::makeReadyFuture();
    };
    LocalSignOut local = signOutThisDevice(c);
    ASSERT_TRUE(seenByPurge);
    EXPECT_GT(*seenByPurge, before);
    EXPECT_TRUE(tokenCancelledByThen);
    EXPECT_FALSE(sessionCancelToken().isCancelled());
    loop.runUntilIdle();
}

TEST_F(SessionEndTest, ShellThatStaysIsRemountedOnceThenReloaded) {
    int asks = 0;
    int reloads = 0;
    bool goneAfterRemount = false;
    steps->signedInShellMounted = [&](platform::ProviderContainer&) {
        ++asks;
        return !(goneAfterRemount && appRemountEpoch().value() > 0 && asks > 31);
    };
    steps->signOutHardReload = [&] { ++reloads; };
    const auto epoch = appRemountEpoch().value();

    auto& c = makeContainer();
    auto shown = ensureSignInPageShown(c);
    loop.advance(1499ms);
    EXPECT_EQ(asks, 30);
    EXPECT_EQ(appRemountEpoch().value(), epoch);
    // The 31st ask, at 1.5 s, gives up and remounts; the next wait asks at once.
    loop.advance(1ms);
    EXPECT_EQ(asks, 32);
    EXPECT_EQ(appRemountEpoch().value(), epoch + 1);
    loop.advance(1600ms);
    ASSERT_TRUE(shown.isReady());
    EXPECT_FALSE(shown.get());
    EXPECT_EQ(asks, 62);
    EXPECT_EQ(reloads, 1);

    asks = 0;
    goneAfterRemount = true;
    auto second = ensureSignInPageShown(c);
    loop.advance(1600ms);
    ASSERT_TRUE(second.isReady());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(reloads, 1);
}

TEST_F(SessionEndTest, WatchdogForcesTheLocalSignOutWhenTheSignOutStalls) {
    installBackend();
    auto& c = makeContainer({logoutProvider.overrideWith([](platform::Ref) {
        return platform::Promise<std::monostate>().future();
    })});
    storeSession("member-1");

    auto tap = runLogoutFromTap(c);
    loop.advance(900ms);
    EXPECT_EQ(status(), AuthStatus::authenticated);
    loop.advance(200ms);
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    EXPECT_EQ(store->getString(kAuthenticatedUserToken), std::nullopt);
    loop.advance(20s);
    ASSERT_TRUE(tap.isReady());
    EXPECT_FALSE(tap.hasError());
}

// -- unsent work ------------------------------------------------------------------

class UnsentWorkTest : public SessionEndTest {
protected:
    void SetUp() override {
        SessionEndTest::SetUp();
        signedIn("member-1");
        createDraftTables();
        addRow("cbde_drafts", "cbde_draft_self_member-1_s1");
        addRow("case_create_drafts", "case_draft_member-1");
        addRow("case_create_drafts", "case_upload_member-1_c1");
    }
    // The temporary directory is the process's: an edited copy a test kept
    // for its owner would stand in the next test's way.
    void TearDown() override {
        removeTemporaryFiles();
        SessionEndTest::TearDown();
    }
    void signInAs(const std::string& member) {
        setSignInMember(member);
        auto sub = platform::listen(*container, authControllerProvider,
                                    [](const AuthControllerState*, const AuthControllerState&) {});
        auto done = platform::notifier(*container, authControllerProvider)->login(member + "@example.com", "secret");
        loop.advance(100ms);
        ASSERT_TRUE(done.isReady());
        ASSERT_EQ(status(), AuthStatus::authenticated);
        sub.close();
    }
    const std::vector<std::string> memberRows = {"case_draft_member-1", "case_upload_member-1_c1",
                                                 "cbde_draft_self_member-1_s1"};
};

TEST_F(UnsentWorkTest, ExpiryKeepsItForTheSameMembersNextSignIn) {
    auto copy = saveBytesToTemporaryFile({1, 2, 3}, "edited_photo_1.jpg");
    ASSERT_TRUE(copy);
    clearExpiredSession(*container);
    loop.runUntilIdle();
    EXPECT_EQ(rowKeys(), memberRows);
    EXPECT_TRUE(std::filesystem::exists(copy->path)) << "an edited copy the kept work may send";
    EXPECT_EQ(store->getString(kUnsentWorkOwnerKey), "member-1");
    signInAs("member-1");
    EXPECT_EQ(rowKeys(), memberRows);
    EXPECT_EQ(store->getString(kUnsentWorkOwnerKey), std::nullopt);
}

TEST_F(UnsentWorkTest, AnotherMembersSignInAndSignOutLeaveTheKeptWorkToItsOwner) {
    // A name of its own: the copy the test before kept is still in the folder.
    auto copy = saveBytesToTemporaryFile({1, 2, 3}, "edited_photo_2.jpg");
    ASSERT_TRUE(copy);
    auto done = runLogoutFromTap(*container, /*keepUnsentWork=*/true);
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_EQ(status(), AuthStatus::unauthenticated);
    EXPECT_EQ(rowKeys(), memberRows);
    std::vector<std::string> purged;
    steps->draftPurgeForUser = [&](platform::ProviderContainer& c, std::string id) -> platform::Future<void> {
        purged.push_back(id);
        return purgeMemberDrafts(dbHelperOf(c), std::move(id));
    };

    // Member 2 comes and goes: member 1's drafts, uploads and edited copies stay.
    signInAs("member-2");
    EXPECT_EQ(rowKeys(), memberRows);
    EXPECT_EQ(store->getString(kUnsentWorkOwnerKey), "member-1");
    addRow("case_create_drafts", "case_draft_member-2");
    auto out = runLogoutFromTap(*container);
    loop.runUntilIdle();
    ASSERT_TRUE(out.isReady());
    EXPECT_EQ(purged, std::vector<std::string>{"member-2"});
    EXPECT_EQ(rowKeys(), memberRows);
    EXPECT_TRUE(std::filesystem::exists(copy->path));
    EXPECT_EQ(store->getString(kUnsentWorkOwnerKey), "member-1");

    // Its owner comes back to it.
    signInAs("member-1");
    EXPECT_EQ(rowKeys(), memberRows);
    EXPECT_EQ(store->getString(kUnsentWorkOwnerKey), std::nullopt);
}

TEST_F(UnsentWorkTest, TheRecordListsEveryMemberWhoseWorkIsKept) {
    auto first = runLogoutFromTap(*container, /*keepUnsentWork=*/true);
    loop.runUntilIdle();
    ASSERT_TRUE(first.isReady());
    signInAs("member-2");
    auto second = runLogoutFromTap(*container, /*keepUnsentWork=*/true);
    loop.runUntilIdle();
    ASSERT_TRUE(second.isReady());
    EXPECT_EQ(keptUnsentWorkOwners(*store), (std::vector<std::string>{"member-1", "member-2"}));
    auto settled = settleKeptUnsentWork(*container, store, "member-1");
    loop.runUntilIdle();
    ASSERT_TRUE(settled.isReady());
    EXPECT_EQ(keptUnsentWorkOwners(*store), std::vector<std::string>{"member-2"});
    EXPECT_EQ(rowKeys(), memberRows);
}

TEST_F(UnsentWorkTest, ExplicitSignOutPurgesIt) {
    auto copy = saveBytesToTemporaryFile({1, 2, 3}, "cropped_photo_1.jpg");
    ASSERT_TRUE(copy);
    auto done = runLogoutFromTap(*container);
    loop.runUntilIdle();
    ASSERT_TRUE(done.isReady());
    EXPECT_TRUE(rowKeys().empty());
    EXPECT_FALSE(std::filesystem::exists(copy->path)) << "the member's crops and edited copies go with them";
    EXPECT_EQ(store->getString(kUnsentWorkOwnerKey), std::nullopt);
}

TEST_F(SessionEndTest, MemberPurgeMatchesTheIdAsLiteralText) {
    installBackend();
    makeContainer();
    createDraftTables();
    // The last is member q's calibration draft whose round id holds "_a_b_":
    // a_b's purge keeps it.
    const std::vector<std::string> cbde = {"cbde_draft_self_a_b_s1", "cbde_draft_self_axb_s1", "cbde_draft_self_a%b_s1",
                                           "cbde_draft_self_%_s1", "cbde_draft_self_q_s1",
                                           "cbde_draft_calibration_q_round_a_b_1_slot"};
    const std::vector<std::string> cases = {"case_draft_a_b", "case_draft_axb", "case_draft_a_b2",
                                            "case_upload_a_b_c1", "case_upload_axb_c1", "case_upload_a_b2_c1",
                                            "case_draft_%", "case_upload_%_c1", "case_upload_q_c1"};
    struct Case {
        std::string id;
        std::vector<std::string> gone;
    };
    const Case table[] = {
        {"a_b", {"cbde_draft_self_a_b_s1", "case_draft_a_b", "case_upload_a_b_c1"}},
        {"%", {"cbde_draft_self_%_s1", "case_draft_%", "case_upload_%_c1"}},
        {"", {}},
    };
    for (const auto& t : table) {
        run(database->execute("DELETE FROM cbde_drafts"));
        run(database->execute("DELETE FROM case_create_drafts"));
        for (const auto& k : cbde) addRow("cbde_drafts", k);
        for (const auto& k : cases) addRow("case_create_drafts", k);
        run(purgeMemberDrafts(dbHelperOf(*container), t.id));
        std::vector<std::string> want;
        for (const auto& k : cbde)
            if (std::find(t.gone.begin(), t.gone.end(), k) == t.gone.end()) want.push_back(k);
        for (const auto& k : cases)
            if (std::find(t.gone.begin(), t.gone.end(), k) == t.gone.end()) want.push_back(k);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(rowKeys(), want) << t.id;
    }
}


// The report of a failed purge step names the step, an identifier of the
// purge's code, and nothing the step's name could carry otherwise.
TEST(SessionPurgeReport, NamesTheFailedStepOnly) {
    const SessionSteps defaults;
    sentry_test::ClientFixture fx([](platform::sentry::SentryOptions& o) {
        SentryService::configurePrivacyOptions(o, std::nullopt, "prod", std::nullopt);
    });
    defaults.purgeStepFailed("photo_disk_cache");
    defaults.purgeStepFailed("Jane Doe 503-555-0142");
    fx.deliver();
    auto events = fx.ingest.payloads("event");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["message"]["formatted"], "session purge step failed: photo_disk_cache");
    EXPECT_EQ(events[0]["level"], "warning");
    EXPECT_EQ(events[1]["message"]["formatted"], "session purge step failed");
    for (const auto& r : fx.ingest.received()) EXPECT_EQ(r.body.find("Jane"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::testing_session
