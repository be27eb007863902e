#pragma once
// Renewing a signed photo URL before it lapses or after a failed load, by
// reading the photo again through the fresh-photo provider. The state of
// one view; the views run it on the UI loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/photo/photo_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The fresh-photo provider as a view sees it.
class FreshPhotoSource {
public:
    virtual ~FreshPhotoSource() = default;
    // The settled record, without waiting or subscribing: none while it
    // loads or when nothing is held; a held "no record" is an empty inner.
    virtual std::optional<std::optional<PhotoModel>> peek(const std::string& id) = 0;
    virtual void invalidate(const std::string& id) = 0;
    virtual platform::Future<std::optional<PhotoModel>> read(const std::string& id) = 0;
};

std::shared_ptr<FreshPhotoSource> containerFreshPhotoSource(platform::ProviderContainer& container);

using FreshUrlPick = std::function<std::optional<std::string>(const std::optional<PhotoModel>&)>;

// A URL another view already renewed: set, not the current one, not expiring.
std::optional<std::string> peekCachedUrl(FreshPhotoSource& source, const std::string& id, const FreshUrlPick& pick,
                                         const std::string& currentUrl);
// The held record when it helps, else the provider read again.
platform::Future<std::optional<std::string>> resolveFreshUrl(std::shared_ptr<FreshPhotoSource> source, std::string id,
                                                             FreshUrlPick pick, std::string baseUrl);

// True when the URL's signature ends within 60 seconds (by the loop's clock).
bool isUrlExpiring(const std::string& url);

class SignedUrlRenewal {
public:
    // `logTag` names the view in developer lines.
    explicit SignedUrlRenewal(std::string logTag) : logTag_(std::move(logTag)) {}

    // Another photo, tier or variant: every flag back to its start.
    void reset(std::string payloadUrl);
    void setPayloadUrl(std::string url) { payloadUrl_ = std::move(url); }

    const std::string& payloadUrl() const { return payloadUrl_; }
    std::string currentUrl() const { return overrideUrl_ ? *overrideUrl_ : payloadUrl_; }
    bool canRefresh() const;
    bool canRefreshOnError() const { return canRefresh() && !errorRenewalTried_; }
    bool refreshing() const { return refreshing_; }
    bool gaveUp() const { return gaveUp_; }
    int expiredCount() const { return expiredCount_; }
    const std::optional<std::string>& lastTriedUrl() const { return lastTriedUrl_; }
    void markErrorRenewalTried() { errorRenewalTried_ = true; }

    // Takes a URL another view already renewed when the current one is
    // expiring; true when it did.
    bool adoptCachedUrl(FreshPhotoSource& source, const std::string& id, const FreshUrlPick& pick);
    // An empty id gives up at once.
    void giveUpWithoutId();

    // The renewal; `changed` runs when the outcome is in and the owner
    // still lives (it rebuilds the view).
    platform::Future<void> refresh(std::shared_ptr<FreshPhotoSource> source, std::string id, FreshUrlPick pick,
                                   std::string reason, platform::WidgetLifetime::Token alive,
                                   std::function<void()> changed);

private:
    std::string logTag_;
    std::string payloadUrl_;
    std::optional<std::string> overrideUrl_;
    std::optional<std::string> lastTriedUrl_;
    bool errorRenewalTried_ = false;
    int expiredCount_ = 0;
    bool refreshing_ = false;
    bool gaveUp_ = false;
};

}  // namespace quorvane
