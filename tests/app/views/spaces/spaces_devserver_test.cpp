// The space reads and writes against the local backend in this process,
// each request counted in its log: the kept providers on the virtual clock,
// what each write reloads (and nothing else), the texts of refused leaves
// and role changes, the logo step, a failed save, the ownership transfer,
// and the permission checks with their lookups.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/imaging/imaging_config.h"
#include "app/config/root/root_providers.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/user/member_management_exception.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/spaces/controller/spaces_controller.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using devserver::demoMemberId;
using devserver::demoSpaceId;
using platform::ProviderSubscription;
using namespace std::chrono_literals;

std::string emailOf(const std::string& member) {
    if (member == "dana-reyes") return "demo@quorvane.test";
    std::string email = member;
    email[email.find('-')] = '.';
    return email + "@quorvane.test";
}

std::string failureText(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& caught) {
        return caught.what();
    }
    return {};
}

class SpacesDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = testing_repositories::startLoggingDevserver(testing_repositories::devserverOptions(), logMutex, log);
        config = testing_repositories::devserverApiConfig(*server);
        signInAs("dana-reyes");
    }
    void TearDown() override {
        subs.clear();
        container.reset();
        loop.runUntilIdle();
        server->stop();
    }

    // A container of the member's own: the API client carries their token.
    void signInAs(const std::string& member) {
        subs.clear();
        watched.clear();
        container.reset();
        loop.runUntilIdle();
        me = demoMemberId(member);
        session = std::make_unique<testing_api::FakeSession>();
        session->bearer = tokenOf(member);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session->hooks()));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(me));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>(me)));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(
            std::shared_ptr<platform::Preferences>(std::make_shared<testing::MemoryPreferences>())));
        o.overrides.push_back(galleryRepositoryProvider.overrideWith([](platform::Ref ref) -> std::shared_ptr<GalleryRepository> {
            GalleryOptions gallery;
            gallery.imaging = ImagingConfig{"127.0.0.1", true};
            return std::make_shared<GalleryRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                           defaultGcsUploadVexo(gallery.imaging), gallery);
        }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    std::string tokenOf(const std::string& member) {
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Post("/sso/public/auth/v2",
                             Json{{"email", emailOf(member)}, {"password", "test-demo-password"}}.dump(),
                             "application/json");
        EXPECT_TRUE(r && r->status == 200) << member;
        return r ? Json::parse(r->body).value("access_token", "") : std::string();
    }
    // A request as `member`, straight to the backend.
    Json call(const std::string& member, const std::string& method, const std::string& path, const Json& body = {}) {
        httplib::Client client("127.0.0.1", server->port());
        httplib::Headers headers{{"Authorization", "Bearer " + tokenOf(member)}};
        auto r = method == "GET" ? client.Get(path.c_str(), headers)
                                 : client.Post(path.c_str(), headers, body.dump(), "application/json");
        EXPECT_TRUE(r && r->status < 300) << method << " " << path << (r ? " " + std::to_string(r->status) : "");
        return r ? Json::parse(r->body, nullptr, false) : Json();
    }

    // Requests to exactly `path` since the log was last cleared.
    int requests(const std::string& method, const std::string& path) {
        std::lock_guard lock(logMutex);
        const std::string prefix = method + " " + path + " ";
        int n = 0;
        for (const auto& line : log) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    void clearLog() {
        std::lock_guard lock(logMutex);
        log.clear();
    }

    // Runs the loop, with a little virtual time for the client's retries,
    // until `done`.
    bool settle(const std::function<bool()>& done) {
        for (int i = 0; i < 1500; ++i) {
            if (loop.runUntil(done, 10ms)) return true;
            loop.advanceOpen(10ms);
        }
        return done();
    }
    template <class T>
    T await(platform::Future<T> f) {
        EXPECT_TRUE(settle([&] { return f.isReady(); }));
        EXPECT_FALSE(f.hasError()) << failureText(f.error());
        if constexpr (!std::is_void_v<T>) return f.get();
    }
    // Listened to, as a screen does, and counted among what must settle.
    template <class P>
    void watch(const P& provider) {
        subs.push_back(platform::listen(*container, provider, [](const auto*, const auto&) {}));
        if constexpr (requires { platform::read(*container, provider).isLoading(); }) {
            watched.push_back([this, provider] { return !platform::read(*container, provider).isLoading(); });
        } else if constexpr (std::is_same_v<typename P::NotifierType, SpacesController>) {
            watched.push_back([this, provider] {
                return platform::read(*container, provider).status != StateStatus::loading;
            });
        }
    }
    bool readsSettled() {
        return settle([&] {
            for (const auto& done : watched)
                if (!done()) return false;
            return true;
        });
    }
    std::shared_ptr<SpacesMutations> mutations() { return platform::notifier(*container, spacesMutationsProvider); }

    platform::TestEventLoop loop;
    std::unique_ptr<devserver::DevServer> server;
    ApiConfig config;
    std::unique_ptr<testing_api::FakeSession> session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<ProviderSubscription> subs;
    std::vector<std::function<bool()>> watched;
    std::string me;
    std::mutex logMutex;
    std::vector<std::string> log;
};

// ---------------------------------------------------------------------------
// Lifetimes on the virtual clock

TEST_F(SpacesDevserverTest, EachKeptProviderIsServedFromCacheInsideItsKeepTimeAndFetchedAfter) {
    const std::string s = demoSpaceId("restorative-circle");
    struct Kept {
        std::string what;
        std::string path;
        std::chrono::seconds keep;
        std::function<ProviderSubscription()> listen;
        std::function<bool()> loaded;
    };
    auto kept = [&](auto provider, std::string what, std::string path, std::chrono::seconds keep) {
        return Kept{std::move(what), std::move(path), keep,
                    [this, provider] { return platform::listen(*container, provider, [](const auto*, const auto&) {}); },
                    [this, provider] { return !platform::read(*container, provider).isLoading(); }};
    };
    const std::vector<Kept> table = {
        kept(spaceDetailMembersProvider(s), "members", "/api/spaces/" + s + "/members", 300s),
        kept(spaceSubspacesProvider(s), "subspaces", "/spaces/" + s + "/subspaces", 300s),
        kept(spaceJoinRequestsProvider(s), "join requests", "/spaces/" + s + "/join_requests", 120s),
        kept(userSpacesProvider(me), "member's spaces", "/users/" + me + "/spaces", 30s),
        kept(discoverSpaceTreeProvider, "discover tree", "/spaces_discover", 30s),
    };
    for (const Kept& k : table) {
        ProviderSubscription sub = k.listen();
        ASSERT_TRUE(settle(k.loaded)) << k.what;
        ASSERT_EQ(requests("GET", k.path), 1) << k.what;
        sub.close();
        // Back inside the keep time: the value without a request.
        loop.advanceOpen(k.keep - 1s);
        sub = k.listen();
        ASSERT_TRUE(settle(k.loaded)) << k.what;
        EXPECT_EQ(requests("GET", k.path), 1) << k.what;
        // The countdown starts again when the listener leaves again.
        sub.close();
        loop.advanceOpen(k.keep - 1s);
        sub = k.listen();
        EXPECT_EQ(requests("GET", k.path), 1) << k.what;
        sub.close();
        loop.advanceOpen(k.keep + 1s);
        sub = k.listen();
        ASSERT_TRUE(settle(k.loaded)) << k.what;
        EXPECT_EQ(requests("GET", k.path), 2) << k.what;
        sub.close();
        loop.advanceOpen(k.keep + 1s);
    }

    // The space itself goes with its last listener.
    const std::string detail = "/spaces/" + s;
    ProviderSubscription sub = platform::listen(*container, spaceDetailProvider(s), [](const auto*, const auto&) {});
    ASSERT_TRUE(settle([&] { return !platform::read(*container, spaceDetailProvider(s)).isLoading(); }));
    sub.close();
    loop.runUntilIdle();
    sub = platform::listen(*container, spaceDetailProvider(s), [](const auto*, const auto&) {});
    ASSERT_TRUE(settle([&] { return !platform::read(*container, spaceDetailProvider(s)).isLoading(); }));
    EXPECT_EQ(requests("GET", detail), 2);
    sub.close();

    // The viewer's list stays until invalidated, listened to or not.
    sub = platform::listen(*container, spacesDataProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settle([&] { return !platform::read(*container, spacesDataProvider).isLoading(); }));
    sub.close();
    loop.advanceOpen(std::chrono::hours(2));
    sub = platform::listen(*container, spacesDataProvider, [](const auto*, const auto&) {});
    EXPECT_FALSE(platform::read(*container, spacesDataProvider).isLoading());
    EXPECT_EQ(requests("GET", "/spaces"), 1);
    // Invalidated, it reloads keeping its value meanwhile.
    platform::invalidate(*container, spacesDataProvider);
    const auto reloading = platform::read(*container, spacesDataProvider);
    EXPECT_TRUE(reloading.isReloading());
    EXPECT_TRUE(reloading.hasValue());
    ASSERT_TRUE(settle([&] { return !platform::read(*container, spacesDataProvider).isLoading(); }));
    EXPECT_EQ(requests("GET", "/spaces"), 2);
}

TEST_F(SpacesDevserverTest, SelectorsAndTreesReadTheLists) {
    watch(spacesDataProvider);
    // None while the list is still on its way, then the space.
    EXPECT_EQ(platform::read(*container, spaceByIdProvider(demoSpaceId("endo-forum"))), std::nullopt);
    ASSERT_TRUE(readsSettled());
    const auto endo = platform::read(*container, spaceByIdProvider(demoSpaceId("endo-forum")));
    ASSERT_TRUE(endo.has_value());
    EXPECT_EQ(endo->name, "Endodontics Forum");
    // Personal and hidden spaces are in the list, not in the Discover selection.
    const auto listed = platform::read(*container, discoverSpacesProvider);
    const auto all = *platform::read(*container, spacesDataProvider).valueOrNull();
    EXPECT_LT(listed.size(), all.size());
    for (const SpaceModel& s : listed) {
        EXPECT_FALSE(s.isPrivate) << s.id;
        EXPECT_FALSE(s.isPersonalSpace()) << s.id;
    }

    watch(mySpaceTreeProvider);
    watch(discoverCategorizedSpaceTreeProvider);
    ASSERT_TRUE(readsSettled());
    const auto mine = *platform::read(*container, mySpaceTreeProvider).valueOrNull();
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(requests("GET", "/users/" + me + "/spaces"), 1);
    const auto sections = *platform::read(*container, discoverCategorizedSpaceTreeProvider).valueOrNull();
    EXPECT_FALSE(sections.empty());
    EXPECT_EQ(requests("GET", "/spaces_discover"), 1);
}

// ---------------------------------------------------------------------------
// Writes and what they reload

struct Reloads {
    int list = 0, detail = 0, members = 0, subspaces = 0, requests = 0, discover = 0, mine = 0, others = 0, feed = 0;
    bool operator==(const Reloads&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reloads& r) {
    return os << "{list " << r.list << ", detail " << r.detail << ", members " << r.members << ", subspaces "
              << r.subspaces << ", requests " << r.requests << ", discover " << r.discover << ", mine " << r.mine
              << ", others " << r.others << ", feed " << r.feed << "}";
}

class SpaceWritesTest : public SpacesDevserverTest {
protected:
    // Every read a write might reload, on screen for `space`.
    void watchReadsOf(const std::string& space) {
        watch(spacesDataProvider);
        watch(spaceDetailProvider(space));
        watch(spaceDetailMembersProvider(space));
        watch(spaceSubspacesProvider(space));
        watch(spaceJoinRequestsProvider(space));
        watch(discoverSpaceTreeProvider);
        watch(userSpacesProvider(me));
        watch(userSpacesProvider(demoMemberId("marcus-chen")));
        watch(spacePostablesProvider(space));
        ASSERT_TRUE(readsSettled());
        clearLog();
    }
    Reloads reloadsOf(const std::string& space) {
        EXPECT_TRUE(readsSettled());
        Reloads r;
        r.list = requests("GET", "/spaces");
        r.detail = requests("GET", "/spaces/" + space);
        r.members = requests("GET", "/api/spaces/" + space + "/members");
        r.subspaces = requests("GET", "/spaces/" + space + "/subspaces");
        r.requests = requests("GET", "/spaces/" + space + "/join_requests");
        r.discover = requests("GET", "/spaces_discover");
        r.mine = requests("GET", "/users/" + me + "/spaces");
        r.others = requests("GET", "/users/" + demoMemberId("marcus-chen") + "/spaces");
        r.feed = requests("GET", "/postables/space_postables/" + space);
        return r;
    }
    // The mutations' state, which must not be in error.
    void expectDone() {
        const auto state = platform::read(*container, spacesMutationsProvider);
        EXPECT_FALSE(state.isLoading());
        EXPECT_FALSE(state.hasError()) << failureText(state.error());
    }
    ProviderSubscription keepMutations() {
        return platform::listen(*container, spacesMutationsProvider, [](const auto*, const auto&) {});
    }
};

TEST_F(SpaceWritesTest, JoiningAndAskingReloadTheirRowsOnly) {
    auto keep = keepMutations();
    const Reloads membership{.list = 1, .detail = 1, .members = 1, .discover = 1, .mine = 1, .others = 1, .feed = 1};

    const std::string sample = demoSpaceId("sample-dental-school");
    watchReadsOf(sample);
    EXPECT_EQ(await(mutations()->joinSpace(sample)), std::optional<SpaceJoinOutcome>(SpaceJoinOutcome::joined));
    expectDone();
    EXPECT_EQ(reloadsOf(sample), membership);

    // A space that takes requests: only the space's own page reloads.
    const std::string club = demoSpaceId("study-group-3");
    signInAs("marcus-chen");
    keep = keepMutations();
    watchReadsOf(club);
    EXPECT_EQ(await(mutations()->joinSpace(club)), std::optional<SpaceJoinOutcome>(SpaceJoinOutcome::requested));
    EXPECT_EQ(reloadsOf(club), Reloads{.detail = 1});
    // Asked again, the earlier request is reported: still requested.
    EXPECT_EQ(await(mutations()->joinSpace(club)), std::optional<SpaceJoinOutcome>(SpaceJoinOutcome::requested));
    EXPECT_EQ(reloadsOf(club), Reloads{.detail = 2});

    // A request with a message invalidates nothing.
    const std::string practice = demoSpaceId("sample-private-practice");
    signInAs("dana-reyes");
    keep = keepMutations();
    watchReadsOf(practice);
    EXPECT_TRUE(await(mutations()->requestToJoin(practice, std::string("  Hello  "))));
    expectDone();
    EXPECT_EQ(reloadsOf(practice), Reloads{});
    // Refused (she is a member already): false, the state failed, nothing reloaded.
    EXPECT_FALSE(await(mutations()->requestToJoin(demoSpaceId("implant-study-club"), std::nullopt)));
    EXPECT_TRUE(platform::read(*container, spacesMutationsProvider).hasError());
    EXPECT_EQ(reloadsOf(practice), Reloads{});

    // Leaving reloads what joining does.
    const std::string endo = demoSpaceId("endo-forum");
    watchReadsOf(endo);
    EXPECT_EQ(await(mutations()->leaveSpace(endo)), std::nullopt);
    expectDone();
    EXPECT_EQ(reloadsOf(endo), membership);
}

TEST_F(SpaceWritesTest, TheLeaveRefusalsSayWhy) {
    auto keep = keepMutations();
    const std::string own = demoSpaceId("implant-study-club");
    watchReadsOf(own);
    EXPECT_EQ(await(mutations()->leaveSpace(own)),
              std::optional<std::string>("The owner cannot leave the space. Hand ownership on first."));
    EXPECT_TRUE(platform::read(*container, spacesMutationsProvider).hasError());
    EXPECT_EQ(reloadsOf(own), Reloads{});

    server->faults().failNext("POST", "/spaces/:id/leave", 500, 10);
    const std::string endo = demoSpaceId("endo-forum");
    EXPECT_EQ(await(mutations()->leaveSpace(endo)), std::optional<std::string>(kLeaveSpaceFailedMessage));
    server->faults().clear();
    EXPECT_EQ(reloadsOf(own), Reloads{});
}

TEST_F(SpaceWritesTest, JoinRequestsMembersAndRolesReloadTheirRows) {
    auto keep = keepMutations();
    const std::string s = demoSpaceId("restorative-circle");
    call("priya-natarajan", "POST", "/spaces/" + s + "/join_requests", {{"message", "Please"}});
    call("marcus-chen", "POST", "/spaces/" + s + "/join_requests", Json::object());
    watchReadsOf(s);
    const auto pending = *platform::read(*container, spaceJoinRequestsProvider(s)).valueOrNull();
    ASSERT_EQ(pending.size(), 2u);
    const std::string priya = demoMemberId("priya-natarajan");
    const auto& first = pending[0].userId == priya ? pending[0] : pending[1];
    const auto& second = pending[0].userId == priya ? pending[1] : pending[0];

    EXPECT_TRUE(await(mutations()->resolveJoinRequest(s, first.id, true)));
    EXPECT_EQ(reloadsOf(s), (Reloads{.detail = 1, .members = 1, .requests = 1}));
    clearLog();
    EXPECT_TRUE(await(mutations()->resolveJoinRequest(s, second.id, false)));
    EXPECT_EQ(reloadsOf(s), Reloads{.requests = 1});
    clearLog();
    // Resolved already: false and nothing reloads.
    EXPECT_FALSE(await(mutations()->resolveJoinRequest(s, second.id, true)));
    EXPECT_EQ(reloadsOf(s), Reloads{});

    const std::string omar = demoMemberId("omar-haddad");
    auto adding = mutations()->addMember(s, omar);
    EXPECT_TRUE(await(std::move(adding)));
    expectDone();
    EXPECT_EQ(reloadsOf(s), (Reloads{.list = 1, .detail = 1, .members = 1}));
    clearLog();

    EXPECT_EQ(await(mutations()->changeMemberRole(s, omar, "admin")), std::nullopt);
    expectDone();
    EXPECT_EQ(reloadsOf(s), (Reloads{.list = 1, .detail = 1, .members = 1}));
    clearLog();

    EXPECT_TRUE(await(mutations()->removeMember(s, priya)));
    expectDone();
    EXPECT_EQ(reloadsOf(s), (Reloads{.list = 1, .detail = 1, .members = 1, .feed = 1}));
    clearLog();
    // Adding someone who is a member already answers false, and the state says why.
    auto again = mutations()->addMember(s, omar);
    EXPECT_FALSE(await(std::move(again)));
    EXPECT_TRUE(platform::read(*container, spacesMutationsProvider).hasError());
    EXPECT_EQ(reloadsOf(s), Reloads{});
}

TEST_F(SpaceWritesTest, RoleChangeRefusalsHaveTheirTexts) {
    auto keep = keepMutations();
    const std::string s = demoSpaceId("restorative-circle");
    const std::string helen = demoMemberId("helen-brooks");
    watchReadsOf(s);
    struct Row {
        std::string as;
        std::string space;
        std::string user;
        std::string role;
        std::optional<std::string> text;
    } rows[] = {
        {"dana-reyes", s, helen, "admin", std::nullopt},
        // Taking an admin role away is the owner's.
        {"dana-reyes", s, helen, "member", "You don't have permission to change that role."},
        // The owner's role is tested before the status.
        {"dana-reyes", s, demoMemberId("grace-liu"), "member", "The owner's role can't be changed."},
        {"dana-reyes", s, demoMemberId("sam-okafor"), "member", "Could not change the role. Please try again."},
        {"dana-reyes", s, helen, "boss", "Could not change the role. Please try again."},
        // The practice's only admin (no owner member) stays admin.
        {"alex-morgan", demoSpaceId("harbor-family-dental"), demoMemberId("grace-liu"), "member",
         "A space needs at least one admin."},
    };
    std::string as = "dana-reyes";
    for (const Row& r : rows) {
        if (r.as != as) {
            as = r.as;
            signInAs(as);
            keep = keepMutations();
        }
        EXPECT_EQ(await(mutations()->changeMemberRole(r.space, r.user, r.role)), r.text) << r.user << " " << r.role;
        EXPECT_EQ(platform::read(*container, spacesMutationsProvider).hasError(), r.text.has_value());
    }
    EXPECT_EQ(requests("PUT", "/api/spaces/" + s + "/members/" + helen), 2);
}

TEST_F(SpaceWritesTest, SubspacesAndEditsReloadTheirRowsAndASaveAnsweredFalseReadsAsFailed) {
    auto keep = keepMutations();
    const std::string dso = demoSpaceId("bright-smiles");
    watchReadsOf(dso);
    SubspaceDraft draft;
    draft.parentSpaceId = dso;
    draft.name = "Bright Smiles Lakewood";
    draft.kind = SubspaceKind::practiceLocation;
    const auto created = await(mutations()->createSubspace(draft));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->parentSpaceId, std::optional<std::string>(dso));
    EXPECT_EQ(reloadsOf(dso), (Reloads{.detail = 1, .subspaces = 1, .discover = 1, .mine = 1, .others = 1}));

    const std::string s = demoSpaceId("restorative-circle");
    watch(spacesControllerProvider);
    watchReadsOf(s);
    SpaceModel edited = *platform::read(*container, spaceDetailProvider(s)).valueOrNull();
    edited.description = "Crowns, bridges and the cases in between.";
    const auto saved = await(mutations()->updateSpace(edited));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->description, edited.description);
    expectDone();
    // The list twice: the list itself and the spaces controller's fetch.
    EXPECT_EQ(reloadsOf(s), (Reloads{.list = 2, .detail = 1, .discover = 1, .mine = 1, .others = 1}));
    EXPECT_EQ(platform::read(*container, spaceDetailProvider(s)).valueOrNull()->description, edited.description);
    clearLog();

    // A failed save that is no refusal: none, the state says why, nothing reloads.
    server->faults().failNext("PATCH", "/spaces/:id", 500, 10);
    edited.description = "Lost";
    EXPECT_EQ(await(mutations()->updateSpace(edited)), std::nullopt);
    server->faults().clear();
    const auto state = platform::read(*container, spacesMutationsProvider);
    ASSERT_TRUE(state.hasError());
    EXPECT_EQ(failureText(state.error()), kUpdateSpaceFailedMessage);
    EXPECT_EQ(reloadsOf(s), Reloads{});
    // A refusal with the server's reason fails with that reason.
    SpaceModel stranger = edited;
    stranger.id = demoSpaceId("endo-forum");
    EXPECT_EQ(await(mutations()->updateSpace(stranger)), std::nullopt);
    EXPECT_TRUE(platform::read(*container, spacesMutationsProvider).hasError());
}

