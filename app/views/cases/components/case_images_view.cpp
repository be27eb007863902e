#include "app/views/cases/components/case_images_view.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "app/providers/photo/photo_decoder_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/semantic_labels.h"
#include "app/views/annotation/annotation_view.h"
#include "app/views/cases/components/enhanceable_case_image.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/images/image_canvas.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/image/image_jobs.h"
#include "platform/image/image_memory_cache.h"
#include "platform/state/providers.h"
#include "platform/ui/carousel/carousel.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

constexpr int kThumbSide = 60;
constexpr int kThumbRowHeight = 80;
constexpr int kCoverDotSide = 12;
constexpr int kPageDotSide = 8;
constexpr int kPageGap = 5;
// The "Primary" badge's distance from the photo's top and right edges, and
// from the right beside the options button, which sits kOptionsInset in
// from the photo's corner.
constexpr int kBadgeTop = 20;
constexpr int kBadgeEnd = 20;
constexpr int kBadgeEndBesideOptions = 59;
constexpr int kOptionsInset = 8;
constexpr double kSeveralExtra = 18;
constexpr const char* kExportItemId = "export-card";

void addCaseImagesStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".case-images-empty { background-color: alpha(@on_surface, 0.05); border-radius: 12px; }"
        ".case-images-empty label, .case-images-empty image { color: alpha(@on_surface, 0.7); }"
        ".case-thumb { padding: 0; border: 2px solid transparent; border-radius: 10px; background: none;"
        " box-shadow: none; min-width: 0; min-height: 0; }"
        ".case-thumb.current { border-color: @primary; }"
        ".case-images-primary-color { color: @primary; }"
        ".case-photo-primary-badge { background-color: alpha(black, 0.6); border-radius: 12px; padding: 4px 10px; }"
        ".case-photo-primary-badge label { color: white; font-size: 12px; font-weight: 600; }"
        ".case-photo-options { background-color: alpha(black, 0.5); background-image: none; border-radius: 50%;"
        " padding: 6px; min-width: 0; min-height: 0; border: none; box-shadow: none; }"
        ".case-photo-options image { color: white; }");
}

// A filled circle in the widget's CSS colour at `alpha`.
Gtk::DrawingArea* colourDot(int side, std::function<double()> alpha) {
    auto* dot = Gtk::make_managed<Gtk::DrawingArea>();
    dot->set_size_request(side, side);
    dot->get_style_context()->add_class("case-images-primary-color");
    dot->signal_draw().connect([dot, alpha = std::move(alpha)](const Cairo::RefPtr<Cairo::Context>& cr) {
        const Gdk::RGBA c = dot->get_style_context()->get_color(dot->get_state_flags());
        const double w = dot->get_allocated_width();
        const double h = dot->get_allocated_height();
        cr->set_source_rgba(c.get_red(), c.get_green(), c.get_blue(), c.get_alpha() * alpha());
        cr->arc(w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
        cr->fill();
        return true;
    });
    a11y::exclude(*dot);
    return dot;
}

Gtk::Widget* centredIcon(const char* icon, int size) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_DIALOG);
    image->set_pixel_size(size);
    image->set_halign(Gtk::ALIGN_CENTER);
    image->set_valign(Gtk::ALIGN_CENTER);
    image->set_hexpand(true);
    image->set_vexpand(true);
    a11y::exclude(*image);
    return image;
}

// The canvas under `root` that shows a picture now, if one does.
const ImageCanvas* shownCanvas(Gtk::Widget& root) {
    if (auto* canvas = dynamic_cast<const ImageCanvas*>(&root); canvas && canvas->get_visible() && canvas->image())
        return canvas;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (!child->get_visible() || !child->get_child_visible()) continue;
            if (const ImageCanvas* found = shownCanvas(*child)) return found;
        }
    }
    return nullptr;
}

// Where the photo under `page` is drawn, in `in`'s coordinates.
std::optional<Gdk::Rectangle> photoAreaIn(Gtk::Widget& page, Gtk::Widget& in) {
    const ImageCanvas* canvas = shownCanvas(page);
    if (!canvas) return std::nullopt;
    const std::optional<Gdk::Rectangle> drawn = canvas->drawnArea();
    if (!drawn) return std::nullopt;
    int x = 0, y = 0;
    if (!const_cast<ImageCanvas*>(canvas)->translate_coordinates(in, drawn->get_x(), drawn->get_y(), x, y))
        return std::nullopt;
    return Gdk::Rectangle(x, y, drawn->get_width(), drawn->get_height());
}

