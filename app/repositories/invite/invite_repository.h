#pragma once
// The invitations of a space over REST: the list, resending one and
// cancelling one. None of them raises: a failure is reported and reads as
// an empty list, an unsuccessful resend or a cancel that did not happen. A
// list entry that cannot be read is reported and left out; the rest stays.
#include <memory>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_model.h"
#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

class InviteRepository {
public:
    virtual ~InviteRepository() = default;
    virtual platform::Future<std::vector<InviteModel>> listSpaceInvites(std::string spaceId) = 0;
    virtual platform::Future<ResendOutcome> resendInvite(std::string inviteId) = 0;
    virtual platform::Future<bool> deleteInvite(std::string inviteId) = 0;
};

class RestInviteRepository : public InviteRepository {
public:
    explicit RestInviteRepository(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}
    platform::Future<std::vector<InviteModel>> listSpaceInvites(std::string spaceId) override;
    platform::Future<ResendOutcome> resendInvite(std::string inviteId) override;
    platform::Future<bool> deleteInvite(std::string inviteId) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

}  // namespace quorvane
