#include "app/views/spaces/detail/space_detail_rules.h"

#include <stdexcept>

#include "platform/http/vexo_exception.h"

namespace quorvane {

namespace {

bool ownerOrAdmin(const std::optional<SpaceRole>& role) {
    return role && (*role == SpaceRole::owner || *role == SpaceRole::admin);
}

}  // namespace

bool showsSpaceContent(const SpaceModel& space, const std::optional<std::string>& viewerId) {
    if (space.contentLocked) return false;
    bool member = (viewerId && !viewerId->empty() && space.isSpaceMember(*viewerId)) || space.currentUserRole.has_value();
    if (!member) member = space.isQuorvaneAdmin;
    if (!space.contentReadable) return member;
    if (*space.contentReadable) return member || space.visibility != "public";
    return false;
}

bool isSpaceNotFoundError(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const platform::VexoException& e) {
        return e.statusCode() == 404;
    } catch (const std::exception& e) {
        return std::string(e.what()).find("status: 404") != std::string::npos;
    } catch (...) {
        return false;
    }
}

bool spaceModelSaysCanManage(const SpaceModel& space) {
    return space.isQuorvaneAdmin || ownerOrAdmin(space.currentUserRole);
}

bool isDentalSchoolSpace(const SpaceModel& space) {
    if (space.templateId) return *space.templateId == "dental_school";
    return space.type == SpaceType::dentalSchool;
}

std::vector<SpaceDetailTab> spaceDetailTabs(const SpaceModel& space) {
    const bool school = isDentalSchoolSpace(space);
    const bool students =
        school && space.subspaceKind != SubspaceKind::practiceLocation && ownerOrAdmin(space.currentUserRole);
    const bool assignments = space.subspaceKind == SubspaceKind::course && space.canManageSpace();
    std::vector<SpaceDetailTab> tabs{SpaceDetailTab::posts};
    if (assignments) tabs.push_back(SpaceDetailTab::assignments);
    if (students) tabs.push_back(SpaceDetailTab::students);
    tabs.push_back(SpaceDetailTab::members);
    return tabs;
}

std::string spaceDetailTabLabel(SpaceDetailTab tab) {
    switch (tab) {
        case SpaceDetailTab::posts: return "Posts";
        case SpaceDetailTab::assignments: return "Assignments";
        case SpaceDetailTab::students: return "Students";
        case SpaceDetailTab::members: return "Members";
    }
    return "";
}

bool canSelfLeave(const SpaceModel& space, const std::string& viewerId) {
    if (viewerId.empty() || space.isOwner(viewerId) || !space.isSpaceMember(viewerId)) return false;
    return !isDentalSchoolSpace(space);
}

bool nonMemberCanRequestToJoin(const SpaceModel& space) { return !(space.isPrivate && space.visibility == "private"); }

std::string nonMemberLockedTitle(const SpaceModel& space) {
    if (!space.isPrivate) return "Members only";
    if (space.visibility == "private") return "This is a private space";
    return "Membership is approved by the organizers";
}

std::string nonMemberLockedBody(const SpaceModel& space) {
    if (!space.isPrivate) return "Request to join and an admin will review.";
    if (space.visibility == "private") return "You need an invite to join.";
    return "Send a request and an organizer will review it.";
}

std::string openJoinLabel(const SpaceModel& space, bool requestPending) {
    if (requestPending) return "Request pending";
    if (space.subspaceKind == SubspaceKind::course) return "Request to Join";
    return "Join Space";
}

std::string requestJoinLabel(bool requestPending, bool requestInFlight) {
    if (requestPending) return "Request pending";
    if (requestInFlight) return "Sending\u2026";
    return "Request to Join";
}

bool nonMemberShowsDescription(const SpaceModel& space) {
    const auto first = space.description.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    return space.visibility == "public" || !space.isPrivate;
}

std::string leaveSpaceConfirmBody(const std::string& spaceName) {
    return "You'll no longer see " + spaceName + "'s cases and posts. You can rejoin from Discover at any time.";
}

}  // namespace quorvane
