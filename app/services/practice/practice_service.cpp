#include "app/services/practice/practice_service.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

void reportImportFailure(std::exception_ptr error, std::size_t count) {
    auto hint = reportHint("PracticeService", "importPracticesFromNPIWithRoles()");
    hint.set("locationsCount", static_cast<std::int64_t>(count));
    SentryService::instance().captureException(std::move(error), std::move(hint));
}

}  // namespace

PracticeServiceException::PracticeServiceException(std::string message)
    : std::runtime_error(message), message_(std::move(message)) {}
PracticeServiceException::~PracticeServiceException() = default;

PracticeService::PracticeService(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

platform::Future<NPIPracticeImportResult> PracticeService::importPracticesFromNPIWithRoles(
    std::vector<NPILocationRoleAssignment> assignments) {
    const std::size_t count = assignments.size();
    Json locations = Json::array();
    for (const auto& a : assignments) locations.push_back(a.toLocationJson());
    Json body{{"locations", std::move(locations)}, {"create_locations", true}, {"per_location_roles", true}};
    platform::Options options;
    // Every status is read here, not by the client's status rule.
    options.validateStatus = [](int) { return true; };
    auto sending = api_->post("/api/practices/import-from-npi", platform::RequestData::json(std::move(body)), {},
                              std::move(options));
    std::optional<platform::Response> response;
    std::exception_ptr failure;
    try {
        response = co_await std::move(sending);
    } catch (const platform::VexoException& e) {
        const std::string why = e.message.empty() ? std::string("Unknown Vexo error") : e.message;
        failure = std::make_exception_ptr(PracticeServiceException("Failed to import practices: " + why));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            if (response->statusCode != 200 && response->statusCode != 201)
                throw PracticeServiceException("Failed to import practices from NPI: " +
                                               std::to_string(response->statusCode));
            const Json* answer = response->data.json();
            const bool ok = answer && answer->is_object() && answer->contains("success") &&
                            (*answer)["success"].is_boolean() && (*answer)["success"].get<bool>() &&
                            answer->contains("data") && !(*answer)["data"].is_null();
            if (!ok) {
                std::string message = "Import failed";
                if (answer && answer->is_object() && answer->contains("message") && (*answer)["message"].is_string())
                    message = (*answer)["message"].get<std::string>();
                throw PracticeServiceException(message);
            }
            co_return NPIPracticeImportResult::fromJson((*answer)["data"]);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    reportImportFailure(failure, count);
    std::rethrow_exception(failure);
}

const platform::Provider<std::shared_ptr<PracticeService>> practiceServiceProvider(
    "practiceServiceProvider",
    [](platform::Ref ref) { return std::make_shared<PracticeService>(ref.watch(vexoInstanceProvider(std::nullopt))); });

}  // namespace quorvane
