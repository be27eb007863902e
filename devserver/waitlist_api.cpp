#include "devserver/waitlist_api.h"

#include "devserver/store.h"

namespace quorvane::devserver {
namespace {

bool isCheck(const ApiRequest& request) { return request.queryValue("check_email") == "1"; }

ApiReply notAnApplicationYet() {
    return errorReply(501, "not_implemented", "The local backend does not take applications.");
}

}  // namespace

ApiReply WaitlistApi::checkEmail(const std::optional<std::string>& email) const {
    if (!email) return invalidRequest("An email address is required.");
    std::string key = MemberStore::emailKey(*email);
    auto at = key.find('@');
    if (key.empty() || at == std::string::npos || at == 0 || at + 1 == key.size())
        return invalidRequest("Enter a valid email address.");
    return jsonReply({{"available", !members_.findByEmail(key).has_value()}});
}

WaitlistApi::WaitlistApi(AreaContext& context) : members_(context.store.part<MemberStore>()) {}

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
}

}  // namespace quorvane::devserver
