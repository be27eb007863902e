// Every operation of the space repository against the local backend
// program, each member with a client of its own; and, against the backend
// in this process, a failing list read counted in its request log.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <map>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/space/space_repository.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/http/vexo_exception.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/devserver/devserver_session.h"

namespace space_repository_devserver_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using devserver::demoMemberId;
using devserver::demoSpaceId;

template <class E>
std::string reason(const std::exception_ptr& e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const E& caught) {
        return caught.what();
    } catch (const std::exception& other) {
        return std::string("another failure: ") + other.what();
    }
    return "no failure";
}

class SpaceRepositoryDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(child, {"--port", "0", "--ephemeral", "--quiet"}, port));
        PollEtagInterceptor::instance()->clear();
    }

    // The repository as the seeded member `name` ("dana-reyes" signs in
    // with the demo address).
    SpaceRepositoryImpl& as(const std::string& name) {
        auto it = repos_.find(name);
        if (it != repos_.end()) return *it->second;
        std::string email = "demo@quorvane.test";
        if (name != "dana-reyes") {
            email = name;
            email[email.find('-')] = '.';
            email += "@quorvane.test";
        }
        auto session = std::make_unique<testing_api::FakeSession>();
        session->bearer = devserver_session::signIn(port, email);
        EXPECT_FALSE(session->bearer->empty()) << name;
        auto client = VexoInstance::create(session->hooks(), std::nullopt, devserver_session::apiConfig(port));
        sessions_.push_back(std::move(session));
        return *repos_.emplace(name, std::make_unique<SpaceRepositoryImpl>(client)).first->second;
    }
    std::string bearerOf(const std::string& name) {
        as(name);
        return *sessions_.back()->bearer;
    }

    template <class T>
    T value(platform::Future<T> f) {
        EXPECT_TRUE(devserver_session::awaitOn(loop, [&] { return f.isReady(); }));
        if (f.hasError()) {
            ADD_FAILURE() << reason<std::exception>(f.error());
            return T{};
        }
        return f.get();
    }
    void done(platform::Future<void> f) {
        ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return f.isReady(); }));
        EXPECT_FALSE(f.hasError()) << (f.hasError() ? reason<std::exception>(f.error()) : "");
    }
    template <class T>
    std::exception_ptr failure(platform::Future<T> f) {
        EXPECT_TRUE(devserver_session::awaitOn(loop, [&] { return f.isReady(); }));
        return f.hasError() ? f.error() : nullptr;
    }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    int port = 0;
    std::vector<std::unique_ptr<testing_api::FakeSession>> sessions_;
    std::map<std::string, std::unique_ptr<SpaceRepositoryImpl>> repos_;
};

TEST_F(SpaceRepositoryDevserverTest, ReadsTheMembersSpaces) {
    const auto mine = value(as("dana-reyes").getSpaces());
    ASSERT_EQ(mine.size(), 20u);
    const std::string dana = demoMemberId("dana-reyes");
    for (const SpaceModel& s : mine) {
        EXPECT_TRUE(s.viewerIsMember(dana)) << s.name;
        EXPECT_FALSE(s.members.empty()) << s.name;
    }
    EXPECT_GT(value(as("dana-reyes").getUserSpaces(dana)).size(), 20u);

    const SpaceModel endo = value(as("dana-reyes").getSpaceById(demoSpaceId("endo-forum")));
    EXPECT_EQ(endo.currentUserRole, SpaceRole::member);
    EXPECT_EQ(endo.handle, "endo-forum");
    EXPECT_EQ(endo.contentReadable, true);
    // A hidden space is not there for a member neither in it nor invited.
    EXPECT_EQ(platform::responseStatusOf(failure(as("sam-okafor").getSpaceById(demoSpaceId("implant-study-club")))), 404);
    EXPECT_EQ(platform::responseStatusOf(failure(as("sam-okafor").getSpaceById("no-such-space"))), 404);

    const auto discover = value(as("dana-reyes").getDiscoverSpaces());
    EXPECT_FALSE(discover.empty());
    for (const SpaceModel& s : discover) {
        EXPECT_FALSE(s.isPersonalSpace()) << s.name;
        EXPECT_FALSE(s.isPrivate) << s.name;
    }
    const auto locations = value(as("dana-reyes").getSubspaces(demoSpaceId("bright-smiles")));
    ASSERT_EQ(locations.size(), 3u);
    for (const SpaceModel& l : locations) {
        EXPECT_EQ(l.subspaceKind, SubspaceKind::practiceLocation);
        EXPECT_TRUE(l.address.has_value());
    }
    const SpaceModel school = value(as("sam-okafor").getSpaceById(demoSpaceId("umich-dentistry")));
    EXPECT_EQ(school.type, SpaceType(SpaceType::dentalSchool));
    EXPECT_EQ(school.allowedSubspaceKinds, (std::vector<SubspaceKind>{SubspaceKind::course}));
    const auto courses = value(as("sam-okafor").getSubspaces(demoSpaceId("umich-dentistry")));
    ASSERT_EQ(courses.size(), 2u);
    for (const SpaceModel& c : courses) EXPECT_TRUE(c.startsAt && c.endsAt && c.hasPeerViewingEnabled);
    const SpaceModel harbor = value(as("dana-reyes").getSpaceById(demoSpaceId("harbor-family-dental")));
    EXPECT_EQ(harbor.referralFormUrl, "https://harborfamilydental.example/refer");
}

