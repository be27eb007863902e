#include "devserver/areas/faculty/faculty_api.h"

#include "devserver/server/access.h"

namespace quorvane::devserver {

FacultyApi::FacultyApi(AreaContext& context)
    : stores_(context.store),
      store_(context.store.part<FacultyStore>()),
      organizations_(context.store.part<OrganizationStore>()),
      spaces_(context.store.part<SpaceStore>()) {}

void FacultyApi::addRoutes(Router& router) {
    router.add("POST", "/api/users/:id/memberships/faculty", Access::memberInPath("id"),
               [this](ApiRequest& r) { return add(r); });
}

std::optional<std::string> FacultyApi::schoolOrganization(const std::string& dentalSchoolId) const {
    for (const auto& o : organizations_.organizations)
        if (o.externalType == "dental_school" && o.externalId == dentalSchoolId) return o.id;
    for (const auto& o : spaces_.organizations)
        if (o.externalType == "dental_school" && o.externalId == dentalSchoolId) return o.id;
    return std::nullopt;
}

ApiReply FacultyApi::add(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string school = fields.requiredText("dentalSchoolId", FieldKind::id);
    const std::string title = fields.requiredText("title", FieldKind::title, 200);
    if (!fields.ok()) return fields.refusal();
    const std::optional<std::string> organization = schoolOrganization(school);
    if (!organization) return invalidField("dentalSchoolId", "dentalSchoolId must be a known dental school.");
    // Only the faculty fields of the body; the role is always faculty.
    nlohmann::ordered_json change = nlohmann::ordered_json::object();
    for (const char* key : {"title", "department", "isPrimary", "isCurrent", "startDate", "endDate"})
        if (body->contains(key) && !(*body)[key].is_null()) change[key] = (*body)[key];
    StoredOrganizationMembership m{"faculty-membership-" + std::to_string(store_.nextId.get()), request.param("id"),
                                   *organization, "faculty"};
    ApiReply reply = addMembership(stores_, std::move(m), change);
    if (reply.status == 201) store_.nextId.edit()++;
    return reply;
}

}  // namespace quorvane::devserver
