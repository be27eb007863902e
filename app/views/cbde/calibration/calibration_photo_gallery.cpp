#include "app/views/cbde/calibration/calibration_photo_gallery.h"

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "app/services/image/photo_disk_cache.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/views/shared/images/image_request_headers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/image/image_memory_cache.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/carousel/carousel.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/zoomable_image_viewer.h"

namespace quorvane {

namespace {

// The strip decodes no wider than this; the full-window viewer decodes whole.
constexpr int kStripDecodeWidth = 1600;

// A rounded box on a muted surface: icon, text and, with an action, "Retry".
Gtk::Box* notice(const std::string& icon, const std::string& text, std::function<void()> retry,
                 Gtk::Label** label = nullptr) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    box->set_name("calibration-photo-notice");
    box->get_style_context()->add_class("calibration-photo-notice");
    box->set_border_width(12);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 22);
    glyph->get_style_context()->add_class("dim-label");
    a11y::exclude(*glyph);
    box->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* t = Gtk::make_managed<Gtk::Label>(text);
    t->set_xalign(0);
    t->set_line_wrap(true);
    t->get_style_context()->add_class("text-body-small");
    box->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
    if (label) *label = t;
    if (retry) {
        auto* button = Gtk::make_managed<Gtk::Button>("Retry");
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_name("calibration-photos-retry");
        button->signal_clicked().connect(std::move(retry));
        box->pack_start(*button, Gtk::PACK_SHRINK);
    }
    return box;
}

std::string stripLabel(std::size_t index, std::size_t count) {
    return "Case photo " + std::to_string(index + 1) + " of " + std::to_string(count) +
           ". Swipe for more, double tap to open full screen.";
}

bool samePhotos(const CalibrationPhotoSet& a, const CalibrationPhotoSet& b) {
    auto same = [](const CalibrationPhoto& x, const CalibrationPhoto& y) {
        return x.url == y.url && x.medium == y.medium && x.caption == y.caption && x.toothNumber == y.toothNumber &&
               x.procedureStage == y.procedureStage;
    };
    return a.withheld == b.withheld && a.withheldCount == b.withheldCount && a.reason == b.reason &&
           std::equal(a.photos.begin(), a.photos.end(), b.photos.begin(), b.photos.end(), same);
}

}  // namespace

CalibrationPhotoLoader calibrationPhotoLoader(platform::ProviderContainer& container) {
    return calibrationPhotoLoader(apiConfig(), sessionBearerReader(&container), photoDiskCacheOf(&container));
}

CalibrationPhotoLoader calibrationPhotoLoader(ApiConfig api, BearerReader bearer, std::shared_ptr<PhotoDiskCache> photos) {
    return [api = std::move(api), bearer = std::move(bearer), photos = std::move(photos)](
               const std::string& url, int width) -> platform::Future<platform::PixbufPtr> {
        // The bearer goes only to the API's own origin; signed storage
        // addresses and any other host are asked without it. A failure is
        // shown as a broken image and goes to no log or report: the address
        // opens the clinical image to whoever holds it.
        auto source = viewImageProvider(url, imageRequestHeaders(url, api, bearer), photos);
        auto resolved = platform::image::ImageMemoryCache::shared().resolve(std::move(source), width);
        return resolved.then([](const std::shared_ptr<const platform::image::DecodedImage>& image) {
            return platform::adoptPixbuf(image ? image->newPixbuf() : nullptr);
        });
    };
}

std::string calibrationPhotoCaption(const CalibrationPhoto& p) {
    std::vector<std::string> parts;
    if (p.toothNumber && !p.toothNumber->empty()) parts.push_back("Tooth " + *p.toothNumber);
    if (p.procedureStage && !p.procedureStage->empty()) parts.push_back(*p.procedureStage);
    if (p.caption && !p.caption->empty()) parts.push_back(*p.caption);
    std::string out;
    for (const std::string& s : parts) out += (out.empty() ? "" : " · ") + s;
    return out;
}

