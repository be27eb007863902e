#pragma once
// The failure of a request through Vexo, with its kind.
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/http/request_options.h"
#include "platform/http/response.h"

namespace platform {

enum class VexoExceptionType {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,  // the status failed the request's status rule; carries the response
    cancel,
    connectionError,
    unknown,
    bodyTooLarge,  // the answer's body passed the request's byte cap
};

const char* toString(VexoExceptionType type);

class VexoException : public std::runtime_error {
public:
    VexoException(VexoExceptionType type, RequestOptions requestOptions, std::optional<Response> response = {},
                  std::exception_ptr error = nullptr, std::string message = {});

    static VexoException connectionTimeout(RequestOptions options, Duration limit);
    static VexoException sendTimeout(RequestOptions options, Duration limit);
    static VexoException receiveTimeout(RequestOptions options, Duration limit);
    static VexoException badCertificate(RequestOptions options, std::string detail);
    static VexoException badResponse(RequestOptions options, Response response);
    static VexoException cancel(RequestOptions options, std::string reason);
    static VexoException connectionError(RequestOptions options, std::exception_ptr error, std::string message = {});
    static VexoException unknown(RequestOptions options, std::exception_ptr error, std::string message = {});
    static VexoException bodyTooLarge(RequestOptions options, std::int64_t limit);

    VexoExceptionType type;
    RequestOptions requestOptions;
    std::optional<Response> response;
    // What went wrong underneath: a CancelledError for a cancellation, a
    // transport error, or whatever an interceptor attached.
    std::exception_ptr error;
    std::string message;

    // The text of `error` (its what()), or "" when there is none.
    std::string errorText() const;
    // The cancellation reason, for a cancellation.
    std::optional<std::string> cancelReason() const;
    // The response's status, or 0 without a response.
    int statusCode() const { return response ? response->statusCode : 0; }
};

// The status of the response a failed request got, or none when `error` is
// not a request failure or no response came.
std::optional<int> responseStatusOf(const std::exception_ptr& error);

}  // namespace platform
