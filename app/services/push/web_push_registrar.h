#pragma once
// Browser push: its registrar and the offer to turn it on. This build has no
// browser push: start, refresh and unregister do nothing, the offer never
// shows and turning it on answers no.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace platform {
class Preferences;
}  // namespace platform

namespace quorvane {

inline constexpr const char* kWebPushBannerDismissedAtKey = "WEB_PUSH_BANNER_DISMISSED_AT";

class WebPushRegistrar {
public:
    struct Options {
        std::function<std::shared_ptr<platform::Preferences>()> preferences;
        std::function<platform::DateTime()> now;
    };
    explicit WebPushRegistrar(Options options);
    static WebPushRegistrar& instance();

    platform::Future<void> start();
    platform::Future<void> refresh();
    platform::Future<void> unregister();
    platform::Future<bool> enableFromGesture();
    // Hides the offer and remembers when, in UTC.
    platform::Future<void> snoozeOffer();

    bool offerVisible() const { return offerVisible_; }
    std::uint64_t addOfferListener(std::function<void(bool)> listener);
    void removeOfferListener(std::uint64_t id);

private:
    void setOfferVisible(bool visible);
    Options options_;
    bool offerVisible_ = false;
    std::map<std::uint64_t, std::function<void(bool)>> listeners_;
    std::uint64_t nextId_ = 1;
};

}  // namespace quorvane
