#pragma once
// Asynchronous steps around every request of a Vexo client.
//
// Request steps run in order before the request is sent, response steps in
// the same order on a valid answer, error steps in the same order on a
// failure. Each step answers how to go on:
// - next: hand the (possibly changed) value to the following step;
// - resolve: finish the request with a response;
// - reject: finish the request with a failure.
// A step may also send the request again through the whole chain with
// Vexo::fetch and resolve with what that answers (retry, replay).
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/http/request_options.h"
#include "platform/http/response.h"
#include "platform/http/vexo_exception.h"

namespace platform {

struct RequestStep {
    enum class Kind { next, resolve, reject };
    Kind kind = Kind::next;
    std::optional<RequestOptions> options;
    std::optional<Response> response;
    std::optional<VexoException> error;
    // resolve: run the response steps on it; reject: run the error steps on it.
    bool callFollowing = false;

    static RequestStep next(RequestOptions options);
    static RequestStep resolve(Response response, bool callFollowingResponseSteps = false);
    static RequestStep reject(VexoException error, bool callFollowingErrorSteps = false);
};

struct ResponseStep {
    enum class Kind { next, resolve, reject };
    Kind kind = Kind::next;
    std::optional<Response> response;
    std::optional<VexoException> error;
    bool callFollowing = false;  // reject: run the error steps on it

    static ResponseStep next(Response response);
    // Finishes at once, skipping the following response steps.
    static ResponseStep resolve(Response response);
    static ResponseStep reject(VexoException error, bool callFollowingErrorSteps = false);
};

struct ErrorStep {
    enum class Kind { next, resolve, reject };
    Kind kind = Kind::next;
    std::optional<Response> response;
    std::optional<VexoException> error;

    static ErrorStep next(VexoException error);
    // Turns the failure into a success.
    static ErrorStep resolve(Response response);
    // Finishes with this failure, skipping the following error steps.
    static ErrorStep reject(VexoException error);
};

class Interceptor {
public:
    virtual ~Interceptor();
    virtual Future<RequestStep> onRequest(RequestOptions options);
    virtual Future<ResponseStep> onResponse(Response response);
    virtual Future<ErrorStep> onError(VexoException error);

    // For a step that needs no wait, answered on the value in place and
    // sparing the request a step object and a future: true when it went on
    // to the next step (the value changed as onRequest or onResponse would
    // have); false, the value untouched, when the chain is to call those.
    virtual bool passRequest(RequestOptions& options);
    virtual bool passResponse(Response& response);
};

// An interceptor made of functions; a missing one passes the value on.
class InterceptorsWrapper : public Interceptor {
public:
    using RequestFn = std::function<Future<RequestStep>(RequestOptions)>;
    using ResponseFn = std::function<Future<ResponseStep>(Response)>;
    using ErrorFn = std::function<Future<ErrorStep>(VexoException)>;

    explicit InterceptorsWrapper(RequestFn onRequest = {}, ResponseFn onResponse = {}, ErrorFn onError = {});
    Future<RequestStep> onRequest(RequestOptions options) override;
    Future<ResponseStep> onResponse(Response response) override;
    Future<ErrorStep> onError(VexoException error) override;

private:
    RequestFn onRequest_;
    ResponseFn onResponse_;
    ErrorFn onError_;
};

}  // namespace platform
