#include "app/views/shared/images/signed_network_image.h"

#include <gtkmm/spinner.h>

#include "app/providers/photo/fresh_photo_url_provider.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/views/shared/images/image_failure_reports.h"
#include "app/views/shared/images/image_request_headers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/errors.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

std::shared_ptr<FreshPhotoSource> scopeFreshSource(Gtk::Widget& widget,
                                                   const std::shared_ptr<FreshPhotoSource>& given) {
    if (given) return given;
    if (platform::ProviderContainer* c = platform::ProviderScope::of(widget)) return containerFreshPhotoSource(*c);
    return nullptr;
}

// A box of the given size (each unbounded when not given).
Gtk::Widget* sizedImageBox(std::optional<int> width, std::optional<int> height) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_size_request(width.value_or(-1), height.value_or(-1));
    box->set_hexpand(!width);
    box->set_vexpand(!height);
    return box;
}

std::string loadErrorText(const std::exception_ptr& error) {
    return platform::describeError(error);
}

}  // namespace

bool inWindow(Gtk::Widget& widget) {
    Gtk::Widget* top = widget.get_toplevel();
    return top && top->get_is_toplevel();
}

SignedNetworkImage::SignedNetworkImage(Params params)
    : Glib::ObjectBase("QuorvaneSignedNetworkImage"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      params_(std::move(params)) {
    get_style_context()->add_class("signed-network-image");
    renewal_ = std::make_shared<SignedUrlRenewal>(kLogTag);
    renewal_->reset(payloadUrl());
    if (params_.excludeFromSemantics) {
        a11y::exclude(*this);
    } else if (params_.semanticLabel) {
        a11y::setRole(*this, ATK_ROLE_IMAGE);
        a11y::setName(*this, *params_.semanticLabel);
    }
    // The fresh-photo provider is found once the view sits in a window.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (inWindow(*this) && shown_ == Shown::placeholder) rebuild();
    });
    rebuild();
}

SignedNetworkImage::~SignedNetworkImage() { lifetime_.end(); }

std::string SignedNetworkImage::payloadUrl() const {
    if (params_.useEnhanced) return params_.photo.resolvedEnhancedUrl().value_or("");
    return params_.photo.tieredUrl(params_.tier);
}

FreshUrlPick SignedNetworkImage::pick() const {
    if (params_.useEnhanced) return [](const std::optional<PhotoModel>& p) { return freshEnhancedUrl(p); };
    const ImageTier tier = params_.tier;
    return [tier](const std::optional<PhotoModel>& p) { return freshTieredUrl(p, tier); };
}

std::shared_ptr<FreshPhotoSource> SignedNetworkImage::freshSource() {
    return scopeFreshSource(*this, params_.freshSource);
}

void SignedNetworkImage::setParams(Params params) {
    const bool other = params.photo.id != params_.photo.id || params.tier != params_.tier ||
                       params.useEnhanced != params_.useEnhanced;
    params_ = std::move(params);
    released_ = false;
    if (other) {
        renewal_ = std::make_shared<SignedUrlRenewal>(kLogTag);
        renewal_->reset(payloadUrl());
        renewalScheduled_ = false;
        // Another photo never shows the last one's picture while it loads.
        if (canvas_) canvas_->setImage(nullptr);
    } else {
        renewal_->setPayloadUrl(payloadUrl());
    }
    rebuild();
}

void SignedNetworkImage::setChild(Gtk::Widget* child) {
    if (child == child_) return;
    if (child_) platform::discardChild(*this, *child_);
    child_ = child;
    canvas_ = dynamic_cast<ImageCanvas*>(child);
    if (!canvas_) canvasKey_.clear();
    if (child_) {
        pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
        child_->show_all();
    }
}

ImageCanvas* SignedNetworkImage::newCanvas(const std::string& key) {
    // A canvas of the same shape shows the next object emptied, rather than
    // a new one built: a kept tile takes another post's photo this way.
    if (canvas_ && canvas_ == child_ && canvas_->shape() == params_.shape &&
        canvas_->cornerRadius() == params_.cornerRadius) {
        canvas_->setImage(nullptr);
        canvas_->setFit(params_.fit);
        canvas_->set_size_request(params_.width.value_or(-1), params_.height.value_or(-1));
        canvasKey_ = key;
        return canvas_;
    }
    auto* canvas = Gtk::make_managed<ImageCanvas>(params_.shape, params_.cornerRadius);
    canvas->setFit(params_.fit);
    canvas->set_size_request(params_.width.value_or(-1), params_.height.value_or(-1));
    setChild(canvas);
    canvasKey_ = key;
    return canvas;
}

