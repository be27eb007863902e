#pragma once
// What the notification and follow repositories check in SpaceService
// answers beyond the in-band error, and how they judge its writes.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/page_token_sequence.h"
#include "vorn/v1/space_service.pb.h"

namespace quorvane {

enum class SpaceReadFault {
    malformed,         // the answer breaks a rule of the contract
    identityMismatch,  // a notification for another member; never retried elsewhere
};

struct SpaceReadFailure {
    SpaceReadFault fault = SpaceReadFault::malformed;
    std::string reason;  // what was wrong, for logs and tests
};

// One page of ListNotifications, checked.
struct CheckedNotificationPage {
    // Identifiers of the entries that came without `createdAt`.
    std::vector<std::string> withoutCreatedAt;
};
using NotificationPageRead = std::variant<CheckedNotificationPage, SpaceReadFailure, InBandError>;

// `listing` holds the tokens of the listing the page belongs to (it is
// advanced when the page is sound); `pageSize` is the size asked for.
NotificationPageRead checkNotificationPage(const vorn::v1::ListNotificationsResponse& page, int pageSize,
                                           std::string_view memberId, PageTokenSequence& listing);

// The request of the next notification page: the token only when continuing.
vorn::v1::ListNotificationsRequest notificationPageRequest(int pageSize, const PageTokenSequence& listing);

using FollowersRead = std::variant<std::vector<vorn::v1::Follow>, SpaceReadFailure, InBandError>;
FollowersRead readFollowers(const vorn::v1::ListFollowersResponse& response, std::string_view followingId);

// Each identifier asked for mapped to its followers, an empty list included.
using BatchFollowersRead =
    std::variant<std::map<std::string, std::vector<vorn::v1::Follow>>, SpaceReadFailure, InBandError>;
BatchFollowersRead readBatchFollowers(const vorn::v1::BatchListFollowersResponse& response,
                                      const std::vector<std::string>& askedIds);

// A write judged by its `error` alone: empty is a change; not found or not
// permitted is no change and no error; anything else fails the write.
enum class WriteResult { changed, unchanged, failed };
struct WriteOutcome {
    WriteResult result = WriteResult::changed;
    std::optional<InBandError> error;  // the failure, or the miss
};
WriteOutcome judgeWrite(std::string_view errorText);

}  // namespace quorvane
