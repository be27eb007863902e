#include "platform/http/interceptor.h"

namespace platform {

RequestStep RequestStep::next(RequestOptions options) {
    RequestStep s;
    s.kind = Kind::next;
    s.options = std::move(options);
    return s;
}
RequestStep RequestStep::resolve(Response response, bool callFollowingResponseSteps) {
    RequestStep s;
    s.kind = Kind::resolve;
    s.response = std::move(response);
    s.callFollowing = callFollowingResponseSteps;
    return s;
}
RequestStep RequestStep::reject(VexoException error, bool callFollowingErrorSteps) {
    RequestStep s;
    s.kind = Kind::reject;
    s.error = std::move(error);
    s.callFollowing = callFollowingErrorSteps;
    return s;
}

ResponseStep ResponseStep::next(Response response) {
    ResponseStep s;
    s.kind = Kind::next;
    s.response = std::move(response);
    return s;
}
ResponseStep ResponseStep::resolve(Response response) {
    ResponseStep s;
    s.kind = Kind::resolve;
    s.response = std::move(response);
    return s;
}
ResponseStep ResponseStep::reject(VexoException error, bool callFollowingErrorSteps) {
    ResponseStep s;
    s.kind = Kind::reject;
    s.error = std::move(error);
    s.callFollowing = callFollowingErrorSteps;
    return s;
}

ErrorStep ErrorStep::next(VexoException error) {
    ErrorStep s;
    s.kind = Kind::next;
    s.error = std::move(error);
    return s;
}
ErrorStep ErrorStep::resolve(Response response) {
    ErrorStep s;
    s.kind = Kind::resolve;
    s.response = std::move(response);
    return s;
}
ErrorStep ErrorStep::reject(VexoException error) {
    ErrorStep s;
    s.kind = Kind::reject;
    s.error = std::move(error);
    return s;
}

Interceptor::~Interceptor() = default;

Future<RequestStep> Interceptor::onRequest(RequestOptions options) {
    return makeReadyFuture(RequestStep::next(std::move(options)));
}
Future<ResponseStep> Interceptor::onResponse(Response response) {
    return makeReadyFuture(ResponseStep::next(std::move(response)));
}
Future<ErrorStep> Interceptor::onError(VexoException error) {
    return makeReadyFuture(ErrorStep::next(std::move(error)));
}
bool Interceptor::passRequest(RequestOptions&) { return false; }
bool Interceptor::passResponse(Response&) { return false; }

InterceptorsWrapper::InterceptorsWrapper(RequestFn onRequest, ResponseFn onResponse, ErrorFn onError)
    : onRequest_(std::move(onRequest)), onResponse_(std::move(onResponse)), onError_(std::move(onError)) {}

Future<RequestStep> InterceptorsWrapper::onRequest(RequestOptions options) {
    if (onRequest_) return onRequest_(std::move(options));
    return Interceptor::onRequest(std::move(options));
}
Future<ResponseStep> InterceptorsWrapper::onResponse(Response response) {
    if (onResponse_) return onResponse_(std::move(response));
    return Interceptor::onResponse(std::move(response));
}
Future<ErrorStep> InterceptorsWrapper::onError(VexoException error) {
    if (onError_) return onError_(std::move(error));
    return Interceptor::onError(std::move(error));
}

}  // namespace platform
