#pragma once
// The spaces area: the spaces with their members, roles and join requests,
// their subspaces (courses of a school, practice locations), Discover, the
// member lists, ownership and a student's portfolio. Rights come from the
// token alone: managers (owner or admin of the space or of its parent, or
// a platform administrator) edit and keep members; taking an admin role
// away and handing ownership on are the owner's; creating spaces and
// changing templates are the platform administrators'. Other areas ask the
// store part who may read a space's posts ("space" read rule and roles).
#include "devserver/server/area.h"
#include "devserver/server/router.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/areas/invites/invite_store.h"
#include "devserver/areas/spaces/space_store.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

class SpacesApi : public Area {
public:
    // "generated-space-members": the size of a generated space, for the
    // member list's benchmark (0, the default: no such space).
    static std::vector<AreaSetting> settings();
    static constexpr int kMaxGeneratedMembers = 20000;
    // The seeded course with a long member list, and its student's portfolio.
    static constexpr int kLargeCourseSize = 60;
    static constexpr int kLargePortfolioSize = 45;

    explicit SpacesApi(AreaContext& context);
    std::string name() const override { return "spaces"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;

private:
    ApiReply mySpaces(const ApiRequest& request) const;
    ApiReply memberSpaces(const ApiRequest& request) const;
    ApiReply discover(const ApiRequest& request) const;
    ApiReply one(const ApiRequest& request) const;
    ApiReply create(const ApiRequest& request);
    ApiReply update(const ApiRequest& request);
    ApiReply join(const ApiRequest& request);
    ApiReply leave(const ApiRequest& request);
    ApiReply joinRequests(const ApiRequest& request) const;
    ApiReply askToJoin(const ApiRequest& request);
    ApiReply resolveRequest(const ApiRequest& request);
    ApiReply subspaces(const ApiRequest& request) const;
    ApiReply createSubspace(const ApiRequest& request);
    ApiReply setPhoto(const ApiRequest& request);
    ApiReply clearPhoto(const ApiRequest& request);
    ApiReply setHandle(const ApiRequest& request);
    ApiReply members(const ApiRequest& request) const;
    ApiReply addMember(const ApiRequest& request);
    ApiReply changeRole(const ApiRequest& request);
    ApiReply removeMember(const ApiRequest& request);
    ApiReply transferOwnership(const ApiRequest& request);
    ApiReply membership(const ApiRequest& request) const;
    ApiReply portfolio(const ApiRequest& request) const;

    // The space as `viewer` sees it: the viewer's role and rights computed,
    // members inline only when asked and readable to the viewer.
    nlohmann::ordered_json recordFor(const StoredSpace& space, const std::string& viewer, bool withMembers) const;
    bool listedTo(const StoredSpace& space, const std::string& viewer) const;
    // An invitation waits for the member: an entry a manager made, or a
    // pending invitation to the member's e-mail address.
    bool invitedTo(const StoredSpace& space, const std::string& memberId) const;
    bool hasPendingRequest(const std::string& spaceId, const std::string& memberId) const;
    // Adds the member, or makes an inactive entry active again.
    void admit(std::size_t place, const std::string& memberId, const std::string& role, const std::string& by);
    std::string nextId(const std::string& kind);
    // The UCSF school with a course of 60 (most of them roster entries
    // without accounts) and a student's 45 course cases.
    void seedLargeCourse();
    void seedGeneratedSpace();

    Store& store_;
    SpaceStore& spaces_;
    const MemberStore& members_;
    PostStore& posts_;
    const InviteStore& invites_;
    Clock clock_;
    int generatedMembers_ = 0;
};

// The stable id of a seeded space ("endo-forum").
std::string demoSpaceId(std::string_view name);

// The id of the generated space (there only with "generated-space-members").
inline std::string generatedSpaceId() { return demoSpaceId("generated-members"); }

// The id of roster entry `n` of a seeded space (no account behind it).
std::string rosterPersonId(std::string_view space, int n);

// A roster of `count` distinct names, the same at every start; `seed`
// shifts where the names begin.
std::vector<RosterPerson> rosterNames(int count, int seed);

}  // namespace quorvane::devserver
