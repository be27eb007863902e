// Every membership write of every type: a new membership, a change of its
// fields, a role change that ends one membership and starts the next in one
// transaction, an ending and a deletion. Only the member's own.
#include <algorithm>
#include <array>
#include <cctype>

#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMembershipTextMax = 200;
constexpr std::size_t kMembershipLocationsMax = 100;
constexpr std::array<const char*, 3> kMembershipScopes = {"single_location", "all_locations", "selected_locations"};

// "YYYY-MM-DD", alone or leading an ISO-8601 time.
bool membershipCalendarDate(const std::string& text) {
    if (text.size() < 10 || text.size() > 40) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return text.size() == 10 || text[10] == 'T';
}

// What a body says of one optional field: not sent, sent as null (clear it)
// or a value.
template <class T>
using Sent = std::optional<std::optional<T>>;

// A text or date field read through `fields`, telling null apart from
// absent; a date is kept as "YYYY-MM-DD". The fault names the field.
Sent<std::string> sentText(BodyFields& fields, const char* key, bool date, std::optional<ApiReply>& fault) {
    const Json& body = fields.value();
    auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (it->is_null()) return std::optional<std::string>();
    std::optional<std::string> text = fields.text(key, FieldKind::title, kMembershipTextMax);
    if (!text) return std::nullopt;
    if (date) {
        if (!membershipCalendarDate(*text)) {
            if (!fault) fault = invalidField(key, std::string(key) + " must be a date, YYYY-MM-DD.");
            return std::nullopt;
        }
        text->resize(10);
    }
    return std::optional<std::string>(std::move(*text));
}

std::optional<std::string> sentRole(BodyFields& fields, const char* key, std::optional<ApiReply>& fault) {
    std::optional<std::string> role = fields.text(key, FieldKind::id);
    if (role && !isOrganizationRoleText(*role)) {
        if (!fault) fault = invalidField(key, std::string(key) + " must be one of the organization roles.");
        return std::nullopt;
    }
    if (!role && fields.value().contains(key) && fields.value()[key].is_null() && !fault)
        fault = invalidField(key, std::string(key) + " must be one of the organization roles.");
    return role;
}

