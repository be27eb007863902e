#include "app/api/cbde_rest.h"

#include <optional>
#include <utility>

#include "app/api/cbde_api.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

platform::Future<platform::Response> cbdeRequest(std::shared_ptr<VexoInstance> api, std::string method,
                                                 std::string path, platform::RequestData data,
                                                 platform::QueryParameters query, platform::Options options,
                                                 CbdeFailureMapping mapping) {
    std::exception_ptr failure;
    std::optional<platform::Response> response;
    try {
        auto pending = api->client()->request(std::move(method), std::move(path), std::move(data), std::move(query),
                                              std::move(options));
        response = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!mapping) rethrowAsCbdeApiException(failure);
        std::rethrow_exception(mapping(failure));
    }
    co_return std::move(*response);
}

nlohmann::ordered_json cbdeDataObject(const platform::Response& response, const std::string& unexpected) {
    const nlohmann::ordered_json* body = response.data.json();
    if (body != nullptr && body->is_object()) {
        auto data = body->find("data");
        if (data != body->end() && data->is_object()) return *data;
    }
    throw CbdeApiException(response.statusCode, unexpected);
}

}  // namespace quorvane
