#include "devserver/areas/waitlist/waitlist_api.h"

#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

bool isCheck(const ApiRequest& request) { return request.queryValue("check_email") == "1"; }

ApiReply notAnApplicationYet() {
    return errorReply(501, "not_implemented", "The local backend does not take applications.");
}

using Json = nlohmann::ordered_json;

// The activation answers its refusals as a sentence in "error", as the
// waiting-list service does; the client shows sentences only.
ApiReply activationRefused(int status, const std::string& sentence) {
    return jsonReply({{"success", false}, {"error", sentence}, {"message", sentence}}, status);
}

constexpr const char* kLinkNoLongerValid =
    "This activation link is no longer valid. Ask for a new one with the email you applied with.";

}  // namespace

void WaitlistApi::seed(const SeedOptions&) {
    applications_.approved.push_back(
        {"jordan-ellis", "jordan.ellis@quorvane.test", "Jordan", "Ellis", kSeedActivationToken, false, 0});
}

ApiReply WaitlistApi::activate(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto token = bodyText(*body, "activationToken");
    if (!token || token->empty()) return activationRefused(400, "An activation token is required.");
    const ApprovedApplication* application = nullptr;
    std::size_t place = 0;
    for (std::size_t i = 0; i < applications_.approved.size(); ++i) {
        const auto& a = applications_.approved[i];
        if (!a.activationToken.empty() && constantTimeEquals(a.activationToken, *token)) {
            application = &a;
            place = i;
        }
    }
    if (!application || application->activated) return activationRefused(400, kLinkNoLongerValid);
    auto password = bodyText(*body, "password");
    if (!password || password->size() < 8)
        return activationRefused(400, "Your password must be at least 8 characters long.");
    if (members_.findByEmail(MemberStore::emailKey(application->email)))
        return activationRefused(404, "That email already has an account. Sign in instead.");
    Member member;
    member.id = demoMemberId(application->name);
    member.passwordHash = hashPassword(*password, passwordHashIterations_);
    // A new member has made no pledge yet.
    member.record = {{"id", member.id},         {"email", application->email},  {"resetPass", false},
                     {"firstName", application->firstName}, {"lastName", application->lastName},
                     {"role", "dentist"},       {"handle", application->name},  {"isInternal", false},
                     {"piiPledgeVersion", nullptr}};
    members_.add(std::move(member));
    ApprovedApplication& activated = applications_.approved.edit(place);
    activated.activated = true;
    activated.activationToken.clear();
    return jsonReply({{"success", true},
                      {"message", "Your account is active."},
                      {"userId", demoMemberId(activated.name)},
                      {"email", activated.email}});
}

ApiReply WaitlistApi::resendActivation(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto email = bodyText(*body, "email");
    if (!email || MemberStore::emailKey(*email).empty()) return invalidRequest("An email address is required.");
    const std::string key = MemberStore::emailKey(*email);
    for (std::size_t i = 0; i < applications_.approved.size(); ++i) {
        if (applications_.approved[i].activated || MemberStore::emailKey(applications_.approved[i].email) != key) continue;
        ApprovedApplication& a = applications_.approved.edit(i);
        if (++a.resends > kMaxResends) return errorReply(429, "too_many_requests", "Too many requests. Wait and try again.");
        a.activationToken = randomToken(18);
        if (mailbox_) mailbox_("activation link for " + key + ": http://127.0.0.1/activate/" + a.activationToken);
    }
    // The same answer for any address.
    return jsonReply({{"success", true}});
}

ApiReply WaitlistApi::checkEmail(const std::optional<std::string>& email) const {
    if (!email) return invalidRequest("An email address is required.");
    std::string key = MemberStore::emailKey(*email);
    auto at = key.find('@');
    if (key.empty() || at == std::string::npos || at == 0 || at + 1 == key.size())
        return invalidRequest("Enter a valid email address.");
    return jsonReply({{"available", !members_.findByEmail(key).has_value()}});
}

WaitlistApi::WaitlistApi(AreaContext& context)
    : members_(context.store.part<MemberStore>()),
      applications_(context.store.part<ApplicationStore>()),
      passwordHashIterations_(context.passwordHashIterations),
      mailbox_(context.mailbox) {}

void WaitlistApi::addRoutes(Router& router) {
    router.add("POST", "/public/waitlist", Access::open(), [this](ApiRequest& request) {
        if (!isCheck(request)) return notAnApplicationYet();
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        auto it = body->find("email");
        if (it == body->end() || !it->is_string()) return checkEmail(std::nullopt);
        return checkEmail(it->get<std::string>());
    });
    // The same question as a query, for clients whose POST was refused.
    router.add("GET", "/public/waitlist", Access::open(), [this](ApiRequest& request) {
        if (!isCheck(request)) return notAnApplicationYet();
        return checkEmail(request.queryValue("email"));
    });
    // The lookup clients ask when the main check is not found.
    router.add("GET", "/public/waitlist/check-email", Access::open(),
               [this](ApiRequest& request) { return checkEmail(request.queryValue("email")); });
    router.add("POST", "/api/waitlist/activate", Access::open(), [this](ApiRequest& r) { return activate(r); });
    router.add("POST", "/public/waitlist/resend-activation", Access::open(),
               [this](ApiRequest& r) { return resendActivation(r); });
}

}  // namespace quorvane::devserver
