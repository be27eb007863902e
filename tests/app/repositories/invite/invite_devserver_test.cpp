// The invite repository against the local backend in this process, over
// REST and over the invite service in every transport mode: the lists, the
// replay rule after INTERNAL counted on the server's request log, no channel
// served over REST, a space's conflicts, another member's answers refused,
// and a newcomer's road from the public invitation to an account.
#include <gtest/gtest.h>
#include <grpcpp/create_channel.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/repositories/invite/invite_repository.h"
#include "app/services/grpc/contract/invite_service_client.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "devserver/areas/invites/invites_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using devserver::demoInviteId;
using devserver::demoSpaceId;

struct InvitesDevserverRecorder : GrpcCallObserver {
    std::mutex mutex;
    std::vector<GrpcCallEvent> events;
    void record(const GrpcCallEvent& e) override {
        std::lock_guard lock(mutex);
        events.push_back(e);
    }
    std::size_t count(GrpcCallOutcome outcome) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [&](const GrpcCallEvent& e) { return e.outcome == outcome; }));
    }
};

class InviteDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.grpcPort = 0;
        options.extraAreas = {devserver::areaMaker<devserver::InviteFaultsArea>()};
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        options.mailbox = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            mail.push_back(line);
        };
        backend.start(loop, std::move(options));
        ASSERT_TRUE(backend.session.bearer);
        channel = testing_repositories::devserverGrpcChannel(*backend.server);
    }

    ChannelInviteGrpc grpcAs(const std::string& bearer) {
        auto client = std::make_shared<InviteServiceClient>(
            channel, CallOptions{std::chrono::seconds(10), {{"authorization", "Bearer " + bearer}}});
        return ChannelInviteGrpc([client] { return client; });
    }
    std::shared_ptr<InviteRepositoryImpl> repository(GrpcMode mode, std::shared_ptr<VexoInstance> api = nullptr,
                                                     std::optional<ChannelInviteGrpc> grpc = {}) {
        auto fallback = std::make_shared<RestFallback>([mode](GrpcArea) { return mode; }, recorder, [] { return true; });
        return std::make_shared<InviteRepositoryImpl>(api ? api : backend.api, fallback,
                                                      grpc ? *grpc : grpcAs(*backend.session.bearer));
    }
    // The API client and token of another seeded member.
    std::pair<std::shared_ptr<VexoInstance>, std::string> signedIn(const std::string& email,
                                                                   const std::string& password = "test-demo-password") {
        other.emplace_back();
        testing_repositories::SignedInDevserver& second = other.back();
        ApiConfig config = testing_repositories::devserverApiConfig(*backend.server);
        auto sso = VexoInstance::create(second.session.hooks(), config.ssoBaseUrl(), config);
        auto f = sso->client()->post("/public/auth/v2", platform::RequestData::json(Json{
                                                            {"email", email}, {"password", password}}));
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        second.session.bearer = f.get().data.json()->value("access_token", "");
        return {VexoInstance::create(second.session.hooks(), std::nullopt, config), *second.session.bearer};
    }
    void fault(const std::string& code) {
        auto f = backend.api->client()->post("/test/invites", Json{{"grpcFault", code}});
        ASSERT_TRUE(testing_repositories::settleOn(loop, f));
        ASSERT_EQ(f.get().statusCode, 200);
    }
    template <class T>
    T value(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleWithRetriesOn(loop, f));
        return f.get();
    }
    template <class T>
    std::exception_ptr failure(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleWithRetriesOn(loop, f));
        return f.hasError() ? f.error() : nullptr;
    }
    std::size_t logged(const std::string& start) {
        std::lock_guard lock(logMutex);
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }
    void clearLog() {
        std::lock_guard lock(logMutex);
        log.clear();
    }
    std::string lastCodeFor(const std::string& address) {
        std::lock_guard lock(logMutex);
        const std::string prefix = "invitation code for " + address + ": ";
        for (auto it = mail.rbegin(); it != mail.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return it->substr(prefix.size());
        return "";
    }
    InviteModel byId(const std::vector<InviteModel>& list, const std::string& id) {
        for (const InviteModel& i : list)
            if (i.id == id) return i;
        ADD_FAILURE() << "no " << id;
        return InviteModel{};
    }

    std::mutex logMutex;
    std::vector<std::string> log;
    std::vector<std::string> mail;
    std::shared_ptr<InvitesDevserverRecorder> recorder = std::make_shared<InvitesDevserverRecorder>();
    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::deque<testing_repositories::SignedInDevserver> other;
    std::shared_ptr<grpc::Channel> channel;
};

