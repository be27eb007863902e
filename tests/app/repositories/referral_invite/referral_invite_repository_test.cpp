// The join-and-vouch repository: the words of the flow and the records'
// derived values as tables; then every call against the local backend in
// this process over its TLS gRPC: a newcomer's join with and without a
// colleague's code, the school code, the request link renewed, vouching
// within its limits, the standing, the leaderboard, a report, and the
// staff's queue refused to a plain member.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/providers/referral_invite/referral_invite_providers.h"
#include "app/repositories/referral_invite/referral_invite_repository.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "devserver/areas/referrals/referral_join_store.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace quorvane {
namespace {

TEST(ReferralCopyTest, ErrorTextsAreExactAndCaseSensitive) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"failed_precondition:flag_off", "Invitations are not open yet."},
        {"failed_precondition:account_exists", "There is already an account with this email. Try signing in."},
        {"failed_precondition:not_eligible", "We could not accept this application."},
        {"failed_precondition:npi_on_account", "That NPI is already on a Quorvane account."},
        {"failed_precondition:code_invalid", "That code did not work."},
        {"failed_precondition:link_full", "This request link has reached its limit of five people."},
        {"failed_precondition:vouch_cap", "You have five open vouches. Wait for one to finish."},
        {"failed_precondition:reporting_disabled", "Reporting is turned off for your account."},
        {"already_exists", "You already did that."},
        {"not_found", "This link is no longer valid."},
        {"invalid_argument:email", "Enter a valid email address."},
        {"invalid_argument:npi", "An NPI has 10 digits."},
        {"invalid_argument:reason", "Add one line saying why (up to 140 characters)."},
        {"invalid_argument:acknowledged", "Please confirm you understand."},
        {"FAILED_PRECONDITION:VOUCH_CAP", "Something went wrong. Please try again."},
        {"unavailable", "Something went wrong. Please try again."},
        {"", "Something went wrong. Please try again."},
        {" not_found", "Something went wrong. Please try again."},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(referralErrorText(code), text) << code;
}

TEST(ReferralCopyTest, BlockedVouchingAndRoles) {
    EXPECT_EQ(vouchBlockedText("too_early", 1), "You can vouch in 1 day. New members wait so a vouch means something.");
    EXPECT_EQ(vouchBlockedText("too_early", 0), "You can vouch in 0 days. New members wait so a vouch means something.");
    EXPECT_EQ(vouchBlockedText("too_early", 2), "You can vouch in 2 days. New members wait so a vouch means something.");
    EXPECT_EQ(vouchBlockedText("team_member", 0), "Team members cannot vouch.");
    EXPECT_EQ(vouchBlockedText("revoked", 0), "Your vouching rights were removed.");
    EXPECT_EQ(vouchBlockedText("under_review", 0), "Your account is waiting for a one-time review.");
    EXPECT_EQ(vouchBlockedText("unverified", 0), "Vouching opens once your identity is verified.");
    EXPECT_EQ(vouchBlockedText("Too_Early", 3), "You cannot vouch right now.");
    const std::vector<std::pair<std::string, std::string>> roles = {
        {"dentist", "Dentist"},          {"resident", "Resident"},
        {"student", "Dental student"},   {"team", "Dental team member"},
        {"other_clinical", "Other clinical role"}, {"hygienist", "hygienist"}, {"", ""}};
    for (const auto& [value, label] : roles) EXPECT_EQ(roleLabel(value), label) << value;
}

TEST(ReferralRecordsTest, StatesNamesAndTheJoinLink) {
    EXPECT_EQ(joinStateFrom(vorn::v1::JOIN_STATE_ADMITTED), JoinState::admitted);
    EXPECT_EQ(joinStateFrom(vorn::v1::JOIN_STATE_EXPIRED), JoinState::expired);
    EXPECT_EQ(joinStateFrom(vorn::v1::JOIN_STATE_PENDING), JoinState::pending);
    EXPECT_EQ(joinStateFrom(vorn::v1::JOIN_STATE_UNSPECIFIED), JoinState::pending);
    EXPECT_EQ(joinStateFrom(42), JoinState::pending);
    EXPECT_EQ((VouchRequestItem{"a", " Riley", "Park ", "dentist"}).name(), "Riley Park");
    EXPECT_EQ((VouchRequestItem{"a", "", "Park", "dentist"}).name(), "Park");

    struct Case {
        std::string base;
        std::string code;
        std::string link;
    };
    const std::vector<Case> links = {
        {"https://app.quorvane.test", "danarey3s0", "https://app.quorvane.test/join?r=danarey3s0"},
        {"https://app.quorvane.test//", "danarey3s0", "https://app.quorvane.test/join?r=danarey3s0"},
        {"https://app.quorvane.test/", " DanaRey3s0 ", "https://app.quorvane.test/join?r=danarey3s0"},
        // Anything but a code stays out of the link: it could steer it.
        {"https://app.quorvane.test", "abc&next=/x", "https://app.quorvane.test/join"},
    };
    for (const Case& c : links) {
        ReferralSummary s;
        s.code = c.code;
        EXPECT_EQ(s.inviteLink(c.base), c.link) << c.base << " " << c.code;
    }
    EXPECT_STREQ(ReferralInviteException("not_found").what(), "ReferralInviteException(not_found)");
    EXPECT_TRUE(ReferralInviteException("failed_precondition:flag_off").flagOff());
    EXPECT_FALSE(ReferralInviteException("failed_precondition:flag_of").flagOff());
}

class ReferralInviteDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.grpcPort = 0;
        options.mailbox = [this](const std::string& line) {
            std::lock_guard lock(mailMutex);
            mail.push_back(line);
        };
        backend.start(loop, std::move(options));
        ASSERT_TRUE(backend.session.bearer);
        channel = testing_repositories::devserverGrpcChannel(*backend.server);
    }
    // The repository as the member of `bearer` (none: a newcomer) calls it.
    std::shared_ptr<ReferralInviteRepositoryImpl> as(const std::optional<std::string>& bearer) {
        CallOptions options{std::chrono::seconds(10), {}};
        if (bearer) options.metadata["authorization"] = "Bearer " + *bearer;
        auto client = std::make_shared<ReferralServiceClient>(channel, options);
        return std::make_shared<ReferralInviteRepositoryImpl>(std::make_shared<GrpcReferralTransport>(client));
    }
    std::string tokenOf(const std::string& email) {
        testing_repositories::SignedInDevserver other;
        ApiConfig config = testing_repositories::devserverApiConfig(*backend.server);
        testing_api::FakeSession session;
        auto sso = VexoInstance::create(session.hooks(), config.ssoBaseUrl(), config);
        auto f = sso->client()->post("/public/auth/v2", platform::RequestData::json(nlohmann::ordered_json{
                                                            {"email", email}, {"password", "test-demo-password"}}));
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        return f.get().data.json()->value("access_token", "");
    }
    template <class T>
    T value(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        return f.get();
    }
    void done(platform::Future<void> f) {
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        EXPECT_FALSE(f.hasError());
    }
    // The refusal's code; "" when it did not fail so.
    template <class T>
    std::string refusal(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        if (!f.hasError()) return "";
        try {
            std::rethrow_exception(f.error());
        } catch (const ReferralInviteException& e) {
            return e.code();
        } catch (const GrpcStatusError& e) {
            return "status " + std::to_string(static_cast<int>(e.code()));
        } catch (...) {
            return "another failure";
        }
    }
    std::string lastSchoolCode() {
        std::lock_guard lock(mailMutex);
        for (auto it = mail.rbegin(); it != mail.rend(); ++it)
            if (auto at = it->find(": "); it->rfind("school code for ", 0) == 0 && at != std::string::npos)
                return it->substr(at + 2);
        return "";
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<grpc::Channel> channel;
    std::mutex mailMutex;
    std::vector<std::string> mail;
};