// ---------------------------------------------------------------------------
// The logo step

TEST_F(SpaceWritesTest, TheLogoIsStoredFailsOnlyItselfOrIsRemoved) {
    auto keep = keepMutations();
    const std::string s = demoSpaceId("restorative-circle");
    watchReadsOf(s);
    SpaceModel edited = *platform::read(*container, spaceDetailProvider(s)).valueOrNull();
    const auto jpeg = testing::splitJpeg(64, 48);
    const PickedFile logo = PickedFile::inMemory("/home/dana/Pictures/restorative circle logo.jpg", jpeg,
                                                 std::string("image/jpeg"));

    ASSERT_TRUE(await(mutations()->updateSpace(edited, logo)).has_value());
    EXPECT_FALSE(mutations()->logoUploadFailed());
    EXPECT_EQ(requests("PUT", "/spaces/" + s + "/photo"), 1);
    ASSERT_TRUE(readsSettled());
    const auto withLogo = *platform::read(*container, spaceDetailProvider(s)).valueOrNull();
    ASSERT_TRUE(withLogo.primaryPhotoUrl.has_value());
    clearLog();

    // The upload refused: the save still counts, the flag says the logo was not stored.
    server->faults().failNext("POST", "/photos/upload/request", 500, 20);
    ASSERT_TRUE(await(mutations()->updateSpace(edited, logo)).has_value());
    server->faults().clear();
    expectDone();
    EXPECT_TRUE(mutations()->logoUploadFailed());
    EXPECT_EQ(requests("PUT", "/spaces/" + s + "/photo"), 0);
    EXPECT_EQ(reloadsOf(s).detail, 1);
    clearLog();

    // Removing wins over a new file: the photo is deleted and nothing uploaded.
    ASSERT_TRUE(await(mutations()->updateSpace(edited, logo, false, true)).has_value());
    EXPECT_FALSE(mutations()->logoUploadFailed());
    EXPECT_EQ(requests("DELETE", "/spaces/" + s + "/photo"), 1);
    EXPECT_EQ(requests("POST", "/photos/upload/request"), 0);
    ASSERT_TRUE(readsSettled());
    EXPECT_FALSE(platform::read(*container, spaceDetailProvider(s)).valueOrNull()->primaryPhotoUrl.has_value());

    // Creating is the administrators': refused, none and no logo step.
    SpaceModel fresh;
    fresh.name = "Night Owls Study Club";
    fresh.templateId = "study_club";
    clearLog();
    EXPECT_EQ(await(mutations()->createSpace(fresh, logo)), std::nullopt);
    EXPECT_EQ(requests("POST", "/photos/upload/request"), 0);
    EXPECT_EQ(reloadsOf(s), Reloads{});

    signInAs("alex-morgan");
    keep = keepMutations();
    watch(spacesDataProvider);
    watch(discoverSpaceTreeProvider);
    ASSERT_TRUE(readsSettled());
    clearLog();
    const auto made = await(mutations()->createSpace(fresh, logo));
    ASSERT_TRUE(made.has_value());
    EXPECT_FALSE(mutations()->logoUploadFailed());
    EXPECT_EQ(requests("PUT", "/spaces/" + made->id + "/photo"), 1);
    ASSERT_TRUE(readsSettled());
    EXPECT_EQ(requests("GET", "/spaces"), 1);
    EXPECT_EQ(requests("GET", "/spaces_discover"), 1);
}

