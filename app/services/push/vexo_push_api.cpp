#include "app/services/push/vexo_push_api.h"

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/app_version.h"
#include "app/services/push/push_tap.h"
#include "platform/http/vexo.h"

namespace quorvane {

using namespace std::chrono_literals;
using platform::Future;

namespace {

platform::Options pushCallOptions(const std::string& bearer) {
    platform::Options options;
    for (const auto& [name, value] : ssoClientHeaders()) options.headers.set(name, value);
    options.headers.set("Authorization", "Bearer " + bearer);
    if (const auto& version = AppVersion::text()) options.headers.set("X-Quorvane-App-Version", *version);
    return options;
}

}  // namespace

std::string kPushApiBase(const std::string& apiBaseUrl) {
    std::string base = apiBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

VexoPushApi::VexoPushApi(const std::string& apiBaseUrl) {
    platform::BaseOptions options;
    options.baseUrl = kPushApiBase(apiBaseUrl);
    options.timeouts = {10s, 10s, 10s};
    // Every status is an answer here, never a transport error.
    options.validateStatus = [](int) { return true; };
    options.headers.set("Content-Type", "application/json");
    client_ = platform::Vexo::create(std::move(options));
}

Future<void> VexoPushApi::unregisterDevice(std::string token, std::string bearer) {
    auto client = client_;
    auto sent = client->del("/push/devices", platform::RequestData::json({{"token", token}}), {}, pushCallOptions(bearer));
    platform::Response answer = co_await std::move(sent);
    const int status = answer.statusCode;
    if ((status >= 200 && status < 300) || status == 404 || status == 501) co_return;
    throw PushApiException(status);
}

Future<std::optional<nlohmann::ordered_json>> VexoPushApi::fetchRender(std::string notificationId, std::string bearer) {
    auto client = client_;
    auto sent = client->get("/notifications/" + Endpoints::seg(notificationId) + "/render", {}, pushCallOptions(bearer));
    platform::Response answer = co_await std::move(sent);
    if (answer.statusCode != 200) co_return std::nullopt;
    const nlohmann::ordered_json* body = answer.data.json();
    if (!body) co_return std::nullopt;
    co_return PushTap::coerceData(*body);
}

}  // namespace quorvane
