#include "devserver/areas/space_requests/space_requests_api.h"

#include <charconv>

#include "devserver/areas/spaces/space_store.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

const std::vector<std::string>& requestOrgTypes() {
    static const std::vector<std::string> types{"dental_school", "dso", "private_practice", "specialty_association",
                                                "study_club", "dental_staffing"};
    return types;
}

int limitValue(const std::string& value) {
    int n = -1;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size()) return -1;
    return n;
}

// Something, "@", something, ".", something; no second "@".
bool plausibleAddress(const std::string& address) {
    const auto at = address.find('@');
    if (at == std::string::npos || at == 0 || address.find('@', at + 1) != std::string::npos) return false;
    const auto dot = address.find('.', at + 2);
    return dot != std::string::npos && dot + 1 < address.size();
}

std::string trimmedText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

ApiReply refusal(int status, const std::string& sentence) { return jsonReply(Json{{"error", sentence}}, status); }

bool isRequestStatus(const std::string& status) {
    return status == "pending" || status == "contacted" || status == "approved" || status == "closed";
}

}  // namespace

std::vector<AreaSetting> SpaceRequestsApi::settings() {
    return {
        {"space-request-limit", "QUORVANE_DEVSERVER_SPACE_REQUEST_LIMIT", "3",
         "N     space requests one member may send within 24 hours (default 3)",
         [](const std::string& v) {
             const int n = limitValue(v);
             return n < 0 || n > 1000 ? std::string("the space request limit is a number from 0 to 1000") : std::string();
         }},
        {"space-request-refusal", "QUORVANE_DEVSERVER_SPACE_REQUEST_REFUSAL", "off",
         "off|bare-429  bare-429: every space request answers 429 {} (no error text)",
         [](const std::string& v) {
             return v == "off" || v == "bare-429" ? std::string() : std::string("the space request refusal is off or bare-429");
         }},
    };
}

SpaceRequestsApi::SpaceRequestsApi(AreaContext& context)
    : store_(context.store),
      requests_(context.store.part<SpaceRequestStore>()),
      clock_(context.clock),
      limit_(std::max(0, limitValue(context.settings.value("space-request-limit", "3")))),
      refuseAll_(context.settings.value("space-request-refusal", "off") == "bare-429") {}

void SpaceRequestsApi::seed(const SeedOptions&) {
    // One request in each status, so the console has something under every filter.
    struct Seeded {
        const char* key;
        const char* requester;
        const char* orgName;
        const char* orgType;
        const char* email;
        std::int64_t members;
        const char* status;
        int daysAgo;
    };
    const Seeded seeded[] = {
        {"harbor-study-club", "grace-liu", "Harbor Study Club", "study_club", "grace.liu@quorvane.test", 18, "contacted", 3},
        {"lakeside-dso", "marcus-chen", "Lakeside Dental Partners", "dso", "marcus.chen@quorvane.test", 120, "pending", 1},
        {"northgate-school", "priya-natarajan", "Northgate School of Dentistry", "dental_school",
         "priya.natarajan@quorvane.test", 400, "approved", 20},
        {"coastal-staffing", "sam-okafor", "Coastal Dental Staffing", "dental_staffing", "sam.okafor@quorvane.test", 35,
         "closed", 40},
    };
    for (const Seeded& row : seeded) {
        StoredSpaceRequest r;
        r.id = demoId("space-request", row.key);
        r.requesterUserId = demoMemberId(row.requester);
        r.orgName = row.orgName;
        r.orgType = row.orgType;
        r.contactEmail = row.email;
        r.expectedMembers = row.members;
        r.status = row.status;
        r.createdAt = clock_() - row.daysAgo * kWindowSeconds;
        r.updatedAt = r.createdAt;
        if (r.status == "contacted") r.contactedAt = r.createdAt + kWindowSeconds;
        if (r.status == "closed") r.closedAt = r.createdAt + kWindowSeconds;
        requests_.requests.push_back(std::move(r));
    }
}

Json SpaceRequestsApi::recordOf(const StoredSpaceRequest& r) {
    const std::string created = utcTimestamp(r.createdAt);
    return Json{{"id", r.id},
                {"requester_user_id", r.requesterUserId},
                {"org_name", r.orgName},
                {"org_type", r.orgType ? Json(*r.orgType) : Json(nullptr)},
                {"contact_email", r.contactEmail},
                {"expected_members", r.expectedMembers ? Json(*r.expectedMembers) : Json(nullptr)},
                {"message", r.message ? Json(*r.message) : Json(nullptr)},
                {"status", r.status},
                {"notes", r.notes ? Json(*r.notes) : Json(nullptr)},
                {"contacted_at", r.contactedAt ? Json(utcTimestamp(*r.contactedAt)) : Json(nullptr)},
                {"closed_at", r.closedAt ? Json(utcTimestamp(*r.closedAt)) : Json(nullptr)},
                {"created_at", created},
                {"updated_at", utcTimestamp(std::max(r.updatedAt, r.createdAt))}};
}

