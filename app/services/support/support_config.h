#pragma once
// Where support submissions go: the support host of the build over https, or
// the local backend on loopback in the dev flavour. The bearer rides on these
// requests, so nothing else is ever addressed.
#include <memory>
#include <string>

#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

struct SupportConfig {
    // "https://host" (no path); loopback http only when `loopbackHttp`.
    std::string supportBaseUrl;
    bool loopbackHttp = false;
};

// The values this build was made with.
const SupportConfig& supportConfig();

// Same origin as the support base, over https or, where allowed, plain http
// to a loopback host.
bool isSupportUrlAllowed(const std::string& url, const SupportConfig& config);

// A plain client for one submission: no interceptors, no redirects, TLS
// verified, connect 15 s, send and receive 60 s.
std::shared_ptr<platform::Vexo> createSupportHttpClient();

extern const platform::Provider<SupportConfig> supportConfigProvider;

}  // namespace quorvane
