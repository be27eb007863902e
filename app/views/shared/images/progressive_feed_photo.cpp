#include "app/views/shared/images/progressive_feed_photo.h"

#include "app/core/startup_trace/journey_trace.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/utils/signed_url.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/widgets/quorvane/app_shimmer.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {

void FeedPhotoFlags::raise(Raised flags, std::function<void(bool anyReady)> onFlush) {
    if (flags.thumbReady && !state_.thumbReady) pending_.thumbReady = true;
    if (flags.mediumReady && !state_.mediumReady) pending_.mediumReady = true;
    if (flags.thumbFailed && !state_.thumbFailed) pending_.thumbFailed = true;
    if (flags.mediumFailed && !state_.mediumFailed) pending_.mediumFailed = true;
    const bool any = pending_.thumbReady || pending_.mediumReady || pending_.thumbFailed || pending_.mediumFailed;
    if (flushScheduled_ || !any) return;
    flushScheduled_ = true;
    const std::uint64_t generation = generation_;
    std::weak_ptr<int> alive = alive_;
    schedule_([this, alive, generation, onFlush = std::move(onFlush)] {
        if (alive.expired() || generation != generation_) return;
        flushScheduled_ = false;
        const bool anyReady = pending_.thumbReady || pending_.mediumReady;
        state_.thumbReady |= pending_.thumbReady;
        state_.mediumReady |= pending_.mediumReady;
        state_.thumbFailed |= pending_.thumbFailed;
        state_.mediumFailed |= pending_.mediumFailed;
        pending_ = {};
        if (onFlush) onFlush(anyReady);
    });
}

void FeedPhotoFlags::photoChanged() {
    state_ = {};
    pending_ = {};
    flushScheduled_ = false;
    ++generation_;
}

bool feedPhotoHasThumb(const PhotoModel& photo) {
    const std::string thumb = photo.tieredUrl(ImageTier::thumb);
    return !thumb.empty() && thumb != photo.tieredUrl(ImageTier::medium);
}

ProgressiveFeedPhoto::ProgressiveFeedPhoto(Params params)
    : Glib::ObjectBase("QuorvaneProgressiveFeedPhoto"), params_(std::move(params)),
      flags_([](std::function<void()> task) { platform::addPostFrameCallback(std::move(task)); }) {
    get_style_context()->add_class("progressive-feed-photo");
    base_.set_hexpand(true);
    base_.set_vexpand(true);
    add(base_);
    rebuild();
    show_all();
}

ProgressiveFeedPhoto::~ProgressiveFeedPhoto() { lifetime_.end(); }

void ProgressiveFeedPhoto::setParams(Params params) {
    const bool other = params.photo.id != params_.photo.id;
    params_ = std::move(params);
    if (other) {
        flags_.photoChanged();
        thumbCovered_ = false;
        // The layers stay and show the new photo: a kept feed tile takes the
        // next post's photo without building its layers again. Their late
        // events of the old photo find a newer request and are dropped.
        if (thumb_ && feedPhotoHasThumb(params_.photo)) {
            layer(thumb_, ImageTier::thumb, kFeedThumbDecodeWidth, kThumbKey);
            thumb_->show();
        } else if (thumb_) {
            platform::discardChild(*this, *thumb_);
            thumb_ = nullptr;
        }
        if (medium_) {
            layer(medium_, ImageTier::medium, kFeedMediumDecodeWidth, kMediumKey);
            medium_->show();
        }
    }
    rebuild();
}

bool ProgressiveFeedPhoto::shimmerShown() const { return shimmer_ && shimmer_->get_visible(); }
bool ProgressiveFeedPhoto::errorShown() const { return error_ && error_->get_visible(); }

SignedNetworkImage* ProgressiveFeedPhoto::layer(SignedNetworkImage* kept, ImageTier tier, int decodeWidth,
                                                const char* key) {
    SignedNetworkImage::Params p;
    p.photo = params_.photo;
    p.tier = tier;
    p.cacheWidth = decodeWidth;
    p.excludeFromSemantics = true;
    p.freshSource = params_.freshSource;
    const bool medium = tier == ImageTier::medium;
    auto alive = lifetime_.token();
    auto flush = [this, alive](bool anyReady) {
        if (!alive) return;
        if (anyReady) JourneyTrace::instance().mark(JourneyMark::firstImage);
        rebuild();
    };
    p.onFrame = [this, alive, medium, flush](bool synchronous) {
        if (!alive) return;
        SignedNetworkImage* layer = medium ? medium_ : thumb_;
        if (medium && layer && layer->canvas())
            layer->canvas()
                ->fadeIn(std::chrono::milliseconds(150), synchronous)
                .then([this, alive](platform::TweenEnd end) {
                    if (alive && end == platform::TweenEnd::finished) rebuild();
                })
                .ignore();
        FeedPhotoFlags::Raised r;
        (medium ? r.mediumReady : r.thumbReady) = true;
        flags_.raise(r, flush);
    };
    p.errorBuilder = [this, alive, medium, flush](const std::string&, std::exception_ptr) -> Gtk::Widget* {
        if (alive) {
            FeedPhotoFlags::Raised r;
            (medium ? r.mediumFailed : r.thumbFailed) = true;
            flags_.raise(r, flush);
        }
        return Gtk::make_managed<Gtk::Box>();
    };
    if (kept) {
        kept->setParams(std::move(p));
        return kept;
    }
    auto* layer = Gtk::make_managed<SignedNetworkImage>(std::move(p));
    layer->set_name(key);
    layer->set_hexpand(true);
    layer->set_vexpand(true);
    return layer;
}

