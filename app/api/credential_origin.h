#pragma once
// credentialsAllowed (api_config.h) with the API base URL's origin read
// beforehand, for a caller that checks every request against one base.
#include <optional>
#include <string>

#include "platform/http/url.h"

namespace quorvane {

// None as `apiOrigin`: the base URL is no http(s) address, so nothing is allowed.
bool credentialsAllowedFrom(const std::optional<platform::UriOrigin>& apiOrigin, const std::string& uri);

}  // namespace quorvane
