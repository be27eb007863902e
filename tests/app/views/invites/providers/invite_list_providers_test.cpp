// The invitation lists and the space invitation action on a scripted
// repository: the waiting list asks nothing without a member, the member's
// list carries a failure as its error, and a space's list is reloaded only
// after a create that gave an invitation; the action holds the invitation
// only while it is still the one watched.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "app/providers/user/user_lookups.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

namespace {

using namespace quorvane;

InviteModel listInvite(const std::string& id) {
    InviteModel i;
    i.id = id;
    return i;
}

class ScriptedInviteRepository : public InviteRepository {
public:
    int allCalls = 0, pendingCalls = 0, spaceCalls = 0, createCalls = 0;
    bool allFails = false;
    // What the next create answers: an invitation, none, or a refusal.
    enum class Create { invite, none, refusal } nextCreate = Create::invite;
    std::optional<platform::Promise<std::optional<CreateSpaceInviteResult>>> heldCreate;
    bool holdCreate = false;

    platform::Future<std::vector<InviteModel>> getAllInvites() override {
        ++allCalls;
        if (allFails) return platform::Future<std::vector<InviteModel>>::failed(std::make_exception_ptr(std::runtime_error("offline")));
        return platform::makeReadyFuture(std::vector<InviteModel>{listInvite("mine")});
    }
    platform::Future<std::vector<InviteModel>> getPendingInvites() override {
        ++pendingCalls;
        return platform::makeReadyFuture(std::vector<InviteModel>{listInvite("waiting")});
    }
    platform::Future<std::vector<InviteModel>> listSpaceInvites(std::string) override {
        ++spaceCalls;
        return platform::makeReadyFuture(std::vector<InviteModel>{listInvite("space-" + std::to_string(spaceCalls))});
    }
    platform::Future<InviteModel> createInvite(InviteModel invite) override { return platform::makeReadyFuture(invite); }
    platform::Future<std::optional<CreateSpaceInviteResult>> createSpaceInvite(std::string, std::string,
                                                                             nlohmann::ordered_json,
                                                                             std::optional<std::string>, std::string,
                                                                             std::string) override {
        ++createCalls;
        if (holdCreate) {
            heldCreate.emplace();
            return heldCreate->future();
        }
        switch (nextCreate) {
            case Create::invite: return platform::makeReadyFuture(std::optional<CreateSpaceInviteResult>(CreateSpaceInviteResult{listInvite("made"), true}));
            case Create::none: return platform::makeReadyFuture(std::optional<CreateSpaceInviteResult>());
            case Create::refusal: break;
        }
        return platform::Future<std::optional<CreateSpaceInviteResult>>::failed(
            std::make_exception_ptr(InviteRequestException(409, std::string("already_member"))));
    }
    platform::Future<std::optional<BatchSpaceInviteResult>> createSpaceInvitesBatch(
        std::optional<nlohmann::ordered_json>, std::optional<std::string>, std::vector<BatchSpaceInviteRequestRow>,
        std::string) override {
        return platform::makeReadyFuture(std::optional<BatchSpaceInviteResult>());
    }
    platform::Future<bool> acceptRegisterInvite(std::string) override { return platform::makeReadyFuture(false); }
    platform::Future<bool> declineRegisterInvite(std::string) override { return platform::makeReadyFuture(false); }
    platform::Future<ResendOutcome> resendInvite(std::string) override { return platform::makeReadyFuture(ResendOutcome{}); }
    platform::Future<bool> deleteInvite(std::string) override { return platform::makeReadyFuture(false); }
    platform::Future<InviteModel> getRegisterInvite(std::string) override {
        return platform::makeReadyFuture(InviteModel{});
    }
    platform::Future<InviteEmailCodeSendResult> sendInviteEmailCode(std::string) override {
        return platform::makeReadyFuture(InviteEmailCodeSendResult(InviteEmailCodeSendFailed{}));
    }
    platform::Future<InviteEmailCodeConfirmResult> confirmInviteEmailCode(std::string, std::string, std::string) override {
        return platform::makeReadyFuture(InviteEmailCodeConfirmResult(InviteEmailCodeConfirmFailed{}));
    }
    platform::Future<std::optional<AcceptInviteResult>> acceptInviteWithRegistration(InviteRegistration) override {
        return platform::makeReadyFuture(std::optional<AcceptInviteResult>());
    }
};

class InviteListProvidersTest : public ::testing::Test {
protected:
    void make(std::optional<std::string> memberId) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(inviteRepositoryProvider.overrideWithValue(std::static_pointer_cast<InviteRepository>(repo)));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::move(memberId)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
    }
    std::vector<std::string> spaceIds() {
        auto f = platform::readFuture(*container, spaceInvitesByEndpointProvider("s1"));
        loop.runUntilIdle();
        std::vector<std::string> ids;
        for (const auto& i : f.get()) ids.push_back(i.id.value_or(""));
        return ids;
    }

