#include "app/repositories/handle/handle_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/grpc_status_error.h"
#include "app/services/grpc/contract/in_band_error.h"
#include "app/services/grpc/contract/user_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "app/utils/handle_validation.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// A body as the records read it: the JSON answer, or a text answer as text.
std::optional<Json> handleBodyOf(const platform::Response& response) {
    if (const Json* json = response.data.json()) return *json;
    if (const std::string* text = response.data.text()) return Json(*text);
    return std::nullopt;
}

HandleException handleFailure(int status, const std::optional<Json>& body) {
    const Json* b = body ? &*body : nullptr;
    return HandleException(status, HandleException::codeFrom(b), HandleException::messageFrom(b));
}

// The answer to a GET whatever its status; HandleException without parts
// when nothing answered at all.
struct HandleAnswer {
    int status = 0;
    std::optional<Json> body;
    const Json& json() const {
        static const Json kNull;
        return body ? *body : kNull;
    }
};

platform::Future<HandleAnswer> getHandleAnswer(std::shared_ptr<VexoInstance> api, std::string path) {
    platform::Response response;
    try {
        auto pending = api->client()->get(path);
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        if (!e.response || e.type != platform::VexoExceptionType::badResponse) throw HandleException();
        response = *e.response;
    }
    co_return HandleAnswer{response.statusCode, handleBodyOf(response)};
}

// The shared outcome of the public reads: 200 parsed, 404 and a 400 that is
// not a reserved handle none, anything else (other 2xx included) refused.
template <class T, class Parse>
std::optional<T> interpretHandleRead(const HandleAnswer& answer, Parse parse) {
    if (answer.status == 200) return parse(answer.json());
    const auto code = HandleException::codeFrom(answer.body ? &*answer.body : nullptr);
    if (answer.status == 404) return std::nullopt;
    if (answer.status == 400 && code != "handle_reserved") return std::nullopt;
    throw handleFailure(answer.status, answer.body);
}

std::optional<std::string> shortCasePostId(const Json& body) {
    const Json& o = handle_answers::unwrapped(body);
    for (const char* key : {"postable_id", "postableId", "case_id", "caseId", "id"}) {
        if (auto id = handle_answers::text(o, key)) return id;
    }
    return std::nullopt;
}

// Step one of an availability check: a result, or none to fall back to
// resolving the handle (an older server without the route).
platform::Future<std::optional<HandleAvailability>> sharedAvailability(std::shared_ptr<VexoInstance> api,
                                                                       std::string handle, std::string spaceId) {
    platform::Response response;
    try {
        platform::QueryParameters query;
        if (!spaceId.empty()) query.push_back({"space_id", {spaceId}});
        auto pending = api->client()->get(Endpoints::publicHandleAvailability(handle), std::move(query));
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        if (!e.response || e.type != platform::VexoExceptionType::badResponse) co_return HandleAvailability::unknown;
        response = *e.response;
    } catch (...) {
        co_return std::nullopt;
    }
    const auto body = handleBodyOf(response);
    const Json* b = body ? &*body : nullptr;
    if (response.statusCode == 404 && !HandleException::codeFrom(b)) co_return std::nullopt;
    if (response.statusCode != 200 || b == nullptr) co_return HandleAvailability::unknown;
    const Json& o = handle_answers::unwrapped(*b);
    if (!o.is_object()) co_return HandleAvailability::unknown;
    auto flag = [&o](const char* key) -> std::optional<bool> {
        auto it = o.find(key);
        if (it == o.end() || !it->is_boolean()) return std::nullopt;
        return it->get<bool>();
    };
    if (flag("mine") == true) co_return HandleAvailability::mine;
    if (flag("available") == true) co_return HandleAvailability::available;
    if (handle_answers::text(o, "code") == "handle_reserved") co_return HandleAvailability::reserved;
    if (flag("available") == false) co_return HandleAvailability::taken;
    co_return HandleAvailability::unknown;
}

std::string storedHandleText(const std::optional<Json>& body, const std::string& requested) {
    if (!body) return requested;
    return handle_answers::text(handle_answers::unwrapped(*body), "handle").value_or(requested);
}

