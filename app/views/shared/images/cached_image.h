#pragma once
// The one small remote image of every feature (avatars, space pictures,
// case thumbnails): raw bytes, a photo record, a URL or nothing, clipped to
// a circle or a rounded square, decoded no larger than its box needs, and
// ending in a fallback (an asset picture, an initials disc or a
// broken-image placeholder) whenever there is nothing to draw.
#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "app/views/shared/images/image_canvas.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class CssProvider;
class Label;
}

namespace quorvane {

class FreshPhotoSource;
class SignedNetworkImage;

inline constexpr const char* kDefaultProfileAsset = "assets/images/default_profile.png";

struct CachedImageParams {
    std::optional<std::string> imageUrl;
    std::optional<std::string> fallbackAsset;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<PhotoModel> photo;
    // Half the box side; 0 or less: the layout gives the size.
    double radius = 0;
    ImageShape shape = ImageShape::circle;
    // The rectangle's corner radius; 8 when unset.
    std::optional<double> cornerRadius;
    ImageTier tier = ImageTier::thumb;
    std::optional<std::string> avatarSeed;
    std::optional<std::string> avatarInitials;
    bool brokenImageFallback = false;
    std::optional<std::string> semanticLabel;
    bool excludeFromSemantics = false;
    // Runs each time a fallback takes the image's place (none to load, or
    // the load failed), for a caller with a fallback of its own.
    std::function<void()> onFallback;
    // Tests: the fresh-photo provider seen through this.
    std::shared_ptr<FreshPhotoSource> freshSource;
};

struct UserModel;

// A member's avatar: the photo at the thumb tier, the member's seed and
// initials for the disc, hidden from accessibility (the row names the member).
CachedImageParams memberAvatarParams(const UserModel& member, double radius,
                                     ImageShape shape = ImageShape::circle);

enum class CachedImageSource { fallback, bytes, url, loadingBox, signedPhoto };
enum class CachedImageFallback { brokenImage, initialsDisc, asset };

// The photo decoder's answer for the record, as the choice needs it.
struct PhotoDecoderView {
    bool loading = false;
    std::optional<std::vector<std::uint8_t>> bytes;  // set and non-empty when it gave bytes
};

struct CachedImageChoice {
    CachedImageSource source = CachedImageSource::fallback;
    // The bytes to draw (for `bytes`), the URL (for `url` and `signedPhoto`).
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::string url;
};

// First match wins; `decoder` matters only for a record without inline bytes.
CachedImageChoice chooseCachedImageSource(const CachedImageParams& params, const PhotoDecoderView& decoder);
CachedImageFallback chooseCachedImageFallback(const CachedImageParams& params);
// radius × 6 rounded when the radius is positive.
std::optional<int> cachedImageDecodeWidth(const CachedImageParams& params);
// The clip radius: `radius` for the circle, `cornerRadius` (8 when unset)
// for the rectangle.
double cachedImageClipRadius(const CachedImageParams& params);

class CachedImage : public Gtk::Box {
public:
    static constexpr const char* kUnavailableLabel = "Image unavailable";

    explicit CachedImage(CachedImageParams params);
    ~CachedImage() override;

    const CachedImageParams& params() const { return params_; }
    CachedImageSource shownSource() const { return shownSource_; }
    // Set while a fallback shows.
    std::optional<CachedImageFallback> shownFallback() const { return shownFallback_; }
    std::string discText() const { return discText_; }
    // The decode width the last image load used (0: full size), and the
    // box of a layout-sized view.
    int lastDecodeWidth() const { return lastDecodeWidth_; }
    std::optional<std::pair<int, int>> lastBox() const { return lastBox_; }
    std::string accessibleName() const;
    SignedNetworkImage* signedImage() const { return signedImage_; }
    ImageCanvas* canvas() const { return canvas_; }

    void rebuild();
    // Shows other params in what is on show where it can (a kept row shown
    // for another member): nothing changes for params that show the same, a
    // disc takes the new initials and colour, and a picture stays until the
    // new one is decoded.
    void setParams(CachedImageParams params);

private:
    void showChoice(const CachedImageChoice& choice);
    void showFallback();
    void showLoadingBox();
    void showDecoded(std::shared_ptr<platform::image::ImageSource> source, const std::string& kind,
                     const std::string& detail);
    void showSigned(const std::string& tierUrl);
    void setChild(Gtk::Widget* child);
    void watchDecoder();
    // The disc on show given the text and colour of `params_`; false when
    // no disc of the same box is on show.
    bool refillDisc();
    std::shared_ptr<platform::image::ImageSource> capped(std::shared_ptr<platform::image::ImageSource> source,
                                                         int& width);
    Gtk::Widget* boxed(Gtk::Widget* inner, const char* cssClass);

    CachedImageParams params_;
    PhotoDecoderView decoder_;
    bool decoderWatched_ = false;
    // An API address waits for the container whose session store gives its
    // bearer: loaded without it, a refusal would be the remembered answer.
    // Any address waits for a window, whose container holds the photo store.
    bool urlAwaitsScope_ = false;
    CachedImageSource shownSource_ = CachedImageSource::fallback;
    std::optional<CachedImageFallback> shownFallback_;
    std::string discText_;
    int lastDecodeWidth_ = 0;
    std::optional<std::pair<int, int>> lastBox_;
    // The layout's box in device pixels, once allocated.
    std::optional<std::pair<int, int>> box_;
    Gtk::Widget* child_ = nullptr;
    // The photo decoder of the record on show, closed when another is shown.
    platform::ProviderSubscription decoderWatch_;
    // The initials disc on show: its label and its fill.
    Gtk::Label* discLabel_ = nullptr;
    Glib::RefPtr<Gtk::CssProvider> discFill_;
    ImageCanvas* canvas_ = nullptr;
    SignedNetworkImage* signedImage_ = nullptr;
    std::uint64_t loadSeq_ = 0;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