TEST_F(ReferralInviteDevserverTest, ANewcomerThroughTheDemoMembersCodeIsInOnceSheVouches) {
    auto newcomer = as(std::nullopt);
    auto demo = as(*backend.session.bearer);
    EXPECT_TRUE(value(newcomer->resolveJoinLink("danarey3s0")));
    EXPECT_FALSE(value(newcomer->resolveJoinLink("zzzzzzzzzz")));
    EXPECT_FALSE(value(newcomer->resolveJoinLink("")));

    JoinStarted started = value(newcomer->startJoin("  avery@umich.edu ", " Avery ", " Quinn ", " ", " danarey3s0 ",
                                                    "student", " MI "));
    EXPECT_FALSE(started.joinToken.empty());
    EXPECT_GE(started.requestToken.size(), 22u) << "128 random bits";
    ASSERT_TRUE(started.requestExpiresAt);
    EXPECT_TRUE(started.requestExpiresAt->isUtc());
    EXPECT_TRUE(started.schoolCodeSent);
    JoinStatus status = value(newcomer->joinStatus(started.joinToken));
    EXPECT_EQ(status.state, JoinState::pending);
    EXPECT_EQ(status.vouchesReceived, 0);
    EXPECT_EQ(status.vouchesNeeded, 1) << "her colleague's vouch";
    EXPECT_FALSE(status.schoolEmailConfirmed);

    EXPECT_EQ(refusal(newcomer->confirmSchoolEmail(started.joinToken, "000000")), "failed_precondition:code_invalid");
    EXPECT_EQ(value(newcomer->confirmSchoolEmail(started.joinToken, " " + lastSchoolCode() + " ")), JoinState::pending);
    EXPECT_TRUE(value(newcomer->joinStatus(started.joinToken)).schoolEmailConfirmed);

    auto [expires, renewed] = value(newcomer->renewVouchLink(started.joinToken));
    EXPECT_NE(renewed, started.requestToken);
    EXPECT_TRUE(expires);
    EXPECT_EQ(refusal(demo->openVouchRequest(started.requestToken)), "not_found") << "the old link stopped";

    std::vector<VouchRequestItem> asked = value(demo->vouchRequests());
    const auto avery = std::find_if(asked.begin(), asked.end(), [](const auto& i) { return i.firstName == "Avery"; });
    ASSERT_NE(avery, asked.end());
    EXPECT_TRUE(avery->iAmInviter);
    EXPECT_EQ(avery->claimedRole, "student");
    EXPECT_EQ(refusal(demo->confirmVouch(false, avery->applicationId, "Trained with her")), "invalid_argument:acknowledged");
    EXPECT_EQ(refusal(demo->confirmVouch(true, avery->applicationId, "   ")), "invalid_argument:reason");
    EXPECT_EQ(refusal(demo->confirmVouch(true, avery->applicationId, std::string(141, 'x'))), "invalid_argument:reason");
    EXPECT_EQ(value(demo->confirmVouch(true, avery->applicationId, std::string(140, 'x'))), JoinState::admitted);
    EXPECT_EQ(value(newcomer->joinStatus(started.joinToken)).state, JoinState::admitted);
    EXPECT_EQ(refusal(demo->confirmVouch(true, avery->applicationId, "again")), "already_exists");
}

TEST_F(ReferralInviteDevserverTest, WithoutALinkTwoVouchesAndEveryRefusalInBand) {
    auto newcomer = as(std::nullopt);
    EXPECT_EQ(refusal(newcomer->startJoin("not an address", "A", "B", "", "", "dentist", "NY")), "invalid_argument:email");
    EXPECT_EQ(refusal(newcomer->startJoin("a@clinic.test", "A", "B", "12345", "", "dentist", "NY")), "invalid_argument:npi");
    EXPECT_EQ(refusal(newcomer->startJoin("demo@quorvane.test", "A", "B", "", "", "dentist", "NY")),
              "failed_precondition:account_exists");
    JoinStarted started = value(newcomer->startJoin("jo@clinic.test", "Jo", "Lee", "1234567893", "", "dentist", "NY"));
    EXPECT_FALSE(started.schoolCodeSent);
    EXPECT_EQ(value(newcomer->joinStatus(started.joinToken)).vouchesNeeded, 2);
    EXPECT_EQ(refusal(newcomer->joinStatus("no-such-join")), "not_found");
    EXPECT_EQ(refusal(newcomer->startJoin("jo@clinic.test", "Jo", "Lee", "", "", "dentist", "NY")), "already_exists");

    // Members reach the join only through its request link.
    auto demo = as(*backend.session.bearer);
    auto grace = as(tokenOf("grace.liu@quorvane.test"));
    VouchRequestItem opened = value(demo->openVouchRequest(started.requestToken));
    EXPECT_EQ(opened.name(), "Jo Lee");
    EXPECT_FALSE(opened.iAmInviter);
    EXPECT_EQ(refusal(grace->confirmVouch(true, opened.applicationId, "Knows her")), "not_found")
        << "Grace has not opened the link";
    EXPECT_EQ(value(demo->confirmVouch(true, opened.applicationId, "Worked with Jo")), JoinState::pending);
    value(grace->openVouchRequest(started.requestToken));
    EXPECT_EQ(value(grace->confirmVouch(true, opened.applicationId, "Same study club")), JoinState::admitted);
    EXPECT_EQ(refusal(demo->openVouchRequest("no-such-link")), "not_found");
}

