#include "app/services/support/support_config.h"

#include "app/api/api_config.h"
#include "platform/http/url.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

#ifndef QUORVANE_SUPPORT_HOST
#define QUORVANE_SUPPORT_HOST "api.quorvane.com"
#endif

namespace quorvane {

const SupportConfig& supportConfig() {
#ifdef QUORVANE_SUPPORT_ON_LOCAL_BACKEND
    // The local backend answers support on the API base it was started with.
    static const SupportConfig config{apiConfig().apiBaseUrl, true};
#else
    static const SupportConfig config{std::string("https://") + QUORVANE_SUPPORT_HOST, false};
#endif
    return config;
}

bool isSupportUrlAllowed(const std::string& url, const SupportConfig& config) {
    auto base = platform::uriOrigin(config.supportBaseUrl);
    auto target = platform::uriOrigin(url);
    if (!base || !target || !(*base == *target) || target->host.empty()) return false;
    // No user information before the host.
    const std::size_t authority = url.find("://") + 3;
    const std::string head = url.substr(authority, url.find_first_of("/?#", authority) - authority);
    if (head.find('@') != std::string::npos || head.find('\\') != std::string::npos) return false;
    if (target->scheme == "https") return true;
    return target->scheme == "http" && config.loopbackHttp && platform::isLoopbackHost(target->host);
}

std::shared_ptr<platform::Vexo> createSupportHttpClient() {
    platform::BaseOptions options;
    options.timeouts.connect = std::chrono::seconds(15);
    options.timeouts.send = std::chrono::seconds(60);
    options.timeouts.receive = std::chrono::seconds(60);
    options.followRedirects = false;
    options.maxRedirects = 0;
    options.responseType = platform::ResponseType::text;
    // Every status comes back as an answer; the sender reads it.
    options.validateStatus = [](int) { return true; };
    return platform::Vexo::create(std::move(options));
}

const platform::Provider<SupportConfig> supportConfigProvider("supportConfigProvider",
                                                              [](platform::Ref) { return supportConfig(); });

}  // namespace quorvane