// A write's answer: 200, 201 and 204 pass; anything else and a failed
// request raise HandleException with what came back.
platform::Future<std::optional<Json>> sendHandleWrite(std::function<platform::Future<platform::Response>()> send) {
    platform::Response response;
    try {
        auto pending = send();
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        if (!e.response) throw HandleException();
        throw handleFailure(e.response->statusCode, handleBodyOf(*e.response));
    }
    const int status = response.statusCode;
    if (status != 200 && status != 201 && status != 204) throw handleFailure(status, handleBodyOf(response));
    co_return handleBodyOf(response);
}

platform::Future<std::string> restSetUserHandle(std::shared_ptr<VexoInstance> api, std::string handle,
                                                std::string userId) {
    Json body = Json::object();
    body["handle"] = handle;
    auto sending = sendHandleWrite(
        [api, userId, body] { return api->client()->patch(Endpoints::userRecordById(userId), platform::RequestData::json(body)); });
    auto answer = co_await std::move(sending);
    co_return storedHandleText(answer, handle);
}

// gRPC SetUserHandle: a conflict and a refusal become HandleExceptions; a
// rule the service does not know yet ("invalid_argument") is left to REST.
platform::Future<std::string> grpcSetUserHandle(std::shared_ptr<UserServiceClient> client, std::string handle,
                                                std::string userId,
                                                std::function<platform::Future<std::string>()> rest) {
    if (!client) throw GrpcStatusError(GrpcStatusCode::unavailable, "no gRPC channel");
    vorn::v1::SetUserHandleRequest request;
    request.set_user_id(userId);
    request.set_handle(handle);
    std::optional<GrpcStatusCode> refused;
    vorn::v1::SetUserHandleResponse answer;
    try {
        auto pending = client->setUserHandle(request);
        answer = co_await std::move(pending);
    } catch (const GrpcStatusError& e) {
        if (e.code() != GrpcStatusCode::alreadyExists && e.code() != GrpcStatusCode::permissionDenied &&
            e.code() != GrpcStatusCode::invalidArgument)
            throw;
        refused = e.code();
    }
    if (!refused && !answer.error().empty()) {
        // The reason before ":" as sent; anything else is the mapped error.
        const std::string& error = answer.error();
        const std::string reason = error.substr(0, error.find(':'));
        if (reason == "already_exists") refused = GrpcStatusCode::alreadyExists;
        else if (reason == "permission_denied") refused = GrpcStatusCode::permissionDenied;
        else if (reason == "invalid_argument") refused = GrpcStatusCode::invalidArgument;
        else throwForGrpcResponseError(error);
    }
    if (refused == GrpcStatusCode::alreadyExists) throw HandleException(409, std::string("handle_taken"));
    if (refused == GrpcStatusCode::permissionDenied) throw HandleException(403, std::string("forbidden"));
    if (refused == GrpcStatusCode::invalidArgument) {
        auto falling = rest();
        auto stored = co_await std::move(falling);
        co_return stored;
    }
    co_return answer.has_handle() && !answer.handle().empty() ? answer.handle() : handle;
}

}  // namespace

HandleRepositoryImpl::HandleRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch,
                                           UserClientSupplier users)
    : api_(std::move(api)), dispatch_(std::move(dispatch)), users_(std::move(users)) {}

platform::Future<HandleAvailability> HandleRepositoryImpl::checkAvailability(std::string handle, std::string spaceId,
                                                                             std::string currentUserId) {
    const std::string value = HandleValidation::normalize(handle);
    if (!HandleValidation::isValid(value)) co_return HandleAvailability::unknown;
    auto asking = sharedAvailability(api_, value, spaceId);
    auto shared = co_await std::move(asking);
    if (shared) co_return *shared;
    // For a space the member's id says nothing about the handle.
    if (!spaceId.empty()) currentUserId.clear();
    auto resolving = resolveFallback(value, currentUserId);
    auto resolved = co_await std::move(resolving);
    co_return resolved;
}

platform::Future<HandleAvailability> HandleRepositoryImpl::resolveFallback(std::string handle,
                                                                           std::string currentUserId) {
    try {
        auto pending = resolveHandle(handle);
        auto owner = co_await std::move(pending);
        if (!owner) co_return HandleAvailability::available;
        if (!currentUserId.empty() && owner->id == currentUserId) co_return HandleAvailability::mine;
        co_return HandleAvailability::taken;
    } catch (const HandleException& e) {
        if (e.isReserved()) co_return HandleAvailability::reserved;
        // The profile exists but is not public.
        if (e.requiresSignIn() || e.isForbidden()) co_return HandleAvailability::taken;
    } catch (...) {
        platform::noteIgnoredFailure("handle availability by resolving", std::current_exception());
    }
    co_return HandleAvailability::unknown;
}

