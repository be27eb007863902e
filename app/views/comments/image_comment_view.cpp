#include "app/views/comments/image_comment_view.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/providers/photo/photo_decoder_provider.h"
#include "app/utils/date_utils.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/full_screen_hold.h"
#include "app/widgets/shared/image_view.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/image_decode.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/zoomable_image_viewer.h"

namespace quorvane {

std::string commentAgeText(const platform::DateTime& createdAt, const platform::DateTime& now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.toWallTime() - createdAt.toWallTime()).count();
    auto ago = [](long long n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s") + " ago";
    };
    if (seconds < 60) return "just now";
    if (seconds < 3600) return ago(seconds / 60, "minute");
    if (seconds < 86400) return ago(seconds / 3600, "hour");
    if (seconds < 86400 * 7) return ago(seconds / 86400, "day");
    return formatShortDate(createdAt.toLocal());
}

ImageCommentView::ImageCommentView(ImageCommentViewArguments arguments)
    : Glib::ObjectBase("QuorvaneImageCommentView"), args_(std::move(arguments)) {
    set_name("image-comment-view");
    get_style_context()->add_class("image-comment-view");
    photo_.set_name("image-comment-photo");
    photo_.set_hexpand(true);
    photo_.set_vexpand(true);
    add(photo_);

    auto* band = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    band->set_name("image-comment-header");
    band->get_style_context()->add_class("image-comment-band");
    band->set_valign(Gtk::ALIGN_START);
    band->set_border_width(8);
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_name("image-comment-back");
    back->set_relief(Gtk::RELIEF_NONE);
    back->add(*Gtk::make_managed<MIcon>("arrow_back", 22));
    back->set_tooltip_text("Back");
    a11y::setName(*back, "Back");
    back->signal_clicked().connect([this] { routerGoBack(*this); });
    band->pack_start(*back, Gtk::PACK_SHRINK);
    CachedImageParams avatar;
    if (args_.author) {
        avatar = memberAvatarParams(*args_.author, 16);
    } else {
        avatar.radius = 16;
        avatar.avatarSeed = args_.comment.creatorId;
        avatar.avatarInitials = "";
        avatar.excludeFromSemantics = true;
    }
    band->pack_start(*Gtk::make_managed<CachedImage>(std::move(avatar)), Gtk::PACK_SHRINK);
    auto* who = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    author_ = Gtk::make_managed<Gtk::Label>(args_.author ? args_.author->displayName() : "Anonymous");
    author_->set_name("image-comment-author");
    author_->set_halign(Gtk::ALIGN_START);
    who->pack_start(*author_, Gtk::PACK_SHRINK);
    auto* age = Gtk::make_managed<Gtk::Label>(
        commentAgeText(args_.comment.createdAt, platform::Clock::system().now()));
    age->set_name("image-comment-age");
    age->set_halign(Gtk::ALIGN_START);
    who->pack_start(*age, Gtk::PACK_SHRINK);
    band->pack_start(*who, Gtk::PACK_SHRINK);
    add_overlay(*band);

    text_ = Gtk::make_managed<Gtk::Label>(args_.comment.commentText.value_or(""));
    text_->set_name("image-comment-text");
    text_->set_line_wrap(true);
    text_->set_valign(Gtk::ALIGN_END);
    text_->set_margin_start(16);
    text_->set_margin_end(16);
    text_->set_margin_bottom(24);
    text_->get_style_context()->add_class("image-comment-caption");
    add_overlay(*text_);

    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (fullScreenHold_) return;
        if (platform::ProviderContainer* container = platform::ProviderScope::of(*this))
            if (auto hold = platform::read(*container, fullScreenHoldProvider)) fullScreenHold_ = hold(*this);
    });
    signal_map().connect([this] {
        if (!started_) start();
    });
    showLoading();
    show_all();
}

ImageCommentView::~ImageCommentView() { lifetime_.end(); }

std::string ImageCommentView::authorText() const { return author_->get_text(); }
std::string ImageCommentView::commentText() const { return text_->get_text(); }