// The area an overlay child aligned to a corner (with its margins) is laid
// out in: the photo under `page` rather than the whole page; false (the
// overlay's own placement) while no photo shows.
bool placeOverPhoto(Gtk::Widget& page, Gtk::Overlay& overlay, Gdk::Rectangle& out) {
    const std::optional<Gdk::Rectangle> photo = photoAreaIn(page, overlay);
    if (!photo) return false;
    out = *photo;
    return true;
}

Gtk::Widget* centredSpinner(int size) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(size, size);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_hexpand(true);
    spinner->set_vexpand(true);
    spinner->start();
    return spinner;
}

}  // namespace

double caseCarouselHeight(double extra, double windowHeight, double windowWidth) {
    const double upper = std::max(240.0, 0.6 * windowHeight);
    return std::clamp(0.75 * windowWidth, 240.0, upper) + extra;
}

// ---- AsyncCaseImage

AsyncCaseImage::AsyncCaseImage(PhotoModel photo, ImageTier tier)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), photo_(std::move(photo)), tier_(tier) {
    set_name("case-image-plain");
    set_hexpand(true);
    set_vexpand(true);
    if (photo_.hasImageBytes()) {
        decided_ = true;
        showBytes(*photo_.body);
    } else {
        showSpinner();
    }
}

AsyncCaseImage::~AsyncCaseImage() { lifetime_.end(); }

void AsyncCaseImage::on_map() {
    Gtk::Box::on_map();
    if (decided_ || watched_) return;
    if (platform::ProviderContainer* container = platform::ProviderScope::of(*this)) {
        watchDecoder(*container);
    } else {
        decided_ = true;
        if (photo_.url().empty())
            showIcon("image-missing-symbolic", 50, Shown::notSupported);
        else
            showNetwork(true);
    }
}

void AsyncCaseImage::watchDecoder(platform::ProviderContainer& container) {
    watched_ = true;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container, photoDecoderProvider(photo_),
        [this, alive](const platform::AsyncValue<std::optional<PhotoBytes>>& state) {
            // The first settled answer decides what shows.
            if (!alive || decided_) return;
            if (state.hasError()) {
                decided_ = true;
                if (photo_.url().empty())
                    showIcon("dialog-error-symbolic", 32, Shown::error);
                else
                    showNetwork(false);
                return;
            }
            if (!state.hasValue()) return showSpinner();
            decided_ = true;
            const std::optional<PhotoBytes>& bytes = *state.valueOrNull();
            if (bytes && !bytes->empty()) return showBytes(*bytes);
            if (photo_.url().empty()) return showIcon("image-missing-symbolic", 32, Shown::notSupported);
            showNetwork(true);
        });
}

void AsyncCaseImage::setChild(Gtk::Widget* child, Shown kind) {
    if (child_) platform::discardChild(*this, *child_);
    child_ = child;
    shown_ = kind;
    pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
    child_->show_all();
}

void AsyncCaseImage::showSpinner() {
    if (shown_ == Shown::spinner && child_) return;
    setChild(centredSpinner(24), Shown::spinner);
}

void AsyncCaseImage::showIcon(const char* icon, int size, Shown kind) { setChild(centredIcon(icon, size), kind); }

void AsyncCaseImage::showBytes(std::vector<std::uint8_t> bytes) {
    auto* canvas = Gtk::make_managed<ImageCanvas>(ImageShape::rectangle, 0);
    canvas->setFit(ImageFit::contain);
    canvas->set_name("case-image-bytes");
    a11y::exclude(*canvas);
    setChild(canvas, Shown::bytes);
    auto alive = lifetime_.token();
    auto decoding = platform::image::decodeRgbaAtWidthAsync(std::move(bytes), kCaseImageDecodeWidth);
    decoding.onResult([this, alive, canvas](const std::optional<platform::image::RgbaImage>* image, std::exception_ptr) {
        if (!alive || child_ != canvas) return;
        if (!image || !*image) return showIcon("dialog-error-symbolic", 50, Shown::error);
        canvas->setImage(std::make_shared<const platform::image::DecodedImage>(**image));
    });
}

