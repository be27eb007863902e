#pragma once
// A post's photo in the feed: a quick thumbnail first, the medium image
// faded in over it, a shimmer until either shows and a broken-image icon
// when neither can. precacheFeedThumb warms the memory cache with the
// thumbnails of posts about to scroll in; FeedImagePlaceholder is the 4:3
// shimmer of a post whose image is not known yet.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/models/photo/photo_model.h"
#include "app/widgets/quorvane/app_shimmer.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class FreshPhotoSource;
class SignedNetworkImage;

inline constexpr int kFeedThumbDecodeWidth = 400;
inline constexpr int kFeedMediumDecodeWidth = 1080;

// The layers' flags. Image events raise pending flags during a build; one
// flush after the frame merges them and rebuilds. Another photo drops the
// pending flags and turns a flush already scheduled into nothing.
class FeedPhotoFlags {
public:
    struct Raised {
        bool thumbReady = false;
        bool mediumReady = false;
        bool thumbFailed = false;
        bool mediumFailed = false;
    };
    // `schedule` runs its task after the current frame.
    using Schedule = std::function<void(std::function<void()>)>;

    explicit FeedPhotoFlags(Schedule schedule) : schedule_(std::move(schedule)) {}

    // `onFlush(anyReady)` runs when a flush applied something for this photo.
    void raise(Raised flags, std::function<void(bool anyReady)> onFlush);
    void photoChanged();

    bool thumbReady() const { return state_.thumbReady; }
    bool mediumReady() const { return state_.mediumReady; }
    bool thumbFailed() const { return state_.thumbFailed; }
    bool mediumFailed() const { return state_.mediumFailed; }
    bool flushScheduled() const { return flushScheduled_; }

private:
    Schedule schedule_;
    Raised state_;
    Raised pending_;
    bool flushScheduled_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The thumb URL differs from the medium one (a record without its own
// thumb falls back to the medium URL and gets no thumb layer).
bool feedPhotoHasThumb(const PhotoModel& photo);

class ProgressiveFeedPhoto : public Gtk::Overlay {
public:
    struct Params {
        PhotoModel photo;
        bool excludeFromSemantics = false;
        std::shared_ptr<FreshPhotoSource> freshSource;  // tests
    };
    static constexpr const char* kShimmerKey = "feed_photo_shimmer";
    static constexpr const char* kThumbKey = "feed_photo_thumb";
    static constexpr const char* kMediumKey = "feed_photo_medium";
    static constexpr const char* kErrorKey = "feed_photo_error";

    explicit ProgressiveFeedPhoto(Params params);
    ~ProgressiveFeedPhoto() override;
    void setParams(Params params);

    const FeedPhotoFlags& flags() const { return flags_; }
    bool shimmerShown() const;
    bool errorShown() const;
    SignedNetworkImage* thumbLayer() const { return thumb_; }
    SignedNetworkImage* mediumLayer() const { return medium_; }

private:
    void rebuild();
    // A new layer, or `kept` showing this photo at that tier.
    SignedNetworkImage* layer(SignedNetworkImage* kept, ImageTier tier, int decodeWidth, const char* key);

    Params params_;
    FeedPhotoFlags flags_;
    Gtk::Widget* shimmer_ = nullptr;
    Gtk::Widget* error_ = nullptr;
    SignedNetworkImage* thumb_ = nullptr;
    SignedNetworkImage* medium_ = nullptr;
    // The thumb's picture went once the medium covered it.
    bool thumbCovered_ = false;
    Gtk::Box base_;
    platform::WidgetLifetime lifetime_;
};

// Decodes a signed, unexpired thumb URL into the memory cache as the thumb
// layer would (no headers, 400 px wide), through the photo store of
// `container`. Failures are ignored.
platform::Future<void> precacheFeedThumb(const PhotoModel& photo, platform::ProviderContainer* container);

// One widget: many of these stand in a page of tiles still loading.
class FeedImagePlaceholder : public FeedImageShimmer {
public:
    FeedImagePlaceholder();

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
};

}  // namespace quorvane