std::vector<std::string> inviteIdsOf(const std::vector<InviteModel>& list) {
    std::vector<std::string> ids;
    for (const InviteModel& i : list) ids.push_back(i.id.value_or(""));
    return ids;
}

TEST_F(InviteDevserverTest, EveryModeReadsTheSameListsAndTheirStates) {
    std::vector<std::string> firstAll;
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::shadow, GrpcMode::on}) {
        SCOPED_TRACE(static_cast<int>(mode));
        clearLog();
        auto repo = repository(mode);
        const std::vector<InviteModel> all = value(repo->getAllInvites());
        if (firstAll.empty()) firstAll = inviteIdsOf(all);
        EXPECT_EQ(inviteIdsOf(all), firstAll);
        EXPECT_EQ(byId(all, demoInviteId("demo-sent-accepted")).status, InviteStatus::accepted);
        EXPECT_EQ(byId(all, demoInviteId("demo-sent-cancelled")).status, InviteStatus::cancelled);
        EXPECT_TRUE(byId(all, demoInviteId("demo-sent-expired")).isExpired());
        EXPECT_TRUE(byId(all, demoInviteId("to-demo-perio")).isActionable());

        const std::vector<InviteModel> pending = value(repo->getPendingInvites());
        ASSERT_EQ(pending.size(), 2u);
        for (const InviteModel& p : pending) EXPECT_TRUE(p.inviterName) << p.toString();

        const std::vector<InviteModel> club = value(repo->listSpaceInvites(demoSpaceId("implant-study-club")));
        ASSERT_EQ(club.size(), 6u);
        EXPECT_TRUE(byId(club, demoInviteId("implant-expired")).isExpired());
        EXPECT_FALSE(byId(club, demoInviteId("implant-pending")).isExpired());
        EXPECT_EQ(byId(club, demoInviteId("implant-expiring")).expiringSoon, true);
        EXPECT_EQ((*byId(club, demoInviteId("implant-no-address")).metadata)["phone"], "+1 503 555 0142");
        if (mode == GrpcMode::on) {
            // A shadow call of the mode before may still land here.
            EXPECT_GE(logged("gRPC /vorn.v1.InviteService/ListInvites OK"), 1u);
            EXPECT_EQ(logged("GET /invites"), 0u);
        }
        if (mode == GrpcMode::off) EXPECT_EQ(logged("gRPC "), 0u);
    }
    for (int i = 0; i < 400 && recorder->count(GrpcCallOutcome::shadowMatch) < 3; ++i) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(recorder->count(GrpcCallOutcome::shadowMatch), 3u);
    EXPECT_EQ(recorder->count(GrpcCallOutcome::shadowMismatch), 0u);
}

