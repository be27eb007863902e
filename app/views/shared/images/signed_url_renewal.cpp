#include "app/views/shared/images/signed_url_renewal.h"

#include <string_view>

#include "app/config/root/logger.h"
#include "app/providers/photo/fresh_photo_url_provider.h"
#include "app/utils/signed_url.h"
#include "app/views/shared/images/image_failure_reports.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

class ContainerFreshPhotoSource final : public FreshPhotoSource {
public:
    explicit ContainerFreshPhotoSource(platform::ProviderContainer& c) : container_(c) {}

    std::optional<std::optional<PhotoModel>> peek(const std::string& id) override {
        const auto provider = freshPhotoProvider(id);
        if (!platform::exists(container_, provider)) return std::nullopt;
        const auto& state = platform::read(container_, provider);
        if (state.isLoading() || !state.hasValue()) return std::nullopt;
        return *state.valueOrNull();
    }
    void invalidate(const std::string& id) override { platform::invalidate(container_, freshPhotoProvider(id)); }
    platform::Future<std::optional<PhotoModel>> read(const std::string& id) override {
        const auto provider = freshPhotoProvider(id);
        // Held until the read settles, so the entry is not dropped under it.
        auto sub = std::make_shared<platform::ProviderSubscription>(
            platform::listen(container_, provider, [](const auto*, const auto&) {}));
        auto f = platform::readFuture(container_, provider);
        f.onResult([sub](const auto*, const auto&) mutable { sub.reset(); });
        return f;
    }

private:
    platform::ProviderContainer& container_;
};

// A failure's words can quote the URL; only its query-less form is logged.
std::string errorText(const std::exception_ptr& error, const std::string& url) {
    std::string text = platform::describeError(error);
    const auto q = url.find('?');
    if (q != std::string::npos) {
        const std::string query = url.substr(q);
        for (auto at = text.find(query); at != std::string::npos; at = text.find(query)) text.erase(at, query.size());
    }
    // Any other signed address the words quote loses its query too, whatever
    // the case of its parameter names.
    std::string lower = platform::asciiLower(text);
    auto at = lower.find('?');
    while (at != std::string::npos) {
        const auto end = lower.find_first_of(" \t\n\"'<>", at);
        const std::size_t length = (end == std::string::npos ? lower.size() : end) - at;
        if (std::string_view(lower).substr(at, length).find("x-goog") == std::string_view::npos) {
            at = lower.find('?', at + 1);
            continue;
        }
        text.erase(at, length);
        lower.erase(at, length);
        at = lower.find('?', at);
    }
    return text;
}

}  // namespace

std::shared_ptr<FreshPhotoSource> containerFreshPhotoSource(platform::ProviderContainer& container) {
    return std::make_shared<ContainerFreshPhotoSource>(container);
}

bool isUrlExpiring(const std::string& url) {
    const platform::LoopClock clock(platform::EventLoop::current());
    return isSignedUrlExpired(url, clock);
}

std::optional<std::string> peekCachedUrl(FreshPhotoSource& source, const std::string& id, const FreshUrlPick& pick,
                                         const std::string& currentUrl) {
    auto held = source.peek(id);
    if (!held) return std::nullopt;
    auto url = pick(*held);
    if (!url || *url == currentUrl || isUrlExpiring(*url)) return std::nullopt;
    return url;
}

platform::Future<std::optional<std::string>> resolveFreshUrl(std::shared_ptr<FreshPhotoSource> source, std::string id,
                                                             FreshUrlPick pick, std::string baseUrl) {
    if (auto held = source->peek(id)) {
        auto url = pick(*held);
        if (url && *url != baseUrl && !isUrlExpiring(*url)) co_return url;
        source->invalidate(id);
    }
    auto readF = source->read(id);
    std::optional<PhotoModel> fresh = co_await std::move(readF);
    co_return pick(fresh);
}

void SignedUrlRenewal::reset(std::string payloadUrl) {
    payloadUrl_ = std::move(payloadUrl);
    overrideUrl_.reset();
    lastTriedUrl_.reset();
    errorRenewalTried_ = false;
    expiredCount_ = 0;
    refreshing_ = false;
    gaveUp_ = false;
}

bool SignedUrlRenewal::canRefresh() const {
    const std::string current = currentUrl();
    return !refreshing_ && !gaveUp_ && lastTriedUrl_ != current && isGcsSignedUrl(current);
}

bool SignedUrlRenewal::adoptCachedUrl(FreshPhotoSource& source, const std::string& id, const FreshUrlPick& pick) {
    const std::string current = currentUrl();
    if (id.empty() || !canRefresh() || !isUrlExpiring(current)) return false;
    auto cached = peekCachedUrl(source, id, pick, current);
    if (!cached) return false;
    lastTriedUrl_ = current;
    overrideUrl_ = std::move(cached);
    expiredCount_ = 0;
    return true;
}

void SignedUrlRenewal::giveUpWithoutId() {
    refreshing_ = false;
    lastTriedUrl_.reset();
    gaveUp_ = true;
}

platform::Future<void> SignedUrlRenewal::refresh(std::shared_ptr<FreshPhotoSource> source, std::string id,
                                                 FreshUrlPick pick, std::string reason,
                                                 platform::WidgetLifetime::Token alive,
                                                 std::function<void()> changed) {
    if (!canRefresh()) co_return;
    if (id.empty()) {
        if (!alive) co_return;
        giveUpWithoutId();
        if (changed) changed();
        co_return;
    }
    refreshing_ = true;
    if (changed) changed();
    const std::string base = currentUrl();
    debugPrint(logTag_ + " re-signing " + id + " (" + reason + ")");
    std::optional<std::string> fresh;
    std::exception_ptr failure;
    try {
        auto resolveF = resolveFreshUrl(source, id, pick, base);
        fresh = co_await std::move(resolveF);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    refreshing_ = false;
    lastTriedUrl_ = base;
    if (failure) {
        debugPrint(logTag_ + " re-sign failed for " + id + ": " + errorText(failure, base));
        gaveUp_ = true;
    } else if (!fresh || *fresh == base) {
        gaveUp_ = true;
    } else {
        overrideUrl_ = fresh;
        if (isUrlExpiring(*fresh)) {
            if (++expiredCount_ > 1) gaveUp_ = true;
        } else {
            expiredCount_ = 0;
        }
    }
    if (changed) changed();
}

}  // namespace quorvane