    platform::TestEventLoop loop;
    std::shared_ptr<ScriptedInviteRepository> repo = std::make_shared<ScriptedInviteRepository>();
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(InviteListProvidersTest, WithoutAMemberTheWaitingListIsEmptyAndNothingIsAsked) {
    for (std::optional<std::string> member : {std::optional<std::string>(), std::optional<std::string>("")}) {
        make(member);
        auto waiting = platform::readFuture(*container, pendingInviteRecoveryProvider);
        loop.runUntilIdle();
        ASSERT_TRUE(waiting.isReady());
        EXPECT_TRUE(waiting.get().empty());
    }
    EXPECT_EQ(repo->pendingCalls, 0);
    make(std::string("m1"));
    auto waiting = platform::readFuture(*container, pendingInviteRecoveryProvider);
    loop.runUntilIdle();
    ASSERT_EQ(waiting.get().size(), 1u);
    EXPECT_EQ(repo->pendingCalls, 1);
}

TEST_F(InviteListProvidersTest, TheMembersListCarriesAFailureAsItsError) {
    make(std::string("m1"));
    repo->allFails = true;
    auto watching = platform::listen(*container, invitesDataProvider, [](auto*, auto&) {});
    loop.runUntilIdle();
    EXPECT_TRUE(platform::read(*container, invitesDataProvider).hasError()) << "not an empty list";
    repo->allFails = false;
    platform::invalidate(*container, invitesDataProvider);
    loop.runUntilIdle();
    const auto value = platform::read(*container, invitesDataProvider);
    ASSERT_TRUE(value.valueOrNull());
    EXPECT_EQ(value.valueOrNull()->size(), 1u);
}

TEST_F(InviteListProvidersTest, OnlyACreateThatGaveAnInvitationReloadsTheSpacesList) {
    make(std::string("m1"));
    auto holding = platform::listen(*container, createSpaceInviteActionProvider, [](auto*, auto&) {});
    auto watchingSpace = platform::listen(*container, spaceInvitesByEndpointProvider("s1"), [](auto*, auto&) {});
    EXPECT_EQ(spaceIds(), std::vector<std::string>{"space-1"});
    auto action = platform::notifier(*container, createSpaceInviteActionProvider);

    repo->nextCreate = ScriptedInviteRepository::Create::none;
    auto none = action->create("a@b.test", "", nlohmann::ordered_json::object(), std::nullopt, "member", "s1");
    loop.runUntilIdle();
    EXPECT_FALSE(none.get());
    EXPECT_EQ(platform::read(*container, createSpaceInviteActionProvider), std::nullopt);
    EXPECT_EQ(spaceIds(), std::vector<std::string>{"space-1"}) << "untouched";

    repo->nextCreate = ScriptedInviteRepository::Create::refusal;
    auto refused = action->create("a@b.test", "", nlohmann::ordered_json::object(), std::nullopt, "member", "s1");
    loop.runUntilIdle();
    ASSERT_TRUE(refused.hasError());
    EXPECT_THROW(std::rethrow_exception(refused.error()), InviteRequestException) << "the refusal reaches the caller";
    EXPECT_EQ(spaceIds(), std::vector<std::string>{"space-1"});

    repo->nextCreate = ScriptedInviteRepository::Create::invite;
    auto made = action->create("a@b.test", "", nlohmann::ordered_json::object(), std::nullopt, "member", "s1");
    loop.runUntilIdle();
    ASSERT_TRUE(made.get());
    const auto held = platform::read(*container, createSpaceInviteActionProvider);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->id, "made");
    EXPECT_EQ(spaceIds(), std::vector<std::string>{"space-2"}) << "reloaded";
}

TEST_F(InviteListProvidersTest, ACreateThatEndsAfterItsScreenClosedReloadsTheListButSetsNothing) {
    make(std::string("m1"));
    auto watchingSpace = platform::listen(*container, spaceInvitesByEndpointProvider("s1"), [](auto*, auto&) {});
    EXPECT_EQ(spaceIds(), std::vector<std::string>{"space-1"});
    repo->holdCreate = true;
    auto holding = platform::listen(*container, createSpaceInviteActionProvider, [](auto*, auto&) {});
    auto action = platform::notifier(*container, createSpaceInviteActionProvider);
    auto late = action->create("a@b.test", "", nlohmann::ordered_json::object(), std::nullopt, "member", "s1");
    action.reset();
    holding.close();
    loop.runUntilIdle();
    ASSERT_TRUE(repo->heldCreate);
    repo->heldCreate->setValue(CreateSpaceInviteResult{listInvite("made"), true});
    loop.runUntilIdle();
    ASSERT_TRUE(late.isReady());
    EXPECT_EQ(spaceIds(), std::vector<std::string>{"space-2"});
    auto again = platform::listen(*container, createSpaceInviteActionProvider, [](auto*, auto&) {});
    EXPECT_EQ(platform::read(*container, createSpaceInviteActionProvider), std::nullopt) << "a fresh action";
}

TEST_F(InviteListProvidersTest, AnAcceptanceReloadsBothInvitationLists) {
    make(std::string("m1"));
    auto watchingAll = platform::listen(*container, invitesDataProvider, [](auto*, auto&) {});
    auto watchingWaiting = platform::listen(*container, pendingInviteRecoveryProvider, [](auto*, auto&) {});
    loop.runUntilIdle();
    EXPECT_EQ(repo->allCalls, 1);
    EXPECT_EQ(repo->pendingCalls, 1);
    refreshAfterInviteAcceptance(*container, std::string("m1"));
    loop.runUntilIdle();
    EXPECT_EQ(repo->allCalls, 2);
    EXPECT_EQ(repo->pendingCalls, 2);
    refreshAfterInviteAcceptance(*container, std::nullopt);
    loop.runUntilIdle();
    EXPECT_EQ(repo->allCalls, 3);
}

}  // namespace