std::string calibrationPhotoCounter(const std::vector<CalibrationPhoto>& photos, std::size_t index) {
    if (photos.empty()) return "";
    const std::size_t i = std::min(index, photos.size() - 1);
    const std::string caption = calibrationPhotoCaption(photos[i]);
    const std::string n = std::to_string(photos.size());
    if (!caption.empty()) return std::to_string(i + 1) + "/" + n + " · " + caption;
    return "Photo " + std::to_string(i + 1) + " of " + n;
}

std::string calibrationWithheldText(const CalibrationPhotoSet& set) {
    std::string text = std::to_string(set.withheldCount) + (set.withheldCount == 1 ? " photo" : " photos");
    if (set.reason == std::string("no_photo_access"))
        return text + " withheld: case photos are shown to current school faculty only.";
    return text + " withheld pending privacy review.";
}

int calibrationGalleryHeight(int windowHeight) {
    return std::clamp(static_cast<int>(0.3 * windowHeight), 160, 320);
}

CalibrationPhotoPage::CalibrationPhotoPage(const CalibrationPhotoLoader& load, std::string url, int width,
                                           double maxZoom, std::string accessibleName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), url_(std::move(url)) {
    set_hexpand(true);
    set_vexpand(true);
    auto* spinner = mLoadingSpinner("Loading photo");
    pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    auto loaded = load(url_, width);
    loaded.onResult([this, alive, maxZoom, accessibleName](const platform::PixbufPtr* pixels, std::exception_ptr) {
        if (!alive) return;
        for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
        if (pixels && *pixels) {
            auto* viewer = Gtk::make_managed<platform::ZoomableImageViewer>(platform::ZoomLimits{1.0, maxZoom});
            viewer->setImage(*pixels);
            viewer->setAccessibleLabel(accessibleName);
            viewer->set_hexpand(true);
            viewer->set_vexpand(true);
            viewer->signal_button_press_event().connect(
                [this](GdkEventButton* e) {
                    if (!onDoubleClick_ || e->type != GDK_2BUTTON_PRESS || e->button != 1) return false;
                    onDoubleClick_();
                    return true;
                },
                false);
            viewer_ = viewer;
            state_ = "shown";
            pack_start(*viewer, Gtk::PACK_EXPAND_WIDGET);
        } else {
            auto* broken = Gtk::make_managed<MIcon>("broken_image", 40);
            broken->get_style_context()->add_class("dim-label");
            broken->set_halign(Gtk::ALIGN_CENTER);
            broken->set_valign(Gtk::ALIGN_CENTER);
            a11y::setName(*broken, "Photo could not be loaded");
            viewer_ = nullptr;
            state_ = "broken";
            pack_start(*broken, Gtk::PACK_EXPAND_WIDGET);
        }
        show_all();
    });
}

CalibrationPhotoPage::~CalibrationPhotoPage() { lifetime_.end(); }

