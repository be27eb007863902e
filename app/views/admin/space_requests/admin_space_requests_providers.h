#pragma once
// Requests for new spaces as administrators work through them: one list per
// status filter, and the notifier that records progress and approves. Every
// change reloads every list.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/models/admin/space_request_model.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/future_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

struct AdminSpaceRequestsQuery {
    // Empty means every status.
    std::string status;
    int limit = 50;
    int offset = 0;

    bool operator==(const AdminSpaceRequestsQuery&) const = default;
    bool operator<(const AdminSpaceRequestsQuery& o) const {
        return std::tie(status, limit, offset) < std::tie(o.status, o.limit, o.offset);
    }
};
std::string toProviderArgText(const AdminSpaceRequestsQuery& query);

// The requests under "data" "requests" of a list answer, in its order; none
// when either is absent. Throws for any other shape and for a request that
// does not decode.
std::vector<SpaceRequestModel> decodeAdminSpaceRequests(const nlohmann::ordered_json& body);

extern const platform::FutureProviderFamily<std::vector<SpaceRequestModel>, AdminSpaceRequestsQuery>
    adminSpaceRequestsListProvider;

// The new space's id in an approval's answer: "spaceId" (or "space_id" when
// that is absent or null) at the top, else inside "data"; only a non-empty
// text counts.
std::optional<std::string> readApprovedSpaceId(const nlohmann::ordered_json* body);

struct AdminSpaceRequestApproval {
    bool approved = false;
    std::optional<std::string> spaceId;
    bool operator==(const AdminSpaceRequestApproval&) const = default;
};

class AdminSpaceRequestsAction : public platform::AsyncNotifier<std::optional<SpaceRequestModel>>,
                                 public std::enable_shared_from_this<AdminSpaceRequestsAction> {
public:
    platform::Future<std::optional<SpaceRequestModel>> build() override;
    // The updated request, or none with the failure in the state. "notes"
    // is sent only when given (an empty text clears the stored notes).
    platform::Future<std::optional<SpaceRequestModel>> patchStatus(std::string id, std::string status,
                                                                   std::optional<std::string> notes);
    // Asks the backend to make the space; the failure is in the state.
    platform::Future<AdminSpaceRequestApproval> approve(std::string id);
};

extern const platform::AsyncNotifierProvider<AdminSpaceRequestsAction> adminSpaceRequestsActionProvider;

// The failure message of the action's state, when it has one.
std::optional<std::string> adminSpaceRequestsActionError(const platform::AsyncValue<std::optional<SpaceRequestModel>>& v);

}  // namespace quorvane
