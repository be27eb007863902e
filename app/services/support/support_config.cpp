#include "app/services/support/support_config.h"

#include "platform/http/vexo.h"

namespace quorvane {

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

}  // namespace quorvane
