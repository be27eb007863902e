#include "app/repositories/handle/handle_repository.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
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

}  // namespace

HandleException::HandleException(int s, std::string c, std::string m)
    : std::runtime_error(m.empty() ? "handle not saved" : m), status(s), code(std::move(c)), message(std::move(m)) {}

HandleRepositoryImpl::HandleRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

platform::Future<HandleAvailability> HandleRepositoryImpl::checkAvailability(std::string handle, std::string spaceId) {
    const std::string value = HandleValidation::normalize(handle);
    if (!HandleValidation::isValid(value)) co_return HandleAvailability::unknown;
    auto api = api_;
    bool fallBack = false;
    try {
        auto pending = api->client()->get(Endpoints::publicHandleAvailability(value), {{"space_id", {spaceId}}});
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
    auto resolving = resolveFallback(value);
    auto resolved = co_await std::move(resolving);
    co_return resolved;
}

platform::Future<HandleAvailability> HandleRepositoryImpl::resolveFallback(std::string handle) {
    auto api = api_;
    try {
        auto pending = api->client()->get(Endpoints::publicHandleResolve(handle));
        (void)co_await std::move(pending);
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

const platform::Provider<std::shared_ptr<HandleRepository>> handleRepositoryProvider(
    "handleRepositoryProvider",
    [](platform::Ref ref) -> std::shared_ptr<HandleRepository> {
        return std::make_shared<HandleRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane
