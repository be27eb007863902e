#pragma once
// The rules of a space's page: which body a viewer gets, which tabs the
// member view has, what the join panels say, and who may leave.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"

namespace quorvane {

// The member view rather than the non-member view.
bool showsSpaceContent(const SpaceModel& space, const std::optional<std::string>& viewerId);
// A missing space: a 404 answer, or any error whose text says "status: 404".
bool isSpaceNotFoundError(const std::exception_ptr& error);
bool spaceModelSaysCanManage(const SpaceModel& space);
bool isDentalSchoolSpace(const SpaceModel& space);

enum class SpaceDetailTab { posts, assignments, students, members };
std::vector<SpaceDetailTab> spaceDetailTabs(const SpaceModel& space);
std::string spaceDetailTabLabel(SpaceDetailTab tab);

// The viewer may leave by themselves: a member, not the owner, not of a school.
bool canSelfLeave(const SpaceModel& space, const std::string& viewerId);

bool nonMemberCanRequestToJoin(const SpaceModel& space);
std::string nonMemberLockedTitle(const SpaceModel& space);
std::string nonMemberLockedBody(const SpaceModel& space);
// The open panel's button.
std::string openJoinLabel(const SpaceModel& space, bool requestPending);
// The locked panel's request button.
std::string requestJoinLabel(bool requestPending, bool requestInFlight);
// The non-member view shows the description under the panel.
bool nonMemberShowsDescription(const SpaceModel& space);

inline constexpr const char* kRequestSentMessage = "Request sent. You'll be notified when an admin responds.";
inline constexpr const char* kJoinFailedMessage = "Could not join the space. Please try again.";
inline constexpr const char* kRequestFailedMessage = "Could not send the request. Please try again.";
inline constexpr std::size_t kJoinRequestMessageMax = 280;
std::string leaveSpaceConfirmBody(const std::string& spaceName);

}  // namespace quorvane