// ---------------------------------------------------------------------------
// Permissions and the ownership transfer

TEST_F(SpacesDevserverTest, PermissionsFollowTheMembersRoleAndAskAgainAfterATransfer) {
    const std::string own = demoSpaceId("implant-study-club");
    const std::string admin = demoSpaceId("restorative-circle");
    const std::string plain = demoSpaceId("endo-forum");
    for (const auto& id : {own, admin, plain}) {
        watch(canManageSpaceProvider(id));
        watch(canAssignAdminsProvider(id));
        watch(isSpaceMemberProvider(id));
    }
    watch(spaceDetailProvider(own));
    watch(spaceDetailMembersProvider(own));
    ASSERT_TRUE(readsSettled());
    auto answer = [&](const auto& p) { return *platform::read(*container, p).valueOrNull(); };
    EXPECT_TRUE(answer(canManageSpaceProvider(own)));
    EXPECT_TRUE(answer(canAssignAdminsProvider(own)));
    EXPECT_TRUE(answer(canManageSpaceProvider(admin)));
    EXPECT_FALSE(answer(canAssignAdminsProvider(admin)));
    EXPECT_FALSE(answer(canManageSpaceProvider(plain)));
    EXPECT_TRUE(answer(isSpaceMemberProvider(plain)));
    // Each rule asks on its own.
    EXPECT_EQ(requests("GET", "/api/spaces/" + own + "/membership/" + me), 3);
    clearLog();

    watch(spacePermissionStateProvider);
    const auto before = platform::read(*container, spacePermissionStateProvider);
    loop.advanceOpen(5s);
    auto transfer = platform::notifier(*container, spacesControllerProvider);
    watch(spacesControllerProvider);
    await(transfer->transferOwnership(own, demoMemberId("marcus-chen")));
    ASSERT_TRUE(readsSettled());
    // The rules on screen asked again; the space and its members came anew.
    EXPECT_EQ(requests("GET", "/api/spaces/" + own + "/membership/" + me), 3);
    EXPECT_EQ(requests("GET", "/spaces/" + own), 1);
    EXPECT_EQ(requests("GET", "/api/spaces/" + own + "/members"), 1);
    EXPECT_TRUE(answer(canManageSpaceProvider(own)));
    EXPECT_FALSE(answer(canAssignAdminsProvider(own)));
    const auto after = platform::read(*container, spacePermissionStateProvider);
    EXPECT_GT(after.lastCacheCleared.microsecondsSinceEpoch(), before.lastCacheCleared.microsecondsSinceEpoch());
    EXPECT_EQ(after.cacheHits, 0);
    EXPECT_EQ(after.cacheMisses, 0);
    const auto state = platform::read(*container, spacesControllerProvider);
    EXPECT_EQ(state.status, StateStatus::success);

    // No longer the owner: a second transfer fails with the member-management
    // error, and nothing is refreshed.
    clearLog();
    auto refused = transfer->transferOwnership(own, me);
    ASSERT_TRUE(settle([&] { return refused.isReady(); }));
    ASSERT_TRUE(refused.hasError());
    try {
        std::rethrow_exception(refused.error());
    } catch (const MemberManagementException&) {
        SUCCEED();
    } catch (...) {
        ADD_FAILURE() << "not a MemberManagementException: " << failureText(refused.error());
    }
    ASSERT_TRUE(readsSettled());
    EXPECT_EQ(requests("GET", "/spaces/" + own), 0);
    EXPECT_EQ(requests("GET", "/api/spaces/" + own + "/membership/" + me), 0);
}

}  // namespace
}  // namespace quorvane
