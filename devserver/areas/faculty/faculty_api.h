#pragma once
// The faculty area: a member's own faculty affiliations at dental schools,
// kept among the organizations area's memberships so that a member's
// membership list shows them. A member adds, changes and ends only their
// own; another member's id or membership answers 403, an unknown
// membership 404. Ending an affiliation makes it a past one (its end date
// today unless it has one); `hard_delete=true` deletes it. The seeds are
// the organizations area's: Helen Brooks is current faculty at Michigan,
// Rafael Ortiz is flagged as faculty with no faculty affiliation at all.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/area.h"
#include "devserver/server/clock.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {

struct FacultyStore {
    RecordedValue<std::int64_t> nextId{1};
    void recordChangesIn(UndoLog& undo) { nextId.recordChangesIn(undo); }
};

class FacultyApi : public Area {
public:
    explicit FacultyApi(AreaContext& context);
    std::string name() const override { return "faculty"; }
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;

private:
    ApiReply add(const ApiRequest& request);
    ApiReply remove(const ApiRequest& request);
    // The school organization of a dental school directory id, or none.
    std::optional<std::string> schoolOrganization(const std::string& dentalSchoolId) const;

    FacultyStore& store_;
    OrganizationStore& organizations_;
    const SpaceStore& spaces_;
    Clock clock_;
};

// Whether a membership change names a field of the membership itself
// (title, department, dates, current, primary, clinical locations).
bool namesMembershipFields(const nlohmann::ordered_json& body);
// That change, to one of the organizations area's memberships: only the
// keys given, null clearing a text; none when :mid is not one of them.
std::optional<ApiReply> updateOrganizationMembership(Store& store, const ApiRequest& request,
                                                     const nlohmann::ordered_json& body);
// A new membership of member :id at an organization that is no practice
// (a school, a residency, a DSO, a society): 201 with it, a 400 naming the
// field; none when `organizationId` is no such organization.
std::optional<ApiReply> addOrganizationMembership(Store& store, const ApiRequest& request,
                                                  const nlohmann::ordered_json& body);

}  // namespace quorvane::devserver