TEST_F(SpaceRepositoryDevserverTest, MakesAndEditsSpaces) {
    const SpaceModel made = value(as("alex-morgan").createSpace(SpaceModel{
        .id = "", .name = "Digital Workflow Club", .ownerId = demoMemberId("sam-okafor"), .visibility = "public"}));
    EXPECT_EQ(made.ownerId, demoMemberId("alex-morgan"));
    EXPECT_EQ(made.visibility, "public");
    // Only platform administrators make spaces.
    EXPECT_EQ(platform::responseStatusOf(failure(as("dana-reyes").createSpace(SpaceModel{.id = "", .name = "Mine"}))), 403);

    // Dana (an admin of the circle) edits it; the template she changed
    // locally is not sent, and the stale owner and counts go nowhere.
    SpaceModel circle = value(as("dana-reyes").getSpaceById(demoSpaceId("restorative-circle")));
    SpaceModel edited = circle.copyWith("Restorative Circle PDX", "Monthly", false, "public", circle.type, "dso");
    edited.ownerId = demoMemberId("dana-reyes");
    edited.memberCount = 1;
    EXPECT_TRUE(value(as("dana-reyes").updateSpace(edited)));
    const SpaceModel after = value(as("dana-reyes").getSpaceById(circle.id));
    EXPECT_EQ(after.name, "Restorative Circle PDX");
    EXPECT_EQ(after.templateId, "study_club");
    EXPECT_EQ(after.ownerId, demoMemberId("grace-liu"));
    EXPECT_EQ(after.memberCount, 3);
    // An administrator may change the template.
    EXPECT_TRUE(value(as("alex-morgan").updateSpace(edited, true)));
    EXPECT_EQ(value(as("dana-reyes").getSpaceById(circle.id)).templateId, "dso");

    // A refused link comes back as the server's reason; a plain member's
    // edit is refused too.
    SpaceModel badLink = after.copyWith(after.name, after.description, false, "public", after.type, std::nullopt,
                                        "ftp://forms.example/refer");
    EXPECT_EQ(reason<SpaceUpdateRejectedException>(failure(as("dana-reyes").updateSpace(badLink))),
              "The referral form link must be a web address.");
    EXPECT_EQ(reason<SpaceUpdateRejectedException>(failure(as("sam-okafor").updateSpace(edited))), "forbidden");

    EXPECT_TRUE(value(as("dana-reyes").setSpacePhoto(circle.id, "logo-1")));
    EXPECT_EQ(value(as("dana-reyes").getSpaceById(circle.id)).primaryPhotoUrl, "/photos/logo-1");
    EXPECT_TRUE(value(as("dana-reyes").deleteSpacePhoto(circle.id)));
    EXPECT_FALSE(value(as("sam-okafor").setSpacePhoto(circle.id, "logo-2")));

    const SpaceModel location = value(as("omar-haddad").createSubspace(
        {.parentSpaceId = demoSpaceId("bright-smiles"), .name = "Bright Smiles Golden", .kind = SubspaceKind::practiceLocation}));
    EXPECT_EQ(location.parentSpaceId, demoSpaceId("bright-smiles"));
    EXPECT_EQ(value(as("dana-reyes").getSubspaces(demoSpaceId("bright-smiles"))).size(), 4u);
}

