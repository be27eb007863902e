#pragma once
// The waiting-list area, applicant side: whether an e-mail address may
// still apply (an address that already belongs to a member is taken), and
// the activation of an approved application: its e-mailed token and a
// password make the member.
#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

// An approved application, waiting for its applicant to activate it.
struct ApprovedApplication {
    std::string name;  // the stable name of the member it becomes
    std::string email;
    std::string firstName;
    std::string lastName;
    std::string activationToken;
    bool activated = false;
    int resends = 0;
};

struct ApplicationStore {
    RecordedList<ApprovedApplication> approved;

    void recordChangesIn(UndoLog& undo) { approved.recordChangesIn(undo); }
};

class WaitlistApi : public Area {
public:
    static constexpr int kMaxResends = 3;
    // The token of the seeded application of Jordan Ellis.
    static constexpr const char* kSeedActivationToken = "demo-activation-token";

    explicit WaitlistApi(AreaContext& context);
    std::string name() const override { return "waitlist"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    ApiReply checkEmail(const std::optional<std::string>& email) const;
    ApiReply activate(const ApiRequest& request);
    ApiReply resendActivation(const ApiRequest& request);

    MemberStore& members_;
    ApplicationStore& applications_;
    int passwordHashIterations_;
    Mailbox mailbox_;
};

}  // namespace quorvane::devserver
