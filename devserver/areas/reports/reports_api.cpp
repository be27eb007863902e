#include "devserver/areas/reports/reports_api.h"

#include <algorithm>
#include <array>

#include "devserver/server/access.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::array<const char*, 5> kReasons = {"phi_exposure", "inappropriate", "spam", "copyright", "other"};

bool knownReason(const std::string& reason) {
    return std::any_of(kReasons.begin(), kReasons.end(), [&](const char* r) { return reason == r; });
}

// The report sheet shows a refusal's "error" as it is, so a refusal here
// names its code under "code" and lets the sheet word it by the status.
ApiReply asReportRefusal(ApiReply reply) {
    if (reply.status >= 400 && reply.body.is_object() && reply.body.contains("error")) {
        reply.body["code"] = reply.body["error"];
        reply.body.erase("error");
    }
    return reply;
}

}  // namespace

ReportsApi::ReportsApi(AreaContext& context)
    : reports_(context.store.part<ReportStore>()),
      posts_(context.store.part<PostStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

void ReportsApi::addRoutes(Router& router) {
    router.add("POST", "/reports", Access::member(), [this](ApiRequest& r) { return asReportRefusal(create(r)); });
    router.add("GET", "/reports", Access::admin(), [this](ApiRequest& r) { return list(r); });
}

ApiReply ReportsApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string type = fields.requiredText("targetType", 50);
    const std::string target = fields.requiredText("targetId", 200);
    const std::string reason = fields.requiredText("reason", 50);
    const auto details = fields.text("details", kMaxDetails);
    if (!fields.ok()) return fields.refusal();
    if (type != "case" && type != "job_listing") return invalidField("targetType", "Unknown report target type.");
    if (!knownReason(reason)) return invalidField("reason", "Unknown report reason.");
    // A case or a job listing the member may see.
    if (type == "case") {
        const Json* post = posts_.find(target);
        if (post == nullptr || post->value("postableType", "") != "case" || !request.mayRead("post", target))
            return notFound("No such content.");
    } else if (!request.mayRead("job listing", target)) {
        return notFound("No such content.");
    }
    const std::string& me = request.memberId;
    for (const Json& r : reports_.reports) {
        if (r.value("reporterId", "") == me && r.value("targetType", "") == type && r.value("targetId", "") == target) {
            return jsonReply(Json{{"id", r.value("id", "")}, {"existing", true}}, 201);
        }
    }
    const std::int64_t now = clock_();
    int recent = 0;
    for (const Json& r : reports_.reports) {
        if (r.value("reporterId", "") == me && now - r.value("createdAtSeconds", std::int64_t{0}) < 60) ++recent;
    }
    if (recent >= kPerMinute) return errorReply(429, "too_many_reports", "Too many reports just now. Try again shortly.");
    const std::string id = "report-" + std::to_string(reports_.nextId.edit()++);
    Json stored{{"id", id},
                {"targetType", type},
                {"targetId", target},
                {"reason", reason},
                {"details", details ? Json(platform::asciiTrim(*details)) : Json(nullptr)},
                {"reporterId", me},
                {"createdAt", utcTimestamp(now)},
                {"createdAtSeconds", now}};
    reports_.reports.push_back(std::move(stored));
    return jsonReply(Json{{"id", id}, {"existing", false}}, 201);
}

ApiReply ReportsApi::list(const ApiRequest&) const {
    Json data = Json::array();
    for (const Json& r : reports_.reports) data.push_back(r);
    return jsonReply(Json{{"data", std::move(data)}});
}

}  // namespace quorvane::devserver
