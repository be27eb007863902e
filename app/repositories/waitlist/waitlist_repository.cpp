#include "app/repositories/waitlist/waitlist_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/errors.h"
#include "platform/http/url.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using platform::Future;
using platform::Response;

void reportWaitlistFailure(std::exception_ptr error, const char* function) {
    SentryService::instance().captureException(std::move(error), reportHint("WaitlistRepository", function));
}

// The answer's JSON body; a 2xx without one cannot be read.
const Json& waitlistBody(const Response& response) {
    const Json* body = response.data.json();
    if (body == nullptr) throw WaitlistDecodeError("the answer is not JSON");
    return *body;
}

// {"success": true, "data": ...}: the data, which must be there.
const Json& successData(const Json& body) {
    if (!body.is_object()) throw WaitlistDecodeError("the answer is not an object");
    auto success = body.find("success");
    if (success == body.end() || !success->is_boolean() || !success->get<bool>())
        throw WaitlistDecodeError("the answer does not say success");
    auto data = body.find("data");
    if (data == body.end() || data->is_null()) throw WaitlistDecodeError("the answer has no data");
    return *data;
}

template <class Record>
std::vector<Record> readEach(const Json& list, const char* function) {
    if (!list.is_array()) throw WaitlistDecodeError("the answer is not a list");
    std::vector<Record> out;
    out.reserve(list.size());
    for (const Json& element : list) {
        try {
            out.push_back(Record::fromJson(element));
        } catch (const WaitlistDecodeError&) {
            // One bad element does not hide the others.
            reportWaitlistFailure(std::current_exception(), function);
        }
    }
    return out;
}

Future<ApplicationActionResponse> decide(std::shared_ptr<VexoInstance> api, std::string path,
                                         platform::RequestData body, const char* function, std::string failurePrefix) {
    try {
        auto posting = api->client()->post(std::move(path), std::move(body));
        Response response = co_await std::move(posting);
        co_return ApplicationActionResponse::fromJson(waitlistBody(response));
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        reportWaitlistFailure(error, function);
        std::string what = platform::describeError(error);
        // A refusal's own sentence, when the server gave one.
        if (const auto* refused = platform::errorAs<platform::VexoException>(error)) {
            const Json* refusal = refused->response ? refused->response->data.json() : nullptr;
            if (refusal && refusal->is_object() && refusal->contains("message") && (*refusal)["message"].is_string())
                what = (*refusal)["message"].get<std::string>();
        }
        co_return ApplicationActionResponse::failure(failurePrefix + what);
    }
}

}  // namespace

WaitlistRepositoryImpl::WaitlistRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

std::string WaitlistRepositoryImpl::pathSegment(const std::string& id) {
    if (id.empty() || id == "." || id == "..") throw WaitlistIdError("not an application id");
    return platform::encodeUriComponent(id);
}

Future<std::vector<WaitlistApplication>> WaitlistRepositoryImpl::getWaitlistApplications(
    std::optional<std::string> status, int limit, int offset, std::string sortBy, std::string sortOrder) {
    try {
        platform::QueryParameters query;
        if (status) query.push_back({"status", {*status}});
        query.push_back({"limit", {std::to_string(limit)}});
        query.push_back({"offset", {std::to_string(offset)}});
        query.push_back({"sortBy", {sortBy}});
        query.push_back({"sortOrder", {sortOrder}});
        auto getting = api_->client()->get("/api/admin/waitlist", std::move(query));
        Response response = co_await std::move(getting);
        const Json& data = successData(waitlistBody(response));
        if (!data.is_object() || !data.contains("applications"))
            throw WaitlistDecodeError("the answer has no applications");
        co_return readEach<WaitlistApplication>(data["applications"], "getWaitlistApplications()");
    } catch (...) {
        reportWaitlistFailure(std::current_exception(), "getWaitlistApplications()");
        throw;
    }
}

Future<std::optional<WaitlistApplication>> WaitlistRepositoryImpl::getWaitlistApplicationById(std::string id) {
    try {
        auto getting = api_->client()->get("/api/admin/waitlist/" + pathSegment(id));
        Response response = co_await std::move(getting);
        co_return WaitlistApplication::fromJson(successData(waitlistBody(response)));
    } catch (const platform::VexoException& e) {
        if (e.statusCode() == 404) co_return std::nullopt;
        reportWaitlistFailure(std::current_exception(), "getWaitlistApplicationById()");
        throw;
    } catch (...) {
        reportWaitlistFailure(std::current_exception(), "getWaitlistApplicationById()");
        throw;
    }
}

Future<std::vector<WaitlistAuditEntry>> WaitlistRepositoryImpl::getAuditLog(std::string applicationId, int limit) {
    try {
        auto getting = api_->client()->get("/api/waitlist/" + pathSegment(applicationId) + "/audit",
                                 {{"limit", {std::to_string(limit)}}});
        Response response = co_await std::move(getting);
        co_return readEach<WaitlistAuditEntry>(waitlistBody(response), "getAuditLog()");
    } catch (...) {
        reportWaitlistFailure(std::current_exception(), "getAuditLog()");
        throw;
    }
}

Future<int> WaitlistRepositoryImpl::getWaitlistCount(std::optional<std::string> status) {
    try {
        platform::QueryParameters query;
        if (status) query.push_back({"status", {*status}});
        auto getting = api_->client()->get("/api/waitlist/count", std::move(query));
        Response response = co_await std::move(getting);
        const Json& body = waitlistBody(response);
        if (!body.is_object()) throw WaitlistDecodeError("the count answer is not an object");
        auto count = body.find("count");
        if (count == body.end() || count->is_null()) co_return 0;
        if (!count->is_number_integer() || count->get<std::int64_t>() < 0 || count->get<std::int64_t>() > INT32_MAX)
            throw WaitlistDecodeError("\"count\" is not a whole number");
        co_return static_cast<int>(count->get<std::int64_t>());
    } catch (...) {
        reportWaitlistFailure(std::current_exception(), "getWaitlistCount()");
        throw;
    }
}

Future<ApplicationActionResponse> WaitlistRepositoryImpl::approveApplication(std::string id, std::string notes) {
    std::string path;
    try {
        path = "/api/admin/waitlist/approve/" + pathSegment(id);
    } catch (const WaitlistIdError& e) {
        reportWaitlistFailure(std::current_exception(), "approveApplication()");
        co_return ApplicationActionResponse::failure(std::string("Error approving application: ") + e.what());
    }
    platform::RequestData body;
    if (!notes.empty()) body = platform::RequestData::json(Json{{"adminNotes", notes}});
    auto deciding = decide(api_, std::move(path), std::move(body), "approveApplication()", "Error approving application: ");
    ApplicationActionResponse answer = co_await std::move(deciding);
    co_return answer;
}

Future<ApplicationActionResponse> WaitlistRepositoryImpl::rejectApplication(std::string id, std::string reason,
                                                                            bool sendEmail) {
    std::string path;
    try {
        path = "/api/admin/waitlist/reject/" + pathSegment(id);
    } catch (const WaitlistIdError& e) {
        reportWaitlistFailure(std::current_exception(), "rejectApplication()");
        co_return ApplicationActionResponse::failure(std::string("Error rejecting application: ") + e.what());
    }
    auto deciding = decide(api_, std::move(path),
                           platform::RequestData::json(Json{{"reason", reason}, {"sendEmail", sendEmail}}),
                           "rejectApplication()", "Error rejecting application: ");
    ApplicationActionResponse answer = co_await std::move(deciding);
    co_return answer;
}

}  // namespace quorvane
