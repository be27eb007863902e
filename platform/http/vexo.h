#pragma once
// Vexo: the HTTP client. Base URL and default headers, time-outs, an
// interceptor chain, per-request options and cancel tokens, JSON, text,
// bytes or streamed answers, progress, multipart and file bodies.
//
// I/O runs on the transport's own thread; every result, event and
// interceptor step runs on the loop of the thread that made the request.
// A client must not outlive that loop. Destroying a client, like close(),
// stops its transfers in flight and answers their callers with a
// cancellation ("client closed"). A streamed answer whose subscriber
// cancels stops its transfer too.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/http/interceptor.h"
#include "platform/http/request_options.h"
#include "platform/http/response.h"
#include "platform/http/vexo_exception.h"

namespace platform {

class Vexo : public std::enable_shared_from_this<Vexo> {
public:
    static std::shared_ptr<Vexo> create(BaseOptions options = {});
    ~Vexo();
    Vexo(const Vexo&) = delete;
    Vexo& operator=(const Vexo&) = delete;

    BaseOptions& options();
    const BaseOptions& options() const;
    // In order: request steps run first to last, response and error steps too.
    std::vector<std::shared_ptr<Interceptor>>& interceptors();

    Future<Response> get(std::string path, QueryParameters query = {}, Options options = {},
                         std::optional<CancelToken> cancelToken = {}, ProgressCallback onReceiveProgress = {});
    Future<Response> post(std::string path, RequestData data = {}, QueryParameters query = {}, Options options = {},
                          std::optional<CancelToken> cancelToken = {}, ProgressCallback onSendProgress = {},
                          ProgressCallback onReceiveProgress = {});
    Future<Response> put(std::string path, RequestData data = {}, QueryParameters query = {}, Options options = {},
                         std::optional<CancelToken> cancelToken = {}, ProgressCallback onSendProgress = {},
                         ProgressCallback onReceiveProgress = {});
    Future<Response> patch(std::string path, RequestData data = {}, QueryParameters query = {}, Options options = {},
                           std::optional<CancelToken> cancelToken = {}, ProgressCallback onSendProgress = {},
                           ProgressCallback onReceiveProgress = {});
    Future<Response> del(std::string path, RequestData data = {}, QueryParameters query = {}, Options options = {},
                         std::optional<CancelToken> cancelToken = {}, ProgressCallback onSendProgress = {},
                         ProgressCallback onReceiveProgress = {});
    Future<Response> request(std::string method, std::string path, RequestData data = {}, QueryParameters query = {},
                             Options options = {}, std::optional<CancelToken> cancelToken = {},
                             ProgressCallback onSendProgress = {}, ProgressCallback onReceiveProgress = {});

    // The call's options merged over the client's.
    RequestOptions compose(std::string method, std::string path, RequestData data, QueryParameters query,
                           const Options& options, std::optional<CancelToken> cancelToken,
                           ProgressCallback onSendProgress, ProgressCallback onReceiveProgress) const;

    // Sends a request through the whole chain: what retries and replays use.
    Future<Response> fetch(RequestOptions options);

    // Stops every transfer in flight; each caller gets a cancellation.
    void close(const std::string& reason = "client closed");

    struct Impl;

private:
    explicit Vexo(BaseOptions options);
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