TEST_F(SpaceRepositoryDevserverTest, JoinsAsksLeavesAndResolves) {
    EXPECT_EQ(value(as("sam-okafor").joinSpace(demoSpaceId("restorative-circle"))), SpaceJoinOutcome::joined);
    EXPECT_EQ(value(as("sam-okafor").joinSpace(demoSpaceId("perio-study-club"))), SpaceJoinOutcome::requested);
    // Dana's request waits already.
    EXPECT_EQ(value(as("dana-reyes").joinSpace(demoSpaceId("perio-study-club"))), SpaceJoinOutcome::requested);
    EXPECT_TRUE(value(as("marcus-chen").requestToJoin(demoSpaceId("perio-study-club"), std::string("  Endo here  "))));
    EXPECT_EQ(platform::responseStatusOf(failure(as("sam-okafor").joinSpace(demoSpaceId("implant-study-club")))), 403);

    const auto requests = value(as("priya-natarajan").getJoinRequests(demoSpaceId("perio-study-club")));
    ASSERT_EQ(requests.size(), 3u);
    std::map<std::string, SpaceJoinRequestModel> byMember;
    for (const auto& r : requests) byMember.emplace(r.userId, r);
    EXPECT_EQ(byMember.at(demoMemberId("dana-reyes")).requesterName(), "Dana Reyes");
    EXPECT_EQ(byMember.at(demoMemberId("marcus-chen")).message, "Endo here");
    EXPECT_TRUE(failure(as("dana-reyes").getJoinRequests(demoSpaceId("perio-study-club"))));
    done(as("priya-natarajan").resolveJoinRequest(demoSpaceId("perio-study-club"), byMember.at(demoMemberId("dana-reyes")).id, true));
    done(as("priya-natarajan").resolveJoinRequest(demoSpaceId("perio-study-club"), byMember.at(demoMemberId("marcus-chen")).id, false));
    EXPECT_EQ(value(as("dana-reyes").getSpaceById(demoSpaceId("perio-study-club"))).currentUserRole, SpaceRole::member);
    EXPECT_EQ(value(as("priya-natarajan").getJoinRequests(demoSpaceId("perio-study-club"))).size(), 1u);

    EXPECT_EQ(reason<SpaceLeaveRestrictedException>(failure(as("dana-reyes").leaveSpace(demoSpaceId("implant-study-club")))),
              "The owner cannot leave the space. Hand ownership on first.");
    EXPECT_EQ(reason<SpaceLeaveRestrictedException>(failure(as("sam-okafor").leaveSpace(demoSpaceId("umich-fixed-pros-3")))),
              "Members of a dental school leave it through the school's office.");
    done(as("sam-okafor").leaveSpace(demoSpaceId("restorative-circle")));
    EXPECT_EQ(platform::responseStatusOf(failure(as("sam-okafor").leaveSpace(demoSpaceId("restorative-circle")))), 409);
}

TEST_F(SpaceRepositoryDevserverTest, KeepsMembersRolesAndTheOwner) {
    const std::string circle = demoSpaceId("restorative-circle");
    const std::string sam = demoMemberId("sam-okafor");
    const auto school = value(as("sam-okafor").getEnrichedMembers(demoSpaceId("umich-dentistry")));
    ASSERT_FALSE(school.empty());
    bool professor = false;
    for (const auto& m : school) {
        if (m.userId != demoMemberId("helen-brooks")) continue;
        professor = true;
        EXPECT_EQ(m.displayNameWithCredential(), "Helen Brooks, DDS, PHD");
        EXPECT_EQ(m.initials(), "HB");
        ASSERT_TRUE(m.spaceRelationship.has_value());
        EXPECT_EQ(m.spaceRelationship->title, "Professor");
    }
    EXPECT_TRUE(professor);
    EXPECT_EQ(platform::responseStatusOf(failure(as("sam-okafor").getEnrichedMembers(demoSpaceId("implant-study-club")))), 403);

    done(as("grace-liu").addMember(circle, sam));
    EXPECT_EQ(platform::responseStatusOf(failure(as("grace-liu").addMember(circle, sam))), 409);
    done(as("grace-liu").updateMemberRole(circle, sam, SpaceRole::admin));
    EXPECT_EQ(platform::responseStatusOf(failure(as("dana-reyes").updateMemberRole(circle, sam, SpaceRole::member))), 403);
    done(as("grace-liu").updateMemberRole(circle, sam, SpaceRole::member));
    done(as("dana-reyes").removeMember(circle, sam));
    EXPECT_FALSE(value(as("sam-okafor").getSpaceById(circle)).currentUserRole.has_value());

    done(as("dana-reyes").transferOwnership(demoSpaceId("implant-study-club"), demoMemberId("marcus-chen")));
    const SpaceModel club = value(as("dana-reyes").getSpaceById(demoSpaceId("implant-study-club")));
    EXPECT_EQ(club.ownerId, demoMemberId("marcus-chen"));
    EXPECT_EQ(club.currentUserRole, SpaceRole::admin);
    EXPECT_EQ(platform::responseStatusOf(failure(as("dana-reyes").transferOwnership(club.id, demoMemberId("dana-reyes")))), 403);
}

