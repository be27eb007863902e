#include "devserver/areas/space_requests/space_requests_api.h"

#include <charconv>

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
    : requests_(context.store.part<SpaceRequestStore>()),
      clock_(context.clock),
      limit_(std::max(0, limitValue(context.settings.value("space-request-limit", "3")))),
      refuseAll_(context.settings.value("space-request-refusal", "off") == "bare-429") {}

void SpaceRequestsApi::seed(const SeedOptions&) {
    // One request already followed up, so the console has something to list.
    StoredSpaceRequest seeded;
    seeded.id = demoId("space-request", "harbor-study-club");
    seeded.requesterUserId = demoMemberId("grace-liu");
    seeded.orgName = "Harbor Study Club";
    seeded.orgType = "study_club";
    seeded.contactEmail = "grace.liu@quorvane.test";
    seeded.expectedMembers = 18;
    seeded.status = "contacted";
    seeded.createdAt = clock_() - 3 * kWindowSeconds;
    requests_.requests.push_back(std::move(seeded));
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
                {"notes", nullptr},
                {"contacted_at", nullptr},
                {"closed_at", nullptr},
                {"created_at", created},
                {"updated_at", created}};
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
    requests_.requests.push_back(made);
    return jsonReply(Json{{"data", recordOf(made)}}, 201);
}

void SpaceRequestsApi::addRoutes(Router& router) {
    router.add("POST", "/space_requests", Access::member(), [this](ApiRequest& r) { return create(r); });
}

}  // namespace quorvane::devserver
