#include "devserver/areas/data_export/data_export_api.h"

#include "devserver/server/access.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kExportDaySeconds = 24 * 3600;

std::int64_t exportDayOf(std::int64_t seconds) { return seconds / kExportDaySeconds; }

}  // namespace

DataExportApi::DataExportApi(AreaContext& context)
    : exports_(context.store.part<DataExportStore>()), clock_(context.clock ? context.clock : Clock(systemNow)) {}

void DataExportApi::addRoutes(Router& router) {
    router.add("GET", "/users/me/data-export", Access::member(), [this](ApiRequest& r) { return latest(r); });
    router.add("POST", "/users/me/data-export", Access::member(), [this](ApiRequest& r) { return request(r); });
}

const Json* DataExportApi::latestOf(const std::string& memberId) const {
    for (const Json& e : exports_.exports)
        if (e.value("memberId", "") == memberId) return &e;
    return nullptr;
}

ApiReply DataExportApi::request(const ApiRequest& request) {
    const std::int64_t now = clock_();
    if (const Json* last = latestOf(request.memberId);
        last && exportDayOf(last->value("requestedAt", std::int64_t{0})) == exportDayOf(now))
        return errorReply(429, "rate_limited", "One data export a day. Try again tomorrow.");
    exports_.exports.eraseIf([&](const Json& e) { return e.value("memberId", "") == request.memberId; });
    exports_.exports.push_back(Json{{"memberId", request.memberId}, {"requestedAt", now}});
    return jsonReply(Json{{"data", {{"status", "pending"}, {"requestedAt", now * 1000}}}}, 202);
}

ApiReply DataExportApi::latest(const ApiRequest& request) const {
    const Json* last = latestOf(request.memberId);
    if (last == nullptr) return notFound("No data export has been requested.");
    const std::int64_t requestedAt = last->value("requestedAt", std::int64_t{0});
    Json data{{"requestedAt", requestedAt * 1000}};
    if (clock_() - requestedAt < kPendingSeconds) {
        data["status"] = "pending";
    } else {
        data["status"] = "ready";
        data["linkExpiresAt"] = (requestedAt + kLinkLifetimeSeconds) * 1000;
    }
    return jsonReply(Json{{"data", data}});
}

}  // namespace quorvane::devserver
