#pragma once
// The full-page view of one photo or local image, zoomable, with a top bar
// titled "Image". While it is placed it holds fullScreenHoldProvider's hold
// (the wiring's hides the floating launcher). Where
// the photo's pixels come from is ImageViewSources: decoded bytes first,
// then the photo's signed address; a local file always works.
#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "platform/ui/image_decode.h"
#include "platform/async/lifetime.h"

namespace platform {
class ZoomableImageViewer;
}

namespace quorvane {

class PageBar;

class ImageViewSources {
public:
    virtual ~ImageViewSources() = default;
    // The photo's decoded bytes; none when there are none to decode.
    virtual platform::Future<std::optional<std::vector<std::uint8_t>>> decodedBytes(const PhotoModel& photo) = 0;
    // The address to load the photo from at `tier`.
    virtual platform::Future<std::string> signedUrl(const PhotoModel& photo, ImageTier tier) = 0;
    // The image at `url`.
    virtual platform::Future<platform::PixbufPtr> load(const std::string& url) = 0;
};

// The bytes the photo carries, its plain address, and local files only: for
// a view shown outside any provider scope.
std::shared_ptr<ImageViewSources> makeLocalImageViewSources();
// The photo decoder, freshly signed addresses and the photo disk cache.
std::shared_ptr<ImageViewSources> makePhotoCacheImageViewSources(platform::ProviderContainer& container);
// The photo caches by default; tests put their own in its place.
extern const platform::Provider<std::shared_ptr<ImageViewSources>> imageViewSourcesProvider;

class ImageView : public Gtk::Box {
public:
    struct Params {
        std::optional<PhotoModel> photo{};
        std::optional<std::string> localFile{};
        std::optional<std::string> accessibilityLabel{};
    };
    static constexpr const char* kEmptyText = "Image data is empty";
    static constexpr const char* kFallbackText = "Couldn't load this image.";
    explicit ImageView(Params params);
    ~ImageView() override;

    enum class Shown { loading, image, message };
    Shown shown() const { return shown_; }
    // The centred text while a message is shown.
    std::string message() const { return message_; }
    platform::ZoomableImageViewer* viewer() const { return viewer_; }
    PageBar* bar() const { return bar_; }

private:
    void start();
    void showLoading();
    void showPixels(platform::PixbufPtr pixels);
    void showMessage(const std::string& text);
    void showSigned();
    std::shared_ptr<ImageViewSources> sources();

    Params params_;
    Gtk::Box page_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    PageBar* bar_ = nullptr;
    platform::ZoomableImageViewer* viewer_ = nullptr;
    Gtk::Widget* content_ = nullptr;
    Shown shown_ = Shown::loading;
    std::string message_;
    bool started_ = false;
    std::shared_ptr<void> fullScreenHold_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
