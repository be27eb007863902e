#pragma once
// The invites area: a member's invitations (sent and received), sending one
// to the platform, a space, an organization or a practice, a space's single
// and batch invitations, answering, resending and cancelling, and the public
// side a newcomer meets signed out: the invitation by its id, the e-mail
// code and the acceptance that creates the account. The invitation store is
// shared with the space-invitations area, which lists a space's.
#include "devserver/areas/invites/invite_book.h"
#include "devserver/areas/social_sign_in/social_accounts.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class InvitesApi : public Area {
public:
    // A code lives ten minutes and takes five wrong tries; a new one waits
    // 30 seconds after the last, five an hour, ten in all per invitation.
    static constexpr std::int64_t kCodeLifetimeSeconds = 600;
    static constexpr int kCodeTries = 5;
    static constexpr std::int64_t kResendWaitSeconds = 30;
    static constexpr int kCodesPerHour = 5;
    static constexpr int kCodesInAll = 10;
    // A proven address holds for half an hour.
    static constexpr std::int64_t kProofLifetimeSeconds = 1800;
    // Public reads of one invitation a minute, and of unknown ids in all.
    static constexpr int kPublicReadsPerMinute = 60;
    static constexpr int kUnknownReadsPerMinute = 30;

    // "invite-email": "unsent" creates every space invitation without its
    // e-mail; "invite-batch-drop": N closes the Nth batch request unanswered.
    static std::vector<AreaSetting> settings();

    explicit InvitesApi(AreaContext& context);
    std::string name() const override { return "invites"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply pending(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply createInSpace(const ApiRequest& request);
    ApiReply createBatch(const ApiRequest& request);
    ApiReply answer(const ApiRequest& request);
    ApiReply publicInvite(const ApiRequest& request);
    ApiReply sendCode(const ApiRequest& request);
    ApiReply confirmCode(const ApiRequest& request);
    ApiReply acceptWithRegistration(const ApiRequest& request);
    // 429 once `key` has been asked for `limit` times this minute.
    std::optional<ApiReply> throttle(const std::string& key, int limit);
    // The public invitation of the path, or its refusal (404, 429).
    std::optional<std::size_t> publicPlace(const ApiRequest& request, ApiReply& refusal);

    MemberStore& members_;
    SocialAccountStore& socialAccounts_;
    SpaceStore& spaces_;
    InviteBook book_;
    int passwordHashIterations_;
    bool emailsUnsent_ = false;
    // "invite-batch-drop": the batch request, counted from 1, that is closed
    // unanswered; 0: none.
    int dropBatch_ = 0;
    int batchRequests_ = 0;
};

// Only with --test-faults: POST /test/invites makes the next InviteService
// call fail with a chosen code.
class InviteFaultsArea : public Area {
public:
    explicit InviteFaultsArea(AreaContext& context);
    std::string name() const override { return "test_invites"; }
    void addRoutes(Router& router) override;

private:
    InviteStore& invites_;
};

}  // namespace quorvane::devserver
