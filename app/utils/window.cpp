#include "app/utils/window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "app/utils/storage.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

namespace {

Json optionalNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(); }

bool readOptional(const Json& obj, const char* key, std::optional<double>& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_number()) return false;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

std::string WindowPosition::toJsonText() const {
    Json j = Json::object();
    j["left"] = optionalNumber(left);
    j["right"] = optionalNumber(right);
    j["top"] = optionalNumber(top);
    j["bottom"] = optionalNumber(bottom);
    j["center"] = optionalNumber(center);
    return j.dump();
}

std::optional<WindowPosition> WindowPosition::fromJsonText(const std::string& text) {
    const Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    WindowPosition p;
    if (!readOptional(j, "left", p.left) || !readOptional(j, "right", p.right) || !readOptional(j, "top", p.top) ||
        !readOptional(j, "bottom", p.bottom) || !readOptional(j, "center", p.center))
        return std::nullopt;
    return p;
}

std::string windowSizeToJsonText(const WindowSize& size) {
    Json j = Json::object();
    j["width"] = size.width;
    j["height"] = size.height;
    return j.dump();
}

std::optional<WindowSize> windowSizeFromJsonText(const std::string& text) {
    const Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto w = j.find("width"), h = j.find("height");
    if (w == j.end() || h == j.end() || !w->is_number() || !h->is_number()) return std::nullopt;
    WindowSize s{w->get<double>(), h->get<double>()};
    if (!std::isfinite(s.width) || !std::isfinite(s.height) || s.width <= 0 || s.height <= 0) return std::nullopt;
    return s;
}

Future<void> WindowPreferences::refresh() {
    auto pendingGetBool = Storage::getBool(kFullscreenKey);
    fullscreen_ = (co_await std::move(pendingGetBool)).value_or(false);
    auto pendingSize = Storage::getString(kWindowSizeKey);
    if (auto text = co_await std::move(pendingSize); text && !text->empty()) {
        if (auto size = windowSizeFromJsonText(*text)) windowSize_ = size;
    }
    auto pendingPosition = Storage::getString(kWindowPositionKey);
    if (auto text = co_await std::move(pendingPosition); text && !text->empty()) {
        if (auto pos = WindowPosition::fromJsonText(*text)) windowPosition_ = pos;
    }
}

void WindowPreferences::setFullscreen(bool value) {
    fullscreen_ = value;
    Storage::setBool(kFullscreenKey, value).ignore();
}

void WindowPreferences::setWindowSize(const WindowSize& value) {
    windowSize_ = value;
    Storage::setString(kWindowSizeKey, windowSizeToJsonText(value)).ignore();
}

void WindowPreferences::setWindowPosition(const WindowPosition& value) {
    windowPosition_ = value;
    Storage::setString(kWindowPositionKey, value.toJsonText()).ignore();
}

void WindowPreferences::recordResize(bool flag, const WindowSize& size) {
    setFullscreen(flag);
    if (!flag) setWindowSize(size);
}

void WindowPreferences::recordMove(bool flag, const WindowPoint& topLeft) {
    setFullscreen(flag);
    WindowPosition next;
    next.top = topLeft.x;
    next.left = topLeft.y;
    if (windowPosition_ && flag && (windowPosition_->top != next.top || windowPosition_->left != next.left)) return;
    setWindowPosition(next);
}

std::shared_ptr<WindowPreferences>& Window::_preferences() {
    static std::shared_ptr<WindowPreferences> p;
    return p;
}

std::shared_ptr<WindowPreferences> Window::preferences() { return _preferences(); }
void Window::reset() { _preferences().reset(); }
bool Window::fullscreen() { return _preferences() && _preferences()->fullscreen(); }
std::optional<WindowSize> Window::size() { return _preferences() ? _preferences()->windowSize() : std::nullopt; }
std::optional<WindowPosition> Window::position() {
    return _preferences() ? _preferences()->windowPosition() : std::nullopt;
}

WindowSize Window::_initialSize() {
    WindowSize s = size().value_or(kDefaultSize);
    s.width = std::max(s.width, kMinimumSize.width);
    s.height = std::max(s.height, kMinimumSize.height);
    return s;
}

bool Window::isReachable(const WindowRect& r, const std::vector<WindowRect>& displays) {
    for (const auto& d : displays) {
        const double w = std::min(r.x + r.width, d.x + d.width) - std::max(r.x, d.x);
        const double h = std::min(r.y + r.height, d.y + d.height) - std::max(r.y, d.y);
        if (w >= 100 && h >= 50) return true;
    }
    return false;
}

namespace {

Future<void> restoreIfMinimized(std::shared_ptr<WindowManager> wm) {
    auto pendingMinimized = wm->isMinimized();
    if (!co_await std::move(pendingMinimized)) co_return;
    auto pendingRestore = wm->restore();
    co_await std::move(pendingRestore);
}

}  // namespace

Future<void> Window::ensureInitialized(std::shared_ptr<WindowManager> wm) {
    auto prefs = std::make_shared<WindowPreferences>();
    _preferences() = prefs;
    auto pendingRefresh = prefs->refresh();
    co_await std::move(pendingRefresh);

    auto pendingEnsureInitialized = wm->ensureInitialized();
    co_await std::move(pendingEnsureInitialized);
    const WindowSize initial = _initialSize();
    std::optional<WindowPosition> saved = prefs->windowPosition();
    if (saved) {
        auto pendingDisplays = wm->displays();
        const auto displays = co_await std::move(pendingDisplays);
        const WindowPoint at = saved->offset();
        // A position on a display that is gone would open the window out of reach.
        if (!displays.empty() && !isReachable({at.x, at.y, initial.width, initial.height}, displays))
            saved.reset();
    }
    WindowManager::ShowOptions options{initial, !saved.has_value(), kMinimumSize, prefs->fullscreen()};
    auto pendingWaitUntilReadyToShow = wm->waitUntilReadyToShow(options);
    co_await std::move(pendingWaitUntilReadyToShow);
    auto pendingIsFullScreen = wm->isFullScreen();
    if (co_await std::move(pendingIsFullScreen)) {
        auto pendingLeaveFullScreen = wm->setFullScreen(false);
        co_await std::move(pendingLeaveFullScreen);
    }
    auto pendingIsMaximized = wm->isMaximized();
    if (co_await std::move(pendingIsMaximized)) {
        auto pendingUnmaximize = wm->unmaximize();
        co_await std::move(pendingUnmaximize);
    }
    auto pendingRestore = restoreIfMinimized(wm);
    co_await std::move(pendingRestore);
    auto pendingSetSize = wm->setSize(options.size);
    co_await std::move(pendingSetSize);
    if (options.center) {
        auto pendingCenter = wm->center();
        co_await std::move(pendingCenter);
    }
    auto pendingSetMinimumSize = wm->setMinimumSize(kMinimumSize);
    co_await std::move(pendingSetMinimumSize);
    auto pendingSetFullScreen = wm->setFullScreen(options.fullScreen);
    co_await std::move(pendingSetFullScreen);

    auto pendingMinimumSizeAgain = wm->setMinimumSize(kMinimumSize);
    co_await std::move(pendingMinimumSizeAgain);
    if (saved) {
        auto pendingSetPosition = wm->setPosition(saved->offset());
        co_await std::move(pendingSetPosition);
    }
    auto pendingRestoreAgain = restoreIfMinimized(wm);
    co_await std::move(pendingRestoreAgain);
    auto pendingShow = wm->show();
    co_await std::move(pendingShow);
    auto pendingFocus = wm->focus();
    co_await std::move(pendingFocus);
}

}  // namespace quorvane