void AsyncCaseImage::showNetwork(bool withProgress) {
    SignedNetworkImage::Params p;
    p.photo = photo_;
    p.tier = tier_;
    p.cacheWidth = kCaseImageDecodeWidth;
    p.fit = ImageFit::contain;
    p.excludeFromSemantics = true;
    p.errorBuilder = [](const std::string&, std::exception_ptr) { return centredIcon("image-missing-symbolic", 50); };
    if (withProgress) {
        // The image pipeline reports no byte counts: the spinner turns.
        p.loadingBuilder = [](Gtk::Widget* box) -> Gtk::Widget* {
            auto* holder = Gtk::make_managed<Gtk::Overlay>();
            box->set_hexpand(true);
            box->set_vexpand(true);
            holder->add(*box);
            holder->add_overlay(*centredSpinner(24));
            return holder;
        };
    }
    auto* image = Gtk::make_managed<SignedNetworkImage>(std::move(p));
    image->set_name("case-image-network");
    setChild(image, Shown::network);
}

// ---- PhotoOptionsButton

PhotoOptionsButton::PhotoOptionsButton(std::function<void()> onExport) : onExport_(std::move(onExport)) {
    addCaseImagesStyles();
    set_name("case-photo-options-menu");
    get_style_context()->add_class("case-photo-options");
    set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
    if (auto* image = dynamic_cast<Gtk::Image*>(get_image())) image->set_pixel_size(20);
    set_always_show_image(true);
    set_tooltip_text("Photo options");
    a11y::setName(*this, "Photo options");
    signal_clicked().connect([this] { openMenu(); });
}

void PhotoOptionsButton::openMenu() {
    platform::MenuItem item;
    item.id = kExportItemId;
    item.label = kExportLabel;
    item.icon = "emblem-shared-symbolic";
    item.name = "case-photo-export-menu-item";
    item.minHeight = 48;
    auto picking = platform::showPopoverMenu(*this, {item});
    auto run = onExport_;
    picking.onResult([run](const std::optional<std::string>* picked, std::exception_ptr) {
        if (picked && *picked && **picked == kExportItemId && run) run();
    });
}

// ---- CaseImagesView

CaseImagesView::CaseImagesView(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    addCaseImagesStyles();
    set_name("case-images-view");
    set_hexpand(true);
    // Each box is as high as it asks: a tall page does not stretch it.
    set_valign(Gtk::ALIGN_START);
    current_ = clampedCover();
    build();
    syncLoadingTimer();
}

CaseImagesView::~CaseImagesView() {
    loadingTimer_.cancel();
    windowSized_.disconnect();
    lifetime_.end();
}

int CaseImagesView::clampedCover() const {
    const int n = static_cast<int>(params_.photos.size());
    return n == 0 ? 0 : std::clamp(params_.coverIndex, 0, n - 1);
}

void CaseImagesView::setParams(Params params) {
    const bool wasEmpty = params_.photos.empty();
    params_ = std::move(params);
    if (wasEmpty && !params_.photos.empty()) current_ = clampedCover();
    build();
    syncLoadingTimer();
}

void CaseImagesView::syncLoadingTimer() {
    if (waitingForPhotos()) {
        if (!loadingTimer_.isActive() && !timedOut_) {
            loadingTimer_ = platform::EventLoop::current().postDelayed(kLoadingTimeout, lifetime_.guard([this] {
                loadingTimer_ = platform::TimerHandle();
                timedOut_ = true;
                build();
            }));
        }
        return;
    }
    loadingTimer_.cancel();
    loadingTimer_ = platform::TimerHandle();
    timedOut_ = false;
}

