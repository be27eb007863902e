#pragma once
// The faculty area: a member's own faculty affiliations at dental schools,
// added as memberships of the organizations area (which changes, ends and
// deletes them with every other membership). A member adds only their own;
// another member's id answers 403. The seeds are the organizations area's:
// Helen Brooks is current faculty at Michigan, Rafael Ortiz is flagged as
// faculty with no faculty affiliation at all.
#include <cstdint>
#include <optional>
#include <string>

#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/area.h"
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
    void addRoutes(Router& router) override;

private:
    ApiReply add(const ApiRequest& request);
    // The school organization of a dental school directory id, or none.
    std::optional<std::string> schoolOrganization(const std::string& dentalSchoolId) const;

    Store& stores_;
    FacultyStore& store_;
    const OrganizationStore& organizations_;
    const SpaceStore& spaces_;
};

}  // namespace quorvane::devserver
