#include "app/api/endpoints.h"

#include <glib.h>

#include "app/api/api_config.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"

namespace quorvane {

std::string Endpoints::seg(const std::string& value) {
    if (!value.empty() && value.find_first_not_of('.') == std::string::npos) {
        std::string dots;
        for (std::size_t i = 0; i < value.size(); ++i) dots += "%2E";
        return dots;
    }
    return platform::encodeUriComponent(value);
}

std::string Endpoints::appBaseUrlFor(const std::string& apiBaseUrl) {
    auto origin = platform::uriOrigin(apiBaseUrl);
    if (!origin) return apiBaseUrl;
    // The host as written in the URL (case kept) is found by its lower-case form.
    const std::string lowerUrl = platform::asciiLower(apiBaseUrl);
    auto at = lowerUrl.find(origin->host);
    if (at == std::string::npos) return apiBaseUrl;
    std::string host = apiBaseUrl.substr(at, origin->host.size());
    std::string webHost;
    std::size_t start = 0;
    bool changed = false;
    while (start <= host.size()) {
        auto dot = host.find('.', start);
        std::string label = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!changed && g_ascii_strcasecmp(label.c_str(), "api") == 0) {
            label = "app";
            changed = true;
        }
        webHost += label;
        if (dot == std::string::npos) break;
        webHost += '.';
        start = dot + 1;
    }
    return apiBaseUrl.substr(0, at) + webHost + apiBaseUrl.substr(at + host.size());
}

const std::string& Endpoints::appBaseUrl() {
    static const std::string base = appBaseUrlFor(apiConfig().apiBaseUrl);
    return base;
}

