#include "devserver/areas/support/support_api.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "devserver/server/access.h"
#include "devserver/server/crypto.h"
#include "devserver/server/store.h"
#include "devserver/server/token_service.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

const std::map<std::string, std::string>& supportAttachmentTypes() {
    static const std::map<std::string, std::string> types = {
        {"image/png", "png"},   {"image/jpeg", "jpg"}, {"image/heic", "heic"},
        {"image/webp", "webp"}, {"video/mp4", "mp4"},  {"video/quicktime", "mov"},
    };
    return types;
}

ApiReply supportUnavailable() {
    return errorReply(503, "support_unavailable", "Support submissions are temporarily unavailable.");
}

bool supportUnavailableFromEnvironment() {
    const char* v = std::getenv("QUORVANE_DEVSERVER_SUPPORT_UNAVAILABLE");
    return v != nullptr && std::string(v) == "1";
}

}  // namespace

SupportApi::SupportApi(AreaContext& context)
    : store_(context.store.part<SupportStore>()),
      members_(context.store.part<MemberStore>()),
      clock_(context.clock),
      storageBaseUrl_(context.storageBaseUrl),
      signingKey_(randomBytes(32)) {}

void SupportApi::seed(const SeedOptions&) { store_.unavailable.set(supportUnavailableFromEnvironment()); }

void SupportApi::addRoutes(Router& router) {
    // A displaced session sends its report without a valid bearer.
    router.add("POST", "/support/bug", Access::optionalMember(), [this](ApiRequest& r) { return submit(r, "bug"); });
    router.add("POST", "/support/feature", Access::optionalMember(), [this](ApiRequest& r) { return submit(r, "feature"); });
    router.add("POST", "/support/bug/attachments/sign", Access::member(),
               [this](ApiRequest& r) { return signAttachment(r); });
    router.add("GET", "/support/submissions", Access::admin(), [this](ApiRequest& r) { return listSubmissions(r); });
}

void SupportApi::addStorageRoutes(Router& router) {
    router.add("PUT", "/support-uploads/:slot", Access::open(), [this](ApiRequest& r) { return putAttachment(r); });
}

ApiReply SupportApi::submit(const ApiRequest& request, const std::string& kind) {
    if (store_.unavailable) return supportUnavailable();
    const bool anonymous = request.memberId.empty();
    if (request.body.size() > (anonymous ? kMaxAnonymousReportBytes : kMaxMemberReportBytes)) {
        return errorReply(413, "payload_too_large", "This report is too large to send.");
    }
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    if (kind == "bug") {
        auto severity = bodyText(*body, "severity");
        static const std::set<std::string> severities = {"annoying", "blocking", "critical"};
        if (!bodyText(*body, "whatHappened") || !severity || severities.count(*severity) == 0)
            return invalidRequest("whatHappened and a severity of annoying, blocking or critical are required.");
        if (body->contains("attachments")) {
            const Json& list = (*body)["attachments"];
            if (!list.is_array() || list.empty() || list.size() > 5)
                return invalidRequest("attachments must be a list of one to five.");
            for (const Json& a : list) {
                auto path = a.is_object() ? bodyText(a, "objectPath") : std::nullopt;
                bool known = false;
                for (const auto& [id, slot] : store_.attachments)
                    if (path && slot.objectPath == *path && slot.uploaded) known = true;
                if (!known) return errorReply(400, "unknown_attachment", "An attachment was not uploaded.");
            }
        }
    } else if (!bodyText(*body, "goal") || !bodyText(*body, "featureType") || !bodyText(*body, "priority") ||
               !bodyText(*body, "importance")) {
        return invalidRequest("goal, featureType, priority and importance are required.");
    }
    const std::int64_t number = store_.nextIssueNumber.edit()++;
    const std::string identifier = (kind == "bug" ? "BUG-" : "FR-") + std::to_string(number);
    Json kept = *body;
    kept["kind"] = kind;
    kept["issueNumber"] = number;
    kept["memberId"] = request.memberId;
    if (anonymous) {
        std::size_t anonymousKept = 0;
        for (const Json& s : store_.submissions) anonymousKept += s.value("memberId", "").empty() ? 1 : 0;
        if (anonymousKept >= kMaxAnonymousReports) {
            auto oldest = std::find_if(store_.submissions.begin(), store_.submissions.end(),
                                       [](const Json& s) { return s.value("memberId", "").empty(); });
            store_.submissions.erase(static_cast<std::size_t>(oldest - store_.submissions.begin()));
        }
    }
    store_.submissions.push_back(kept);
    std::int64_t queued = 0;
    for (const Json& s : store_.submissions)
        if (s.value("kind", "") == kind) ++queued;
    const bool escalated = kind == "bug" && body->value("severity", "") == "critical";
    Json triage{{"tier", members_.isAdmin(kept["memberId"].get<std::string>()) ? "staff" : "individual"},
                {"escalated", escalated},
                {"queuePosition", queued},
                {"queueLength", queued},
                {"responseTargetBusinessDays", escalated ? 1 : 3}};
    return jsonReply(Json{{"issueUrl", "https://support.quorvane.test/issues/" + identifier},
                          {"issueNumber", number},
                          {"issueIdentifier", identifier},
                          {"triage", std::move(triage)}});
}