platform::Future<std::optional<PublicProfileRef>> HandleRepositoryImpl::resolveHandle(std::string handle) {
    const std::string value = HandleValidation::normalize(handle);
    if (value.empty()) co_return std::nullopt;
    auto pending = getHandleAnswer(api_, Endpoints::publicHandle(value));
    auto answer = co_await std::move(pending);
    co_return interpretHandleRead<PublicProfileRef>(answer, [](const Json& b) { return PublicProfileRef::tryParse(b); });
}

platform::Future<std::optional<PublicProfilePreview>> HandleRepositoryImpl::loadPreview(std::string handle) {
    const std::string value = HandleValidation::normalize(handle);
    if (value.empty()) co_return std::nullopt;
    auto pending = getHandleAnswer(api_, Endpoints::publicHandlePreview(value));
    auto answer = co_await std::move(pending);
    co_return interpretHandleRead<PublicProfilePreview>(answer,
                                                        [](const Json& b) { return PublicProfilePreview::tryParse(b); });
}

platform::Future<std::optional<std::string>> HandleRepositoryImpl::resolveShortCase(std::string shortId) {
    const std::string value = platform::asciiTrim(shortId);
    if (value.empty()) co_return std::nullopt;
    auto pending = getHandleAnswer(api_, Endpoints::publicShortCase(value));
    auto answer = co_await std::move(pending);
    co_return interpretHandleRead<std::string>(answer, shortCasePostId);
}

platform::Future<std::optional<HandleTarget>> HandleRepositoryImpl::resolveTarget(std::string handle) {
    const std::string value = HandleValidation::normalize(handle);
    if (value.empty()) co_return std::nullopt;
    auto pending = getHandleAnswer(api_, Endpoints::publicHandleResolve(value));
    auto answer = co_await std::move(pending);
    if (answer.status == 200) co_return HandleTarget::tryParse(answer.json());
    const auto code = HandleException::codeFrom(answer.body ? &*answer.body : nullptr);
    if (answer.status == 404 && !code) throw HandleRouteUnavailable();
    if (answer.status == 404) co_return std::nullopt;
    if (answer.status == 400 && code != "handle_reserved") co_return std::nullopt;
    throw handleFailure(answer.status, answer.body);
}

platform::Future<std::optional<std::string>> HandleRepositoryImpl::updateSpaceHandle(std::optional<std::string> handle,
                                                                                     std::string spaceId) {
    auto api = api_;
    Json body = Json::object();
    const std::string value = handle ? HandleValidation::normalize(*handle) : std::string();
    body["handle"] = value.empty() ? Json(nullptr) : Json(value);
    auto sending = sendHandleWrite(
        [api, spaceId, body] { return api->client()->put(Endpoints::spaceHandle(spaceId), platform::RequestData::json(body)); });
    auto answer = co_await std::move(sending);
    if (!answer) co_return std::nullopt;
    co_return handle_answers::text(handle_answers::unwrapped(*answer), "handle");
}

platform::Future<std::string> HandleRepositoryImpl::updateHandle(std::string handle, std::string userId) {
    const std::string value = HandleValidation::normalize(handle);
    auto api = api_;
    auto rest = [api, value, userId] { return restSetUserHandle(api, value, userId); };
    if (!dispatch_ || !users_) return rest();
    auto users = users_;
    return dispatch_->write(
        GrpcArea::users, [users, value, userId, rest] { return grpcSetUserHandle(users(), value, userId, rest); }, true,
        "setUserHandle", rest);
}

const platform::Provider<std::shared_ptr<HandleRepository>> handleRepositoryProvider(
    "handleRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<HandleRepository> {
        return std::make_shared<HandleRepositoryImpl>(
            ref.notifier(vexoInstanceProvider(std::nullopt)), ref.watch(restFallbackProvider),
            grpcClientSupplier<UserServiceClient>(ref.watch(grpcChannelsProvider)));
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
