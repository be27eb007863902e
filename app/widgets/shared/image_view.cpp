#include "app/widgets/shared/image_view.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <stdexcept>

#include "app/core/errors/user_message.h"
#include "app/providers/photo/fresh_photo_url_provider.h"
#include "app/providers/photo/photo_decoder_provider.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/full_screen_hold.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/zoomable_image_viewer.h"
#include "platform/image/image_jobs.h"

namespace quorvane {

namespace {

platform::PixbufPtr loadLocalFile(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* raw = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (!raw) {
        std::string what = error ? error->message : "unreadable image";
        if (error) g_error_free(error);
        throw platform::ImageDecodeError(platform::ImageDecodeError::Reason::unreadable, what.c_str());
    }
    // Camera files carry their orientation; the view shows them upright.
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(raw);
    g_object_unref(raw);
    return platform::adoptPixbuf(upright);
}

// The file a file:// or absolute address names; none for anything else.
std::optional<std::string> localPathOf(const std::string& url) {
    std::string path = url;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    if (path.empty() || path.front() != '/') return std::nullopt;
    return path;
}

platform::Future<platform::PixbufPtr> loadLocal(const std::string& path) {
    try {
        return platform::makeReadyFuture(loadLocalFile(path));
    } catch (...) {
        return platform::Future<platform::PixbufPtr>::failed(std::current_exception());
    }
}

class LocalImageViewSources final : public ImageViewSources {
public:
    platform::Future<std::optional<std::vector<std::uint8_t>>> decodedBytes(const PhotoModel& photo) override {
        return platform::makeReadyFuture(std::optional<std::vector<std::uint8_t>>(photo.body));
    }
    platform::Future<std::string> signedUrl(const PhotoModel& photo, ImageTier) override {
        return platform::makeReadyFuture(photo.url());
    }
    platform::Future<platform::PixbufPtr> load(const std::string& url) override {
        auto path = localPathOf(url);
        if (!path) return platform::makeFailedFuture<platform::PixbufPtr>(std::runtime_error("no loader for this address"));
        return loadLocal(*path);
    }
};

// The photo caches: bytes from the photo decoder, a freshly signed address,
// and remote images drawn through the photo disk cache, decoded on the
// imaging workers. Each read is listened to until it settles, so the
// provider is not released under it.
class PhotoCacheImageViewSources final : public ImageViewSources {
public:
    explicit PhotoCacheImageViewSources(platform::ProviderContainer& container) : container_(container) {}

    platform::Future<std::optional<std::vector<std::uint8_t>>> decodedBytes(const PhotoModel& photo) override {
        return held(photoDecoderProvider(photo));
    }
    platform::Future<std::string> signedUrl(const PhotoModel& photo, ImageTier tier) override {
        if (photo.id.empty()) return platform::makeReadyFuture(photo.url());
        auto fresh = held(freshPhotoProvider(photo.id));
        return fresh.then([photo, tier](const std::optional<PhotoModel>& read) {
            return freshTieredUrl(read ? read : std::optional<PhotoModel>(photo), tier).value_or(photo.url());
        });
    }
    platform::Future<platform::PixbufPtr> load(const std::string& url) override {
        if (auto path = localPathOf(url)) return loadLocal(*path);
        auto bytes = photoImageProvider(url, photoDiskCacheOf(&container_))->load();
        return bytes.then([](platform::image::Bytes raw) {
            return platform::decodeImage(platform::image::imagingPool(), std::move(raw));
        });
    }

private:
    template <class P>
    platform::Future<typename P::ValueType> held(const P& provider) {
        auto sub = std::make_shared<platform::ProviderSubscription>(
            platform::listen(container_, provider, [](const auto*, const auto&) {}));
        auto read = platform::readFuture(container_, provider);
        read.onResult([sub](const auto*, const auto&) mutable { sub.reset(); });
        return read;
    }

