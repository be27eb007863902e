#pragma once
// Failures of the HTTP layer as the REST client raises them.
#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

#include "platform/http/vexo_exception.h"

namespace error_reporting_test {

inline platform::RequestOptions requestWithSecrets() {
    platform::RequestOptions o;
    o.method = "POST";
    o.path = "/auth/reset-password";
    o.data = platform::RequestData::json(
        nlohmann::ordered_json{{"email", "jane.doe@example.com"}, {"password", "hunter2"}});
    o.headers.set("Authorization", "Bearer secret-token");
    return o;
}

inline std::exception_ptr badResponse(int status, nlohmann::ordered_json body = nlohmann::ordered_json::object()) {
    platform::Response r;
    r.statusCode = status;
    r.data = platform::ResponseData::fromJson(body);
    r.requestOptions = requestWithSecrets();
    return std::make_exception_ptr(platform::VexoException::badResponse(requestWithSecrets(), r));
}

inline std::exception_ptr failureOfKind(platform::VexoExceptionType kind, std::exception_ptr underlying = nullptr) {
    return std::make_exception_ptr(
        platform::VexoException(kind, requestWithSecrets(), std::nullopt, underlying, "failed"));
}

inline std::exception_ptr badResponseWithoutResponse() {
    return std::make_exception_ptr(
        platform::VexoException(platform::VexoExceptionType::badResponse, requestWithSecrets(), std::nullopt));
}

}  // namespace error_reporting_test
