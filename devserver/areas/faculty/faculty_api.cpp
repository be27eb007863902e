#include "devserver/areas/faculty/faculty_api.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "devserver/server/access.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kTextMax = 200;
constexpr std::array<const char*, 8> kMembershipFields = {"title",     "department", "isPrimary",        "isCurrent",
                                                          "startDate", "endDate",    "clinicalLocations", "roleType"};

// A role's wire text, when given; the refusal naming `key` for anything else.
std::optional<ApiReply> readRole(const Json& body, const char* key, std::optional<std::string>& out) {
    auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (!it->is_string() || !isOrganizationRoleText(it->get<std::string>()))
        return invalidField(key, std::string(key) + " must be one of the organization roles.");
    out = it->get<std::string>();
    return std::nullopt;
}

// "YYYY-MM-DD", alone or leading an ISO-8601 time.
bool isoDate(const std::string& text) {
    if (text.size() < 10 || text.size() > 40) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return text.size() == 10 || text[10] == 'T';
}

// A text field of `body`: absent (nothing), null (clear) or text. The
// refusal naming it for anything else.
std::optional<ApiReply> readText(const Json& body, const char* key, bool date, std::optional<std::optional<std::string>>& out) {
    auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (it->is_null()) {
        out = std::optional<std::string>();
        return std::nullopt;
    }
    if (!it->is_string() || it->get<std::string>().size() > kTextMax)
        return invalidField(key, std::string(key) + " must be text or null.");
    std::string text = it->get<std::string>();
    if (date) {
        if (!isoDate(text)) return invalidField(key, std::string(key) + " must be a date, YYYY-MM-DD.");
        text.resize(10);
    }
    out = std::optional<std::string>(std::move(text));
    return std::nullopt;
}

std::optional<ApiReply> readFlag(const Json& body, const char* key, std::optional<bool>& out) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_boolean()) return invalidField(key, std::string(key) + " must be true or false.");
    out = it->get<bool>();
    return std::nullopt;
}

std::optional<std::size_t> placeOf(const OrganizationStore& organizations, const std::string& id) {
    for (std::size_t i = 0; i < organizations.memberships.size(); ++i)
        if (organizations.memberships[i].id == id) return i;
    return std::nullopt;
}

Json organizationOf(const OrganizationStore& organizations, const SpaceStore* spaces, const std::string& id) {
    for (const auto& o : organizations.organizations)
        if (o.id == id) return Json{{"name", o.name}, {"organization_type", o.type}};
    if (spaces)
        for (const auto& o : spaces->organizations)
            if (o.id == id) return Json{{"name", o.name}, {"organization_type", o.externalType}};
    return Json::object();
}

}  // namespace

FacultyApi::FacultyApi(AreaContext& context)
    : store_(context.store.part<FacultyStore>()),
      organizations_(context.store.part<OrganizationStore>()),
      spaces_(context.store.part<SpaceStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

void FacultyApi::addRoleResolvers(AccessGate& gate) {
    // The member a membership of the organizations area belongs to holds it.
    gate.addRoleResolver("organization membership",
                         [this](std::string_view id, std::string_view member) -> std::optional<std::vector<std::string>> {
                             auto place = placeOf(organizations_, std::string(id));
                             if (!place) return std::nullopt;
                             if (organizations_.memberships[*place].memberId != member) return std::vector<std::string>{};
                             return std::vector<std::string>{"holder"};
                         });
}

void FacultyApi::addRoutes(Router& router) {
    router.add("POST", "/api/users/:id/memberships/faculty", Access::memberInPath("id"),
               [this](ApiRequest& r) { return add(r); });
    router.add("DELETE", "/organizations/memberships/:mid",
               Access::roleIn("organization membership", "mid", {"holder"}), [this](ApiRequest& r) { return remove(r); });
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
    auto school = body->find("dentalSchoolId");
    if (school == body->end() || !school->is_string())
        return invalidField("dentalSchoolId", "dentalSchoolId must be a dental school's id.");
    const std::optional<std::string> organization = schoolOrganization(school->get<std::string>());
    if (!organization) return invalidField("dentalSchoolId", "dentalSchoolId must be a known dental school.");
    auto title = body->find("title");
    if (title == body->end() || !title->is_string() || title->get<std::string>().empty() ||
        title->get<std::string>().size() > kTextMax)
        return invalidField("title", "title must be text.");
    std::optional<bool> primary, current;
    std::optional<std::optional<std::string>> department, start, end;
    for (auto refusal : {readFlag(*body, "isPrimary", primary), readFlag(*body, "isCurrent", current),
                         readText(*body, "department", false, department), readText(*body, "startDate", true, start),
                         readText(*body, "endDate", true, end)})
        if (refusal) return *refusal;
    StoredOrganizationMembership m{"faculty-membership-" + std::to_string(store_.nextId.get()), request.memberId,
                                   *organization, "faculty"};
    store_.nextId.edit()++;
    m.title = title->get<std::string>();
    m.isPrimary = primary.value_or(false);
    m.isCurrent = current.value_or(true);
    if (department) m.department = *department;
    if (start) m.startDate = *start;
    if (end) m.endDate = *end;
    organizations_.memberships.push_back(m);
    return jsonReply(Json{{"success", true}, {"data", organizationMembershipRecord(m, organizationOf(organizations_, &spaces_, m.organizationId))}},
                     201);
}

ApiReply FacultyApi::remove(const ApiRequest& request) {
    auto place = placeOf(organizations_, request.param("mid"));
    if (!place) return notFound("No such membership.");
    const auto hard = request.queryValue("hard_delete");
    if (hard && *hard != "true" && *hard != "false") return invalidField("hard_delete", "hard_delete must be true or false.");
    if (hard == std::optional<std::string>("true")) {
        organizations_.memberships.erase(*place);
        return jsonReply(Json{{"success", true}, {"deleted", true}});
    }
    StoredOrganizationMembership& m = organizations_.memberships.edit(*place);
    m.isCurrent = false;
    if (!m.endDate) m.endDate = utcTimestamp(clock_()).substr(0, 10);
    return jsonReply(Json{{"success", true}, {"deleted", false}, {"data", organizationMembershipRecord(m, organizationOf(organizations_, &spaces_, m.organizationId))}});
}

bool namesMembershipFields(const Json& body) {
    for (const char* key : kMembershipFields)
        if (body.contains(key)) return true;
    return false;
}

namespace {

// The keys given of `body` applied to the membership at `place`; only the
// member's own, and at most one of them primary.
ApiReply changeOrganizationMembership(Store& store, std::size_t place, const Json& body, int successStatus) {
    auto& organizations = store.part<OrganizationStore>();
    std::optional<bool> primary, current, shown, apart;
    std::optional<std::optional<std::string>> title, department, start, end;
    std::optional<std::string> role;
    for (auto refusal : {readRole(body, "roleType", role), readFlag(body, "isPrimary", primary),
                         readFlag(body, "isCurrent", current), readFlag(body, "displayOnProfile", shown),
                         readFlag(body, "timelineShowSeparately", apart), readText(body, "title", false, title),
                         readText(body, "department", false, department), readText(body, "startDate", true, start),
                         readText(body, "endDate", true, end)})
        if (refusal) return *refusal;
    std::optional<Json> clinical;
    if (auto it = body.find("clinicalLocations"); it != body.end()) {
        if (!it->is_null() && !it->is_array()) return invalidField("clinicalLocations", "clinicalLocations must be a list of ids.");
        clinical = Json::array();
        if (it->is_array())
            for (const Json& id : *it) {
                if (!id.is_string() || id.get<std::string>().empty() || id.get<std::string>().size() > kTextMax)
                    return invalidField("clinicalLocations", "clinicalLocations must be a list of ids.");
                if (std::find(clinical->begin(), clinical->end(), id) == clinical->end()) clinical->push_back(id);
            }
    }
    const StoredOrganizationMembership& before = organizations.memberships[place];
    const std::optional<std::string> startAfter = start ? *start : before.startDate;
    const std::optional<std::string> endAfter = end ? *end : before.endDate;
    if (startAfter && endAfter && *endAfter < *startAfter)
        return invalidField("endDate", "endDate must not be before startDate.");
    if (primary == std::optional<bool>(true))
        for (std::size_t i = 0; i < organizations.memberships.size(); ++i)
            if (i != place && organizations.memberships[i].memberId == before.memberId && organizations.memberships[i].isPrimary)
                organizations.memberships.edit(i).isPrimary = false;
    StoredOrganizationMembership& m = organizations.memberships.edit(place);
    if (role) m.roleType = *role;
    if (title) m.title = *title;
    if (department) m.department = *department;
    if (start) m.startDate = *start;
    if (end) m.endDate = *end;
    if (primary) m.isPrimary = *primary;
    if (current) m.isCurrent = *current;
    if (shown) m.displayOnProfile = *shown;
    if (apart) m.customFields["timeline_show_separately"] = *apart;
    if (clinical) m.customFields["clinical_locations"] = *clinical;
    Json out = organizationMembershipRecord(m, organizationOf(organizations, &store.part<SpaceStore>(), m.organizationId));
    const Json* stored = m.customFields.contains("timeline_show_separately") ? &m.customFields["timeline_show_separately"] : nullptr;
    out["timelineShowSeparately"] = stored && stored->is_boolean() && stored->get<bool>();
    return jsonReply(Json{{"success", true}, {"data", std::move(out)}}, successStatus);
}

bool knownOrganization(Store& store, const std::string& id) {
    for (const auto& o : store.part<OrganizationStore>().organizations)
        if (o.id == id) return true;
    for (const auto& o : store.part<SpaceStore>().organizations)
        if (o.id == id) return true;
    return false;
}

}  // namespace

std::optional<ApiReply> updateOrganizationMembership(Store& store, const ApiRequest& request,
                                                     const Json& body) {
    auto& organizations = store.part<OrganizationStore>();
    auto place = placeOf(organizations, request.param("mid"));
    if (!place) return std::nullopt;
    if (organizations.memberships[*place].memberId != request.param("id")) return forbidden("That membership is not yours.");
    return changeOrganizationMembership(store, *place, body, 200);
}

std::optional<ApiReply> addOrganizationMembership(Store& store, const ApiRequest& request, const Json& body) {
    auto org = body.find("organizationId");
    if (org == body.end() || !org->is_string() || !knownOrganization(store, org->get<std::string>())) return std::nullopt;
    std::optional<std::string> role;
    if (auto refusal = readRole(body, "roleType", role)) return *refusal;
    if (!role) return invalidField("roleType", "roleType must be one of the organization roles.");
    auto& organizations = store.part<OrganizationStore>();
    const std::string member = request.param("id");
    std::string id;
    for (std::size_t n = organizations.memberships.size() + 1; id.empty() || placeOf(organizations, id); ++n)
        id = demoId("organization-membership", member + "-" + org->get<std::string>() + "-" + std::to_string(n));
    organizations.memberships.push_back({id, member, org->get<std::string>(), *role});
    ApiReply reply = changeOrganizationMembership(store, organizations.memberships.size() - 1, body, 201);
    if (reply.status != 201) organizations.memberships.erase(organizations.memberships.size() - 1);
    return reply;
}

}  // namespace quorvane::devserver
