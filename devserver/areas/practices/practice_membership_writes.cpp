// The member's own practice memberships: a new one, a change of its role,
// dates, current flag, scope or organization, and a role change that ends
// one membership and starts the next in one transaction.
#include <algorithm>
#include <array>
#include <cctype>

#include "devserver/areas/faculty/faculty_api.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kTitleMax = 200;
constexpr std::array<const char*, 3> kScopeValues = {"single_location", "all_locations", "selected_locations"};

template <std::size_t N>
bool listed(const std::array<const char*, N>& list, const std::string& value) {
    return std::any_of(list.begin(), list.end(), [&](const char* v) { return value == v; });
}

// "YYYY-MM-DD", alone or leading an ISO-8601 time.
bool calendarDate(const std::string& text) {
    if (text.size() < 10 || text.size() > 40) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return text.size() == 10 || text[10] == 'T';
}

// Absent: nothing; null: cleared (only where `nullable`); else a date kept as "YYYY-MM-DD".
std::optional<ApiReply> readDate(const Json& body, const char* key, bool nullable,
                                 std::optional<std::optional<std::string>>& out) {
    auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (it->is_null() && nullable) {
        out = std::optional<std::string>();
        return std::nullopt;
    }
    if (!it->is_string() || !calendarDate(it->get<std::string>()))
        return invalidField(key, std::string(key) + " must be a date, YYYY-MM-DD.");
    out = std::optional<std::string>(it->get<std::string>().substr(0, 10));
    return std::nullopt;
}

std::optional<ApiReply> readRole(const Json& body, const char* key, std::optional<std::string>& out) {
    auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (!it->is_string() || !isOrganizationRoleText(it->get<std::string>()))
        return invalidField(key, std::string(key) + " must be one of the organization roles.");
    out = it->get<std::string>();
    return std::nullopt;
}

std::optional<ApiReply> readBool(const Json& body, const char* key, std::optional<bool>& out) {
    auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (!it->is_boolean()) return invalidField(key, std::string(key) + " must be true or false.");
    out = it->get<bool>();
    return std::nullopt;
}

// The relationship a role stands for while current; a past one stays past.
std::string relationOfRole(const std::string& role) {
    return role == "owner" || role == "partner" || role == "associate" ? role : "employee";
}

void setRole(PracticeMembership& m, const std::string& role) {
    m.relationshipType = relationOfRole(role);
    m.roleType = m.relationshipType == role ? std::nullopt : std::optional<std::string>(role);
}

std::optional<std::size_t> ownMembership(const PracticeStore& store, const std::string& id, const std::string& member,
                                         bool& foreign) {
    foreign = false;
    for (std::size_t i = 0; i < store.memberships.size(); ++i)
        if (store.memberships[i].id == id) {
            if (store.memberships[i].memberId == member) return i;
            foreign = true;
        }
    return std::nullopt;
}

}  // namespace

ApiReply PracticesApi::updateMembershipFields(std::size_t place, const Json& body) {
    std::optional<std::string> role;
    std::optional<bool> current;
    std::optional<std::optional<std::string>> start, end;
    for (auto refusal : {readRole(body, "roleType", role), readBool(body, "isCurrent", current),
                         readDate(body, "startDate", false, start), readDate(body, "endDate", true, end)})
        if (refusal) return *refusal;
    std::optional<std::string> scope;
    if (auto it = body.find("membershipScope"); it != body.end()) {
        if (!it->is_string() || !listed(kScopeValues, it->get<std::string>()))
            return invalidField("membershipScope",
                                "membershipScope must be single_location, all_locations or selected_locations.");
        scope = it->get<std::string>();
    }
    std::vector<std::string> ids;
    if (auto list = body.find("selectedLocationIds"); list != body.end() && !list->is_null()) {
        if (!list->is_array()) return invalidField("selectedLocationIds", "selectedLocationIds must be a list of practice ids.");
        for (const Json& id : *list) {
            if (!id.is_string() || !store_.practice(id.get<std::string>()))
                return invalidField("selectedLocationIds", "Each selected location must be a known practice id.");
            if (std::find(ids.begin(), ids.end(), id.get<std::string>()) == ids.end()) ids.push_back(id.get<std::string>());
        }
    }
    if (scope == "selected_locations" && ids.empty())
        return invalidField("selectedLocationIds", "Choose at least one location.");
    std::optional<std::string> organization;
    if (auto org = body.find("organizationId"); org != body.end() && !org->is_null()) {
        if (!org->is_string() || !store_.practice(org->get<std::string>()))
            return invalidField("organizationId", "organizationId must be a known practice id.");
        organization = org->get<std::string>();
    }
    const PracticeMembership& before = store_.memberships[place];
    const std::optional<std::string> startAfter = start ? *start : before.startDate;
    const std::optional<std::string> endAfter = end ? *end : before.endDate;
    if (startAfter && endAfter && *endAfter < *startAfter)
        return invalidField("endDate", "endDate must not be before startDate.");
    PracticeMembership& m = store_.memberships.edit(place);
    if (role) setRole(m, *role);
    if (current) {
        m.isCurrent = *current;
        if (*current && m.relationshipType == "past_employee") m.relationshipType = "employee";
    }
    if (start) m.startDate = *start;
    if (end) m.endDate = *end;
    if (scope) {
        m.membershipScope = *scope;
        m.selectedLocationIds = *scope == "selected_locations" ? ids : std::vector<std::string>{};
    }
    if (organization) m.practiceId = *organization;
    return jsonReply(Json{{"success", true}, {"data", practiceMembershipJson(store_, m)}});
}