TEST_F(ReferralInviteDevserverTest, StandingLeaderboardReportsAndTheStaffsQueue) {
    auto demo = as(*backend.session.bearer);
    ReferralSummary summary = value(demo->mySummary());
    EXPECT_EQ(summary.code, "danarey3s0");
    EXPECT_TRUE(summary.canVouch);
    EXPECT_EQ(summary.openVouchCap, 5);
    EXPECT_EQ(summary.pendingInvites, 1) << "the seeded newcomer";
    EXPECT_EQ(summary.badges, (std::vector<std::string>{"first_invite", "case_sharer"}));
    EXPECT_EQ(summary.displayName, std::nullopt);
    EXPECT_EQ(summary.inviteLink("https://app.quorvane.test/"), "https://app.quorvane.test/join?r=danarey3s0");

    EXPECT_EQ(refusal(demo->setLeaderboardName(std::string(41, 'n'))), "invalid_argument:name");
    done(demo->setLeaderboardName("  Dr. Dana  "));
    EXPECT_EQ(value(demo->mySummary()).displayName, "Dr. Dana");
    LeaderboardData board = value(demo->leaderboard());
    ASSERT_FALSE(board.rows.empty());
    EXPECT_EQ(board.windowDays, 30);
    EXPECT_EQ(board.myRank, 2);
    EXPECT_EQ(board.rows[1].display, "Dr. Dana");
    EXPECT_TRUE(board.rows[1].isMe);
    EXPECT_FALSE(board.rows[0].isMe);

    const std::string sam = devserver::demoMemberId("sam-okafor");
    EXPECT_EQ(refusal(demo->reportProfile(sam, std::string(281, 'r'))), "invalid_argument:reason");
    EXPECT_EQ(refusal(demo->reportProfile(devserver::demoMemberId("dana-reyes"), "me")), "invalid_argument:target");
    done(demo->reportProfile(sam, "  Sells courses in comments  "));

    // A plain member is refused the queue; the administrator reads it.
    EXPECT_EQ(refusal(demo->staffItems()), "status 7");
    EXPECT_EQ(refusal(demo->resolveStaffItem("staff-report-sam-okafor", StaffAction::done)), "status 7");
    auto alex = as(tokenOf("alex.morgan@quorvane.test"));
    std::vector<StaffQueueItem> queue = value(alex->staffItems());
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[0].kind, "report");
    EXPECT_EQ(queue[1].kind, "appeal");
    EXPECT_EQ(queue[2].detail, "Sells courses in comments");
    done(alex->resolveStaffItem("staff-report-sam-okafor", StaffAction::confirm));
    EXPECT_EQ(value(alex->staffItems()).size(), 2u);
    EXPECT_EQ(refusal(alex->resolveStaffItem("staff-report-sam-okafor", StaffAction::reject)), "already_exists");
    EXPECT_EQ(refusal(alex->resolveStaffItem("no-such-item", StaffAction::done)), "not_found");
    // Without a token the member calls are refused before they run.
    EXPECT_EQ(refusal(as(std::nullopt)->mySummary()), "status 16");
}

TEST_F(ReferralInviteDevserverTest, TheSeededRequestLinkTakesFivePeople) {
    auto demo = as(*backend.session.bearer);
    EXPECT_EQ(value(demo->openVouchRequest(devserver::kSeededVouchRequestToken)).name(), "Riley Park");
    for (const char* email : {"marcus.chen@quorvane.test", "priya.natarajan@quorvane.test", "grace.liu@quorvane.test",
                              "helen.brooks@quorvane.test"})
        EXPECT_EQ(value(as(tokenOf(email))->openVouchRequest(devserver::kSeededVouchRequestToken)).name(), "Riley Park")
            << email;
    EXPECT_EQ(refusal(as(tokenOf("sam.okafor@quorvane.test"))->openVouchRequest(devserver::kSeededVouchRequestToken)),
              "failed_precondition:link_full");
    EXPECT_EQ(value(demo->openVouchRequest(devserver::kSeededVouchRequestToken)).name(), "Riley Park")
        << "one who opened it before still may";
}

TEST(ReferralInviteProvidersTest, WithoutAChannelThereIsNoRepositoryAndEveryReadIsUnavailable) {
    platform::TestEventLoop loop;
    platform::ProviderContainer::Options o;
    o.overrides.push_back(grpcChannelsProvider.overrideWithValue(std::shared_ptr<GrpcChannels>()));
    platform::ProviderContainer container(std::move(o));
    EXPECT_EQ(platform::read(container, referralInviteRepositoryProvider), nullptr);
    auto watching = platform::listen(container, referralSummaryProvider, [](const auto*, const auto&) {});
    loop.runUntilIdle();
    const auto summary = platform::read(container, referralSummaryProvider);
    ASSERT_TRUE(summary.hasError());
    try {
        std::rethrow_exception(summary.error());
    } catch (const ReferralInviteException& e) {
        EXPECT_EQ(e.code(), "unavailable");
        EXPECT_EQ(referralErrorText(e.code()), "Something went wrong. Please try again.");
    } catch (...) {
        ADD_FAILURE() << "not the flow's failure";
    }
}

}  // namespace
}  // namespace quorvane