TEST_F(SpaceRepositoryDevserverTest, PortfoliosFollowPeerViewing) {
    const std::string course = demoSpaceId("umich-fixed-pros-3");
    httplib::Client http("127.0.0.1", port);
    auto made = http.Post("/cases", {{"Authorization", "Bearer " + bearerOf("sam-okafor")}},
                          Json{{"id", "sam-crown-prep"}, {"title", "Crown prep"}, {"spaceId", course}}.dump(),
                          "application/json");
    ASSERT_TRUE(made);
    ASSERT_EQ(made->status, 201) << made->body;
    const std::string sam = demoMemberId("sam-okafor");
    const StudentPortfolioResult page = value(as("helen-brooks").getStudentPortfolio(course, sam));
    // With the two course cases the education seed gives him (his crown, his endo case not yet submitted).
    ASSERT_EQ(page.cases.size(), 3u);
    EXPECT_TRUE(std::any_of(page.cases.begin(), page.cases.end(),
                            [](const auto& c) { return c.id() == "sam-crown-prep"; }));
    EXPECT_EQ(page.total, 3);
    EXPECT_EQ(page.limit, 20);
    EXPECT_EQ(reason<PortfolioAccessDeniedException>(failure(as("aisha-bello").getStudentPortfolio(course, sam))),
              "PortfolioAccessDeniedException(code: peer_viewing_disabled)");
    EXPECT_EQ(reason<PortfolioAccessDeniedException>(failure(as("marcus-chen").getStudentPortfolio(course, sam))),
              "PortfolioAccessDeniedException(code: null)");
}

// The backend in this process, with its request log: a list read failing
// with 503 is retried twice and then an error, and a read that succeeds on
// its third try answers the spaces.
TEST(SpaceRepositoryRefetchTest, AFailingListReadIsRetriedThenAnError) {
    platform::TestEventLoop loop;
    std::mutex mutex;
    int spaceReads = 0;
    devserver::DevServerOptions options = testing_repositories::devserverOptions();
    options.requestLog = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        if (line.rfind("GET /spaces ", 0) == 0) ++spaceReads;
    };
    testing_repositories::SignedInDevserver backend;
    backend.start(loop, std::move(options));
    auto reads = [&] {
        std::lock_guard lock(mutex);
        return spaceReads;
    };
    SpaceRepositoryImpl repo(backend.api);

    backend.server->faults().failNext("GET", "/spaces", 503, 3);
    auto failed = repo.getSpaces();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return failed.isReady(); }));
    ASSERT_TRUE(failed.hasError());
    EXPECT_EQ(platform::responseStatusOf(failed.error()), 503);
    EXPECT_EQ(reads(), 3);

    backend.server->faults().failNext("GET", "/spaces", 503, 2);
    auto recovered = repo.getSpaces();
    ASSERT_TRUE(devserver_session::awaitOn(loop, [&] { return recovered.isReady(); }));
    ASSERT_FALSE(recovered.hasError());
    EXPECT_EQ(recovered.get().size(), 20u);
    EXPECT_EQ(reads(), 6);
}

}  // namespace
}  // namespace space_repository_devserver_test
