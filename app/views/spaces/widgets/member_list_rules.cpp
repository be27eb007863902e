#include "app/views/spaces/widgets/member_list_rules.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "app/models/enums/invite_faculty_title.h"
#include "app/models/enums/job_position.h"
#include "app/models/user/user_model.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

bool memberRulesNonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

bool memberRulesStartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    const std::string lowText = text::toLower(text);
    const std::string lowPrefix = text::toLower(prefix);
    return lowText.compare(0, lowPrefix.size(), lowPrefix) == 0;
}

}  // namespace

std::string_view memberRoleActionLabel(MemberRoleAction action) {
    switch (action) {
        case MemberRoleAction::makeAdmin: return "Make admin";
        case MemberRoleAction::removeAdmin: return "Remove admin";
        case MemberRoleAction::removeFromSpace: return "Remove from space";
    }
    return {};
}

std::optional<std::string_view> memberRoleActionRole(MemberRoleAction action) {
    switch (action) {
        case MemberRoleAction::makeAdmin: return "admin";
        case MemberRoleAction::removeAdmin: return "member";
        case MemberRoleAction::removeFromSpace: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<EnrichedSpaceMember> sortMembersForDisplay(const std::vector<EnrichedSpaceMember>& rows) {
    struct Keyed {
        int rank;
        std::string name;
        std::size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& rel = rows[i].spaceRelationship;
        std::optional<std::string_view> title;
        if (rel && rel->title) title = *rel->title;
        keys.push_back({InviteFacultyTitle::rankFor(title), text::toLower(rows[i].effectiveDisplayName()), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.name < b.name;
    });
    std::vector<EnrichedSpaceMember> out;
    out.reserve(rows.size());
    for (const Keyed& k : keys) out.push_back(rows[k.index]);
    return out;
}

std::vector<MemberRoleAction> memberRoleActionsFor(const std::string& role, const std::string& userId,
                                                   const SpaceModel& space, bool ancestorAdmin,
                                                   const std::optional<std::string>& signedInUserId) {
    if (!signedInUserId || signedInUserId->empty()) return {};
    if (userId == *signedInUserId) return {};
    if (role == "owner") return {};
    if (userId == space.ownerId) return {};
    if (role == "admin") {
        if (space.canAssignAdmins()) return {MemberRoleAction::removeAdmin, MemberRoleAction::removeFromSpace};
        return {};
    }
    if (!space.canManageSpace() && !ancestorAdmin) return {};
    // A role the app does not know is never changed from here, only removed.
    if (!SpaceRole::tryFromString(role)) return {MemberRoleAction::removeFromSpace};
    return {MemberRoleAction::makeAdmin, MemberRoleAction::removeFromSpace};
}

bool isAncestorSpaceAdmin(const SpaceModel& space, const std::vector<SpaceModel>& viewerSpaces) {
    std::map<std::string, const SpaceModel*> byId;
    for (const SpaceModel& s : viewerSpaces) byId.emplace(s.id, &s);
    std::optional<std::string> next = space.parentSpaceId;
    for (int step = 0; step < 2 && next; ++step) {
        auto found = byId.find(*next);
        if (found == byId.end()) return false;
        const SpaceModel& ancestor = *found->second;
        if (ancestor.currentUserRole &&
            (*ancestor.currentUserRole == SpaceRole::owner || *ancestor.currentUserRole == SpaceRole::admin))
            return true;
        next = ancestor.parentSpaceId;
    }
    return false;
}

bool memberHasOwnName(const EnrichedSpaceMember& m) {
    return memberRulesNonEmpty(m.preferredFirstName) || memberRulesNonEmpty(m.firstName) ||
           memberRulesNonEmpty(m.displayName);
}

MemberRowIdentity memberRowIdentity(const EnrichedSpaceMember& member, const std::optional<UserModel>& looked) {
    MemberRowIdentity id;
    id.photoUrl = member.photoUrl;
    id.initials = member.initials();
    if (memberHasOwnName(member)) {
        id.name = member.displayNameWithCredential();
        id.position = member.jobPosition;
        return id;
    }
    if (!looked) {
        id.name = "Member: " + member.userId;
        return id;
    }
    id.name = looked->displayName();
    id.position = looked->jobPos;
    if (!memberRulesNonEmpty(id.photoUrl)) id.photo = looked->photo;
    if (id.initials == "?") {
        std::string letters;
        for (const auto& part : {looked->firstName, looked->lastName}) {
            if (!part) continue;
            const std::string t = text::trim(*part);
            if (!t.empty()) letters += text::toUpper(text::firstGrapheme(t));
        }
        if (!letters.empty()) id.initials = letters;
    }
    return id;
}

MemberRoleLine memberRoleLine(const std::string& role, const std::string& userId, bool organizationOwned,
                              const std::optional<std::string>& setupAdminOwnerId) {
    std::optional<SpaceRole> parsed = SpaceRole::tryFromString(role);
    // Text the app has no role for is shown as sent and changes nothing.
    if (!parsed) return {text::toUpper(role), MemberRoleTone::member};
    if (organizationOwned && *parsed == SpaceRole::owner) parsed = SpaceRole::admin;
    if (*parsed == SpaceRole::owner && setupAdminOwnerId && *setupAdminOwnerId == userId)
        return {"SETUP ADMIN", MemberRoleTone::setupAdmin};
    MemberRoleTone tone = MemberRoleTone::member;
    switch (*parsed) {
        case SpaceRole::owner: tone = MemberRoleTone::owner; break;
        case SpaceRole::admin: tone = MemberRoleTone::admin; break;
        case SpaceRole::member: tone = MemberRoleTone::member; break;
        case SpaceRole::viewer: tone = MemberRoleTone::viewer; break;
    }
    return {text::toUpper(parsed->wire()), tone};
}

std::string withoutTitlePrefix(const std::string& label, const std::optional<std::string>& title) {
    if (!title) return label;
    const std::string t = text::trim(*title);
    if (t.empty()) return label;
    const std::string l = text::trim(label);
    if (l.size() < t.size() || !memberRulesStartsWithIgnoringCase(l, t)) return label;
    const std::string rest = text::trim(std::string_view(l).substr(t.size()));
    if (rest.empty()) return {};
    static constexpr std::string_view kDot = "\u00b7";
    if (rest.compare(0, kDot.size(), kDot) == 0) return text::trim(std::string_view(rest).substr(kDot.size()));
    return label;
}

std::string memberSecondaryLine(const EnrichedSpaceMember& member, const std::optional<std::string>& position,
                                bool organizationOwned) {
    const bool hasPosition = memberRulesNonEmpty(position);
    const std::optional<JobPosition> parsed =
        hasPosition ? JobPosition::tryParse(std::string_view(*position)) : std::optional<JobPosition>{};
    std::optional<std::string> title;
    if (member.spaceRelationship) title = member.spaceRelationship->title;

    std::string type;
    if (member.spaceRelationship) {
        type = withoutTitlePrefix(member.spaceRelationship->label, title);
    } else if (parsed) {
        type = std::string(parsed->label());
    } else {
        const std::string role = text::toLower(text::trim(member.role));
        if (organizationOwned && (role == "owner" || role == "admin")) type = "Admin";
        else type = role == "owner" ? "Owner" : "Member";
    }

    std::string specialty;
    if (parsed) {
        const std::string label(parsed->label());
        const std::string low = text::toLower(label);
        const bool sameAsType = low == text::toLower(text::trim(type));
        const bool sameAsTitle = title && low == text::toLower(text::trim(*title));
        if (!sameAsType && !sameAsTitle) specialty = label;
    }
    if (type.empty()) return specialty;
    if (!specialty.empty()) return type + " \u00b7 " + specialty;
    return type;
}

std::string memberRemoveConfirmBody(const std::string& name, const std::string& spaceName) {
    return name + " will lose access to " + spaceName +
           ". Their cases, submissions, grades, and feedback are kept, and they can rejoin with a new invite.";
}

}  // namespace quorvane
