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
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// The answer's object, or its "data" object when it has one.
const Json* handleAnswerObject(const Json* body) {
    if (body == nullptr || !body->is_object()) return nullptr;
    auto data = body->find("data");
    if (data != body->end() && data->is_object()) return &*data;
    return body;
}

std::string handleAnswerText(const Json* object, const char* key) {
    if (object == nullptr) return {};
    auto it = object->find(key);
    if (it == object->end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::optional<bool> handleAnswerFlag(const Json* object, const char* key) {
    if (object == nullptr) return std::nullopt;
    auto it = object->find(key);
    if (it == object->end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// The error code of a refusal, read at the top or inside "error".
std::string handleErrorCode(const Json* body) {
    const Json* object = handleAnswerObject(body);
    std::string code = handleAnswerText(object, "code");
    if (!code.empty() || body == nullptr || !body->is_object()) return code;
    auto error = body->find("error");
    if (error != body->end() && error->is_object()) return handleAnswerText(&*error, "code");
    return {};
}

std::string handleErrorMessage(const Json* body) {
    if (body == nullptr || !body->is_object()) return {};
    for (const char* key : {"message", "error"}) {
        std::string text = handleAnswerText(body, key);
        if (!text.empty()) return text;
    }
    auto error = body->find("error");
    if (error != body->end() && error->is_object()) return handleAnswerText(&*error, "message");
    return {};
}

bool transportError(const platform::VexoException& e) {
    return !e.response || e.type != platform::VexoExceptionType::badResponse;
}

std::optional<HandleAvailability> availabilityOf(const Json* body) {
    const Json* object = handleAnswerObject(body);
    if (object == nullptr) return std::nullopt;
    if (handleAnswerFlag(object, "mine") == true) return HandleAvailability::mine;
    auto available = handleAnswerFlag(object, "available");
    if (available == true) return HandleAvailability::available;
    if (handleErrorCode(body) == "handle_reserved") return HandleAvailability::reserved;
    if (available == false) return HandleAvailability::taken;
    return std::nullopt;
}

std::string storedHandleText(const Json* body, const std::string& requested) {
    std::string text = handleAnswerText(handleAnswerObject(body), "handle");
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return requested;
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

platform::Future<std::string> restSetUserHandle(std::shared_ptr<VexoInstance> api, std::string handle,
                                                std::string userId) {
    Json body = Json::object();
    body["handle"] = handle;
    platform::Response response;
    try {
        auto pending = api->client()->patch("/users/" + Endpoints::seg(userId), platform::RequestData::json(body));
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        const Json* answer = e.response ? e.response->data.json() : nullptr;
        throw HandleException(e.statusCode(), handleErrorCode(answer), handleErrorMessage(answer));
    }
    const int status = response.statusCode;
    if (status != 200 && status != 201 && status != 204) {
        const Json* answer = response.data.json();
        throw HandleException(status, handleErrorCode(answer), handleErrorMessage(answer));
    }
    co_return storedHandleText(response.data.json(), handle);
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
        if (!answer.error().empty()) {
            auto status = inBandErrorToGrpcError(answer.error());
            refused = status ? status->code() : GrpcStatusCode::unknown;
        }
    } catch (const GrpcStatusError& e) {
        if (e.code() != GrpcStatusCode::alreadyExists && e.code() != GrpcStatusCode::permissionDenied &&
            e.code() != GrpcStatusCode::invalidArgument)
            throw;
        refused = e.code();
    }
    if (refused == GrpcStatusCode::alreadyExists) throw HandleException(409, "handle_taken", "");
    if (refused == GrpcStatusCode::permissionDenied) throw HandleException(403, "forbidden", "");
    if (refused == GrpcStatusCode::invalidArgument) {
        auto falling = rest();
        auto stored = co_await std::move(falling);
        co_return stored;
    }
    if (refused) throw HandleException(0, "", "");
    co_return answer.has_handle() && !answer.handle().empty() ? storedHandleText(nullptr, answer.handle())
                                                               : handle;
}

}  // namespace

HandleException::HandleException(int s, std::string c, std::string m)
    : std::runtime_error(m.empty() ? "handle not saved" : m), status(s), code(std::move(c)), message(std::move(m)) {}

HandleRepositoryImpl::HandleRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch,
                                           UserClientSupplier users)
    : api_(std::move(api)), dispatch_(std::move(dispatch)), users_(std::move(users)) {}

platform::Future<HandleAvailability> HandleRepositoryImpl::checkAvailability(std::string handle, std::string spaceId,
                                                                             std::string currentUserId) {
    const std::string value = HandleValidation::normalize(handle);
    if (!HandleValidation::isValid(value)) co_return HandleAvailability::unknown;
    auto api = api_;
    bool fallBack = false;
    try {
        platform::QueryParameters query;
        if (!spaceId.empty()) query.push_back({"space_id", {spaceId}});
        auto pending = api->client()->get(Endpoints::publicHandleAvailability(value), std::move(query));
        auto response = co_await std::move(pending);
        co_return availabilityOf(response.data.json()).value_or(HandleAvailability::unknown);
    } catch (const platform::VexoException& e) {
        if (transportError(e)) co_return HandleAvailability::unknown;
        const Json* body = e.response->data.json();
        if (auto known = availabilityOf(body)) co_return *known;
        const std::string code = handleErrorCode(body);
        if (code == "handle_reserved") co_return HandleAvailability::reserved;
        fallBack = code.empty() || e.statusCode() != 404;
    } catch (...) {
        fallBack = true;
    }
    if (!fallBack) co_return HandleAvailability::unknown;
    auto resolving = resolveFallback(value, currentUserId);
    auto resolved = co_await std::move(resolving);
    co_return resolved;
}

platform::Future<HandleAvailability> HandleRepositoryImpl::resolveFallback(std::string handle,
                                                                           std::string currentUserId) {
    auto api = api_;
    try {
        auto pending = api->client()->get(Endpoints::publicHandleResolve(handle));
        auto resolved = co_await std::move(pending);
        const Json* owner = handleAnswerObject(resolved.data.json());
        std::string ownerId;
        for (const char* key : {"owner_id", "ownerId", "user_id", "userId", "id"}) {
            ownerId = handleAnswerText(owner, key);
            if (!ownerId.empty()) break;
        }
        if (!currentUserId.empty() && ownerId == currentUserId) co_return HandleAvailability::mine;
        co_return HandleAvailability::taken;
    } catch (const platform::VexoException& e) {
        if (!e.response) co_return HandleAvailability::unknown;
        const int status = e.statusCode();
        if (handleErrorCode(e.response->data.json()) == "handle_reserved") co_return HandleAvailability::reserved;
        if (status == 404) co_return HandleAvailability::available;
        if (status == 401 || status == 403) co_return HandleAvailability::taken;
    } catch (...) {
    }
    co_return HandleAvailability::unknown;
}

platform::Future<std::optional<std::string>> HandleRepositoryImpl::updateSpaceHandle(std::optional<std::string> handle,
                                                                                     std::string spaceId) {
    auto api = api_;
    Json body = Json::object();
    const std::string value = handle ? HandleValidation::normalize(*handle) : std::string();
    body["handle"] = value.empty() ? Json(nullptr) : Json(value);
    platform::Response response;
    try {
        auto pending = api->client()->put(Endpoints::spaceHandle(spaceId), platform::RequestData::json(body));
        response = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        const Json* answer = e.response ? e.response->data.json() : nullptr;
        throw HandleException(e.statusCode(), handleErrorCode(answer), handleErrorMessage(answer));
    }
    const int status = response.statusCode;
    if (status != 200 && status != 201 && status != 204) {
        const Json* answer = response.data.json();
        throw HandleException(status, handleErrorCode(answer), handleErrorMessage(answer));
    }
    const Json* stored = handleAnswerObject(response.data.json());
    std::string text = handleAnswerText(stored, "handle");
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) co_return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    co_return text;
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