ApiReply SpaceRequestsApi::create(const ApiRequest& request) {
    // The HTTP layer gives an empty error answer a body of its own, so the
    // bare refusal is an empty object: no text for the client to show.
    if (refuseAll_) return jsonReply(Json::object(), 429);
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    const std::string name = trimmedText(bodyText(*body, "org_name").value_or(""));
    if (name.empty()) return refusal(400, "Organization name is required.");
    if (name.size() > 256) return refusal(400, "Organization name is too long.");
    const std::string email = trimmedText(bodyText(*body, "contact_email").value_or(""));
    if (email.size() > 256 || !plausibleAddress(email)) return refusal(400, "Enter a valid contact email.");
    std::optional<std::string> type;
    if (auto it = body->find("org_type"); it != body->end() && !it->is_null()) {
        if (!it->is_string() || std::find(requestOrgTypes().begin(), requestOrgTypes().end(), it->get<std::string>()) ==
                                    requestOrgTypes().end())
            return refusal(400, "Choose one of the organization types.");
        type = it->get<std::string>();
    }
    std::optional<std::int64_t> members;
    if (auto it = body->find("expected_members"); it != body->end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 10000000)
            return refusal(400, "Expected members must be a whole number.");
        members = it->get<std::int64_t>();
    }
    std::optional<std::string> message;
    if (auto it = body->find("message"); it != body->end() && !it->is_null()) {
        if (!it->is_string() || it->get<std::string>().size() > 4000) return refusal(400, "The message is too long.");
        if (std::string m = trimmedText(it->get<std::string>()); !m.empty()) message = m;
    }
    const std::int64_t now = clock_();
    int recent = 0;
    for (const StoredSpaceRequest& r : requests_.requests)
        if (r.requesterUserId == request.memberId && now - r.createdAt < kWindowSeconds) ++recent;
    if (recent >= limit_) return refusal(429, "You have sent several space requests today. Please try again tomorrow.");
    StoredSpaceRequest made;
    made.id = "space-request-" + std::to_string(requests_.requests.size() + 1);
    made.requesterUserId = request.memberId;
    made.orgName = name;
    made.orgType = type;
    made.contactEmail = email;
    made.expectedMembers = members;
    made.message = message;
    made.createdAt = now;
    made.updatedAt = now;
    requests_.requests.push_back(made);
    return jsonReply(Json{{"data", recordOf(made)}}, 201);
}

StoredSpaceRequest* SpaceRequestsApi::find(const std::string& id) {
    for (std::size_t i = 0; i < requests_.requests.size(); ++i)
        if (requests_.requests[i].id == id) return &requests_.requests.edit(i);
    return nullptr;
}

ApiReply SpaceRequestsApi::list(const ApiRequest& request) const {
    const std::string status = request.queryValue("status").value_or("");
    if (!status.empty() && !isRequestStatus(status)) return refusal(400, "Choose one of the request statuses.");
    const int limit = limitValue(request.queryValue("limit").value_or("50"));
    const int offset = limitValue(request.queryValue("offset").value_or("0"));
    if (limit < 1 || limit > 200) return refusal(400, "The limit is a number from 1 to 200.");
    if (offset < 0) return refusal(400, "The offset is a whole number.");
    // Newest first.
    std::vector<const StoredSpaceRequest*> matching;
    for (const StoredSpaceRequest& r : requests_.requests)
        if (status.empty() || r.status == status) matching.push_back(&r);
    std::stable_sort(matching.begin(), matching.end(),
                     [](const auto* a, const auto* b) { return a->createdAt > b->createdAt; });
    Json page = Json::array();
    for (std::size_t i = static_cast<std::size_t>(offset); i < matching.size() && page.size() < static_cast<std::size_t>(limit); ++i)
        page.push_back(recordOf(*matching[i]));
    return jsonReply(Json{{"data", {{"requests", page}, {"total", matching.size()}}}});
}

ApiReply SpaceRequestsApi::update(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string status = fields.requiredText("status", 32);
    const std::optional<std::string> notes = fields.text("notes", 4000);
    if (!fields.ok()) return fields.refusal();
    // Approval goes through its own route, which makes the space.
    if (status == "approved") return refusal(400, "Approve a request through its approve action.");
    if (!isRequestStatus(status)) return refusal(400, "Choose one of the request statuses.");
    StoredSpaceRequest* r = find(request.param("id"));
    if (r == nullptr) return refusal(404, "No such space request.");
    const std::int64_t now = clock_();
    if (status == "contacted" && r->status != "contacted") r->contactedAt = now;
    if (status == "closed" && r->status != "closed") r->closedAt = now;
    r->status = status;
    // An empty text clears the notes; no key leaves them.
    if (notes) r->notes = trimmedText(*notes).empty() ? std::nullopt : std::optional<std::string>(*notes);
    r->updatedAt = now;
    return jsonReply(Json{{"data", recordOf(*r)}});
}

ApiReply SpaceRequestsApi::approve(const ApiRequest& request) {
    StoredSpaceRequest* r = find(request.param("id"));
    if (r == nullptr) return refusal(404, "No such space request.");
    // A request approved once has its space; a second approval would make another.
    if (r->status == "approved" || r->spaceId) return refusal(409, "This request has already been approved.");
    auto& spaces = store_.part<SpaceStore>();
    const std::int64_t now = clock_();
    StoredSpace space;
    space.id = demoId("space", "requested-" + r->id);
    space.name = r->orgName;
    space.templateId = r->orgType.value_or("study_club");
    space.ownerId = r->requesterUserId;
    space.createdBy = r->requesterUserId;
    space.createdAt = utcTimestamp(now);
    space.updatedAt = space.createdAt;
    space.members.push_back({r->requesterUserId, "owner", space.createdAt, std::nullopt, true, {}});
    spaces.spaces.push_back(std::move(space));
    r->spaceId = demoId("space", "requested-" + r->id);
    r->status = "approved";
    r->updatedAt = now;
    return jsonReply(Json{{"data", {{"space_id", *r->spaceId}}}});
}

void SpaceRequestsApi::addRoutes(Router& router) {
    router.add("POST", "/space_requests", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("GET", "/admin/space_requests", Access::admin(), [this](ApiRequest& r) { return list(r); });
    router.add("PATCH", "/admin/space_requests/:id", Access::admin(), [this](ApiRequest& r) { return update(r); });
    router.add("POST", "/admin/space_requests/:id/approve", Access::admin(), [this](ApiRequest& r) { return approve(r); });
}

}  // namespace quorvane::devserver
