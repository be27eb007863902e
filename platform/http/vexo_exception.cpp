#include "platform/http/vexo_exception.h"

#include "platform/async/errors.h"

namespace platform {

const char* toString(VexoExceptionType type) {
    switch (type) {
        case VexoExceptionType::connectionTimeout: return "connectionTimeout";
        case VexoExceptionType::sendTimeout: return "sendTimeout";
        case VexoExceptionType::receiveTimeout: return "receiveTimeout";
        case VexoExceptionType::badCertificate: return "badCertificate";
        case VexoExceptionType::badResponse: return "badResponse";
        case VexoExceptionType::cancel: return "cancel";
        case VexoExceptionType::connectionError: return "connectionError";
        case VexoExceptionType::unknown: return "unknown";
        case VexoExceptionType::bodyTooLarge: return "bodyTooLarge";
    }
    return "unknown";
}

namespace {
std::string describe(VexoExceptionType type, const std::string& message) {
    std::string s = std::string("VexoException [") + toString(type) + "]";
    if (!message.empty()) s += ": " + message;
    return s;
}
std::string millis(Duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}
}  // namespace

VexoException::VexoException(VexoExceptionType t, RequestOptions opts, std::optional<Response> resp,
                             std::exception_ptr err, std::string msg)
    : std::runtime_error(describe(t, msg)),
      type(t),
      requestOptions(std::move(opts)),
      response(std::move(resp)),
      error(std::move(err)),
      message(std::move(msg)) {}

VexoException VexoException::connectionTimeout(RequestOptions options, Duration limit) {
    return VexoException(VexoExceptionType::connectionTimeout, std::move(options), {}, nullptr,
                         "no connection within " + millis(limit));
}

VexoException VexoException::sendTimeout(RequestOptions options, Duration limit) {
    return VexoException(VexoExceptionType::sendTimeout, std::move(options), {}, nullptr,
                         "nothing sent for " + millis(limit));
}

VexoException VexoException::receiveTimeout(RequestOptions options, Duration limit) {
    return VexoException(VexoExceptionType::receiveTimeout, std::move(options), {}, nullptr,
                         "nothing received for " + millis(limit));
}

VexoException VexoException::badCertificate(RequestOptions options, std::string detail) {
    return VexoException(VexoExceptionType::badCertificate, std::move(options), {},
                         std::make_exception_ptr(std::runtime_error(detail)), "the server's certificate was refused");
}

VexoException VexoException::badResponse(RequestOptions options, Response response) {
    std::string msg = "status " + std::to_string(response.statusCode);
    return VexoException(VexoExceptionType::badResponse, std::move(options), std::move(response), nullptr,
                         std::move(msg));
}

VexoException VexoException::cancel(RequestOptions options, std::string reason) {
    auto err = std::make_exception_ptr(CancelledError(reason));
    return VexoException(VexoExceptionType::cancel, std::move(options), {}, err, "cancelled: " + reason);
}

VexoException VexoException::connectionError(RequestOptions options, std::exception_ptr error, std::string message) {
    return VexoException(VexoExceptionType::connectionError, std::move(options), {}, std::move(error),
                         std::move(message));
}

VexoException VexoException::unknown(RequestOptions options, std::exception_ptr error, std::string message) {
    return VexoException(VexoExceptionType::unknown, std::move(options), {}, std::move(error), std::move(message));
}

VexoException VexoException::bodyTooLarge(RequestOptions options, std::int64_t limit) {
    return VexoException(VexoExceptionType::bodyTooLarge, std::move(options), {}, nullptr,
                         "the answer is larger than " + std::to_string(limit) + " bytes");
}

std::string VexoException::errorText() const {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "";
    }
}

std::optional<std::string> VexoException::cancelReason() const {
    if (type != VexoExceptionType::cancel || !error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError& e) {
        return e.reason();
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<int> responseStatusOf(const std::exception_ptr& error) {
    const auto* failure = errorAs<VexoException>(error);
    if (failure == nullptr || !failure->response) return std::nullopt;
    return failure->response->statusCode;
}

}  // namespace platform
