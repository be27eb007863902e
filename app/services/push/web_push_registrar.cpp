#include "app/services/push/web_push_registrar.h"

#include <vector>

#include "app/utils/storage.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"

namespace quorvane {

using platform::Future;

WebPushRegistrar::WebPushRegistrar(Options options) : options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return platform::LoopClock(platform::EventLoop::current()).now(); };
}

WebPushRegistrar& WebPushRegistrar::instance() {
    static WebPushRegistrar registrar(Options{[] { return Storage::handle(); }, {}});
    return registrar;
}

Future<void> WebPushRegistrar::start() { return platform::makeReadyFuture(); }
Future<void> WebPushRegistrar::refresh() { return platform::makeReadyFuture(); }
Future<void> WebPushRegistrar::unregister() { return platform::makeReadyFuture(); }
Future<bool> WebPushRegistrar::enableFromGesture() { return platform::makeReadyFuture(false); }

Future<void> WebPushRegistrar::snoozeOffer() {
    setOfferVisible(false);
    std::shared_ptr<platform::Preferences> prefs;
    platform::bestEffort("web push offer", [&] { prefs = options_.preferences ? options_.preferences() : nullptr; });
    if (!prefs) return platform::makeReadyFuture();
    const std::string at = options_.now().toUtc().toIso8601();
    return platform::settled("web push offer", [prefs, at] { return prefs->setString(kWebPushBannerDismissedAtKey, at); });
}

void WebPushRegistrar::setOfferVisible(bool visible) {
    if (visible == offerVisible_) return;
    offerVisible_ = visible;
    std::vector<std::function<void(bool)>> toCall;
    for (const auto& [id, l] : listeners_) toCall.push_back(l);
    for (const auto& l : toCall) l(visible);
}

std::uint64_t WebPushRegistrar::addOfferListener(std::function<void(bool)> listener) {
    const std::uint64_t id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void WebPushRegistrar::removeOfferListener(std::uint64_t id) { listeners_.erase(id); }

}  // namespace quorvane