TEST_F(InviteDevserverTest, AfterInternalAcceptAndResendAreNotReplayedWhileDeclineAndDeleteAre) {
    auto repo = repository(GrpcMode::on);
    fault("internal");
    EXPECT_FALSE(value(repo->acceptRegisterInvite(demoInviteId("to-demo-perio"))));
    EXPECT_EQ(logged("PATCH /invites/"), 0u) << "an acceptance is never sent twice";
    fault("internal");
    EXPECT_FALSE(value(repo->resendInvite(demoInviteId("demo-sent-pending"))).success);
    EXPECT_EQ(logged("POST /invites/"), 0u);
    fault("internal");
    EXPECT_TRUE(value(repo->declineRegisterInvite(demoInviteId("to-demo-harbor"))));
    EXPECT_EQ(logged("PATCH /invites/" + demoInviteId("to-demo-harbor") + " 200"), 1u);
    fault("internal");
    EXPECT_TRUE(value(repo->deleteInvite(demoInviteId("demo-sent-pending"))));
    EXPECT_EQ(logged("DELETE /invites/" + demoInviteId("demo-sent-pending") + " 200"), 1u);
    fault("internal");
    EXPECT_EQ(value(repo->getPendingInvites()).size(), 1u) << "a read is replayed too";
    fault("unavailable");
    EXPECT_EQ(value(repo->listSpaceInvites(demoSpaceId("implant-study-club"))).size(), 6u);

    // The acceptance that was refused is still open, and goes through now.
    const auto states = value(repo->getAllInvites());
    EXPECT_TRUE(byId(states, demoInviteId("to-demo-perio")).isPending());
    EXPECT_EQ(byId(states, demoInviteId("to-demo-harbor")).status, InviteStatus::declined);
    EXPECT_EQ(byId(states, demoInviteId("demo-sent-pending")).status, InviteStatus::cancelled);
    EXPECT_TRUE(value(repo->acceptRegisterInvite(demoInviteId("to-demo-perio"))));
    EXPECT_EQ(logged("gRPC /vorn.v1.InviteService/AnswerInvite INTERNAL"), 2u);
    EXPECT_EQ(logged("gRPC /vorn.v1.InviteService/AnswerInvite OK"), 1u);
}

TEST_F(InviteDevserverTest, WithoutAChannelEveryCallIsServedOverRest) {
    auto repo = repository(GrpcMode::on, nullptr, ChannelInviteGrpc([] { return std::shared_ptr<InviteServiceClient>(); }));
    EXPECT_FALSE(value(repo->getAllInvites()).empty());
    EXPECT_EQ(value(repo->getPendingInvites()).size(), 2u);
    EXPECT_EQ(value(repo->listSpaceInvites(demoSpaceId("implant-study-club"))).size(), 6u);
    EXPECT_EQ(value(repo->getRegisterInvite(demoInviteId("new-dentist"))).npiPrefill, "1765432103");
    EXPECT_TRUE(value(repo->resendInvite(demoInviteId("demo-sent-pending"))).success);
    EXPECT_TRUE(value(repo->declineRegisterInvite(demoInviteId("to-demo-harbor"))));
    EXPECT_TRUE(value(repo->acceptRegisterInvite(demoInviteId("to-demo-perio"))));
    EXPECT_TRUE(value(repo->deleteInvite(demoInviteId("demo-sent-pending"))));
    EXPECT_EQ(logged("gRPC "), 0u);
    EXPECT_EQ(logged("GET /invites 200"), 1u);
}

TEST_F(InviteDevserverTest, ASpaceInvitationAlreadyThereIsASuccessAndPatientDataIsRefused) {
    auto repo = repository(GrpcMode::off);
    const std::string club = demoSpaceId("implant-study-club");
    auto existing = value(repo->createSpaceInvite("nora.patel@example.test", "", Json::object(), std::nullopt, "member", club));
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->invite.id, demoInviteId("implant-pending"));
    EXPECT_FALSE(existing->emailSent);
    auto made = value(repo->createSpaceInvite("new.colleague@example.test", "Welcome aboard",
                                              Json{{"firstName", "Ana"}}, std::string("1765432103"), "admin", club));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->emailSent);
    EXPECT_EQ(made->invite.roleOnAccept, "admin");
    EXPECT_EQ(made->invite.npiPrefill, "1765432103");
    EXPECT_EQ(value(repo->listSpaceInvites(club)).size(), 7u);

    auto phi = failure(repo->createSpaceInvite("x@example.test", "About my patient Jo", Json::object(), std::nullopt,
                                               "member", club));
    ASSERT_TRUE(phi);
    try {
        std::rethrow_exception(phi);
    } catch (const InviteRequestException& e) {
        EXPECT_EQ(e.statusCode, 422);
        ASSERT_TRUE(e.refusal);
        EXPECT_EQ(e.refusal->field, "inviterMessage");
    }
    auto batch = value(repo->createSpaceInvitesBatch(
        Json{{"id", "umich"}, {"name", "University of Michigan"}}, std::string("Join us"),
        {BatchSpaceInviteRequestRow{"b1@example.test", std::string("Bo"), std::nullopt, std::string("dentist"), "member",
                                    std::nullopt},
         BatchSpaceInviteRequestRow{"nora.patel@example.test", std::nullopt, std::nullopt, std::nullopt, "member",
                                    std::nullopt}},
        club));
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->rows.size(), 2u);
    EXPECT_EQ(batch->rows[0].status, BatchSpaceInviteStatus::sent);
    EXPECT_EQ(batch->rows[1].status, BatchSpaceInviteStatus::alreadyInvited);
    EXPECT_EQ(batch->rows[1].index, 1);
}

