#include "embedding/app/clients/window_manager_client.h"

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"

namespace embedding {

WindowManagerClient::WindowManagerClient(BinaryMessenger* messenger) : channel_(channels::kWindowManager, messenger) {}

platform::Future<void> WindowManagerClient::call(const char* method) const {
    return channel_.invokeMethod(method).then([](const Json&) {});
}

platform::Future<bool> WindowManagerClient::ask(const char* method) const {
    return channel_.invokeMethod(method).then([](const Json& r) { return r.is_boolean() && r.get<bool>(); });
}

platform::Future<Size> WindowManagerClient::getSize() const {
    return channel_.invokeMethod("getSize").then([](const Json& r) {
        return r.is_object() ? Size{r.value("width", 0.0), r.value("height", 0.0)} : Size{};
    });
}

platform::Future<void> WindowManagerClient::setSize(Size s) const {
    return channel_.invokeMethod("setSize", Json{{"width", s.width}, {"height", s.height}}).then([](const Json&) {});
}

platform::Future<void> WindowManagerClient::setMinimumSize(Size s) const {
    return channel_.invokeMethod("setMinimumSize", Json{{"width", s.width}, {"height", s.height}}).then([](const Json&) {});
}

platform::Future<Point> WindowManagerClient::getPosition() const {
    return channel_.invokeMethod("getPosition").then([](const Json& r) {
        return r.is_object() ? Point{r.value("x", 0.0), r.value("y", 0.0)} : Point{};
    });
}

platform::Future<void> WindowManagerClient::setPosition(Point p) const {
    return channel_.invokeMethod("setPosition", Json{{"x", p.x}, {"y", p.y}}).then([](const Json&) {});
}

platform::Future<void> WindowManagerClient::center() const { return call("center"); }
platform::Future<bool> WindowManagerClient::isFullScreen() const { return ask("isFullScreen"); }
platform::Future<void> WindowManagerClient::setFullScreen(bool on) const {
    return channel_.invokeMethod("setFullScreen", Json{{"isFullScreen", on}}).then([](const Json&) {});
}
platform::Future<bool> WindowManagerClient::isMaximized() const { return ask("isMaximized"); }
platform::Future<void> WindowManagerClient::maximize() const { return call("maximize"); }
platform::Future<void> WindowManagerClient::unmaximize() const { return call("unmaximize"); }
platform::Future<bool> WindowManagerClient::isMinimized() const { return ask("isMinimized"); }
platform::Future<void> WindowManagerClient::minimize() const { return call("minimize"); }
platform::Future<void> WindowManagerClient::restore() const { return call("restore"); }
platform::Future<void> WindowManagerClient::show() const { return call("show"); }
platform::Future<void> WindowManagerClient::focus() const { return call("focus"); }
platform::Future<bool> WindowManagerClient::isVisible() const { return ask("isVisible"); }
platform::Future<bool> WindowManagerClient::isFocused() const { return ask("isFocused"); }

void WindowManagerClient::setListener(std::function<void(WindowEvent)> listener) const {
    if (!listener) {
        channel_.setMethodCallHandler(nullptr);
        return;
    }
    channel_.setMethodCallHandler([listener](const std::string& method, const Json& args) {
        if (method == "event" && args.is_object()) {
            std::string name = args.value("name", "");
            if (name == "moved") listener(WindowEvent::moved);
            else if (name == "resized") listener(WindowEvent::resized);
            else if (name == "focus") listener(WindowEvent::focused);
            else if (name == "blur") listener(WindowEvent::blurred);
        }
        return platform::makeReadyFuture(Json());
    });
}

}  // namespace embedding
