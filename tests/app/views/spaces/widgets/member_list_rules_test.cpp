// The member list's rules as tables: display order, the secondary line's
// member type and specialty (title prefixes included), the role line of an
// organization-owned space, the naming fallbacks, the offered role actions
// and the two-step ancestor check.
#include <gtest/gtest.h>

#include "app/models/user/user_model.h"
#include "app/views/spaces/widgets/member_list_rules.h"
#include "app/views/spaces/widgets/simple_member_list.h"

namespace quorvane {
namespace {

EnrichedSpaceMember named(const std::string& id, const std::string& display, std::optional<std::string> title = {}) {
    EnrichedSpaceMember m;
    m.userId = id;
    m.displayName = display;
    if (title) m.spaceRelationship = SpaceRelationship{"faculty", title, *title};
    return m;
}

std::vector<std::string> idsOf(const std::vector<EnrichedSpaceMember>& rows) {
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.userId);
    return ids;
}

TEST(MemberListOrder, TitleRankThenNameIgnoringCaseThenServerOrder) {
    const std::vector<EnrichedSpaceMember> rows{
        named("none-b", "Bea"),           named("free", "Zed", "Visiting Lecturer"),
        named("none-a", "anna"),          named("dean", "Yves", "Dean"),
        named("same-1", "Cora Lee"),      named("same-2", "cora lee"),
        named("prof", "Xia", "Professor"), named("dean-2", "Abe", "dean")};
    const auto sorted = SimpleMemberList::sortedForDisplay(rows);
    EXPECT_EQ(idsOf(sorted), (std::vector<std::string>{"dean-2", "dean", "prof", "free", "none-a", "none-b", "same-1",
                                                       "same-2"}));
    // The input stays as it was.
    EXPECT_EQ(rows.front().userId, "none-b");
}

TEST(MemberListSecondaryLine, MemberTypeAndSpecialtyCases) {
    struct Case {
        const char* what;
        std::optional<SpaceRelationship> relationship;
        std::optional<std::string> position;
        std::string role;
        bool orgOwned;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"title prefix and dot", SpaceRelationship{"faculty", "Dean", "Dean · Orthodontics"}, {}, "admin", false,
         "Orthodontics"},
        {"label is the title", SpaceRelationship{"faculty", "Dean", "Dean"}, {}, "admin", false, ""},
        {"label is the title, position shown", SpaceRelationship{"faculty", "Dean", "Dean"}, "periodontist", "admin",
         false, "Periodontist"},
        {"prefix in other case", SpaceRelationship{"faculty", "dean", "DEAN · Perio"}, {}, "admin", false, "Perio"},
        {"rest without dot keeps label", SpaceRelationship{"faculty", "Dean", "Deanery Office"}, {}, "admin", false,
         "Deanery Office"},
        {"no title keeps label", SpaceRelationship{"student", std::nullopt, "Student · D3"}, {}, "member", false,
         "Student · D3"},
        {"position as type, not repeated", std::nullopt, "orthodontist", "member", false, "Orthodontist"},
        {"position equal to title not repeated", SpaceRelationship{"faculty", "Orthodontist", "Faculty"},
         "orthodontist", "member", false, "Faculty"},
        {"type and specialty", SpaceRelationship{"faculty", "Professor", "Faculty · Professor"}, "endodontist",
         "member", false, "Faculty · Professor · Endodontist"},
        {"other position falls back to role", std::nullopt, "juggler", "member", false, "Member"},
        {"owner", std::nullopt, {}, "owner", false, "Owner"},
        {"org-owned owner reads Admin", std::nullopt, {}, "owner", true, "Admin"},
        {"org-owned admin", std::nullopt, {}, " Admin ", true, "Admin"},
        {"admin elsewhere is Member", std::nullopt, {}, "admin", false, "Member"},
    };
    for (const Case& c : cases) {
        EnrichedSpaceMember m;
        m.userId = "u";
        m.role = c.role;
        m.spaceRelationship = c.relationship;
        EXPECT_EQ(memberSecondaryLine(m, c.position, c.orgOwned), c.expected) << c.what;
    }
}

TEST(MemberListRoleLine, OrganizationOwnedOwnerSetupAdminAndUnknownRoles) {
    struct Case {
        std::string role;
        bool orgOwned;
        std::optional<std::string> setupOwner;
        std::string text;
        MemberRoleTone tone;
    };
    const std::vector<Case> cases{
        {"owner", false, std::nullopt, "OWNER", MemberRoleTone::owner},
        {"owner", false, "u", "SETUP ADMIN", MemberRoleTone::setupAdmin},
        {"owner", false, "someone-else", "OWNER", MemberRoleTone::owner},
        {"owner", true, "u", "ADMIN", MemberRoleTone::admin},
        {"admin", false, std::nullopt, "ADMIN", MemberRoleTone::admin},
        {"member", false, std::nullopt, "MEMBER", MemberRoleTone::member},
        {"viewer", false, std::nullopt, "VIEWER", MemberRoleTone::viewer},
        {"moderator", false, std::nullopt, "MODERATOR", MemberRoleTone::member},
        {"Owner", true, std::nullopt, "OWNER", MemberRoleTone::member},
    };
    for (const Case& c : cases) {
        const MemberRoleLine line = memberRoleLine(c.role, "u", c.orgOwned, c.setupOwner);
        EXPECT_EQ(line.text, c.text) << c.role;
        EXPECT_EQ(line.tone, c.tone) << c.role;
    }
}

