#include "app/repositories/report/report_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/developer_lines.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

void reportLine(const std::string& rest) { platform::DeveloperLines::write("[ReportRepository] - reportContent - " + rest); }

std::optional<std::string> jsonText(const Json& v) {
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

}  // namespace

std::string_view wireText(ReportTargetType type) { return type == ReportTargetType::case_ ? "case" : "job_listing"; }
std::string_view label(ReportTargetType type) { return type == ReportTargetType::case_ ? "case" : "job listing"; }
std::string toString(ReportTargetType type) {
    return std::string("ReportTargetType.") + (type == ReportTargetType::case_ ? "case_" : "jobListing");
}

std::string_view wireText(ReportReason reason) {
    switch (reason) {
        case ReportReason::phiExposure: return "phi_exposure";
        case ReportReason::inappropriate: return "inappropriate";
        case ReportReason::spam: return "spam";
        case ReportReason::copyright: return "copyright";
        case ReportReason::other: return "other";
    }
    return "other";
}

std::string_view label(ReportReason reason) {
    switch (reason) {
        case ReportReason::phiExposure: return "Identifiable patient (privacy)";
        case ReportReason::inappropriate: return "Inappropriate content";
        case ReportReason::spam: return "Spam";
        case ReportReason::copyright: return "Copyright concern";
        case ReportReason::other: return "Other";
    }
    return "Other";
}

std::string toString(ReportReason reason) {
    static const char* names[] = {"phiExposure", "inappropriate", "spam", "copyright", "other"};
    return std::string("ReportReason.") + names[static_cast<int>(reason)];
}

ReportRequestException::ReportRequestException(int status, std::optional<std::string> text)
    : std::runtime_error(text && !text->empty() ? *text
                                               : "Report request failed (HTTP " + std::to_string(status) + ")"),
      statusCode(status),
      message(std::move(text)) {}

std::optional<std::string> ReportRepositoryImpl::errorMessageFrom(const platform::ResponseData& body) {
    if (const Json* j = body.json()) {
        if (j->is_object()) {
            if (auto it = j->find("error"); it != j->end()) return jsonText(*it);
            return std::nullopt;
        }
        if (j->is_string() && !j->get<std::string>().empty()) return j->get<std::string>();
        return std::nullopt;
    }
    if (const std::string* t = body.text(); t && !t->empty()) return *t;
    return std::nullopt;
}

std::optional<std::string> ReportRepositoryImpl::reportIdFrom(const platform::ResponseData& body) {
    const Json* j = body.json();
    if (j == nullptr || !j->is_object()) return std::nullopt;
    if (auto it = j->find("id"); it != j->end() && !it->is_null()) return jsonText(*it);
    if (auto d = j->find("data"); d != j->end() && d->is_object()) {
        if (auto it = d->find("id"); it != d->end() && !it->is_null()) return jsonText(*it);
    }
    return std::nullopt;
}

ReportRepositoryImpl::ReportRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

platform::Future<std::optional<ReportResult>> ReportRepositoryImpl::reportContent(std::string details,
                                                                                  ReportReason reason,
                                                                                  std::string targetId,
                                                                                  ReportTargetType targetType) {
    auto api = api_;
    reportLine(std::string(wireText(targetType)) + "/" + targetId + " reason=" + std::string(wireText(reason)));
    Json body{{"targetType", wireText(targetType)}, {"targetId", targetId}, {"reason", wireText(reason)}};
    const std::string trimmed = platform::asciiTrim(details);
    if (!trimmed.empty()) body["details"] = trimmed;
    std::exception_ptr failure;
    try {
        auto pending = api->client()->post("/reports", platform::RequestData::json(body));
        platform::Response r = co_await std::move(pending);
        reportLine("statusCode: " + std::to_string(r.statusCode));
        if (r.statusCode != 200 && r.statusCode != 201) {
            throw ReportRequestException(r.statusCode, errorMessageFrom(r.data));
        }
        const Json* j = r.data.json();
        if (j && j->is_object()) {
            if (auto s = j->find("success"); s != j->end() && s->is_boolean() && !s->get<bool>()) {
                throw ReportRequestException(r.statusCode, errorMessageFrom(r.data));
            }
        }
        bool existing = false;
        if (j && j->is_object()) {
            if (auto e = j->find("existing"); e != j->end() && e->is_boolean()) existing = e->get<bool>();
        }
        co_return ReportResult{reportIdFrom(r.data), existing};
    } catch (const ReportRequestException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The line names the failure's type and status only: the failure's text
    // may carry the request with the member's details.
    const auto status = platform::responseStatusOf(failure);
    reportLine("Error: " + runtimeTypeNameOf(failure) + (status ? " (status: " + std::to_string(*status) + ")" : ""));
    auto hint = reportHint("ReportRepository", "reportContent()");
    hint.set("targetType", std::string(wireText(targetType)));
    SentryService::instance().captureException(failure, hint);
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        if (e.response) throw ReportRequestException(e.response->statusCode, errorMessageFrom(e.response->data));
    } catch (...) {
    }
    co_return std::nullopt;
}

const platform::Provider<std::shared_ptr<ReportRepository>> reportRepositoryProvider(
    "reportRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<ReportRepository> {
        return std::make_shared<ReportRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

}  // namespace quorvane
