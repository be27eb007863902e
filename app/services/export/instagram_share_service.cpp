#include "app/services/export/instagram_share_service.h"

#include <stdexcept>

#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// Copying the caption again is a courtesy: the share goes on whatever it does.
platform::Future<void> runInstagramPrepare(InstagramPrepare prepare) {
    if (!prepare) return platform::makeReadyFuture();
    return platform::settled("instagram caption copy", [prepare] { return prepare(); });
}

}  // namespace

const char* toString(InstagramShareTarget target) { return target == InstagramShareTarget::story ? "story" : "feed"; }

const char* toString(InstagramShareOutcome outcome) {
    return outcome == InstagramShareOutcome::dismissed ? "dismissed" : "shareSheet";
}

platform::Future<InstagramShareOutcome> InstagramShareServiceImpl::share(Gtk::Widget& context,
                                                                        std::vector<unsigned char> png,
                                                                        std::string fileName, InstagramPrepare prepare,
                                                                        platform::ShareOrigin origin,
                                                                        InstagramShareTarget) {
    auto preparing = runInstagramPrepare(std::move(prepare));
    co_await std::move(preparing);
    ExportFileSaver& saver = *single_;
    auto delivering = saver.deliver(context, std::move(png), std::move(fileName), origin, "image/png");
    const ExportDelivery delivery = co_await std::move(delivering);
    co_return delivery == ExportDelivery::dismissed ? InstagramShareOutcome::dismissed
                                                    : InstagramShareOutcome::shareSheet;
}

platform::Future<InstagramShareOutcome> InstagramShareServiceImpl::shareCarousel(Gtk::Widget& context,
                                                                                std::vector<ExportFile> files,
                                                                                InstagramPrepare prepare,
                                                                                platform::ShareOrigin origin) {
    if (files.empty()) throw std::invalid_argument("files: must not be empty");
    if (files.size() > kInstagramCarouselMax) files.resize(kInstagramCarouselMax);
    if (files.size() == 1) {
        auto one = share(context, std::move(files.front().bytes), std::move(files.front().fileName),
                         std::move(prepare), origin, InstagramShareTarget::feed);
        co_return co_await std::move(one);
    }
    auto preparing = runInstagramPrepare(std::move(prepare));
    co_await std::move(preparing);
    auto delivering = several_->deliverAll(context, std::move(files), "image/png", origin);
    const ExportDelivery delivery = co_await std::move(delivering);
    co_return delivery == ExportDelivery::dismissed ? InstagramShareOutcome::dismissed
                                                    : InstagramShareOutcome::shareSheet;
}

const platform::Provider<std::shared_ptr<InstagramShareService>> instagramShareServiceProvider(
    "instagramShareServiceProvider", [](platform::Ref ref) -> std::shared_ptr<InstagramShareService> {
        return std::make_shared<InstagramShareServiceImpl>(ref.watch(exportFileSaverProvider),
                                                           ref.watch(exportMultiFileSaverProvider));
    });

}  // namespace quorvane