std::string Endpoints::photosByParentLast(const std::string& parentId) { return std::string("/photos/parent/") + seg(parentId) + "/last"; }
std::string Endpoints::photosExport(const std::string& photoId) { return std::string("/photos/") + seg(photoId) + "/export"; }
std::string Endpoints::photosDeidCheck(const std::string& photoId) { return std::string("/photos/") + seg(photoId) + "/deid-check"; }
std::string Endpoints::document(const std::string& documentId) { return std::string("/documents/") + seg(documentId); }
std::string Endpoints::dropItemConfirm(const std::string& itemId) { return std::string("/api/drop/items/") + seg(itemId) + "/confirm"; }
std::string Endpoints::dropItemRetype(const std::string& itemId) { return std::string("/api/drop/items/") + seg(itemId) + "/retype"; }
std::string Endpoints::dropItemDismiss(const std::string& itemId) { return std::string("/api/drop/items/") + seg(itemId) + "/dismiss"; }
std::string Endpoints::dropItemUndo(const std::string& itemId) { return std::string("/api/drop/items/") + seg(itemId) + "/undo"; }
std::string Endpoints::dropBatchConfirm(const std::string& batchId) { return std::string("/api/drop/batches/") + seg(batchId) + "/confirm"; }
std::string Endpoints::publicNpiLookup(const std::string& npi) { return std::string("/public/npi/") + seg(npi); }
std::string Endpoints::markChatAsRead(const std::string& userId, const std::string& chatId) { return std::string("/chat/messages/mark_read/") + seg(userId) + "/" + seg(chatId); }
std::string Endpoints::unreadCountByChatId(const std::string& userId, const std::string& chatId) { return std::string("/chat/messages/unread_count/") + seg(userId) + "/" + seg(chatId); }
std::string Endpoints::chatRoomMembers(const std::string& chatId) { return std::string("/chat/chat_rooms/") + seg(chatId) + "/members"; }
std::string Endpoints::notificationsByUser(const std::string& userId) { return std::string("/notifications/by_user/") + seg(userId); }
std::string Endpoints::notification(const std::string& notificationId) { return std::string("/notifications/") + seg(notificationId); }
std::string Endpoints::notificationsByReference(const std::string& referenceId) { return std::string("/notifications/by_reference/") + seg(referenceId); }
std::string Endpoints::publicHandle(const std::string& handle) { return std::string("/public/handles/") + seg(handle); }
std::string Endpoints::publicHandlePreview(const std::string& handle) { return std::string("/public/handles/") + seg(handle) + "/preview"; }
std::string Endpoints::publicHandleResolve(const std::string& handle) { return std::string("/public/handles/") + seg(handle) + "/resolve"; }
std::string Endpoints::publicHandleAvailability(const std::string& handle) { return std::string("/public/handles/") + seg(handle) + "/availability"; }
std::string Endpoints::publicShortCase(const std::string& shortCode) { return std::string("/public/c/") + seg(shortCode); }
std::string Endpoints::publicShareLanding(const std::string& shortCode) { return std::string("/public/share/c/") + seg(shortCode); }
std::string Endpoints::spaceJoin(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId) + "/join"; }
std::string Endpoints::spaceLeave(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId) + "/leave"; }
std::string Endpoints::spaceJoinRequests(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId) + "/join_requests"; }
std::string Endpoints::spaceJoinRequest(const std::string& spaceId, const std::string& requestId) { return std::string("/spaces/") + seg(spaceId) + "/join_requests/" + seg(requestId); }
std::string Endpoints::spaceInvites(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId) + "/invites"; }
std::string Endpoints::spaceInvitesBatch(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId) + "/invites/batch"; }
std::string Endpoints::spaceSubspaces(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId) + "/subspaces"; }
std::string Endpoints::spacePhoto(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId) + "/photo"; }
std::string Endpoints::spaceHandle(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId) + "/handle"; }
std::string Endpoints::spacePolls(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId) + "/polls"; }
std::string Endpoints::spacePoll(const std::string& spaceId, const std::string& pollId) { return std::string("/spaces/") + seg(spaceId) + "/polls/" + seg(pollId); }
std::string Endpoints::spacePollVote(const std::string& spaceId, const std::string& pollId) { return std::string("/spaces/") + seg(spaceId) + "/polls/" + seg(pollId) + "/vote"; }
std::string Endpoints::spacePollClose(const std::string& spaceId, const std::string& pollId) { return std::string("/spaces/") + seg(spaceId) + "/polls/" + seg(pollId) + "/close"; }
std::string Endpoints::spacePortfolio(const std::string& spaceId, const std::string& memberId) { return std::string("/api/spaces/") + seg(spaceId) + "/members/" + seg(memberId) + "/portfolio"; }
std::string Endpoints::space(const std::string& spaceId) { return std::string("/spaces/") + seg(spaceId); }
std::string Endpoints::spaceMembers(const std::string& spaceId) { return std::string("/api/spaces/") + seg(spaceId) + "/members"; }
std::string Endpoints::spaceMember(const std::string& spaceId, const std::string& userId) { return std::string("/api/spaces/") + seg(spaceId) + "/members/" + seg(userId); }
std::string Endpoints::spaceOwner(const std::string& spaceId) { return std::string("/api/spaces/") + seg(spaceId) + "/owner"; }
std::string Endpoints::spaceMembership(const std::string& spaceId, const std::string& userId) { return std::string("/api/spaces/") + seg(spaceId) + "/membership/" + seg(userId); }
std::string Endpoints::userSpaces(const std::string& userId) { return std::string("/users/") + seg(userId) + "/spaces"; }
std::string Endpoints::inviteAccept(const std::string& inviteId) { return std::string("/invites/") + seg(inviteId) + "/accept"; }
std::string Endpoints::inviteResend(const std::string& inviteId) { return std::string("/invites/") + seg(inviteId) + "/resend"; }
std::string Endpoints::publicInviteById(const std::string& inviteId) { return std::string("/public/invites/") + seg(inviteId); }
std::string Endpoints::publicInviteVerification(const std::string& inviteId) { return std::string("/public/invites/") + seg(inviteId) + "/verification"; }
std::string Endpoints::publicInviteVerificationConfirm(const std::string& inviteId) { return std::string("/public/invites/") + seg(inviteId) + "/verification/confirm"; }
std::string Endpoints::postableSpaces(const std::string& postableId) { return std::string("/postables/") + seg(postableId) + "/spaces"; }
std::string Endpoints::postableSpace(const std::string& postableId, const std::string& spaceId) { return std::string("/postables/") + seg(postableId) + "/spaces/" + seg(spaceId); }
std::string Endpoints::userRecordById(const std::string& userId) { return std::string("/users/") + seg(userId); }
std::string Endpoints::userMemberships(const std::string& userId) { return std::string("/api/users/") + seg(userId) + "/memberships"; }
std::string Endpoints::userMembershipById(const std::string& userId, const std::string& membershipId) { return std::string("/api/users/") + seg(userId) + "/memberships/by-id/" + seg(membershipId); }
std::string Endpoints::userFacultyMemberships(const std::string& userId) { return std::string("/api/users/") + seg(userId) + "/memberships/faculty"; }
std::string Endpoints::userMembershipTransition(const std::string& userId) { return std::string("/api/users/") + seg(userId) + "/memberships/transition"; }
std::string Endpoints::organizationMembersById(const std::string& organizationId) { return std::string("/organizations/members/by_org/") + seg(organizationId); }
std::string Endpoints::connectAccept(const std::string& requesterId) { return std::string("/follows/connect/") + seg(requesterId) + "/accept"; }
std::string Endpoints::meBlockById(const std::string& id) { return std::string("/users/me/blocks/") + seg(id); }
std::string Endpoints::meSessionById(const std::string& sessionId) { return std::string("/sso/me/sessions/") + seg(sessionId); }
std::string Endpoints::connectedAppById(const std::string& clientId) { return std::string("/users/me/connected-apps/") + seg(clientId); }
std::string Endpoints::watermarkApproval(const std::string& watermarkId) { return std::string("/watermarks/") + seg(watermarkId) + "/approval"; }
std::string Endpoints::watermarkById(const std::string& watermarkId) { return std::string("/watermarks/") + seg(watermarkId); }
std::string Endpoints::cdtStagesByCode(const std::string& code) { return std::string("/cdt-codes/") + seg(code) + "/stages"; }
std::string Endpoints::roadmapVote(const std::string& itemId) { return std::string("/roadmap/") + seg(itemId) + "/vote"; }
std::string Endpoints::aiToolExecute(const std::string& toolId) { return std::string("/ai/tools/") + seg(toolId) + "/execute"; }
std::string Endpoints::aiToolPreview(const std::string& toolId) { return std::string("/ai/tools/") + seg(toolId) + "/preview"; }
std::string Endpoints::aiPlanById(const std::string& planId) { return std::string("/ai/plans/") + seg(planId); }
std::string Endpoints::chatRoomComposite(const std::string& chatId, const std::vector<std::string>& include) {
    std::string path = "/chat/chat_rooms/" + seg(chatId);
    if (include.empty()) return path;
    path += "?include=";
    for (std::size_t i = 0; i < include.size(); ++i) {
        if (i) path += ',';
        path += platform::encodeUriComponent(include[i]);
    }
    return path;
}

