#include "app/repositories/treatments/treatment_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/logger.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/json_fields.h"
#include "platform/async/errors.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;
using Json = nlohmann::ordered_json;
using TreatmentsByPost = std::map<std::string, std::vector<CaseTreatmentModel>>;

namespace {

class TreatmentRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void failWithStatus(const char* what, int status) {
    throw TreatmentRequestError(std::string("Failed to ") + what + " (status: " + std::to_string(status) + ")");
}

void logAndReport(const std::exception_ptr& error, const char* function) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logger.e(std::string("[treatments] ") + function + " failed: " + e.what());
    } catch (...) {
        logger.e(std::string("[treatments] ") + function + " failed");
    }
    SentryService::instance().captureException(error, reportHint("TreatmentRepository", function));
}

int replyStatus(const std::exception_ptr& error) {
    const auto* reply = platform::errorAs<platform::VexoException>(error);
    return reply ? reply->statusCode() : 0;
}

std::string errorText(const std::exception_ptr& error) {
    const auto* failure = platform::errorAs<std::exception>(error);
    return failure ? failure->what() : std::string();
}

const Json& listBody(const platform::Response& r) {
    const Json* body = r.data.json();
    if (body == nullptr || !body->is_array()) throw json_fields::JsonTypeError("body", "a list");
    return *body;
}

std::string byPostPath(const std::string& postId) { return "/postable_treatments/by_post_id/" + Endpoints::seg(postId); }

}  // namespace

TreatmentRepositoryImpl::TreatmentRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

Future<std::vector<TreatmentModel>> TreatmentRepositoryImpl::getAllTreatments() {
    std::exception_ptr failure;
    try {
        auto pending = api_->client()->get("/treatments");
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200) failWithStatus("get all treatments", r.statusCode);
        std::vector<TreatmentModel> out;
        for (const Json& element : listBody(r)) out.push_back(TreatmentModel::fromJson(element));
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    logAndReport(failure, "getAllTreatments()");
    std::rethrow_exception(failure);
}

Future<CaseTreatmentModel> TreatmentRepositoryImpl::createCaseTreatment(CaseTreatmentModel treatment) {
    std::exception_ptr failure;
    try {
        auto pending = api_->client()->post("/postable_treatments", platform::RequestData::json(treatment.toJson()));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200) failWithStatus("create case treatment", r.statusCode);
        const Json* body = r.data.json();
        if (body == nullptr || !body->is_object()) throw json_fields::JsonTypeError("body", "an object");
        co_return treatment.copyWith({.id = json_fields::optionalText(*body, "id")});
    } catch (...) {
        failure = std::current_exception();
    }
    logAndReport(failure, "createCaseTreatment()");
    std::rethrow_exception(failure);
}

Future<TreatmentsByPost> TreatmentRepositoryImpl::getCaseTreatmentsBatch(std::vector<std::string> postIds) {
    if (postIds.empty()) co_return TreatmentsByPost{};
    std::exception_ptr failure;
    try {
        auto pending = api_->client()->post("/postable_treatments/batch",
                                            platform::RequestData::json(Json{{"postableIds", postIds}}));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200) co_return TreatmentsByPost{};
        const Json* body = r.data.json();
        const Json* data = body ? json_fields::find(*body, "data") : nullptr;
        if (data == nullptr || !data->is_object()) co_return TreatmentsByPost{};
        TreatmentsByPost out;
        for (auto it = data->begin(); it != data->end(); ++it) {
            if (!it->is_array()) continue;
            std::vector<CaseTreatmentModel> list;
            for (const Json& element : *it) {
                if (element.is_object()) list.push_back(CaseTreatmentModel::fromJson(element));
            }
            out[it.key()] = std::move(list);
        }
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    // A backend without the batch route has simply nothing to give.
    const int status = replyStatus(failure);
    if (status != 404 && status != 405 && status != 501) logAndReport(failure, "getCaseTreatmentsBatch()");
    co_return TreatmentsByPost{};
}

Future<std::vector<CaseTreatmentModel>> TreatmentRepositoryImpl::getAllCaseTreatments(std::string postId) {
    std::exception_ptr failure;
    try {
        auto pending = api_->client()->get(byPostPath(postId));
        platform::Response r = co_await std::move(pending);
        if (r.statusCode != 200) co_return std::vector<CaseTreatmentModel>{};
        std::vector<CaseTreatmentModel> out;
        for (const Json& element : listBody(r)) out.push_back(CaseTreatmentModel::fromJson(element));
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    const int status = replyStatus(failure);
    const std::string text = errorText(failure);
    const bool missing = status == 404 || status == 400 || text.find("404") != std::string::npos ||
                         text.find("400") != std::string::npos;
    if (!missing) logAndReport(failure, "getAllCaseTreatments()");
    co_return std::vector<CaseTreatmentModel>{};
}

Future<bool> TreatmentRepositoryImpl::deleteCaseTreatments(std::string postId) {
    std::exception_ptr failure;
    try {
        auto pending = api_->client()->del(byPostPath(postId));
        platform::Response r = co_await std::move(pending);
        // 204 is the usual answer to a delete: any 2xx is success.
        if (r.statusCode < 200 || r.statusCode > 299) failWithStatus("delete case treatments", r.statusCode);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    logAndReport(failure, "deletePostCaseTreatments()");
    std::rethrow_exception(failure);
}

}  // namespace quorvane