void CaseImagesView::build() {
    const bool none = params_.photos.empty();
    Mode next = Mode::photos;
    if (none) next = (params_.detailsFetched || timedOut_) ? Mode::empty : Mode::loading;
    std::vector<std::string> ids;
    for (const auto& p : params_.photos) ids.push_back(p.id);
    const bool options = static_cast<bool>(params_.photoOptionsAction);
    if (next == Mode::photos && mode_ == Mode::photos && ids == shownIds_ && options == hadOptions_) {
        // The same photos: each page takes its photo's new record.
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            EnhanceableCaseImage* page = pages_[i];
            EnhanceableCaseImage::Params p;
            p.photo = params_.photos[i];
            p.plainImage = [](const PhotoModel& photo) -> Gtk::Widget* {
                return Gtk::make_managed<AsyncCaseImage>(photo, ImageTier::medium);
            };
            p.semanticLabel = casePhotoSemanticLabel(params_.photos[i].caption, static_cast<int>(i),
                                                     static_cast<int>(ids.size()));
            p.refetch = pageRefetch(params_.photos[i].id);
            page->setParams(std::move(p));
        }
        refreshCurrent();
        return;
    }
    if (next == mode_ && next != Mode::photos) return;
    if (body_) platform::discardChild(*this, *body_);
    body_ = nullptr;
    carousel_ = nullptr;
    pages_.clear();
    thumbs_.clear();
    dots_.clear();
    shownIds_.clear();
    mode_ = next;
    if (next == Mode::empty) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        box->set_name("case-images-empty");
        box->get_style_context()->add_class("case-images-empty");
        box->set_size_request(-1, 200);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->set_vexpand(true);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_DIALOG);
        icon->set_pixel_size(48);
        a11y::exclude(*icon);
        column->pack_start(*icon, Gtk::PACK_SHRINK);
        column->pack_start(*Gtk::make_managed<Gtk::Label>(kEmptyText), Gtk::PACK_SHRINK);
        box->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        body_ = box;
    } else if (next == Mode::loading) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        box->set_name("case-images-loading");
        box->set_size_request(-1, 300);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->set_vexpand(true);
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        spinner->start();
        a11y::setName(*spinner, kLoadingText);
        column->pack_start(*spinner, Gtk::PACK_SHRINK);
        column->pack_start(*Gtk::make_managed<Gtk::Label>(kLoadingText), Gtk::PACK_SHRINK);
        box->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        body_ = box;
    } else {
        buildCarousel();
        shownIds_ = ids;
        hadOptions_ = options;
    }
    pack_start(*body_, Gtk::PACK_SHRINK);
    body_->show_all();
    applyHeight();
}

EnhanceableCaseImage::Refetch CaseImagesView::pageRefetch(std::string photoId) {
    return [this, alive = lifetime_.token(), photoId]() -> platform::Future<std::optional<PhotoModel>> {
        if (!alive) return platform::makeReadyFuture(std::optional<PhotoModel>());
        platform::ProviderContainer* container = platform::ProviderScope::of(*this);
        if (!container) return platform::makeReadyFuture(std::optional<PhotoModel>());
        auto gallery = platform::read(*container, galleryRepositoryProvider);
        if (!gallery) return platform::makeReadyFuture(std::optional<PhotoModel>());
        return gallery->getPhotoById(photoId);
    };
}

