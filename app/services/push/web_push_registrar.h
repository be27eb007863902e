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

// What the browser-push offer banner follows and does.
class WebPushOffer {
public:
    virtual ~WebPushOffer() = default;
    virtual bool offerVisible() const = 0;
    virtual std::uint64_t addOfferListener(std::function<void(bool)> listener) = 0;
    virtual void removeOfferListener(std::uint64_t id) = 0;
    virtual platform::Future<void> snoozeOffer() = 0;
    virtual platform::Future<bool> enableFromGesture() = 0;
};

class WebPushRegistrar final : public WebPushOffer {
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
    platform::Future<bool> enableFromGesture() override;
    // Hides the offer and remembers when, in UTC.
    platform::Future<void> snoozeOffer() override;

    bool offerVisible() const override { return offerVisible_; }
    std::uint64_t addOfferListener(std::function<void(bool)> listener) override;
    void removeOfferListener(std::uint64_t id) override;

private:
    void setOfferVisible(bool visible);
    Options options_;
    bool offerVisible_ = false;
    std::map<std::uint64_t, std::function<void(bool)>> listeners_;
    std::uint64_t nextId_ = 1;
};

}  // namespace quorvane
