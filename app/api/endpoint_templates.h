#pragma once
// The path templates of the REST endpoint builders ("/spaces/:spaceId/join"),
// by which error reports name a request path.
#include <string>
#include <vector>

namespace quorvane {

const std::vector<std::string>& endpointTemplates();

}  // namespace quorvane