void CaseImagesView::buildCarousel() {
    const int n = static_cast<int>(params_.photos.size());
    const int cover = clampedCover();
    current_ = std::clamp(current_, 0, n - 1);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->set_name("case-images-carousel");
    box->set_hexpand(true);

    platform::Carousel::Options options;
    options.wrapAround = n > 1;
    options.dots = false;
    options.initialPage = static_cast<std::size_t>(current_);
    std::vector<std::optional<std::string>> captions;
    for (const auto& p : params_.photos) captions.push_back(p.caption);
    options.pageName = [captions](std::size_t index, std::size_t count) {
        return casePhotoSemanticLabel(index < captions.size() ? captions[index] : std::nullopt,
                                      static_cast<int>(index), static_cast<int>(count));
    };
    auto* carousel = Gtk::make_managed<platform::Carousel>(options);
    carousel->set_vexpand(true);
    carousel_ = carousel;
    const bool withOptions = static_cast<bool>(params_.photoOptionsAction);
    std::vector<Gtk::Widget*> pages;
    for (int i = 0; i < n; ++i) {
        const PhotoModel& photo = params_.photos[static_cast<std::size_t>(i)];
        auto* tap = Gtk::make_managed<Gtk::EventBox>();
        tap->set_name("case-images-page");
        tap->set_visible_window(false);
        tap->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        auto* frame = Gtk::make_managed<Gtk::Overlay>();
        frame->set_margin_start(kPageGap);
        frame->set_margin_end(kPageGap);
        frame->set_name("case-images-page-frame");
        EnhanceableCaseImage::Params p;
        p.photo = photo;
        p.plainImage = [](const PhotoModel& shown) -> Gtk::Widget* {
            return Gtk::make_managed<AsyncCaseImage>(shown, ImageTier::medium);
        };
        p.semanticLabel = casePhotoSemanticLabel(photo.caption, i, n);
        p.refetch = pageRefetch(photo.id);
        auto* image = Gtk::make_managed<EnhanceableCaseImage>(std::move(p));
        frame->add(*image);
        if (i == cover) {
            auto* badge = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
            badge->set_name("case-photo-primary-badge");
            badge->get_style_context()->add_class("case-photo-primary-badge");
            badge->pack_start(*Gtk::make_managed<Gtk::Label>("Primary"), Gtk::PACK_SHRINK);
            badge->set_halign(Gtk::ALIGN_END);
            badge->set_valign(Gtk::ALIGN_START);
            badge->set_margin_top(kBadgeTop);
            badge->set_margin_end(withOptions ? kBadgeEndBesideOptions : kBadgeEnd);
            frame->add_overlay(*badge);
            frame->set_overlay_pass_through(*badge, true);
            // On the photo's own corner, not the page's, where the photo is
            // narrower than the page.
            frame->signal_get_child_position().connect(
                [frame, image, badge](Gtk::Widget* child, Gdk::Rectangle& out) {
                    return child == badge && placeOverPhoto(*image, *frame, out);
                },
                false);
        }
        tap->add(*frame);
        // A press and release in place is a tap; a drag belongs to the strip.
        auto pressedAt = std::make_shared<std::optional<std::pair<double, double>>>();
        tap->signal_button_press_event().connect([pressedAt](GdkEventButton* e) {
            if (e->button == 1 && e->type == GDK_BUTTON_PRESS) *pressedAt = std::make_pair(e->x, e->y);
            return false;
        });
        tap->signal_button_release_event().connect([this, pressedAt, i](GdkEventButton* e) {
            if (e->button != 1 || !*pressedAt) return false;
            const double moved = std::hypot(e->x - (*pressedAt)->first, e->y - (*pressedAt)->second);
            pressedAt->reset();
            if (moved > 8) return false;
            onImageTap(i);
            return true;
        });
        pages_.push_back(image);
        pages.push_back(tap);
    }
    carousel->setPages(pages);
    auto* stage = Gtk::make_managed<Gtk::Overlay>();
    carousel->signalPageChanged().connect([this, stage](std::size_t index) {
        current_ = static_cast<int>(index);
        refreshCurrent();
        // The options button goes to the corner of the photo now shown.
        stage->queue_resize();
    });
    carousel->signal_key_press_event().connect(
        [this](GdkEventKey* e) {
            if (e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
            if (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter || e->keyval == GDK_KEY_space) {
                onImageTap(current_);
                return true;
            }
            return false;
        },
        false);

    stage->add(*carousel);
    stage->set_vexpand(true);
    if (withOptions) {
        auto* button = Gtk::make_managed<PhotoOptionsButton>([this] { runPhotoOptions(); });
        button->set_halign(Gtk::ALIGN_END);
        button->set_valign(Gtk::ALIGN_START);
        button->set_margin_top(kOptionsInset);
        button->set_margin_end(kOptionsInset);
        stage->add_overlay(*button);
        stage->signal_get_child_position().connect(
            [this, stage, button](Gtk::Widget* child, Gdk::Rectangle& out) {
                if (child != button || current_ < 0 || current_ >= static_cast<int>(pages_.size())) return false;
                return placeOverPhoto(*pages_[static_cast<std::size_t>(current_)], *stage, out);
            },
            false);
    }
    box->pack_start(*stage, Gtk::PACK_EXPAND_WIDGET);

    if (n > 1) {
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_name("case-images-thumbnails");
        scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        scroller->set_size_request(-1, kThumbRowHeight);
        scroller->set_margin_top(10);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_valign(Gtk::ALIGN_CENTER);
        row->set_margin_start(8);
        row->set_margin_end(8);
        for (int i = 0; i < n; ++i) {
            const PhotoModel& photo = params_.photos[static_cast<std::size_t>(i)];
            const std::string label = casePhotoSemanticLabel(photo.caption, i, n);
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->set_name("case-images-thumb-" + std::to_string(i));
            button->get_style_context()->add_class("case-thumb");
            button->set_relief(Gtk::RELIEF_NONE);
            button->set_valign(Gtk::ALIGN_CENTER);
            a11y::setName(*button, label);
            auto* cell = Gtk::make_managed<Gtk::Overlay>();
            CachedImageParams cp;
            cp.photo = photo;
            cp.radius = kThumbSide / 2.0;
            cp.shape = ImageShape::rectangle;
            cp.tier = ImageTier::thumb;
            cp.brokenImageFallback = true;
            cp.semanticLabel = label;
            auto* thumb = Gtk::make_managed<CachedImage>(cp);
            thumb->set_size_request(kThumbSide, kThumbSide);
            cell->add(*thumb);
            if (i == cover) {
                auto* dot = colourDot(kCoverDotSide, [] { return 1.0; });
                dot->set_name("case-images-thumb-cover-dot");
                dot->set_halign(Gtk::ALIGN_END);
                dot->set_valign(Gtk::ALIGN_END);
                dot->set_margin_end(2);
                dot->set_margin_bottom(2);
                cell->add_overlay(*dot);
                cell->set_overlay_pass_through(*dot, true);
            }
            button->add(*cell);
            button->signal_clicked().connect([this, i] { showPage(i); });
            thumbs_.push_back(button);
            row->pack_start(*button, Gtk::PACK_SHRINK);
        }
        scroller->add(*row);
        box->pack_start(*scroller, Gtk::PACK_SHRINK);

        auto* dots = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        dots->set_name("case-images-dots");
        dots->set_halign(Gtk::ALIGN_CENTER);
        dots->set_margin_top(10);
        a11y::exclude(*dots);
        for (int i = 0; i < n; ++i) {
            auto* dot = colourDot(kPageDotSide, [this, i] { return i == current_ ? 0.9 : 0.4; });
            dot->set_name("case-images-dot-" + std::to_string(i));
            dots_.push_back(dot);
            dots->pack_start(*dot, Gtk::PACK_SHRINK);
        }
        box->pack_start(*dots, Gtk::PACK_SHRINK);
    }
    body_ = box;
    refreshCurrent();
}

void CaseImagesView::refreshCurrent() {
    for (std::size_t i = 0; i < thumbs_.size(); ++i) {
        auto style = thumbs_[i]->get_style_context();
        if (static_cast<int>(i) == current_)
            style->add_class("current");
        else
            style->remove_class("current");
    }
    for (Gtk::Widget* dot : dots_) dot->queue_draw();
}

EnhanceableCaseImage* CaseImagesView::pageImage(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

void CaseImagesView::showPage(int index) {
    if (!carousel_ || index < 0) return;
    carousel_->goTo(static_cast<std::size_t>(index));
}

void CaseImagesView::runPhotoOptions() {
    if (!params_.photoOptionsAction || params_.photos.empty()) return;
    const int at = std::clamp(current_, 0, static_cast<int>(params_.photos.size()) - 1);
    params_.photoOptionsAction(params_.photos[static_cast<std::size_t>(at)]);
}

void CaseImagesView::onImageTap(int index) {
    SentryService::instance().captureUIEvent("CaseImagesView: onImageTap");
    if (index < 0 || index >= static_cast<int>(params_.photos.size())) return;
    openCasePhotoViewer(*this, params_.caseId, params_.ownerId, params_.photos, index);
}

void CaseImagesView::on_map() {
    Gtk::Box::on_map();
    if (windowSized_.connected()) return;
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        windowSized_ = window->signal_size_allocate().connect([this](Gtk::Allocation&) {
            // Not inside the window's own allocation: a new request then
            // would be dropped.
            platform::EventLoop::current().post(lifetime_.guard([this] { applyHeight(); }));
        });
    }
    applyHeight();
}

void CaseImagesView::applyHeight() {
    if (mode_ != Mode::photos || !body_) return;
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!window) return;
    const double extra = params_.photos.size() > 1 ? kSeveralExtra : 0;
    const int height = static_cast<int>(std::lround(
        caseCarouselHeight(extra, window->get_allocated_height(), window->get_allocated_width())));
    int w = 0;
    int h = 0;
    body_->get_size_request(w, h);
    if (h != height) body_->set_size_request(-1, height);
}

}  // namespace quorvane