void ProgressiveFeedPhoto::rebuild() {
    const bool hasThumb = feedPhotoHasThumb(params_.photo);
    const bool errorIcon = flags_.mediumFailed() && (!hasThumb || flags_.thumbFailed());
    if (!shimmer_) {
        auto* shimmer = Gtk::make_managed<FeedImageShimmer>();
        shimmer->set_name(kShimmerKey);
        shimmer->set_hexpand(true);
        shimmer->set_vexpand(true);
        base_.pack_start(*shimmer, Gtk::PACK_EXPAND_WIDGET);
        shimmer_ = shimmer;
        shimmer_->set_no_show_all(true);
    }
    shimmer_->set_visible(!flags_.thumbReady() && !flags_.mediumReady() && !errorIcon);

    // The thumb below, the medium above it.
    if (hasThumb && !flags_.thumbFailed()) {
        if (!thumb_) {
            thumb_ = layer(nullptr, ImageTier::thumb, kFeedThumbDecodeWidth, kThumbKey);
            add_overlay(*thumb_);
            // The layers only show: a press goes through to what holds
            // the photo (a tile's button), not to the layer's window.
            set_overlay_pass_through(*thumb_, true);
            thumb_->show_all();
            if (medium_) reorder_overlay(*medium_, -1);
        }
    } else if (thumb_ && flags_.thumbFailed()) {
        thumb_->hide();
    }
    if (!flags_.mediumFailed()) {
        if (!medium_) {
            medium_ = layer(nullptr, ImageTier::medium, kFeedMediumDecodeWidth, kMediumKey);
            add_overlay(*medium_);
            set_overlay_pass_through(*medium_, true);
            medium_->show_all();
        }
    } else if (medium_) {
        medium_->hide();
    }
    // Once the medium shows at full strength over the whole frame the thumb
    // under it is never seen: its decoded copy goes rather than stay beside
    // the medium's. The layer stays, empty (hiding it would lay the tile out
    // again in the middle of a scroll).
    if (thumb_ && !thumbCovered_ && flags_.mediumReady() && medium_ && medium_->get_visible() &&
        medium_->canvas() && medium_->canvas()->image() && medium_->canvas()->shownOpacity() >= 1.0) {
        thumbCovered_ = true;
        thumb_->release();
    }
    if (!error_) {
        auto* icon = Gtk::make_managed<MIcon>("broken_image_outlined", 48);
        icon->set_name(kErrorKey);
        icon->set_halign(Gtk::ALIGN_CENTER);
        icon->set_valign(Gtk::ALIGN_CENTER);
        icon->set_no_show_all(true);
        add_overlay(*icon);
        set_overlay_pass_through(*icon, true);
        error_ = icon;
    }
    error_->set_visible(errorIcon);
}

platform::Future<void> precacheFeedThumb(const PhotoModel& photo, platform::ProviderContainer* container) {
    const std::string url = photo.tieredUrl(ImageTier::thumb);
    if (url.empty() || !isGcsSignedUrl(url) || isUrlExpiring(url)) return platform::makeReadyFuture();
    auto resolved = platform::image::ImageMemoryCache::shared().resolve(photoImageProvider(url, photoDiskCacheOf(container)),
                                                                      kFeedThumbDecodeWidth);
    return resolved.then([](const std::shared_ptr<const platform::image::DecodedImage>&) {}).catchError(
        [](std::exception_ptr) {});
}

FeedImagePlaceholder::FeedImagePlaceholder() : Glib::ObjectBase("QuorvaneFeedImagePlaceholder") {}

Gtk::SizeRequestMode FeedImagePlaceholder::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void FeedImagePlaceholder::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = width * 3 / 4;
}

}  // namespace quorvane