CalibrationPhotoGalleryView::CalibrationPhotoGalleryView(CalibrationPhotoSet set, int height, CalibrationPhotoLoader load)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), set_(std::move(set)), load_(std::move(load)), height_(height) {
    set_name("calibration-photo-gallery-view");
    const std::size_t n = set_.photos.size();
    if (n == 0) {
        noticeIcon_ = set_.withheld ? "visibility_off" : "image";
        notice_ = set_.withheld ? calibrationWithheldText(set_) : std::string("This case has no photos.");
        pack_start(*notice(noticeIcon_, *notice_, {}), Gtk::PACK_SHRINK);
        return;
    }
    platform::Carousel::Options o;
    o.itemNoun = "Case photo";
    o.dots = n > 1;
    o.arrows = n > 1;
    carousel_ = Gtk::make_managed<platform::Carousel>(o);
    carousel_->set_name("calibration-photo-gallery");
    carousel_->get_style_context()->add_class("calibration-photo-strip");
    std::vector<Gtk::Widget*> widgets;
    auto alive = lifetime_.token();
    for (std::size_t i = 0; i < n; ++i) {
        const CalibrationPhoto& p = set_.photos[i];
        const std::string url = p.medium && !p.medium->empty() ? *p.medium : p.url;
        auto* page = Gtk::make_managed<CalibrationPhotoPage>(load_, url, kStripDecodeWidth, 3.0, stripLabel(i, n));
        // A double click opens the full-window viewer rather than zooming in.
        auto* events = Gtk::make_managed<Gtk::EventBox>();
        events->add(*page);
        events->signal_button_press_event().connect(
            [this, alive](GdkEventButton* e) {
                if (!alive || e->type != GDK_2BUTTON_PRESS || e->button != 1) return false;
                openFullScreen();
                return true;
            },
            false);
        page->setOnDoubleClick([this, alive] {
            if (alive) openFullScreen();
        });
        pages_.push_back(page);
        widgets.push_back(events);
    }
    carousel_->setPages(widgets);
    carousel_->signalPageChanged().connect([this, alive](std::size_t index) {
        if (alive) showIndex(index);
    });
    carousel_->set_size_request(-1, height_);
    strip_ = carousel_;
    pack_start(*carousel_, Gtk::PACK_SHRINK);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    counter_.set_xalign(0);
    counter_.set_line_wrap(true);
    counter_.set_lines(2);
    counter_.set_ellipsize(Pango::ELLIPSIZE_END);
    counter_.set_name("calibration-photo-counter");
    counter_.get_style_context()->add_class("text-body-small");
    row->pack_start(counter_, Gtk::PACK_EXPAND_WIDGET);
    fullScreen_ = Gtk::make_managed<Gtk::Button>();
    fullScreen_->set_name("calibration-photo-full-screen");
    fullScreen_->set_relief(Gtk::RELIEF_NONE);
    auto* glyph = Gtk::make_managed<MIcon>("fullscreen", 20);
    a11y::exclude(*glyph);
    fullScreen_->add(*glyph);
    fullScreen_->set_tooltip_text("Full screen");
    a11y::setName(*fullScreen_, "Full screen");
    fullScreen_->signal_clicked().connect([this, alive] {
        if (alive) openFullScreen();
    });
    row->pack_start(*fullScreen_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    if (set_.withheld) {
        withheld_ = Gtk::make_managed<Gtk::Label>(calibrationWithheldText(set_));
        withheld_->set_xalign(0);
        withheld_->set_line_wrap(true);
        withheld_->set_name("calibration-photo-withheld");
        withheld_->get_style_context()->add_class("text-body-small");
        withheld_->get_style_context()->add_class("dim-label");
        pack_start(*withheld_, Gtk::PACK_SHRINK);
    }
    showIndex(0);
}

CalibrationPhotoGalleryView::~CalibrationPhotoGalleryView() { lifetime_.end(); }

void CalibrationPhotoGalleryView::setHeight(int height) {
    height_ = height;
    if (carousel_) carousel_->set_size_request(-1, height_);
}

std::size_t CalibrationPhotoGalleryView::index() const {
    if (set_.photos.empty()) return 0;
    return std::min(index_, set_.photos.size() - 1);
}

std::optional<std::string> CalibrationPhotoGalleryView::withheldText() const {
    if (withheld_) return withheld_->get_text();
    return std::nullopt;
}

void CalibrationPhotoGalleryView::showIndex(std::size_t index) {
    index_ = index;
    const std::size_t i = this->index();
    counter_.set_text(calibrationPhotoCounter(set_.photos, i));
    if (carousel_) a11y::setName(*carousel_, stripLabel(i, set_.photos.size()));
}

void CalibrationPhotoGalleryView::openFullScreen() {
    if (set_.photos.empty()) return;
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    platform::PageRoute page;
    page.name = "calibration-case-photos";
    page.fullscreenDialog = true;
    const std::vector<CalibrationPhoto> photos = set_.photos;
    const std::size_t at = index();
    CalibrationPhotoLoader load = load_;
    page.builder = [photos, at, load](platform::RouteContext&) -> Gtk::Widget* {
        return Gtk::make_managed<CalibrationFullScreenGallery>(photos, at, load);
    };
    router->pushPage(std::move(page)).ignore();
}

CalibrationFullScreenGallery::CalibrationFullScreenGallery(const std::vector<CalibrationPhoto>& photos,
                                                           std::size_t index, const CalibrationPhotoLoader& load)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("calibration-full-screen-gallery");
    get_style_context()->add_class("calibration-full-screen");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->get_style_context()->add_class("calibration-full-screen-bar");
    bar->set_border_width(8);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_name("calibration-full-screen-close");
    close->set_relief(Gtk::RELIEF_NONE);
    auto* glyph = Gtk::make_managed<MIcon>("close", 22);
    a11y::exclude(*glyph);
    close->add(*glyph);
    close->set_tooltip_text("Close");
    a11y::setName(*close, "Close");
    close->signal_clicked().connect([this] {
        if (platform::Router* r = platform::routerOf(*this); r && r->canPop()) r->pop();
    });
    bar->pack_start(*close, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Case photos");
    title->get_style_context()->add_class("text-title-large");
    title->set_xalign(0);
    bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*bar, Gtk::PACK_SHRINK);
    platform::Carousel::Options o;
    o.itemNoun = "Case photo";
    o.initialPage = std::min(index, photos.empty() ? 0 : photos.size() - 1);
    o.dots = photos.size() > 1;
    o.arrows = photos.size() > 1;
    carousel_ = Gtk::make_managed<platform::Carousel>(o);
    carousel_->set_name("calibration-full-screen-carousel");
    std::vector<Gtk::Widget*> widgets;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        auto* page = Gtk::make_managed<CalibrationPhotoPage>(
            load, photos[i].url, 0, 4.0,
            "Case photo " + std::to_string(i + 1) + " of " + std::to_string(photos.size()));
        pages_.push_back(page);
        widgets.push_back(page);
    }
    carousel_->setPages(widgets);
    carousel_->set_vexpand(true);
    pack_start(*carousel_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

CalibrationPhotoGallery::CalibrationPhotoGallery(platform::ProviderContainer& container, std::string roundId,
                                                 std::string slotId, int height, CalibrationPhotoLoader load)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      roundId_(std::move(roundId)),
      slotId_(std::move(slotId)),
      height_(height),
      load_(load ? std::move(load) : calibrationPhotoLoader(container)) {
    set_name("calibration-photo-gallery-frame");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, calibrationCasePhotosProvider({roundId_, slotId_}),
                                     [this, alive](const auto&) {
                                         Glib::signal_idle().connect_once([this, alive] {
                                             if (alive) render();
                                         });
                                     });
    render();
}