TEST_F(InviteDevserverTest, AnotherMembersAnswersResendsAndCancelsAreRefusedOverEitherRoad) {
    auto [marcusApi, marcusToken] = signedIn("marcus.chen@quorvane.test");
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::on}) {
        SCOPED_TRACE(mode == GrpcMode::on ? "gRPC" : "REST");
        auto repo = repository(mode, marcusApi, grpcAs(marcusToken));
        EXPECT_FALSE(value(repo->acceptRegisterInvite(demoInviteId("to-demo-perio"))));
        EXPECT_FALSE(value(repo->declineRegisterInvite(demoInviteId("to-demo-harbor"))));
        EXPECT_FALSE(value(repo->resendInvite(demoInviteId("demo-sent-pending"))).success);
        EXPECT_FALSE(value(repo->deleteInvite(demoInviteId("demo-sent-pending"))));
        EXPECT_TRUE(value(repo->listSpaceInvites(demoSpaceId("implant-study-club"))).empty());
        EXPECT_TRUE(value(repo->getPendingInvites()).empty());
    }
    const auto states = value(repository(GrpcMode::off)->getAllInvites());
    EXPECT_TRUE(byId(states, demoInviteId("to-demo-perio")).isPending());
    EXPECT_TRUE(byId(states, demoInviteId("to-demo-harbor")).isPending());
    EXPECT_TRUE(byId(states, demoInviteId("demo-sent-pending")).isPending());
}