// The location lists of a change, deduplicated in order; each a known
// organization when `known` is set.
std::optional<std::vector<std::string>> sentLocations(Store& store, BodyFields& fields, const char* key, bool known,
                                                      std::optional<ApiReply>& fault) {
    std::optional<std::vector<std::string>> ids = fields.texts(key, kMembershipLocationsMax, FieldKind::id);
    if (!ids) return std::nullopt;
    std::vector<std::string> out;
    for (const std::string& id : *ids) {
        if (id.empty() || (known && !isKnownOrganization(store, id))) {
            if (!fault) fault = invalidField(key, std::string(key) + " must list known location ids.");
            return std::nullopt;
        }
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
}

void setMembershipRole(StoredOrganizationMembership& m, const std::string& role) {
    m.roleType = role;
    if (m.relationshipType) m.relationshipType = practiceRelationOfRole(role);
}

// The keys given of `body` applied to the membership at `place`: only those
// keys change, null clears a text, a date or the clinical locations, and at
// most one membership of the member is primary.
ApiReply changeMembershipAt(Store& store, std::size_t place, const Json& body, int successStatus) {
    auto& organizations = store.part<OrganizationStore>();
    BodyFields fields(body);
    std::optional<ApiReply> fault;
    const std::optional<std::string> role = sentRole(fields, "roleType", fault);
    const Sent<std::string> title = sentText(fields, "title", false, fault);
    const Sent<std::string> department = sentText(fields, "department", false, fault);
    const Sent<std::string> start = sentText(fields, "startDate", true, fault);
    const Sent<std::string> end = sentText(fields, "endDate", true, fault);
    const std::optional<bool> primary = fields.flag("isPrimary");
    const std::optional<bool> current = fields.flag("isCurrent");
    const std::optional<bool> shown = fields.flag("displayOnProfile");
    const std::optional<bool> apart = fields.flag("timelineShowSeparately");
    const std::optional<std::string> scope = fields.text("membershipScope", FieldKind::id);
    const std::optional<std::vector<std::string>> selected =
        sentLocations(store, fields, "selectedLocationIds", true, fault);
    const std::optional<std::vector<std::string>> clinical =
        sentLocations(store, fields, "clinicalLocations", false, fault);
    const std::optional<std::string> organization = fields.text("organizationId", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    if (fault) return *fault;
    if (scope && std::find(kMembershipScopes.begin(), kMembershipScopes.end(), *scope) == kMembershipScopes.end())
        return invalidField("membershipScope",
                            "membershipScope must be single_location, all_locations or selected_locations.");
    if (scope == std::optional<std::string>("selected_locations") && (!selected || selected->empty()))
        return invalidField("selectedLocationIds", "Choose at least one location.");
    if (organization && !isKnownOrganization(store, *organization))
        return invalidField("organizationId", "organizationId must be a known organization id.");
    const StoredOrganizationMembership& before = organizations.memberships[place];
    const std::optional<std::string> startAfter = start ? *start : before.startDate;
    const std::optional<std::string> endAfter = end ? *end : before.endDate;
    if (startAfter && endAfter && *endAfter < *startAfter)
        return invalidField("endDate", "endDate must not be before startDate.");
    if (primary == std::optional<bool>(true))
        for (std::size_t i = 0; i < organizations.memberships.size(); ++i)
            if (i != place && organizations.memberships[i].memberId == before.memberId &&
                organizations.memberships[i].isPrimary)
                organizations.memberships.edit(i).isPrimary = false;
    StoredOrganizationMembership& m = organizations.memberships.edit(place);
    if (role) setMembershipRole(m, *role);
    if (title) m.title = *title;
    if (department) m.department = *department;
    if (start) m.startDate = *start;
    if (end) m.endDate = *end;
    if (primary) m.isPrimary = *primary;
    if (current) {
        m.isCurrent = *current;
        // A past employee who is current again is an employee.
        if (*current && m.relationshipType == std::optional<std::string>("past_employee")) m.relationshipType = "employee";
    }
    if (shown) m.displayOnProfile = *shown;
    if (apart) m.customFields["timeline_show_separately"] = *apart;
    if (body.contains("clinicalLocations")) m.customFields["clinical_locations"] = clinical.value_or(std::vector<std::string>{});
    if (scope) {
        m.membershipScope = *scope;
        m.selectedLocationIds = *scope == "selected_locations" ? *selected : std::vector<std::string>{};
        if (!m.relationshipType) m.customFields["membership_scope"] = *scope;
    }
    if (organization) m.organizationId = *organization;
    Json out = membershipRecord(store, m);
    const Json* separately =
        m.customFields.contains("timeline_show_separately") ? &m.customFields["timeline_show_separately"] : nullptr;
    out["timelineShowSeparately"] = separately && separately->is_boolean() && separately->get<bool>();
    return jsonReply(Json{{"success", true}, {"data", std::move(out)}}, successStatus);
}

}  // namespace

std::string practiceRelationOfRole(const std::string& role) {
    return role == "owner" || role == "partner" || role == "associate" ? role : "employee";
}

std::string roleOfPracticeRelation(const std::string& relation) {
    if (relation == "past_employee") return "associate";
    if (relation == "employee") return "member";
    if (relation == "interested_in") return "guest";
    return relation;
}

std::optional<std::size_t> membershipPlace(const OrganizationStore& store, const std::string& id) {
    for (std::size_t i = 0; i < store.memberships.size(); ++i)
        if (store.memberships[i].id == id) return i;
    return std::nullopt;
}

ApiReply addMembership(Store& store, StoredOrganizationMembership membership, const Json& body) {
    auto& organizations = store.part<OrganizationStore>();
    if (store.part<PracticeStore>().practice(membership.organizationId))
        membership.relationshipType = practiceRelationOfRole(membership.roleType);
    organizations.memberships.push_back(std::move(membership));
    ApiReply reply = changeMembershipAt(store, organizations.memberships.size() - 1, body, 201);
    if (reply.status != 201) organizations.memberships.erase(organizations.memberships.size() - 1);
    return reply;
}

void addPracticeRelationship(Store& store, StoredOrganizationMembership membership) {
    if (!membership.relationshipType) membership.relationshipType = practiceRelationOfRole(membership.roleType);
    store.part<OrganizationStore>().memberships.push_back(std::move(membership));
}

std::optional<std::size_t> OrganizationsApi::ownMembership(const std::string& id, const std::string& member,
                                                           ApiReply& refusal) const {
    auto place = membershipPlace(store_, id);
    if (!place) {
        refusal = notFound("No such membership.");
        return std::nullopt;
    }
    if (store_.memberships[*place].memberId != member) {
        refusal = forbidden("That membership is not yours.");
        return std::nullopt;
    }
    return place;
}

ApiReply OrganizationsApi::addOwnMembership(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    std::optional<ApiReply> fault;
    const std::string organization = fields.requiredText("organizationId", FieldKind::id);
    const std::optional<std::string> role = sentRole(fields, "roleType", fault);
    if (!fields.ok()) return fields.refusal();
    if (!isKnownOrganization(stores_, organization))
        return invalidField("organizationId", "organizationId must be a known organization id.");
    if (fault) return *fault;
    if (!role) return invalidField("roleType", "roleType must be one of the organization roles.");
    const std::string member = request.param("id");
    std::string id;
    for (std::size_t n = store_.memberships.size() + 1; id.empty() || membershipPlace(store_, id); ++n)
        id = demoId("organization-membership", member + "-" + organization + "-" + std::to_string(n));
    return addMembership(stores_, StoredOrganizationMembership{id, member, organization, *role}, *body);
}

ApiReply OrganizationsApi::changeOwnMembership(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto place = ownMembership(request.param("mid"), request.param("id"), error);
    if (!place) return error;
    return changeMembershipAt(stores_, *place, *body, 200);
}

ApiReply OrganizationsApi::transitionRole(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    std::optional<ApiReply> fault;
    const std::string currentId = fields.requiredText("currentMembershipId", FieldKind::id);
    const std::optional<std::string> role = sentRole(fields, "newRoleType", fault);
    const Sent<std::string> end = sentText(fields, "endDate", true, fault);
    const Sent<std::string> start = sentText(fields, "newStartDate", true, fault);
    const Sent<std::string> title = sentText(fields, "newTitle", false, fault);
    const std::optional<bool> keepPrimary = fields.flag("keepAsPrimary");
    if (!fields.ok()) return fields.refusal();
    auto place = ownMembership(currentId, request.param("id"), error);
    if (!place) return error;
    if (fault) return *fault;
    if (!role) return invalidField("newRoleType", "newRoleType must be one of the organization roles.");
    // Without dates the role ends today and the next one starts then.
    const std::string endDate = end && *end ? **end : utcTimestamp(clock_()).substr(0, 10);
    const std::string startDate = start && *start ? **start : endDate;
    if (startDate < endDate) return invalidField("newStartDate", "newStartDate must not be before endDate.");
    const StoredOrganizationMembership old = store_.memberships[*place];
    if (old.startDate && endDate < *old.startDate)
        return invalidField("endDate", "endDate must not be before the role's start.");
    const bool primary = keepPrimary.value_or(false) && old.isPrimary;
    StoredOrganizationMembership& previous = store_.memberships.edit(*place);
    previous.isCurrent = false;
    previous.endDate = endDate;
    if (primary) previous.isPrimary = false;
    StoredOrganizationMembership next = old;
    for (std::size_t n = store_.memberships.size() + 1; next.id == old.id || membershipPlace(store_, next.id); ++n)
        next.id = demoId("organization-membership", old.id + "-" + std::to_string(n));
    next.roleType = *role;
    if (next.relationshipType) next.relationshipType = practiceRelationOfRole(*role);
    next.isCurrent = true;
    next.isPrimary = primary;
    next.startDate = startDate;
    next.endDate.reset();
    next.title = title ? *title : std::nullopt;
    store_.memberships.push_back(next);
    const StoredOrganizationMembership& ended = store_.memberships[*place];
    const Json nextRecord = membershipRecord(stores_, next);
    return jsonReply(Json{{"success", true},
                          {"data",
                           {{"previousMembership",
                             {{"id", ended.id}, {"roleType", ended.roleType}, {"ended", true}, {"endDate", endDate}}},
                            {"newMembership",
                             {{"id", next.id},
                              {"organizationId", next.organizationId},
                              {"roleType", nextRecord["roleType"]},
                              {"title", next.title ? Json(*next.title) : Json(nullptr)},
                              {"startDate", startDate},
                              {"isPrimary", next.isPrimary},
                              {"roleSequence", nullptr}}}}}},
                     201);
}

ApiReply OrganizationsApi::removeMembership(const ApiRequest& request) {
    ApiReply error;
    auto place = ownMembership(request.param("mid"), request.memberId, error);
    if (!place) return error;
    const auto hard = request.queryValue("hard_delete");
    if (hard && *hard != "true" && *hard != "false") return invalidField("hard_delete", "hard_delete must be true or false.");
    if (hard == std::optional<std::string>("true")) {
        store_.memberships.erase(*place);
        return jsonReply(Json{{"success", true}, {"deleted", true}});
    }
    StoredOrganizationMembership& m = store_.memberships.edit(*place);
    m.isCurrent = false;
    if (!m.endDate) m.endDate = utcTimestamp(clock_()).substr(0, 10);
    return jsonReply(Json{{"success", true}, {"deleted", false}, {"data", membershipRecord(stores_, m)}});
}

}  // namespace quorvane::devserver
