#include "embedding/app/clients/url_launcher_client.h"

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"

namespace embedding {

UrlLauncherClient::UrlLauncherClient(BinaryMessenger* messenger) : channel_(channels::kUrlLauncher, messenger) {}

platform::Future<bool> UrlLauncherClient::canLaunch(const std::string& url) const {
    return channel_.invokeMethod("canLaunch", Json{{"url", url}}).then([](const Json& r) {
        return r.is_boolean() && r.get<bool>();
    });
}

platform::Future<bool> UrlLauncherClient::launch(const std::string& url) const {
    return channel_.invokeMethod("launch", Json{{"url", url}}).then([](const Json& r) {
        return r.is_boolean() && r.get<bool>();
    });
}

}  // namespace embedding