void SignedNetworkImage::rebuild() {
    if (released_) return;
    const std::string& id = params_.photo.id;
    std::string url = renewal_->currentUrl();
    if (isUrlExpiring(url) && renewal_->canRefresh() && !id.empty()) {
        auto source = freshSource();
        if (source && renewal_->adoptCachedUrl(*source, id, pick())) url = renewal_->currentUrl();
    }
    const bool expiring = isUrlExpiring(url);
    if (url.empty()) return showError("No URL for photo " + id, nullptr);
    if (renewal_->gaveUp() && expiring) return showError(kExpiredText, nullptr);
    if (expiring && (renewal_->canRefresh() || renewal_->refreshing())) {
        if (!renewal_->refreshing()) scheduleRenewal("expired before request");
        return showPlaceholder();
    }
    if (renewal_->refreshing()) return showPlaceholder();
    // The photo store is that of the window's container: a view not yet in
    // a window loads once it is.
    if (!inWindow(*this)) return showPlaceholder();
    showImage(url);
}

void SignedNetworkImage::release() {
    released_ = true;
    ++loadSeq_;
    shown_ = Shown::nothing;
    requestedUrl_.clear();
    if (canvas_) canvas_->setImage(nullptr);
    // Painted by no view it would stay within the cache's budget of unshown
    // images, beside the picture that covers it.
    if (!sourceKey_.empty()) platform::image::ImageMemoryCache::shared().evict(sourceKey_);
    sourceKey_.clear();
}

void SignedNetworkImage::scheduleRenewal(std::string reason) {
    if (renewalScheduled_) return;
    renewalScheduled_ = true;
    auto alive = lifetime_.token();
    auto renewal = renewal_;
    platform::addPostFrameCallback([this, alive, renewal, reason = std::move(reason)] {
        if (!alive || renewal != renewal_) return;
        renewalScheduled_ = false;
        auto source = freshSource();
        if (!source) return;
        renewal->refresh(source, params_.photo.id, pick(), reason, alive, [this, alive, renewal] {
            if (alive && renewal == renewal_) rebuild();
        }).ignore();
    });
}

void SignedNetworkImage::showPlaceholder() {
    shown_ = Shown::placeholder;
    requestedUrl_.clear();
    ++loadSeq_;
    // A picture already on show stays until the next one is decoded.
    if (canvas_ && canvas_->image()) return;
    Gtk::Widget* box = sizedImageBox(params_.width, params_.height);
    if (params_.loadingBuilder) box = params_.loadingBuilder(box);
    setChild(box);
}

void SignedNetworkImage::showError(const std::string& text, std::exception_ptr cause) {
    shown_ = Shown::error;
    errorText_ = text;
    requestedUrl_.clear();
    ++loadSeq_;
    viewKey_.clear();
    setChild(params_.errorBuilder ? params_.errorBuilder(text, cause)
                                  : sizedImageBox(params_.width, params_.height));
}