TEST_F(InviteDevserverTest, ANewcomerReadsTheInvitationProvesTheAddressAndRegisters) {
    const std::string id = demoInviteId("new-dentist");
    const std::string address = "rosa.alvarez@example.test";
    for (GrpcMode mode : {GrpcMode::off, GrpcMode::on}) {
        const InviteModel invite = value(repository(mode)->getRegisterInvite(id));
        EXPECT_EQ(invite.email, address);
        EXPECT_EQ(invite.npiPrefill, "1765432103");
        EXPECT_EQ(invite.inviterName, "Grace Liu");
        EXPECT_EQ(invite.contextName, "Periodontal Study Club");
        EXPECT_EQ(invite.phoneMasked, "***-***-0177");
        EXPECT_TRUE(invite.isActionable());
        EXPECT_TRUE(value(repository(mode)->getRegisterInvite(demoInviteId("new-expired"))).isExpired());
        EXPECT_TRUE(failure(repository(mode)->getRegisterInvite("no-such-invite")));
    }
    auto repo = repository(GrpcMode::on);
    const auto exists = value(repo->sendInviteEmailCode(demoInviteId("new-existing-account")));
    ASSERT_TRUE(std::holds_alternative<InviteEmailCodeSendFailed>(exists));
    EXPECT_EQ(std::get<InviteEmailCodeSendFailed>(exists).error.error, "account_exists");
    EXPECT_EQ(std::get<InviteEmailCodeSendFailed>(exists).error.status, 409);

    const auto sent = value(repo->sendInviteEmailCode(id));
    ASSERT_TRUE(std::holds_alternative<InviteEmailCodeSent>(sent));
    const InviteEmailCodeSent& code = std::get<InviteEmailCodeSent>(sent);
    EXPECT_EQ(code.codeLength, 6);
    const auto soon = value(repo->sendInviteEmailCode(id));
    ASSERT_TRUE(std::holds_alternative<InviteEmailCodeSendFailed>(soon));
    EXPECT_EQ(std::get<InviteEmailCodeSendFailed>(soon).error.error, "resend_too_soon");
    EXPECT_EQ(std::get<InviteEmailCodeSendFailed>(soon).error.retryAfterSeconds, 30) << "read from the answer";
    const std::string mailed = lastCodeFor(address);
    const auto wrong = value(repo->confirmInviteEmailCode(mailed == "000000" ? "111111" : "000000", id, code.verificationId));
    ASSERT_TRUE(std::holds_alternative<InviteEmailCodeConfirmFailed>(wrong));
    EXPECT_EQ(std::get<InviteEmailCodeConfirmFailed>(wrong).error.attemptsRemaining, 4);
    const auto confirmed = value(repo->confirmInviteEmailCode(mailed, id, code.verificationId));
    ASSERT_TRUE(std::holds_alternative<InviteEmailCodeConfirmed>(confirmed));

    InviteRegistration r;
    r.inviteId = id;
    r.email = address;
    r.password = "a-long-password";
    r.firstName = "Rosa";
    r.lastName = "Alvarez";
    r.npi = "1765432103";
    r.termsAccepted = true;
    r.pledgeVersion = "2026-10-01";
    r.providerInfo = NpiProviderInfo{};
    r.providerInfo->firstName = "ROSA";
    r.emailVerificationToken = std::get<InviteEmailCodeConfirmed>(confirmed).emailVerificationToken;
    InviteRegistration unproven = r;
    unproven.emailVerificationToken.reset();
    auto refused = failure(repo->acceptInviteWithRegistration(unproven));
    ASSERT_TRUE(refused);
    try {
        std::rethrow_exception(refused);
    } catch (const InviteRequestException& e) {
        EXPECT_EQ(e.statusCode, 400);
        EXPECT_EQ(e.message, "email_verification_required");
        EXPECT_TRUE(e.humanMessage);
    }
    const auto accepted = value(repo->acceptInviteWithRegistration(r));
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->membershipCreated);
    ASSERT_TRUE(accepted->user);
    EXPECT_EQ((*accepted->user)["email"], address);
    EXPECT_EQ(value(repo->getRegisterInvite(id)).inviteStatus, "accepted");
    auto twice = failure(repo->acceptInviteWithRegistration(r));
    ASSERT_TRUE(twice);
    try {
        std::rethrow_exception(twice);
    } catch (const InviteRequestException& e) {
        EXPECT_EQ(e.statusCode, 410);
    }
    // The new member signs in with the password given.
    auto [rosaApi, rosaToken] = signedIn(address, "a-long-password");
    EXPECT_FALSE(rosaToken.empty());
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// The backend's patient-data refusal of a message reaches the page with the
// field it names, so that it can show it under that field.
TEST_F(InviteDevserverTest, ARefusedMessageComesBackAsTheFieldsPatientDataRefusal) {
    InviteModel invite;
    invite.email = "ben@clinic.test";
    invite.message = "Bring the patient's X-rays";
    auto refused = failure(repository(GrpcMode::off)->createInvite(invite));
    ASSERT_TRUE(refused);
    try {
        std::rethrow_exception(refused);
    } catch (const InviteRequestException& e) {
        EXPECT_EQ(e.statusCode, 422);
        ASSERT_TRUE(e.refusal);
        EXPECT_EQ(e.refusal->field, "message");
        EXPECT_EQ(e.refusal->message, "This looks like it may contain patient information. Remove it to send.");
    } catch (...) {
        ADD_FAILURE() << "not an invitation request's failure";
    }
}

}  // namespace
}  // namespace quorvane