CalibrationPhotoGallery::~CalibrationPhotoGallery() { lifetime_.end(); }

void CalibrationPhotoGallery::setHeight(int height) {
    if (height == height_) return;
    height_ = height;
    if (view_) view_->setHeight(height);
    if (state_ == "loading" && shown_) shown_->set_size_request(-1, height_);
}

std::string CalibrationPhotoGallery::errorText() const { return error_ ? error_->get_text() : ""; }

void CalibrationPhotoGallery::render() {
    const CalibrationPhotosKey key{roundId_, slotId_};
    const auto state = platform::read(container_, calibrationCasePhotosProvider(key));
    const bool failed = state.hasError() && !state.isLoading();
    if (const CalibrationPhotoSet* set = state.valueOrNull(); set && !failed && view_ && shownSet_ &&
                                                              samePhotos(*set, *shownSet_))
        return;
    shownSet_.reset();
    if (shown_) platform::discardChild(*this, *shown_);
    shown_ = nullptr;
    view_ = nullptr;
    error_ = nullptr;
    auto alive = lifetime_.token();
    if (failed) {
        state_ = "error";
        shown_ = notice("broken_image", "Photos could not be loaded. " + calibrationErrorText(state.error()),
                        [this, alive, key] {
                            if (alive) platform::invalidate(container_, calibrationCasePhotosProvider(key));
                        },
                        &error_);
    } else if (const CalibrationPhotoSet* set = state.valueOrNull()) {
        state_ = "photos";
        shownSet_ = *set;
        view_ = Gtk::make_managed<CalibrationPhotoGalleryView>(*set, height_, load_);
        shown_ = view_;
    } else {
        state_ = "loading";
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        box->set_size_request(-1, height_);
        auto* spinner = mLoadingSpinner("Loading photos");
        box->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        shown_ = box;
    }
    pack_start(*shown_, Gtk::PACK_SHRINK);
    shown_->show_all();
}

}  // namespace quorvane
