#include "devserver/areas/digest/digest_api.h"

#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// The backend's rule; the client does not count it itself.
constexpr std::int64_t kPushTestGapSeconds = 30;

}  // namespace

DigestApi::DigestApi(AreaContext& context) : members_(context.store.part<MemberStore>()), clock_(context.clock) {}

void DigestApi::seed(const SeedOptions&) {
    // Two devices for the product team's administrator, one of them stale.
    devices_[seededMemberId(members_, "alex-morgan")] = {
        {"macos", "apns", ""},
        {"android", "fcm", "registration token expired"},
    };
}

void DigestApi::addRoutes(Router& router) {
    router.add("GET", "/api/me/digest-settings", Access::member(), [this](ApiRequest& r) { return readChoices(r); });
    router.add("PATCH", "/api/me/digest-settings", Access::member(),
               [this](ApiRequest& r) { return updateChoices(r); });
    // Refused here too: hiding the row is not the gate.
    router.add("POST", "/push/test", Access::admin(), [this](ApiRequest& r) { return sendTestPush(r); });
}

Json DigestApi::choicesJson(const std::string& memberId) const {
    Choices c;
    if (auto it = choices_.find(memberId); it != choices_.end()) c = it->second;
    return Json{{"emailEnabled", c.email}, {"pushEnabled", c.push}};
}

ApiReply DigestApi::readChoices(const ApiRequest& request) { return jsonReply(choicesJson(request.memberId)); }

ApiReply DigestApi::updateChoices(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const auto email = fields.flag("emailEnabled");
    const auto push = fields.flag("pushEnabled");
    if (!fields.ok()) return fields.refusal();
    Choices& c = choices_[request.memberId];
    if (email) c.email = *email;
    if (push) c.push = *push;
    return jsonReply(choicesJson(request.memberId));
}

ApiReply DigestApi::sendTestPush(const ApiRequest& request) {
    const std::int64_t now = clock_ ? clock_() : systemNow();
    if (auto last = lastTest_.find(request.memberId);
        last != lastTest_.end() && now - last->second < kPushTestGapSeconds)
        return errorReply(429, "rate_limited", "Wait 30 seconds before sending another test.");
    lastTest_[request.memberId] = now;
    Json devices = Json::array();
    if (auto it = devices_.find(request.memberId); it != devices_.end()) {
        for (const PushDevice& d : it->second) {
            Json device{{"platform", d.platform}, {"provider", d.provider}, {"ok", d.error.empty()}};
            if (!d.error.empty()) device["error"] = d.error;
            devices.push_back(std::move(device));
        }
    }
    return jsonReply({{"devices", std::move(devices)}});
}

}  // namespace quorvane::devserver