void SignedNetworkImage::showImage(const std::string& url) {
    if (shown_ == Shown::image && requestedUrl_ == url) return;
    const std::string key = photoCacheKey(url);
    shown_ = Shown::image;
    requestedUrl_ = url;
    viewKey_ = key;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    ImageSourcePtr provider = viewImageProvider(url, imageRequestHeaders(url, container), photoDiskCacheOf(container));
    int width = 0;
    ImageSourcePtr transformed = params_.providerTransform ? params_.providerTransform(provider) : nullptr;
    if (transformed)
        provider = std::move(transformed);
    else if (params_.cacheWidth)
        width = *params_.cacheWidth;

    // The same object keeps its canvas: the old picture stays until the new
    // one is decoded.
    const bool keep = canvas_ && canvasKey_ == key && canvas_->image();
    if (!keep) {
        if (params_.loadingBuilder)
            setChild(params_.loadingBuilder(sizedImageBox(params_.width, params_.height)));
        else
            newCanvas(key);
    }
    const std::uint64_t seq = ++loadSeq_;
    sourceKey_ = provider->cacheKey();
    auto resolved = platform::image::ImageMemoryCache::shared().resolve(provider, width);
    const bool synchronous = resolved.isReady();
    auto alive = lifetime_.token();
    resolved.onResult([this, alive, seq, synchronous, key, source = sourceKey_](
                          const std::shared_ptr<const platform::image::DecodedImage>* image, std::exception_ptr error) {
        if (!alive) return;
        // Decoded after the layer let go: no one is to paint it.
        if (seq != loadSeq_ && released_ && image) platform::image::ImageMemoryCache::shared().evict(source);
        if (seq != loadSeq_) return;
        if (image) {
            if (!canvas_ || canvasKey_ != key) newCanvas(key);
            canvas_->setImage(*image);
            if (params_.onFrame) params_.onFrame(synchronous);
            return;
        }
        if (renewal_->canRefreshOnError()) {
            renewal_->markErrorRenewalTried();
            scheduleRenewal("load error: " + urlWithoutQuery(loadErrorText(error)));
            showPlaceholder();
            return;
        }
        showError(loadErrorText(error), error);
    });
}

SignedPhotoUrlBuilder::SignedPhotoUrlBuilder(Params params)
    : Glib::ObjectBase("QuorvaneSignedPhotoUrlBuilder"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      params_(std::move(params)) {
    renewal_ = std::make_shared<SignedUrlRenewal>(kLogTag);
    renewal_->reset(params_.photo.tieredUrl(ImageTier::original));
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (inWindow(*this) && showingProgress_) rebuild();
    });
    rebuild();
}

SignedPhotoUrlBuilder::~SignedPhotoUrlBuilder() { lifetime_.end(); }

std::shared_ptr<FreshPhotoSource> SignedPhotoUrlBuilder::freshSource() {
    return scopeFreshSource(*this, params_.freshSource);
}

void SignedPhotoUrlBuilder::setParams(Params params) {
    const bool other = params.photo.id != params_.photo.id;
    params_ = std::move(params);
    if (other) {
        renewal_ = std::make_shared<SignedUrlRenewal>(kLogTag);
        renewal_->reset(params_.photo.tieredUrl(ImageTier::original));
        renewalScheduled_ = false;
    } else {
        renewal_->setPayloadUrl(params_.photo.tieredUrl(ImageTier::original));
    }
    builtUrl_.clear();
    rebuild();
}

void SignedPhotoUrlBuilder::setChild(Gtk::Widget* child) {
    if (child_) platform::discardChild(*this, *child_);
    child_ = child;
    if (child_) {
        pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
        child_->show_all();
    }
}

void SignedPhotoUrlBuilder::rebuild() {
    const std::string id = params_.photo.id;
    const FreshUrlPick pick = [](const std::optional<PhotoModel>& p) { return freshTieredUrl(p, ImageTier::original); };
    if (isUrlExpiring(renewal_->currentUrl()) && renewal_->canRefresh() && !id.empty()) {
        if (auto source = freshSource()) renewal_->adoptCachedUrl(*source, id, pick);
    }
    const std::string url = renewal_->currentUrl();
    const bool expiring = isUrlExpiring(url);
    if ((expiring && (renewal_->canRefresh() || renewal_->refreshing())) || renewal_->refreshing()) {
        if (!renewal_->refreshing() && !renewalScheduled_ && !id.empty()) {
            renewalScheduled_ = true;
            auto alive = lifetime_.token();
            auto renewal = renewal_;
            platform::addPostFrameCallback([this, alive, renewal, pick, id] {
                if (!alive || renewal != renewal_) return;
                renewalScheduled_ = false;
                auto source = freshSource();
                if (!source) return;
                renewal->refresh(source, id, pick, "expired before request", alive, [this, alive, renewal] {
                    if (alive && renewal == renewal_) rebuild();
                }).ignore();
            });
        }
        if (!showingProgress_) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->set_valign(Gtk::ALIGN_CENTER);
            spinner->start();
            setChild(spinner);
            showingProgress_ = true;
            builtUrl_.clear();
        }
        return;
    }
    if (showingProgress_ || builtUrl_ != url || !child_) {
        showingProgress_ = false;
        builtUrl_ = url;
        setChild(params_.builder ? params_.builder(url) : nullptr);
    }
}

}  // namespace quorvane
