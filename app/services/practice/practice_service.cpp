#include "app/services/practice/practice_service.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/json_fields.h"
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

void reportPracticeFailure(std::exception_ptr error, const char* function,
                           std::initializer_list<std::pair<const char*, platform::sentry::Value>> extra) {
    auto hint = reportHint("PracticeService", function);
    for (const auto& [key, value] : extra) hint.set(key, value);
    SentryService::instance().captureException(std::move(error), std::move(hint));
}

platform::Options anyStatus() {
    platform::Options options;
    // Every status is read here, not by the client's status rule.
    options.validateStatus = [](int) { return true; };
    return options;
}

const Json& answerObject(const platform::Response& response) {
    const Json* body = response.data.json();
    if (!body || !body->is_object()) throw json_fields::JsonTypeError("answer", "an object");
    return *body;
}

bool filledText(const std::optional<std::string>& v) { return v && !v->empty(); }
Json textOrNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

bool NpiRegistryPractice::hasPracticeLocation() const {
    return filledText(practiceAddress1) && filledText(city) && filledText(state);
}

PracticeServiceException::PracticeServiceException(std::string message)
    : std::runtime_error(message), message_(std::move(message)) {}
PracticeServiceException::~PracticeServiceException() = default;

PracticeService::PracticeService(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

platform::Future<PracticeSearchResults> PracticeService::searchPracticesWithGoogle(std::string query, int limit) {
    // The typed text stays out of reports: its length says enough.
    const auto queryLength = static_cast<std::int64_t>(query.size());
    Json body{{"query", std::move(query)}, {"limit", limit}, {"include_google_suggestions", true}};
    std::exception_ptr failure;
    try {
        auto sending = api_->post("/api/practices/search", platform::RequestData::json(std::move(body)), {}, anyStatus());
        auto response = co_await std::move(sending);
        if (response.statusCode != 200)
            throw PracticeServiceException("Failed to search practices: " + std::to_string(response.statusCode));
        co_return PracticeSearchResults::fromApiResponse(answerObject(response));
    } catch (...) {
        failure = std::current_exception();
    }
    reportPracticeFailure(failure, "searchPracticesWithGoogle()", {{"queryLength", queryLength}});
    std::rethrow_exception(failure);
}

platform::Future<std::vector<PracticeModel>> PracticeService::searchPractices(std::string query) {
    auto searching = searchPracticesWithGoogle(std::move(query), 5);
    auto answer = co_await std::move(searching);
    co_return std::move(answer.practices);
}

platform::Future<PracticeModel> PracticeService::createOrLinkPractice(CreateOrLink request) {
    const std::string placeId = request.googlePlaceId;
    const std::string relation(request.relationshipType.relationshipType());
    Json body{{"google_place_id", request.googlePlaceId},
              {"practice_data", std::move(request.practiceData)},
              {"relationship_type", relation},
              {"role_type", request.roleType},
              {"skip_relationship_creation", true},
              {"is_public", true}};
    if (request.startDate) body["start_date"] = request.startDate->toIso8601();
    if (request.endDate) body["end_date"] = request.endDate->toIso8601();
    body["is_current"] = request.isCurrent;
    std::exception_ptr failure;
    try {
        auto sending =
            api_->post("/api/practices/create-or-link", platform::RequestData::json(std::move(body)), {}, anyStatus());
        auto response = co_await std::move(sending);
        if (response.statusCode != 200 && response.statusCode != 201)
            throw PracticeServiceException("Failed to create or link practice: " +
                                           std::to_string(response.statusCode));
        const Json* practice = json_fields::nonNull(answerObject(response), "practice");
        if (!practice || !practice->is_object()) throw json_fields::JsonTypeError("practice", "an object");
        co_return PracticeModel::fromDatabase(*practice);
    } catch (...) {
        failure = std::current_exception();
    }
    reportPracticeFailure(failure, "createOrLinkPractice()", {{"googlePlaceId", placeId}, {"relationshipType", relation}});
    std::rethrow_exception(failure);
}

platform::Future<bool> PracticeService::importPracticeFromNpiRegistry(NpiRegistryPractice info) {
    if (!info.hasPracticeLocation()) co_return false;
    Json location{{"practice_name", textOrNull(info.practiceName)},
                  {"address_line1", textOrNull(info.practiceAddress1)},
                  {"address_line2", textOrNull(info.practiceAddress2)},
                  {"city", textOrNull(info.city)},
                  {"state", textOrNull(info.state)},
                  {"postal_code", textOrNull(info.practicePostalCode)},
                  {"phone", textOrNull(info.practicePhone)},
                  {"country", "USA"},
                  {"relationship_type", "associate"},
                  {"is_current", true}};
    Json body{{"locations", Json::array({std::move(location)})}, {"create_locations", true}, {"per_location_roles", true}};
    try {
        auto sending =
            api_->post("/api/practices/import-from-npi", platform::RequestData::json(std::move(body)), {}, anyStatus());
        auto response = co_await std::move(sending);
        if (response.statusCode != 200) co_return false;
        const Json* answer = response.data.json();
        const Json* success = answer ? json_fields::find(*answer, "success") : nullptr;
        co_return success && success->is_boolean() && success->get<bool>();
    } catch (...) {
        co_return false;
    }
}

platform::Future<std::vector<PracticeModel>> PracticeService::getChainLocations(std::string parentOrganizationId) {
    std::exception_ptr failure;
    try {
        auto sending = api_->get("/api/practices/chain-locations", {{"parent_organization_id", {parentOrganizationId}}},
                                 anyStatus());
        auto response = co_await std::move(sending);
        if (response.statusCode != 200)
            throw PracticeServiceException("Failed to get chain locations: " + std::to_string(response.statusCode));
        const Json* practices = json_fields::nonNull(answerObject(response), "practices");
        if (!practices || !practices->is_array()) throw json_fields::JsonTypeError("practices", "a list");
        std::vector<PracticeModel> out;
        out.reserve(practices->size());
        for (const Json& p : *practices) out.push_back(PracticeModel::fromDatabase(p));
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    reportPracticeFailure(failure, "getChainLocations()", {{"parentOrganizationId", parentOrganizationId}});
    std::rethrow_exception(failure);
}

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

namespace {

platform::Future<std::vector<PracticeModel>> chainLocationsOf(std::shared_ptr<PracticeService> service, std::string id) {
    std::exception_ptr failure;
    try {
        auto loading = service->getChainLocations(id);
        auto locations = co_await std::move(loading);
        co_return locations;
    } catch (...) {
        failure = std::current_exception();
    }
    auto hint = reportHint("PracticeProviders", "practiceChainLocations");
    hint.set("parentOrganizationId", id);
    SentryService::instance().captureException(failure, std::move(hint));
    std::rethrow_exception(failure);
}

}  // namespace

const platform::FutureProviderFamily<std::vector<PracticeModel>, std::string> practiceChainLocationsProvider(
    "practiceChainLocationsProvider", [](platform::Ref ref, std::string id) {
        return chainLocationsOf(ref.watch(practiceServiceProvider), std::move(id));
    });

}  // namespace quorvane
