#pragma once
// The waiting-list area, applicant side: whether an e-mail address may
// still apply. An address that already belongs to a member is taken.
#include "devserver/area.h"
#include "devserver/member_store.h"
#include "devserver/router.h"

namespace quorvane::devserver {

class WaitlistApi : public Area {
public:
    explicit WaitlistApi(AreaContext& context);
    std::string name() const override { return "waitlist"; }
    void addRoutes(Router& router) override;

private:
    ApiReply checkEmail(const std::optional<std::string>& email) const;

    const MemberStore& members_;
};

}  // namespace quorvane::devserver
