#pragma once
// The applicant side of the waiting list: whether an e-mail address may
// still apply. An address that already belongs to a member is taken.
#include "devserver/router.h"
#include "devserver/store.h"

namespace quorvane::devserver {

class WaitlistApi {
public:
    explicit WaitlistApi(const Store& store) : store_(store) {}
    void addRoutes(Router& router);

private:
    ApiReply checkEmail(const std::optional<std::string>& email) const;

    const Store& store_;
};

}  // namespace quorvane::devserver
