#include "embedding/app/clients/screen_client.h"

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"

namespace embedding {
namespace {

Rect rectFrom(const Json& j) {
    if (!j.is_object()) return {};
    return Rect{j.value("x", 0.0), j.value("y", 0.0), j.value("width", 0.0), j.value("height", 0.0)};
}

Display displayFrom(const Json& j) {
    Display d;
    if (!j.is_object()) return d;
    d.id = j.value("id", "");
    d.name = j.value("name", "");
    if (j.contains("bounds")) d.bounds = rectFrom(j["bounds"]);
    if (j.contains("workArea")) d.workArea = rectFrom(j["workArea"]);
    d.scaleFactor = j.value("scaleFactor", 1.0);
    d.primary = j.value("primary", false);
    return d;
}

}  // namespace

ScreenClient::ScreenClient(BinaryMessenger* messenger) : channel_(channels::kScreen, messenger) {}

platform::Future<Point> ScreenClient::cursorScreenPoint() const {
    return channel_.invokeMethod("getCursorScreenPoint").then([](const Json& r) {
        return r.is_object() ? Point{r.value("x", 0.0), r.value("y", 0.0)} : Point{};
    });
}

platform::Future<Display> ScreenClient::primaryDisplay() const {
    return channel_.invokeMethod("getPrimaryDisplay").then(&displayFrom);
}

platform::Future<std::vector<Display>> ScreenClient::allDisplays() const {
    return channel_.invokeMethod("getAllDisplays").then([](const Json& r) {
        std::vector<Display> out;
        if (r.is_array())
            for (const auto& d : r) out.push_back(displayFrom(d));
        return out;
    });
}

}  // namespace embedding