std::string Endpoints::aiPlanCancel(const std::string& planId) { return aiPlanById(planId) + "/cancel"; }
std::string Endpoints::aiPlanResume(const std::string& planId) { return aiPlanById(planId) + "/resume"; }
std::string Endpoints::aiPlanAdvance(const std::string& planId) { return aiPlanById(planId) + "/advance"; }

std::string Endpoints::publicProfileLinkOn(const std::string& app, const std::string& handle) {
    return app + "/@" + seg(handle);
}

std::string Endpoints::publicSpaceLinkOn(const std::string& app, const std::optional<std::string>& handle,
                                         const std::string& spaceId) {
    if (handle) {
        gchar* stripped = g_strstrip(g_strdup(handle->c_str()));
        gchar* lowered = g_utf8_validate(stripped, -1, nullptr) ? g_utf8_strdown(stripped, -1) : g_ascii_strdown(stripped, -1);
        std::string h = lowered;
        g_free(lowered);
        g_free(stripped);
        if (!h.empty()) return app + "/@" + seg(h);
    }
    return app + "/space/" + seg(spaceId);
}

std::string Endpoints::publicCaseUuidLinkOn(const std::string& app, const std::string& caseId) {
    return app + "/case/" + seg(caseId);
}

std::string Endpoints::publicCaseShortLinkOn(const std::string& app, const std::string& shortCode) {
    return app + "/c/" + seg(shortCode);
}

std::string Endpoints::publicProfileLink(const std::string& handle) { return publicProfileLinkOn(appBaseUrl(), handle); }
std::string Endpoints::publicSpaceLink(const std::optional<std::string>& handle, const std::string& spaceId) {
    return publicSpaceLinkOn(appBaseUrl(), handle, spaceId);
}
std::string Endpoints::publicCaseUuidLink(const std::string& caseId) { return publicCaseUuidLinkOn(appBaseUrl(), caseId); }
std::string Endpoints::publicCaseShortLink(const std::string& shortCode) {
    return publicCaseShortLinkOn(appBaseUrl(), shortCode);
}

}  // namespace quorvane
