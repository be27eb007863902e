#pragma once
// Support submissions go to the API host and carry the bearer, so they pass
// the one credential rule of the REST clients (`credentialsAllowed`).
#include <memory>

namespace platform {
class Vexo;
}

namespace quorvane {

// A plain client for one submission: no interceptors, no redirects, TLS
// verified, connect 15 s, send and receive 60 s.
std::shared_ptr<platform::Vexo> createSupportHttpClient();

}  // namespace quorvane
