#pragma once
// Handing a case card, or a carousel of them, to the share dialog for
// Instagram. The caller's preparation step (copying the caption) runs first
// and cannot make the share fail; errors of the share dialog pass through.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/export/export_file_saver.h"

namespace quorvane {

enum class InstagramShareTarget { feed, story };
enum class InstagramShareOutcome { shareSheet, dismissed };
const char* toString(InstagramShareTarget target);
const char* toString(InstagramShareOutcome outcome);

using InstagramPrepare = std::function<platform::Future<bool>()>;

class InstagramShareService {
public:
    virtual ~InstagramShareService() = default;
    virtual platform::Future<InstagramShareOutcome> share(Gtk::Widget& context, std::vector<unsigned char> png,
                                                          std::string fileName, InstagramPrepare prepare,
                                                          platform::ShareOrigin origin, InstagramShareTarget target) = 0;
    // At most the first 10 files; one file is shared as a single card; none
    // is refused with std::invalid_argument ("files: must not be empty").
    virtual platform::Future<InstagramShareOutcome> shareCarousel(Gtk::Widget& context, std::vector<ExportFile> files,
                                                                  InstagramPrepare prepare,
                                                                  platform::ShareOrigin origin) = 0;
};

class InstagramShareServiceImpl final : public InstagramShareService {
public:
    InstagramShareServiceImpl(std::shared_ptr<ExportFileSaver> single, std::shared_ptr<ExportMultiFileSaver> several)
        : single_(std::move(single)), several_(std::move(several)) {}
    platform::Future<InstagramShareOutcome> share(Gtk::Widget& context, std::vector<unsigned char> png,
                                                  std::string fileName, InstagramPrepare prepare,
                                                  platform::ShareOrigin origin, InstagramShareTarget target) override;
    platform::Future<InstagramShareOutcome> shareCarousel(Gtk::Widget& context, std::vector<ExportFile> files,
                                                          InstagramPrepare prepare,
                                                          platform::ShareOrigin origin) override;

private:
    std::shared_ptr<ExportFileSaver> single_;
    std::shared_ptr<ExportMultiFileSaver> several_;
};

inline constexpr std::size_t kInstagramCarouselMax = 10;

extern const platform::Provider<std::shared_ptr<InstagramShareService>> instagramShareServiceProvider;

}  // namespace quorvane
