#include "app/services/npi/npi_link_status_service.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/http/vexo.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

const Json* linkValue(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> linkText(const Json& object, const char* key) {
    const Json* v = linkValue(object, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) throw std::invalid_argument(key);
    return v->get<std::string>();
}

bool linkFlag(const Json& object, const char* key, bool fallback) {
    const Json* v = linkValue(object, key);
    if (!v) return fallback;
    if (!v->is_boolean()) throw std::invalid_argument(key);
    return v->get<bool>();
}

const Json& linkObject(const Json& v) {
    if (!v.is_object()) throw std::invalid_argument("object");
    return v;
}

Json textOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

std::vector<EnrichedNPILocation> allNew(const std::vector<UserLocationModel>& sent) {
    std::vector<EnrichedNPILocation> out;
    out.reserve(sent.size());
    for (const auto& l : sent) out.push_back(EnrichedNPILocation::asNew(l));
    return out;
}

}  // namespace

ExistingMembershipInfo ExistingMembershipInfo::fromJson(const Json& json) {
    linkObject(json);
    ExistingMembershipInfo m;
    m.membershipId = linkText(json, "membership_id").value_or("");
    m.roleType = linkText(json, "role_type").value_or("member");
    m.isCurrent = linkFlag(json, "is_current", true);
    m.isPrimary = linkFlag(json, "is_primary", false);
    if (auto start = linkText(json, "start_date")) m.startDate = platform::DateTime::parse(*start);
    m.title = linkText(json, "title");
    return m;
}

ExistingPracticeInfo ExistingPracticeInfo::fromJson(const Json& json) {
    linkObject(json);
    ExistingPracticeInfo p;
    p.practiceId = linkText(json, "practice_id").value_or("");
    p.practiceName = linkText(json, "practice_name").value_or("");
    p.organizationId = linkText(json, "organization_id").value_or("");
    p.addressLine1 = linkText(json, "address_line1");
    p.city = linkText(json, "city");
    p.state = linkText(json, "state");
    return p;
}

EnrichedNPILocation EnrichedNPILocation::asNew(UserLocationModel location) {
    EnrichedNPILocation e;
    e.location = std::move(location);
    return e;
}

EnrichedNPILocation EnrichedNPILocation::fromApiResponse(const Json& answer, UserLocationModel location) {
    linkObject(answer);
    EnrichedNPILocation e;
    e.location = std::move(location);
    e.isAlreadyLinked = linkFlag(answer, "is_already_linked", false);
    e.matchType = linkText(answer, "match_type");
    e.matchConfidence = linkText(answer, "match_confidence");
    if (const Json* p = linkValue(answer, "existing_practice")) e.existingPractice = ExistingPracticeInfo::fromJson(*p);
    if (const Json* m = linkValue(answer, "existing_membership"))
        e.existingMembership = ExistingMembershipInfo::fromJson(*m);
    if (const Json* list = linkValue(answer, "existing_memberships")) {
        if (!list->is_array()) throw std::invalid_argument("existing_memberships");
        for (const Json& m : *list) e.existingMemberships.push_back(ExistingMembershipInfo::fromJson(m));
    }
    return e;
}

std::string formatRoleType(const std::string& roleType) {
    std::string out;
    bool start = true;
    for (char c : roleType) {
        if (c == '_') {
            out += ' ';
            start = true;
            continue;
        }
        out += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        start = false;
    }
    return out;
}

std::optional<std::string> EnrichedNPILocation::existingRoleDisplay() const {
    auto one = [](const ExistingMembershipInfo& m) {
        return std::string(m.isCurrent ? "Current" : "Previous") + " " + formatRoleType(m.roleType);
    };
    if (existingMemberships.size() == 1) return one(existingMemberships.front());
    if (existingMemberships.size() >= 2) {
        std::string out = std::to_string(existingMemberships.size()) + " positions: ";
        for (std::size_t i = 0; i < existingMemberships.size(); ++i)
            out += (i ? ", " : "") + formatRoleType(existingMemberships[i].roleType);
        return out;
    }
    if (existingMembership) return one(*existingMembership);
    return std::nullopt;
}

NPILinkStatusService::NPILinkStatusService(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

std::vector<EnrichedNPILocation> NPILinkStatusService::readAnswer(const Json* answer, int status,
                                                                  const std::vector<UserLocationModel>& sent) {
    try {
        if ((status != 200 && status != 201) || answer == nullptr || !answer->is_object()) return allNew(sent);
        const Json* success = linkValue(*answer, "success");
        const Json* data = linkValue(*answer, "data");
        if (!success || !success->is_boolean() || !success->get<bool>() || !data) return allNew(sent);
        const Json& locations = linkObject(*data).at("locations");
        if (!locations.is_array() || locations.size() > sent.size()) return allNew(sent);
        std::vector<EnrichedNPILocation> out;
        out.reserve(sent.size());
        for (std::size_t i = 0; i < locations.size(); ++i)
            out.push_back(EnrichedNPILocation::fromApiResponse(locations[i], sent[i]));
        // A short answer leaves the rest unlinked rather than out of the import.
        for (std::size_t i = locations.size(); i < sent.size(); ++i)
            out.push_back(EnrichedNPILocation::asNew(sent[i]));
        return out;
    } catch (...) {
        return allNew(sent);
    }
}

platform::Future<std::vector<EnrichedNPILocation>> NPILinkStatusService::checkLinkedStatus(
    std::vector<UserLocationModel> locations) {
    if (locations.empty()) co_return std::vector<EnrichedNPILocation>{};
    Json list = Json::array();
    for (const auto& l : locations) {
        list.push_back(Json{{"practice_name", textOrNull(l.practiceName)},
                            {"address_line1", textOrNull(l.addressLine1)},
                            {"address_line2", textOrNull(l.addressLine2)},
                            {"city", l.city},
                            {"state", l.state},
                            {"postal_code", textOrNull(l.postalCode)},
                            {"country", l.country},
                            {"google_place_id", textOrNull(l.googlePlaceId)},
                            {"phone", textOrNull(l.practicePhone)}});
    }
    std::optional<platform::Response> response;
    try {
        auto pending = api_->post("/api/npi/check-linked", platform::RequestData::json(Json{{"locations", list}}));
        response = co_await std::move(pending);
    } catch (...) {
        response.reset();
    }
    if (!response) co_return allNew(locations);
    co_return readAnswer(response->data.json(), response->statusCode, locations);
}

}  // namespace quorvane
