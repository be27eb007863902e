#pragma once
// What the education clients share over REST: one call with its failure
// turned into the client's own, and the object an answer carries under
// "data".
#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/async/future.h"
#include "platform/http/request_options.h"
#include "platform/http/response.h"

namespace quorvane {

class VexoInstance;

// The failure a caller sees for the one a call failed with.
using CbdeFailureMapping = std::function<std::exception_ptr(std::exception_ptr)>;

// One REST call through the member's client. A failure goes through
// `mapping`; without one it becomes CbdeApiException as
// rethrowAsCbdeApiException makes it.
platform::Future<platform::Response> cbdeRequest(std::shared_ptr<VexoInstance> api, std::string method,
                                                 std::string path, platform::RequestData data,
                                                 platform::QueryParameters query, platform::Options options = {},
                                                 CbdeFailureMapping mapping = {});

// A copy of the JSON object under "data" of an answer whose body is a JSON
// object. Any other answer (a bare object, a list or null under "data", no
// JSON) fails with CbdeApiException of the answer's status and `unexpected`.
nlohmann::ordered_json cbdeDataObject(const platform::Response& response, const std::string& unexpected);

}  // namespace quorvane
