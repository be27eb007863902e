#pragma once
// REST paths that carry identifiers, and the public web links members share.
// Every argument placed in a path segment is percent-encoded here, whatever
// its source, so an id can never change the path or query of a request.
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

class Endpoints {
public:
    // The web application's base URL, derived from the API base URL.
    static const std::string& appBaseUrl();
    // The first label "api" of the API host changed to "app".
    static std::string appBaseUrlFor(const std::string& apiBaseUrl);
    // One path segment: RFC 2396 unreserved characters kept, everything else
    // percent-encoded; a segment of dots only is encoded too.
    static std::string seg(const std::string& value);

    static std::string photosByParentLast(const std::string& parentId);
    static std::string photosExport(const std::string& photoId);
    static std::string photosDeidCheck(const std::string& photoId);
    static std::string document(const std::string& documentId);
    static std::string dropItemConfirm(const std::string& itemId);
    static std::string dropItemRetype(const std::string& itemId);
    static std::string dropItemDismiss(const std::string& itemId);
    static std::string dropItemUndo(const std::string& itemId);
    static std::string dropBatchConfirm(const std::string& batchId);
    static std::string publicNpiLookup(const std::string& npi);
    static std::string markChatAsRead(const std::string& userId, const std::string& chatId);
    static std::string unreadCountByChatId(const std::string& userId, const std::string& chatId);
    static std::string chatRoomMembers(const std::string& chatId);
    static std::string notificationsByUser(const std::string& userId);
    static std::string notification(const std::string& notificationId);
    static std::string notificationsByReference(const std::string& referenceId);
    static std::string publicHandle(const std::string& handle);
    static std::string publicHandlePreview(const std::string& handle);
    static std::string publicHandleResolve(const std::string& handle);
    static std::string publicHandleAvailability(const std::string& handle);
    static std::string publicShortCase(const std::string& shortCode);
    static std::string publicShareLanding(const std::string& shortCode);
    static std::string spaceJoin(const std::string& spaceId);
    static std::string spaceLeave(const std::string& spaceId);
    static std::string spaceJoinRequests(const std::string& spaceId);
    static std::string spaceJoinRequest(const std::string& spaceId, const std::string& requestId);
    static std::string spaceInvites(const std::string& spaceId);
    static std::string spaceInvitesBatch(const std::string& spaceId);
    static std::string spaceSubspaces(const std::string& spaceId);
    static std::string spacePhoto(const std::string& spaceId);
    static std::string spaceHandle(const std::string& spaceId);
    static std::string spacePolls(const std::string& spaceId);
    static std::string spacePoll(const std::string& spaceId, const std::string& pollId);
    static std::string spacePollVote(const std::string& spaceId, const std::string& pollId);
    static std::string spacePollClose(const std::string& spaceId, const std::string& pollId);
    static std::string spacePortfolio(const std::string& spaceId, const std::string& memberId);
    // The space record, its member list and entries, its owner, a member's
    // role in it, and the spaces of one member.
    static std::string space(const std::string& spaceId);
    static std::string spaceMembers(const std::string& spaceId);
    static std::string spaceMember(const std::string& spaceId, const std::string& userId);
    static std::string spaceOwner(const std::string& spaceId);
    static std::string spaceMembership(const std::string& spaceId, const std::string& userId);
    static std::string userSpaces(const std::string& userId);
    static std::string inviteAccept(const std::string& inviteId);
    static std::string inviteResend(const std::string& inviteId);
    static std::string publicInviteById(const std::string& inviteId);
    static std::string publicInviteVerification(const std::string& inviteId);
    static std::string publicInviteVerificationConfirm(const std::string& inviteId);
    static std::string postableSpaces(const std::string& postableId);
    static std::string postableSpace(const std::string& postableId, const std::string& spaceId);
    static std::string userRecordById(const std::string& userId);
    static std::string userMemberships(const std::string& userId);
    static std::string userMembershipById(const std::string& userId, const std::string& membershipId);
    static std::string userFacultyMemberships(const std::string& userId);
    static std::string userMembershipTransition(const std::string& userId);
    static std::string organizationMembersById(const std::string& organizationId);
    static std::string connectAccept(const std::string& requesterId);
    static std::string meBlockById(const std::string& id);
    static std::string meSessionById(const std::string& sessionId);
    static std::string connectedAppById(const std::string& clientId);
    static std::string watermarkApproval(const std::string& watermarkId);
    static std::string watermarkById(const std::string& watermarkId);
    static std::string cdtStagesByCode(const std::string& code);
    static std::string roadmapVote(const std::string& itemId);
    static std::string aiToolExecute(const std::string& toolId);
    static std::string aiToolPreview(const std::string& toolId);
    static std::string aiPlanById(const std::string& planId);    static std::string chatRoomComposite(const std::string& chatId, const std::vector<std::string>& include);
    static std::string aiPlanCancel(const std::string& planId);
    static std::string aiPlanResume(const std::string& planId);
    static std::string aiPlanAdvance(const std::string& planId);

    // Public links (absolute).
    static std::string publicProfileLink(const std::string& handle);
    static std::string publicSpaceLink(const std::optional<std::string>& handle, const std::string& spaceId);
    static std::string publicCaseUuidLink(const std::string& caseId);
    static std::string publicCaseShortLink(const std::string& shortCode);
    // The same links on a given web-app base.
    static std::string publicProfileLinkOn(const std::string& app, const std::string& handle);
    static std::string publicSpaceLinkOn(const std::string& app, const std::optional<std::string>& handle,
                                         const std::string& spaceId);
    static std::string publicCaseUuidLinkOn(const std::string& app, const std::string& caseId);
    static std::string publicCaseShortLinkOn(const std::string& app, const std::string& shortCode);
};

}  // namespace quorvane
