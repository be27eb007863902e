#pragma once
// What a space's member list shows and offers, without widgets: the order
// of the rows, each row's name, role line and secondary line, and the role
// actions a viewer may take on a member.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "app/models/space/enriched_space_member.h"
#include "app/models/space/space_model.h"

namespace quorvane {

struct UserModel;

enum class MemberRoleAction { makeAdmin, removeAdmin, removeFromSpace };

std::string_view memberRoleActionLabel(MemberRoleAction action);
// The role text the action sends; none for a removal.
std::optional<std::string_view> memberRoleActionRole(MemberRoleAction action);

// A stable sort by faculty-title rank, then the lower-cased display name.
std::vector<EnrichedSpaceMember> sortMembersForDisplay(const std::vector<EnrichedSpaceMember>& rows);

// The actions offered on one member, possibly none.
std::vector<MemberRoleAction> memberRoleActionsFor(const std::string& role, const std::string& userId,
                                                   const SpaceModel& space, bool ancestorAdmin,
                                                   const std::optional<std::string>& signedInUserId);

// Whether the viewer is owner or admin of the space's parent or
// grand-parent, judged from the viewer's own spaces.
bool isAncestorSpaceAdmin(const SpaceModel& space, const std::vector<SpaceModel>& viewerSpaces);

// A member row "has a name" of its own; without one the row looks the user up.
bool memberHasOwnName(const EnrichedSpaceMember& member);

// How the row names the member once the lookup (if any) is known.
struct MemberRowIdentity {
    std::string name;
    std::optional<std::string> position;
    std::optional<std::string> photoUrl;
    // The looked-up user's photo, when the row has no photo of its own.
    std::optional<PhotoModel> photo;
    std::string initials;
};
MemberRowIdentity memberRowIdentity(const EnrichedSpaceMember& member, const std::optional<UserModel>& looked);

enum class MemberRoleTone { owner, setupAdmin, admin, member, viewer };
struct MemberRoleLine {
    std::string text;
    MemberRoleTone tone = MemberRoleTone::member;
};
// A role text that names no role reads in capitals in the member tone.
MemberRoleLine memberRoleLine(const std::string& role, const std::string& userId, bool organizationOwned,
                              const std::optional<std::string>& setupAdminOwnerId);

// The label with the title's prefix taken off ("Dean · Orthodontics" with
// "Dean": "Orthodontics"; "Dean" with "Dean": empty).
std::string withoutTitlePrefix(const std::string& label, const std::optional<std::string>& title);

// The muted line under the name: member type and specialty; empty when
// there is neither.
std::string memberSecondaryLine(const EnrichedSpaceMember& member, const std::optional<std::string>& position,
                                bool organizationOwned);

std::string memberRemoveConfirmBody(const std::string& name, const std::string& spaceName);

}  // namespace quorvane
