#include "app/services/error_reporting/http_failure.h"

#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {
namespace {

HttpFailureKind kindOf(platform::VexoExceptionType t) {
    using T = platform::VexoExceptionType;
    switch (t) {
        case T::connectionTimeout: return HttpFailureKind::connectionTimeout;
        case T::sendTimeout: return HttpFailureKind::sendTimeout;
        case T::receiveTimeout: return HttpFailureKind::receiveTimeout;
        case T::badCertificate: return HttpFailureKind::badCertificate;
        case T::badResponse: return HttpFailureKind::badResponse;
        case T::cancel: return HttpFailureKind::cancel;
        case T::connectionError: return HttpFailureKind::connectionError;
        case T::unknown:
        case T::bodyTooLarge: return HttpFailureKind::unknown;
    }
    return HttpFailureKind::unknown;
}

platform::VexoException* vexoOf(const std::exception_ptr& error) {
    // The thrown object itself, which the failure owns.
    return const_cast<platform::VexoException*>(platform::errorAs<platform::VexoException>(error));
}

void eraseRequest(platform::RequestOptions& options) {
    options.data = platform::RequestData();
    options.headers = platform::Headers();
}

}  // namespace

const char* kindName(HttpFailureKind kind) {
    switch (kind) {
        case HttpFailureKind::connectionTimeout: return "connectionTimeout";
        case HttpFailureKind::sendTimeout: return "sendTimeout";
        case HttpFailureKind::receiveTimeout: return "receiveTimeout";
        case HttpFailureKind::badCertificate: return "badCertificate";
        case HttpFailureKind::badResponse: return "badResponse";
        case HttpFailureKind::cancel: return "cancel";
        case HttpFailureKind::connectionError: return "connectionError";
        case HttpFailureKind::unknown: return "unknown";
    }
    return "unknown";
}

std::optional<HttpFailureView> httpFailureOf(const std::exception_ptr& error) {
    platform::VexoException* e = vexoOf(error);
    if (!e) return std::nullopt;
    HttpFailureView v;
    v.kind = kindOf(e->type);
    v.underlying = e->error;
    if (e->response) {
        v.hasResponse = true;
        v.status = e->response->statusCode;
        v.body = e->response->data.json();
    }
    return v;
}

void eraseFailedRequest(const std::exception_ptr& error) {
    platform::VexoException* e = vexoOf(error);
    if (!e) return;
    eraseRequest(e->requestOptions);
    if (e->response) eraseRequest(e->response->requestOptions);
}

const char* httpFailureTypeNameLower() { return "vexoexception"; }

}  // namespace quorvane
