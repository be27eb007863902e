#pragma once
// The organizations area: the organizations the backend knows and the
// members' memberships in them. Organizations come from three places: the
// owners of the seeded spaces (the spaces area's store part), the practices
// (the practices area's) and this area's own: a DSO whose regional group
// has two locations (three levels; the locations have no coordinates, the
// group and the DSO do), a professional organization, a dental school per
// seeded school the spaces do not already own (University of Michigan is a
// space owner), and the TX practice where Priya Natarajan is a locum beside
// the two Lone Star Smiles. Any member reads the list and one organization;
// a member reads all of their own memberships and, of another member, only
// those shown on the profile.
//
// This area's store holds every membership of every type (practice, school,
// residency, DSO, society): the membership routes are served here, and the
// practices, NPI and faculty areas add theirs through the functions below.
// A member writes only their own. Ids come from names
// (demoId("organization", "gulf-coast-dental")).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/areas/practices/practices_api.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/clock.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct StoredOrganizationRecord {
    std::string id;
    std::string name;
    std::string type;  // an organization type's wire text
    std::optional<std::string> parentId{};
    std::string address1{};
    std::optional<std::string> city{};
    std::optional<std::string> state{};
    std::string postalCode{};
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    std::optional<std::string> externalId{};
    std::optional<std::string> externalType{};
    std::optional<std::string> website{};
    // Listed after every other source (the filler that makes the list long).
    bool listedLast = false;
};

struct StoredOrganizationMembership {
    std::string id;
    std::string memberId;
    std::string organizationId;
    std::string roleType;
    // "active", "pending", "invited", "suspended" or "inactive".
    std::string status = "active";
    bool isCurrent = true;
    bool isPrimary = false;
    std::optional<std::string> title{};
    std::optional<std::string> department{};
    std::optional<std::string> startDate{};
    std::optional<std::string> endDate{};
    // Others see a membership only while it is shown on the profile.
    bool displayOnProfile = true;
    nlohmann::ordered_json customFields = nlohmann::ordered_json::object();
    // A relationship with one of the practices area's practices: owner,
    // partner, associate, employee, past_employee or interested_in (the
    // role, kept beside it, is what the lists read). None for the others.
    std::optional<std::string> relationshipType{};
    // Where a practice membership applies: single_location, all_locations
    // or selected_locations (then the ids of those locations).
    std::string membershipScope = "single_location";
    std::vector<std::string> selectedLocationIds{};
};

// An organization's own choice to show its full address publicly.
struct StoredAddressSetting {
    std::string organizationId;
    bool addressPublic = false;
};

struct OrganizationStore {
    RecordedList<StoredOrganizationRecord> organizations;
    RecordedList<StoredOrganizationMembership> memberships;
    RecordedList<StoredAddressSetting> addressSettings;

    void recordChangesIn(UndoLog& undo) {
        organizations.recordChangesIn(undo);
        memberships.recordChangesIn(undo);
        addressSettings.recordChangesIn(undo);
    }
};

// One of the 13 wire texts of a member's role ("program_director").
bool isOrganizationRoleText(std::string_view text);
// The practice relationship a role stands for (owner, partner and associate
// are their own; every other role is an employee's).
std::string practiceRelationOfRole(const std::string& role);
// The role a practice relationship reads as in the lists.
std::string roleOfPracticeRelation(const std::string& relation);

// The snake_case organization record of a space owner, also carrying the
// keys the space pages read first: type, externalId, externalType, address.
nlohmann::ordered_json organizationRecord(const StoredOrganization& organization);
// The camelCase record of a membership of any type, as every membership
// route answers with it: with its organization's id, name and type, and a
// practice relationship's scope, locations and relationship.
nlohmann::ordered_json membershipRecord(Store& store, const StoredOrganizationMembership& membership);
// Whether `id` is an organization of any source (a space owner, this
// area's own, a practice).
bool isKnownOrganization(Store& store, const std::string& id);
// Where membership `id` sits in this area's store.
std::optional<std::size_t> membershipPlace(const OrganizationStore& store, const std::string& id);
// A new membership `membership` (its id, member, organization and role
// set), the keys of `body` then applied as a change applies them: 201 with
// its record, or the refusal naming the field, and nothing kept. At a
// practice of the practices area it is a practice relationship.
ApiReply addMembership(Store& store, StoredOrganizationMembership membership, const nlohmann::ordered_json& body);
// A practice relationship made by the practices area's own writes (a
// practice created or linked, an NPI import), already checked there.
void addPracticeRelationship(Store& store, StoredOrganizationMembership membership);

class OrganizationsApi : public Area {
public:
    explicit OrganizationsApi(AreaContext& context);
    std::string name() const override { return "organizations"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

    void addRoleResolvers(AccessGate& gate) override;

private:
    ApiReply list(const ApiRequest& request) const;
    ApiReply one(const ApiRequest& request) const;
    ApiReply memberships(const ApiRequest& request) const;
    ApiReply membersOf(const ApiRequest& request) const;
    ApiReply setAddressPublic(const ApiRequest& request);
    // The member's own memberships: a new one, a change, a role change that
    // ends one and starts the next, an ending or a deletion.
    ApiReply addOwnMembership(const ApiRequest& request);
    ApiReply changeOwnMembership(const ApiRequest& request);
    ApiReply transitionRole(const ApiRequest& request);
    ApiReply removeMembership(const ApiRequest& request);
    // The member's own membership :mid (or the body's id), or the refusal:
    // 403 for another member's, 404 for an unknown one.
    std::optional<std::size_t> ownMembership(const std::string& id, const std::string& member, ApiReply& refusal) const;
    // The viewer's roles in an organization: those of a current, active
    // membership there, of either store.
    std::vector<std::string> rolesOf(const std::string& organizationId, const std::string& member) const;
    // The record with the viewer's right to change its address visibility.
    nlohmann::ordered_json forViewer(nlohmann::ordered_json organization, const std::string& member) const;
    // Every organization, in the order the list answers with.
    std::vector<nlohmann::ordered_json> all() const;
    std::optional<nlohmann::ordered_json> find(const std::string& id) const;

    Store& stores_;
    OrganizationStore& store_;
    const SpaceStore& spaces_;
    const PracticeStore& practices_;
    const MemberStore& members_;
    Clock clock_;
};

}  // namespace quorvane::devserver
