#pragma once
// The REST API base URL this build was made with, read once: the models
// that address the backend's own paths need it as much as the REST clients.
#include <string>

namespace quorvane {

// An https origin whose host's first label is "api"; loopback http for the
// local backend. A dev build may be pointed at a local backend on another
// port (QUORVANE_API_BASE_URL, loopback http with a port and nothing after).
const std::string& buildApiBaseUrl();

}  // namespace quorvane