    platform::ProviderContainer& container_;
};

}  // namespace

std::shared_ptr<ImageViewSources> makeLocalImageViewSources() { return std::make_shared<LocalImageViewSources>(); }

std::shared_ptr<ImageViewSources> makePhotoCacheImageViewSources(platform::ProviderContainer& container) {
    return std::make_shared<PhotoCacheImageViewSources>(container);
}

const platform::Provider<std::shared_ptr<ImageViewSources>> imageViewSourcesProvider(
    "imageViewSourcesProvider", [](platform::Ref ref) { return makePhotoCacheImageViewSources(ref.container()); },
    platform::Lifetime::kept);

ImageView::ImageView(Params params)
    : Glib::ObjectBase("QuorvaneImageView"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    get_style_context()->add_class("image-view");
    // The navigator's own back: through the router when it can go back.
    bar_ = Gtk::make_managed<PageBar>("Image", PageBar::Leading{
                                                   .icon = [] { return std::string("arrow_back"); },
                                                   .tooltip = [] { return std::string("Back"); },
                                                   .visible = [this] { return routerCanGoBack(*this); },
                                                   .onPressed = [this] { routerGoBack(*this); },
                                               });
    page_.pack_start(*bar_, Gtk::PACK_SHRINK);
    body_.set_vexpand(true);
    body_.set_name("image-view.body");
    if (params_.accessibilityLabel) {
        a11y::setRole(body_, ATK_ROLE_IMAGE);
        a11y::setName(body_, *params_.accessibilityLabel);
    }
    page_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(page_, Gtk::PACK_EXPAND_WIDGET);
    // Made before it is placed: the hold is that of the scope it is placed in.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (fullScreenHold_) return;
        if (platform::ProviderContainer* container = platform::ProviderScope::of(*this))
            if (auto hold = platform::read(*container, fullScreenHoldProvider)) fullScreenHold_ = hold(*this);
    });
    showLoading();
    show_all_children();
    // The sources are read from the scope the page is shown in.
    signal_map().connect([this] {
        if (!started_) start();
    });
}

ImageView::~ImageView() { lifetime_.end(); }

std::shared_ptr<ImageViewSources> ImageView::sources() {
    if (platform::ProviderContainer* container = platform::ProviderScope::of(*this))
        if (auto s = platform::read(*container, imageViewSourcesProvider)) return s;
    return makeLocalImageViewSources();
}

void ImageView::start() {
    started_ = true;
    auto alive = lifetime_.token();
    if (!params_.photo) {
        try {
            showPixels(loadLocalFile(params_.localFile.value_or("")));
        } catch (...) {
            // The loader's words name paths and codecs: not for the member.
            showMessage(kFallbackText);
        }
        return;
    }
    auto decoded = sources()->decodedBytes(*params_.photo);
    decoded.onResult([this, alive](const std::optional<std::vector<std::uint8_t>>* bytes, std::exception_ptr error) {
        if (!alive) return;
        // url() always names the API path by id; a photo with neither an id
        // nor a signed address has nowhere to be fetched from.
        const PhotoModel& photo = *params_.photo;
        const bool hasAddress = (photo.signedUrl && !photo.signedUrl->empty()) || !photo.id.empty();
        if (error) {
            if (hasAddress)
                showSigned();
            else
                showMessage(userMessageFor(error, kFallbackText));
            return;
        }
        if (bytes && *bytes && !(*bytes)->empty()) {
            try {
                showPixels(platform::decodeImageBytes(**bytes));
            } catch (...) {
                showMessage(kFallbackText);
            }
            return;
        }
        if (hasAddress)
            showSigned();
        else
            showMessage(kEmptyText);
    });
}

void ImageView::showSigned() {
    showLoading();
    auto alive = lifetime_.token();
    auto src = sources();
    auto url = src->signedUrl(*params_.photo, ImageTier::original);
    url.onResult([this, alive, src](const std::string* address, std::exception_ptr error) {
        if (!alive) return;
        if (error || !address || address->empty()) {
            showMessage(kEmptyText);
            return;
        }
        auto loaded = src->load(*address);
        loaded.onResult([this, alive](const platform::PixbufPtr* pixels, std::exception_ptr loadError) {
            if (!alive) return;
            if (loadError || !pixels || !*pixels)
                showMessage(kEmptyText);
            else
                showPixels(*pixels);
        });
    });
}

void ImageView::showLoading() {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_vexpand(true);
    spinner->start();
    a11y::setName(*spinner, "Loading image");
    if (content_) platform::discardChild(body_, *content_);
    body_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    spinner->show();
    content_ = spinner;
    viewer_ = nullptr;
    shown_ = Shown::loading;
}

void ImageView::showPixels(platform::PixbufPtr pixels) {
    auto* viewer = Gtk::make_managed<platform::ZoomableImageViewer>();
    viewer->setImage(std::move(pixels));
    viewer->set_vexpand(true);
    viewer->set_name("image-view.viewer");
    if (params_.accessibilityLabel) viewer->setAccessibleLabel(*params_.accessibilityLabel);
    if (content_) platform::discardChild(body_, *content_);
    body_.pack_start(*viewer, Gtk::PACK_EXPAND_WIDGET);
    viewer->show();
    content_ = viewer;
    viewer_ = viewer;
    shown_ = Shown::image;
}

void ImageView::showMessage(const std::string& text) {
    auto* label = centredLabel(text, nullptr);
    label->set_name("image-view.message");
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_vexpand(true);
    if (content_) platform::discardChild(body_, *content_);
    body_.pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    label->show();
    content_ = label;
    viewer_ = nullptr;
    message_ = text;
    shown_ = Shown::message;
}

}  // namespace quorvane