ApiReply PracticesApi::addMembership(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto org = body->find("organizationId");
    if (org != body->end() && org->is_string() && !store_.practice(org->get<std::string>()))
        if (auto reply = addOrganizationMembership(stores_, request, *body)) return std::move(*reply);
    if (org == body->end() || !org->is_string() || !store_.practice(org->get<std::string>()))
        return invalidField("organizationId", "organizationId must be a known organization id.");
    std::optional<std::string> role;
    if (auto refusal = readRole(*body, "roleType", role)) return *refusal;
    if (!role) return invalidField("roleType", "roleType must be one of the organization roles.");
    PracticeMembership m;
    const std::string member = request.param("id");
    m.memberId = member;
    m.practiceId = org->get<std::string>();
    setRole(m, *role);
    m.id = demoId("practice-relationship", member + "-" + m.practiceId + "-" + std::to_string(store_.memberships.size() + 1));
    store_.memberships.push_back(m);
    auto reply = updateMembershipFields(store_.memberships.size() - 1, *body);
    if (reply.status != 200) store_.memberships.erase(store_.memberships.size() - 1);
    else reply.status = 201;
    return reply;
}

ApiReply PracticesApi::transitionRole(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto current = body->find("currentMembershipId");
    if (current == body->end() || !current->is_string())
        return invalidField("currentMembershipId", "currentMembershipId must be a membership id.");
    bool foreign = false;
    auto place = ownMembership(store_, current->get<std::string>(), request.param("id"), foreign);
    if (foreign) return forbidden("That membership is not yours.");
    if (!place) return notFound("No such membership.");
    std::optional<std::string> role;
    std::optional<std::optional<std::string>> end, start;
    std::optional<bool> primary;
    for (auto refusal : {readRole(*body, "newRoleType", role), readDate(*body, "endDate", false, end),
                         readDate(*body, "newStartDate", false, start), readBool(*body, "keepAsPrimary", primary)})
        if (refusal) return *refusal;
    if (!role) return invalidField("newRoleType", "newRoleType must be one of the organization roles.");
    if (!end || !*end) return invalidField("endDate", "endDate must be a date, YYYY-MM-DD.");
    if (!start || !*start) return invalidField("newStartDate", "newStartDate must be a date, YYYY-MM-DD.");
    if (**start < **end) return invalidField("newStartDate", "newStartDate must not be before endDate.");
    std::optional<std::string> title;
    if (auto t = body->find("newTitle"); t != body->end() && !t->is_null()) {
        if (!t->is_string() || t->get<std::string>().size() > kTitleMax)
            return invalidField("newTitle", "newTitle must be text of at most 200 characters.");
        title = t->get<std::string>();
    }
    const PracticeMembership old = store_.memberships[*place];
    if (old.startDate && **end < *old.startDate)
        return invalidField("endDate", "endDate must not be before the role's start.");
    PracticeMembership& previous = store_.memberships.edit(*place);
    previous.isCurrent = false;
    previous.endDate = **end;
    PracticeMembership next = old;
    next.id = demoId("practice-relationship", old.id + "-" + std::to_string(store_.memberships.size() + 1));
    setRole(next, *role);
    next.isCurrent = true;
    next.startDate = **start;
    next.endDate.reset();
    next.title = title;
    store_.memberships.push_back(next);
    const PracticeMembership& ended = store_.memberships[*place];
    const std::string endedRole = practiceMembershipJson(store_, ended).value("roleType", "");
    const std::string nextRole = practiceMembershipJson(store_, next).value("roleType", "");
    return jsonReply(Json{{"success", true},
                          {"data",
                           {{"previousMembership",
                             {{"id", ended.id}, {"roleType", endedRole}, {"ended", true}, {"endDate", **end}}},
                            {"newMembership",
                             {{"id", next.id},
                              {"organizationId", next.practiceId},
                              {"roleType", nextRole},
                              {"title", next.title ? Json(*next.title) : Json(nullptr)},
                              {"startDate", **start},
                              {"isPrimary", primary.value_or(false)},
                              {"roleSequence", nullptr}}}}}},
                     201);
}

}  // namespace quorvane::devserver
