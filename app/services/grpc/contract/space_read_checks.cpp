#include "app/services/grpc/contract/space_read_checks.h"

#include <set>

namespace quorvane {

namespace {
SpaceReadFailure malformed(std::string reason) {
    return SpaceReadFailure{SpaceReadFault::malformed, std::move(reason)};
}
}  // namespace

NotificationPageRead checkNotificationPage(const vorn::v1::ListNotificationsResponse& page, int pageSize,
                                           std::string_view memberId, PageTokenSequence& listing) {
    if (auto error = parseInBandError(page.error())) return std::move(*error);
    if (pageSize >= 0 && page.notifications_size() > pageSize) return malformed("more entries than the page size");

    CheckedNotificationPage result;
    std::set<std::string, std::less<>> ids;
    for (const auto& n : page.notifications()) {
        if (!n.has_id() || n.id().empty()) return malformed("notification without id");
        if (!n.has_receiver_id()) return malformed("notification without receiver");
        if (!ids.insert(n.id()).second) return malformed("notification id twice: " + n.id());
    }
    for (const auto& n : page.notifications()) {
        if (n.receiver_id() != memberId) return SpaceReadFailure{SpaceReadFault::identityMismatch, n.id()};
        if (!n.has_created_at()) result.withoutCreatedAt.push_back(n.id());
    }
    if (auto fault =
            listing.accept(static_cast<std::size_t>(page.notifications_size()), page.next_page_token(), pageSize))
        return malformed(std::string(pageFaultDescription(*fault)));
    return result;
}

vorn::v1::ListNotificationsRequest notificationPageRequest(int pageSize, const PageTokenSequence& listing) {
    vorn::v1::ListNotificationsRequest request;
    request.set_page_size(pageSize);
    if (!listing.nextToken().empty()) request.set_page_token(listing.nextToken());
    return request;
}

FollowersRead readFollowers(const vorn::v1::ListFollowersResponse& response, std::string_view followingId) {
    if (auto error = parseInBandError(response.error())) return std::move(*error);
    for (const auto& f : response.follows())
        if (f.following_id() != followingId) return malformed("follower of another identifier");
    return std::vector<vorn::v1::Follow>(response.follows().begin(), response.follows().end());
}

BatchFollowersRead readBatchFollowers(const vorn::v1::BatchListFollowersResponse& response,
                                      const std::vector<std::string>& askedIds) {
    if (auto error = parseInBandError(response.error())) return std::move(*error);
    std::set<std::string, std::less<>> asked(askedIds.begin(), askedIds.end());
    std::map<std::string, std::vector<vorn::v1::Follow>> result;
    for (const auto& list : response.lists()) {
        if (asked.count(list.following_id()) == 0) return malformed("list for an identifier not asked for");
        if (result.count(list.following_id()) > 0) return malformed("two lists for one identifier");
        for (const auto& f : list.follows())
            if (f.following_id() != list.following_id()) return malformed("follower of another identifier");
        result.emplace(list.following_id(),
                       std::vector<vorn::v1::Follow>(list.follows().begin(), list.follows().end()));
    }
    if (result.size() != asked.size()) return malformed("missing list");
    return result;
}

WriteOutcome judgeWrite(std::string_view errorText) {
    WriteOutcome outcome;
    outcome.error = parseInBandError(errorText);
    if (!outcome.error)
        outcome.result = WriteResult::changed;
    else if (outcome.error->isMiss())
        outcome.result = WriteResult::unchanged;
    else
        outcome.result = WriteResult::failed;
    return outcome;
}

}  // namespace quorvane
