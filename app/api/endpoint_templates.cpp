// The templates of the endpoint builders, made by the builders themselves:
// each is called with ":name" for every argument, which its encoding turns
// into "%3Aname", read back as the parameter. A builder added to Endpoints
// needs a line here for its failed calls to be reported by their template
// rather than as "<unmatched>".
#include "app/api/endpoint_templates.h"

#include "app/api/endpoints.h"

namespace quorvane {
namespace {

std::string P(const char* name) { return std::string(":") + name; }

std::string decoded(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path.compare(i, 3, "%3A") == 0) {
            out.push_back(':');
            i += 2;
        } else {
            out.push_back(path[i]);
        }
    }
    return out;
}

}  // namespace

const std::vector<std::string>& endpointTemplates() {
    using E = Endpoints;
    static const std::vector<std::string> templates = [] {
        std::vector<std::string> built{
            E::photosByParentLast(P("parentId")),
            E::photosExport(P("photoId")),
            E::photosDeidCheck(P("photoId")),
            E::document(P("documentId")),
            E::dropItemConfirm(P("itemId")),
            E::dropItemRetype(P("itemId")),
            E::dropItemDismiss(P("itemId")),
            E::dropItemUndo(P("itemId")),
            E::dropBatchConfirm(P("batchId")),
            E::publicNpiLookup(P("npi")),
            E::markChatAsRead(P("userId"), P("chatId")),
            E::unreadCountByChatId(P("userId"), P("chatId")),
            E::chatRoomMembers(P("chatId")),
            E::notificationsByUser(P("id")),
            E::notification(P("id")),
            E::notificationsByReference(P("id")),
            E::publicHandle(P("handle")),
            E::publicHandlePreview(P("handle")),
            E::publicHandleResolve(P("handle")),
            E::publicHandleAvailability(P("handle")),
            E::publicShortCase(P("shortCode")),
            E::publicShareLanding(P("shortCode")),
            E::spaceJoin(P("spaceId")),
            E::spaceLeave(P("spaceId")),
            E::spaceJoinRequests(P("spaceId")),
            E::spaceJoinRequest(P("spaceId"), P("requestId")),
            E::spaceInvites(P("spaceId")),
            E::spaceInvitesBatch(P("spaceId")),
            E::spaceSubspaces(P("spaceId")),
            E::spacePhoto(P("spaceId")),
            E::spaceHandle(P("spaceId")),
            E::spacePolls(P("spaceId")),
            E::spacePoll(P("spaceId"), P("pollId")),
            E::spacePollVote(P("spaceId"), P("pollId")),
            E::spacePollClose(P("spaceId"), P("pollId")),
            E::spacePortfolio(P("spaceId"), P("memberId")),
            E::inviteAccept(P("inviteId")),
            E::inviteResend(P("inviteId")),
            E::publicInviteById(P("inviteId")),
            E::publicInviteVerification(P("inviteId")),
            E::publicInviteVerificationConfirm(P("inviteId")),
            E::postableSpaces(P("postableId")),
            E::postableSpace(P("postableId"), P("spaceId")),
            E::userRecordById(P("userId")),
            E::userMemberships(P("userId")),
            E::userMembershipById(P("userId"), P("membershipId")),
            E::userFacultyMemberships(P("userId")),
            E::userMembershipTransition(P("userId")),
            E::organizationMembersById(P("organizationId")),
            E::connectAccept(P("requesterId")),
            E::meBlockById(P("id")),
            E::meSessionById(P("sessionId")),
            E::connectedAppById(P("clientId")),
            E::watermarkApproval(P("watermarkId")),
            E::watermarkById(P("watermarkId")),
            E::cdtStagesByCode(P("code")),
            E::roadmapVote(P("itemId")),
            E::aiToolExecute(P("toolId")),
            E::aiToolPreview(P("toolId")),
            E::aiPlanById(P("planId")),
            E::chatRoomComposite(P("chatId"), {}),
            E::aiPlanCancel(P("planId")),
            E::aiPlanResume(P("planId")),
            E::aiPlanAdvance(P("planId")),
        };
        for (auto& t : built) t = decoded(t);
        return built;
    }();
    return templates;
}

}  // namespace quorvane