TEST(MemberListNaming, OwnNameLookupAndMissingUser) {
    EnrichedSpaceMember own = named("u1", "ana ruiz");
    own.credential = "DDS";
    own.jobPosition = "orthodontist";
    const MemberRowIdentity a = memberRowIdentity(own, std::nullopt);
    EXPECT_EQ(a.name, "Ana Ruiz, DDS");
    EXPECT_EQ(a.position, "orthodontist");

    EnrichedSpaceMember bare;
    bare.userId = "u2";
    EXPECT_FALSE(memberHasOwnName(bare));
    const MemberRowIdentity missing = memberRowIdentity(bare, std::nullopt);
    EXPECT_EQ(missing.name, "Member: u2");
    EXPECT_FALSE(missing.position);

    UserModel user;
    user.id = "u2";
    user.firstName = " bo ";
    user.lastName = "stone";
    user.jobPos = "periodontist";
    const MemberRowIdentity found = memberRowIdentity(bare, user);
    EXPECT_EQ(found.name, user.displayName());
    EXPECT_EQ(found.position, "periodontist");
    EXPECT_EQ(found.initials, "BS");
    user.firstName.reset();
    user.lastName.reset();
    EXPECT_EQ(memberRowIdentity(bare, user).initials, "?");
}

SpaceModel spaceAs(std::optional<SpaceRole> viewerRole, bool platformAdmin = false) {
    SpaceModel s;
    s.id = "s";
    s.name = "Space";
    s.ownerId = "owner";
    s.currentUserRole = viewerRole;
    s.isQuorvaneAdmin = platformAdmin;
    return s;
}

TEST(MemberRoleActions, EachRuleInTurn) {
    using A = MemberRoleAction;
    const std::vector<A> none;
    const std::vector<A> promote{A::makeAdmin, A::removeFromSpace};
    const std::vector<A> demote{A::removeAdmin, A::removeFromSpace};
    struct Case {
        const char* what;
        std::string role;
        std::string userId;
        SpaceModel space;
        bool ancestor;
        std::optional<std::string> viewer;
        std::vector<A> expected;
    };
    const std::vector<Case> cases{
        {"no viewer", "member", "m", spaceAs(SpaceRole::owner), false, std::nullopt, none},
        {"empty viewer", "member", "m", spaceAs(SpaceRole::owner), false, "", none},
        {"self", "member", "me", spaceAs(SpaceRole::owner), false, "me", none},
        {"owner text", "owner", "m", spaceAs(SpaceRole::owner), false, "me", none},
        {"the space's owner id", "admin", "owner", spaceAs(SpaceRole::owner), false, "me", none},
        {"admin by owner", "admin", "m", spaceAs(SpaceRole::owner), false, "me", demote},
        {"admin by platform admin", "admin", "m", spaceAs(std::nullopt, true), false, "me", demote},
        {"admin by admin", "admin", "m", spaceAs(SpaceRole::admin), false, "me", none},
        {"admin by ancestor admin", "admin", "m", spaceAs(std::nullopt), true, "me", none},
        {"member by admin", "member", "m", spaceAs(SpaceRole::admin), false, "me", promote},
        {"member by ancestor admin", "member", "m", spaceAs(std::nullopt), true, "me", promote},
        {"member by member", "member", "m", spaceAs(SpaceRole::member), false, "me", none},
        {"unknown role by owner", "moderator", "m", spaceAs(SpaceRole::owner), false, "me", {A::removeFromSpace}},
        {"unknown role by member", "moderator", "m", spaceAs(SpaceRole::member), false, "me", none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memberRoleActionsFor(c.role, c.userId, c.space, c.ancestor, c.viewer), c.expected) << c.what;
}

SpaceModel node(const std::string& id, std::optional<std::string> parent, std::optional<SpaceRole> role) {
    SpaceModel s;
    s.id = id;
    s.parentSpaceId = std::move(parent);
    s.currentUserRole = role;
    return s;
}

TEST(MemberListAncestor, TwoStepsUpAndNoFurther) {
    const SpaceModel course = node("course", "school", std::nullopt);
    const SpaceModel section = node("section", "course", std::nullopt);
    const SpaceModel lab = node("lab", "section", std::nullopt);
    struct Case {
        const char* what;
        SpaceModel space;
        std::vector<SpaceModel> mine;
        bool expected;
    };
    const std::vector<Case> cases{
        {"no parent", node("top", std::nullopt, std::nullopt), {}, false},
        {"parent admin", course, {node("school", std::nullopt, SpaceRole::admin)}, true},
        {"parent owner", course, {node("school", std::nullopt, SpaceRole::owner)}, true},
        {"parent member only", course, {node("school", std::nullopt, SpaceRole::member)}, false},
        {"parent unknown", course, {}, false},
        {"grand-parent admin", section,
         {node("course", "school", SpaceRole::member), node("school", std::nullopt, SpaceRole::admin)}, true},
        {"missing parent stops", section, {node("school", std::nullopt, SpaceRole::admin)}, false},
        {"three steps is too far", lab,
         {node("section", "course", std::nullopt), node("course", "school", std::nullopt),
          node("school", std::nullopt, SpaceRole::owner)},
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(isAncestorSpaceAdmin(c.space, c.mine), c.expected) << c.what;
}

TEST(MemberRoleMenuTexts, RemovalBody) {
    EXPECT_EQ(MemberRoleMenu::removeConfirmBody("Ana", "Perio Club"),
              "Ana will lose access to Perio Club. Their cases, submissions, grades, and feedback are kept, and they "
              "can rejoin with a new invite.");
}

}  // namespace
}  // namespace quorvane
