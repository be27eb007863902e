#pragma once
// What the reporting rules read of a failure of the HTTP layer, and the one
// place that knows its type.
#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <optional>
#include <string>

namespace quorvane {

enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    unknown,
};

const char* kindName(HttpFailureKind kind);

struct HttpFailureView {
    HttpFailureKind kind = HttpFailureKind::unknown;
    bool hasResponse = false;
    int status = 0;  // 0 without a response
    // The decoded body when it is JSON; points into the failure object, so
    // it lives as long as the exception pointer it was read from.
    const nlohmann::ordered_json* body = nullptr;
    std::exception_ptr underlying;
};

// Nothing when the error is not a failure of the HTTP layer.
std::optional<HttpFailureView> httpFailureOf(const std::exception_ptr& error);

// Removes the request body and every request header from the failure object
// (also the copy the response holds); the caller's failure stays erased.
void eraseFailedRequest(const std::exception_ptr& error);

// The lower-cased name of the HTTP layer's failure type.
const char* httpFailureTypeNameLower();

}  // namespace quorvane