std::string SupportApi::signatureOf(const std::string& slotId, std::int64_t date) const {
    const auto& slot = store_.attachments.at(slotId);
    return toHex(hmacSha256(signingKey_, "PUT\n/support-uploads/" + slotId + "\n" + std::to_string(date) + "\n" +
                                             slot.contentType + "\n" + std::to_string(slot.sizeBytes)));
}

ApiReply SupportApi::signAttachment(const ApiRequest& request) {
    if (store_.unavailable) return supportUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto filename = bodyText(*body, "filename");
    auto contentType = bodyText(*body, "contentType");
    auto size = body->find("sizeBytes");
    if (!filename || !contentType || size == body->end() || !size->is_number_integer())
        return invalidRequest("filename, contentType and sizeBytes are required.");
    auto type = supportAttachmentTypes().find(*contentType);
    if (type == supportAttachmentTypes().end())
        return errorReply(400, "unsupported_type", "This kind of file can't be attached to a report.");
    const std::int64_t bytes = size->get<std::int64_t>();
    if (bytes < 1 || bytes > kMaxAttachmentBytes)
        return errorReply(400, "too_large", "This file is too large to attach to a report.");
    const std::string slotId = toHex(randomBytes(12));
    const std::int64_t now = clock_();
    SupportAttachmentSlot slot{"bug-reports/" + request.memberId + "/" + slotId + "/" + *filename, *contentType, bytes,
                               request.memberId, now, false};
    store_.attachments.set(slotId, slot);
    const std::string url = storageBaseUrl_() + "/support-uploads/" + slotId + "?x-goog-date=" + std::to_string(now) +
                            "&x-goog-signature=" + signatureOf(slotId, now);
    return jsonReply(Json{{"objectPath", slot.objectPath},
                          {"uploadUrl", url},
                          {"headers", Json{{"Content-Type", *contentType},
                                           {"x-goog-content-length-range", "0," + std::to_string(kMaxAttachmentBytes)}}},
                          {"expiresAt", utcTimestamp(now + kUploadLifetime)}});
}

ApiReply SupportApi::putAttachment(const ApiRequest& request) {
    auto it = store_.attachments.find(request.param("slot"));
    auto date = request.queryValue("x-goog-date");
    auto signature = request.queryValue("x-goog-signature");
    if (it == store_.attachments.end() || it->second.uploaded || !date || !signature)
        return errorReply(403, "signature_invalid", "The signed URL is not valid.");
    char* end = nullptr;
    const std::int64_t issued = std::strtoll(date->c_str(), &end, 10);
    if (end == date->c_str() || *end != '\0' || clock_() > issued + kUploadLifetime ||
        !constantTimeEquals(signatureOf(it->first, issued), *signature))
        return errorReply(403, "signature_invalid", "The signed URL is not valid.");
    auto header = [&](const char* name) -> std::string {
        auto h = request.headers.find(name);
        return h == request.headers.end() ? "" : h->second;
    };
    if (header("content-type") != it->second.contentType ||
        header("x-goog-content-length-range") != "0," + std::to_string(kMaxAttachmentBytes))
        return errorReply(403, "header_mismatch", "The signed headers were not sent.");
    if (static_cast<std::int64_t>(request.body.size()) != it->second.sizeBytes ||
        header("content-length") != std::to_string(it->second.sizeBytes))
        return errorReply(403, "size_mismatch", "The object's size is not the one signed.");
    store_.attachments.edit(it->first).uploaded = true;
    return jsonReply(Json::object());
}

ApiReply SupportApi::listSubmissions(const ApiRequest&) const {
    Json list = Json::array();
    for (const Json& s : store_.submissions) list.push_back(s);
    return jsonReply(Json{{"data", std::move(list)}});
}

}  // namespace quorvane::devserver
