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
// those shown on the profile. Nothing is written here. Ids come from names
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

// The snake_case organization record of a space owner, also carrying the
// keys the space pages read first: type, externalId, externalType, address.
nlohmann::ordered_json organizationRecord(const StoredOrganization& organization);
// The camelCase membership record of this area's store, with the name and
// type of its organization (a snake_case record, or an empty object).
nlohmann::ordered_json organizationMembershipRecord(const StoredOrganizationMembership& membership,
                                                    const nlohmann::ordered_json& organization);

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
    // The viewer's roles in an organization: those of a current, active
    // membership there, of either store.
    std::vector<std::string> rolesOf(const std::string& organizationId, const std::string& member) const;
    // The record with the viewer's right to change its address visibility.
    nlohmann::ordered_json forViewer(nlohmann::ordered_json organization, const std::string& member) const;
    // Every organization, in the order the list answers with.
    std::vector<nlohmann::ordered_json> all() const;
    std::optional<nlohmann::ordered_json> find(const std::string& id) const;

    OrganizationStore& store_;
    const SpaceStore& spaces_;
    const PracticeStore& practices_;
    const MemberStore& members_;
};

}  // namespace quorvane::devserver
