#pragma once
// A photo record drawn at a size tier from its signed URL, renewing the
// URL shortly before it lapses and once after a failed load. Downloads go
// through the photo disk cache; the view is keyed by the URL without its
// signature, so a renewed URL of the same object neither flashes nor
// downloads again. SignedPhotoUrlBuilder renews the original tier's URL
// for callers that need the URL itself.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/photo/photo_model.h"
#include "app/views/shared/images/image_canvas.h"
#include "app/views/shared/images/signed_url_renewal.h"
#include "platform/http/headers.h"
#include "platform/image/image_memory_cache.h"
#include "platform/async/lifetime.h"

namespace quorvane {

using ImageSourcePtr = std::shared_ptr<platform::image::ImageSource>;
using ImageProviderTransform = std::function<ImageSourcePtr(ImageSourcePtr)>;

// Whether `widget` sits in a toplevel window (and so under the window's
// provider scope, when it has one).
bool inWindow(Gtk::Widget& widget);

class SignedNetworkImage : public Gtk::Box {
public:
    struct Params {
        PhotoModel photo;
        ImageTier tier = ImageTier::medium;
        bool useEnhanced = false;
        // What shows when the image cannot be shown (required).
        std::function<Gtk::Widget*(const std::string& error, std::exception_ptr cause)> errorBuilder;
        // Wraps the placeholder box while loading.
        std::function<Gtk::Widget*(Gtk::Widget* box)> loadingBuilder;
        // A frame is on screen; `synchronous` when it came from the memory cache.
        std::function<void(bool synchronous)> onFrame;
        std::optional<int> width;
        std::optional<int> height;
        std::optional<int> cacheWidth;
        ImageProviderTransform providerTransform;
        ImageShape shape = ImageShape::rectangle;
        double cornerRadius = 0;
        ImageFit fit = ImageFit::cover;
        std::optional<std::string> semanticLabel;
        bool excludeFromSemantics = false;
        // Tests: the fresh-photo provider seen through this (else the scope's).
        std::shared_ptr<FreshPhotoSource> freshSource;
    };
    static constexpr const char* kLogTag = "[SignedNetworkImage]";
    static constexpr const char* kExpiredText = "Signed URL expired and could not be refreshed";

    explicit SignedNetworkImage(Params params);
    ~SignedNetworkImage() override;

    // Rebuilt with new parameters; another photo id, tier or variant
    // starts the renewal state afresh.
    void setParams(Params params);
    const Params& params() const { return params_; }

    enum class Shown { nothing, placeholder, image, error };
    Shown shown() const { return shown_; }
    std::string errorText() const { return errorText_; }
    // The identity of the image on show: the URL without its signature.
    const std::string& viewKey() const { return viewKey_; }
    // The URL the image was last asked for.
    const std::string& requestedUrl() const { return requestedUrl_; }
    const SignedUrlRenewal& renewal() const { return *renewal_; }
    ImageCanvas* canvas() const { return canvas_; }

    // The decision of one build; public for the owners that rebuild.
    void rebuild();
    // Lets the picture go, out of the memory cache too, and asks for nothing
    // more until the next setParams: a layer another one now covers.
    void release();

private:
    std::string payloadUrl() const;
    FreshUrlPick pick() const;
    std::shared_ptr<FreshPhotoSource> freshSource();
    void showPlaceholder();
    void showError(const std::string& text, std::exception_ptr cause);
    void showImage(const std::string& url);
    void scheduleRenewal(std::string reason);
    void setChild(Gtk::Widget* child);
    ImageCanvas* newCanvas(const std::string& key);

    Params params_;
    // Replaced for another photo: a renewal still under way keeps the old one.
    std::shared_ptr<SignedUrlRenewal> renewal_;
    Shown shown_ = Shown::nothing;
    std::string errorText_;
    std::string viewKey_;
    std::string requestedUrl_;
    Gtk::Widget* child_ = nullptr;
    ImageCanvas* canvas_ = nullptr;
    std::string canvasKey_;
    std::uint64_t loadSeq_ = 0;
    // The memory cache's key of the picture asked for last.
    std::string sourceKey_;
    bool renewalScheduled_ = false;
    bool released_ = false;
    platform::WidgetLifetime lifetime_;
};

class SignedPhotoUrlBuilder : public Gtk::Box {
public:
    struct Params {
        PhotoModel photo;
        std::function<Gtk::Widget*(const std::string& url)> builder;
        std::shared_ptr<FreshPhotoSource> freshSource;
    };
    static constexpr const char* kLogTag = "[SignedPhotoUrlBuilder]";

    explicit SignedPhotoUrlBuilder(Params params);
    ~SignedPhotoUrlBuilder() override;
    // Another photo id starts the renewal state afresh, so a reused view
    // never shows the previous photo's renewed URL.
    void setParams(Params params);
    void rebuild();

    bool showingProgress() const { return showingProgress_; }
    const std::string& builtUrl() const { return builtUrl_; }
    const SignedUrlRenewal& renewal() const { return *renewal_; }

private:
    std::shared_ptr<FreshPhotoSource> freshSource();
    void setChild(Gtk::Widget* child);

    Params params_;
    std::shared_ptr<SignedUrlRenewal> renewal_;
    Gtk::Widget* child_ = nullptr;
    bool showingProgress_ = false;
    bool renewalScheduled_ = false;
    std::string builtUrl_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
