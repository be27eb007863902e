#include "app/providers/photo/fresh_photo_url_provider.h"

#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/utils/signed_url.h"
#include "platform/async/developer_lines.h"
#include "platform/async/errors.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

constexpr auto kNoExpiryHold = std::chrono::seconds(600);
constexpr auto kRenewMargin = std::chrono::seconds(60);

platform::Future<std::optional<PhotoModel>> readFreshPhoto(platform::Ref ref, std::string id) {
    if (id.empty()) co_return std::nullopt;
    auto link = std::make_shared<platform::KeepAliveLink>(ref.keepAlive());
    auto timer = std::make_shared<platform::TimerHandle>();
    ref.onDispose([timer] { timer->cancel(); });
    std::optional<PhotoModel> photo;
    std::exception_ptr failure;
    try {
        auto repository = ref.read(galleryRepositoryProvider);
        auto readF = repository->getPhotoById(id);
        photo = co_await std::move(readF);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        platform::DeveloperLines::write("[freshPhoto] Failed to re-sign photo " + id + ": " + platform::describeError(failure));
        link->close();
        co_return std::nullopt;
    }
    if (!photo) {
        link->close();
        co_return std::nullopt;
    }
    platform::EventLoop& loop = platform::EventLoop::current();
    const platform::Duration hold = freshPhotoCacheLifetime(*photo, platform::LoopClock(loop));
    if (hold.count() > 0 && ref.mounted())
        *timer = loop.postDelayed(hold, [link] { link->close(); });
    else
        link->close();
    co_return photo;
}

}  // namespace

const FreshPhotoFamily freshPhotoProvider("freshPhotoProvider", &readFreshPhoto);

platform::Duration freshPhotoCacheLifetime(const PhotoModel& photo, const platform::Clock& clock) {
    std::optional<platform::DateTime> earliest;
    for (const auto* url : {&photo.thumbUrl, &photo.mediumUrl, &photo.originalUrl, &photo.signedUrl, &photo.enhancedUrl}) {
        if (!*url || (*url)->empty()) continue;
        auto expiry = signedUrlExpiry(**url);
        if (expiry && (!earliest || expiry->isBefore(*earliest))) earliest = expiry;
    }
    if (!earliest) return kNoExpiryHold;
    const std::int64_t us = earliest->microsecondsSinceEpoch() - clock.now().microsecondsSinceEpoch();
    return platform::Duration(us) - kRenewMargin;
}

std::optional<std::string> freshTieredUrl(const std::optional<PhotoModel>& photo, ImageTier tier) {
    if (!photo) return std::nullopt;
    std::string url = photo->tieredUrl(tier);
    if (url.empty()) return std::nullopt;
    return url;
}

std::optional<std::string> freshEnhancedUrl(const std::optional<PhotoModel>& photo) {
    if (!photo) return std::nullopt;
    auto url = photo->resolvedEnhancedUrl();
    if (!url || url->empty()) return std::nullopt;
    return url;
}

}  // namespace quorvane