void ImageCommentView::setPhotoChild(Gtk::Widget* child) {
    if (photoChild_) platform::discardChild(photo_, *photoChild_);
    photoChild_ = child;
    photo_.pack_start(*child, Gtk::PACK_EXPAND_WIDGET);
    child->show_all();
}

void ImageCommentView::showLoading() {
    shown_ = Shown::loading;
    viewer_ = nullptr;
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("image-comment-loading");
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading image");
    setPhotoChild(spinner);
}

void ImageCommentView::showUnavailable() {
    shown_ = Shown::unavailable;
    viewer_ = nullptr;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("image-comment-unavailable");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*Gtk::make_managed<MIcon>("broken_image", 48), Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>(kUnavailableText), Gtk::PACK_SHRINK);
    box->get_style_context()->add_class("image-comment-unavailable");
    setPhotoChild(box);
}

void ImageCommentView::showBytes(const std::vector<std::uint8_t>& bytes) {
    platform::PixbufPtr pixels;
    try {
        pixels = platform::decodeImageBytes(bytes);
    } catch (...) {
        pixels = nullptr;
    }
    if (!pixels) {
        showUnavailable();
        return;
    }
    auto* viewer = Gtk::make_managed<platform::ZoomableImageViewer>();
    viewer->set_name("image-comment-viewer");
    viewer->setImage(pixels);
    viewer->setAccessibleLabel(args_.comment.commentText.value_or("Comment image"));
    setPhotoChild(viewer);
    viewer_ = viewer;
    shown_ = Shown::image;
}

void ImageCommentView::start() {
    started_ = true;
    const auto& photo = args_.comment.photoModel;
    if (!photo) {
        showUnavailable();
        return;
    }
    if (photo->body && !photo->body->empty()) {
        showBytes(*photo->body);
        return;
    }
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) {
        showUrlFallback();
        return;
    }
    // Watched, so the decoder stays while it works; the first answer decides.
    auto alive = lifetime_.token();
    auto decided = std::make_shared<bool>(false);
    auto onDecoded = [this, alive, decided](const platform::AsyncValue<std::optional<std::vector<std::uint8_t>>>& v) {
        if (!alive || *decided) return;
        if (v.isLoading() && !v.hasValue() && !v.hasError()) return;
        *decided = true;
        const auto* bytes = v.valueOrNull();
        if (bytes && *bytes && !(*bytes)->empty()) showBytes(**bytes);
        else showUrlFallback();
    };
    platform::ProviderBinding::keep(
        *this, platform::listen(*container, photoDecoderProvider(*photo),
                                [onDecoded](const auto*, const auto& v) { onDecoded(v); }));
    onDecoded(platform::read(*container, photoDecoderProvider(*photo)));
}

// The original tier through the re-signing builder, loaded into the viewer.
void ImageCommentView::showUrlFallback() {
    const PhotoModel& photo = *args_.comment.photoModel;
    if (photo.tieredUrl(ImageTier::original).empty()) {
        showUnavailable();
        return;
    }
    PhotoModel original = photo;
    original.signedUrl = photo.tieredUrl(ImageTier::original);
    auto alive = lifetime_.token();
    auto* builder = Gtk::make_managed<SignedPhotoUrlBuilder>(SignedPhotoUrlBuilder::Params{
        original, [this, alive](const std::string& url) -> Gtk::Widget* {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("image-comment-loading");
            spinner->start();
            platform::ProviderContainer* container = platform::ProviderScope::of(*this);
            std::shared_ptr<ImageViewSources> sources =
                container ? platform::read(*container, imageViewSourcesProvider) : nullptr;
            if (!sources) sources = makeLocalImageViewSources();
            auto loading = sources->load(url);
            loading.onResult([this, alive](const platform::PixbufPtr* pixels, std::exception_ptr) {
                if (!alive) return;
                if (!pixels || !*pixels) {
                    showUnavailable();
                    return;
                }
                auto* viewer = Gtk::make_managed<platform::ZoomableImageViewer>();
                viewer->set_name("image-comment-viewer");
                viewer->setImage(*pixels);
                setPhotoChild(viewer);
                viewer_ = viewer;
                shown_ = Shown::image;
            });
            return spinner;
        }});
    shown_ = Shown::loading;
    setPhotoChild(builder);
}

}  // namespace quorvane
