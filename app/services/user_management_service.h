#pragma once
// The platform administrators' REST client for accounts: a bulk action on
// many accounts at once (on the sign-on base), one platform invitation and
// the open-invitation check (on the API base). Keeps no state between calls.
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/admin/user_management_models.h"
#include "platform/async/future.h"

namespace quorvane {

class VexoInstance;

// An answer with a status the operation does not accept.
class UserManagementStatusError : public std::runtime_error {
public:
    UserManagementStatusError(const std::string& message, int status) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

struct PlatformInviteRequest {
    std::string contextId;
    std::string email;
    std::string invitingUser;
    std::string role;
    std::optional<std::string> message;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> preferredFirstName;
    std::optional<std::string> phone;
    std::optional<std::string> npi;
    std::optional<std::string> jobPos;
    std::optional<bool> facultyMember;
    // {"id", "name"}.
    std::optional<std::map<std::string, std::string>> facultyDentalSchool;
};

// The bodies as sent, keys in order.
nlohmann::ordered_json bulkOperationBody(const std::string& action, const std::vector<std::string>& userIds,
                                         const std::optional<std::string>& newRole);
nlohmann::ordered_json platformInviteBody(const PlatformInviteRequest& request);

class UserManagementService {
public:
    UserManagementService(std::shared_ptr<VexoInstance> sso, std::shared_ptr<VexoInstance> api);

    // Throws on any failure, after reporting it.
    platform::Future<BulkOperationResponse> performBulkOperation(std::string action, std::vector<std::string> userIds,
                                                                 std::optional<std::string> newRole);
    // Throws on any failure, after reporting it without the address.
    platform::Future<InviteResponse> inviteUser(PlatformInviteRequest request);
    // The first page of invitations that `search` finds, entries that do not
    // decode left out; a failed request or an answer of another shape throws.
    platform::Future<std::vector<AdminInviteModel>> listInvites(std::string search);
    // The address's open invitation, or none; never throws.
    platform::Future<std::optional<AdminInviteModel>> checkEmailInviteStatus(std::string email);

private:
    std::shared_ptr<VexoInstance> sso_;
    std::shared_ptr<VexoInstance> api_;
};

}  // namespace quorvane
