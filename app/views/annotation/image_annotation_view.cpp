#include "app/views/annotation/image_annotation_view.h"

#include <atkmm/object.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "app/providers/photo/photo_decoder_provider.h"
#include "app/views/annotation/annotation_compositor.h"
#include "app/views/shared/images/image_canvas.h"
#include "app/views/shared/images/signed_network_image.h"
#include "platform/async/event_loop.h"
#include "platform/image/image_jobs.h"
#include "platform/image/image_memory_cache.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr double kStripWidth = 14;
constexpr double kStripHeight = 160;
constexpr int kDisplayDecodeWidth = 2048;
int g_mountedEditors = 0;

void sourceRgb(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

double linearChannel(std::uint32_t c8) {
    const double c = c8 / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

AnnotationPenLayer penLayerOf(std::uint32_t color, const std::vector<platform::ui::PadStroke>& strokes) {
    AnnotationPenLayer layer;
    layer.colorRgb = color;
    for (const auto& s : strokes) {
        AnnotationStroke out;
        for (const auto& p : s) out.push_back({p.x, p.y});
        layer.strokes.push_back(std::move(out));
    }
    return layer;
}

// Where an image of `w` x `h` sits fitted inside a box, centred.
struct FittedRect {
    double x = 0, y = 0, width = 0, height = 0;
};
FittedRect fitInside(double w, double h, double boxW, double boxH) {
    if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0) return {};
    const double s = std::min(boxW / w, boxH / h);
    return {(boxW - w * s) / 2, (boxH - h * s) / 2, w * s, h * s};
}

}  // namespace

int penColorIndexAt(double y) {
    return std::clamp(static_cast<int>(std::lround(y / 20.0)), 0, static_cast<int>(kPenColors.size()) - 1);
}

bool penIconIsDark(std::uint32_t rgb) {
    const double l = 0.2126 * linearChannel((rgb >> 16) & 0xFF) + 0.7152 * linearChannel((rgb >> 8) & 0xFF) +
                     0.0722 * linearChannel(rgb & 0xFF);
    return l > 0.5;
}

// ---------------------------------------------------------------------------

PenColorPicker::PenColorPicker(std::uint32_t color, std::function<void(std::uint32_t)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), selected_(color), onChanged_(std::move(onChanged)) {
    strip_.set_name("annotate-color-strip");
    strip_.set_size_request(static_cast<int>(kStripWidth), static_cast<int>(kStripHeight));
    strip_.set_halign(Gtk::ALIGN_CENTER);
    strip_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    strip_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cairo_t* c = cr->cobj();
        const double h = strip_.get_allocated_height();
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
        for (std::size_t i = 0; i < kPenColors.size(); ++i) {
            const std::uint32_t rgb = kPenColors[i];
            cairo_pattern_add_color_stop_rgb(g, static_cast<double>(i) / (kPenColors.size() - 1),
                                             ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                             (rgb & 0xFF) / 255.0);
        }
        cairo_rectangle(c, 0, 0, strip_.get_allocated_width(), h);
        cairo_set_source(c, g);
        cairo_fill(c);
        cairo_pattern_destroy(g);
        return true;
    });
    // A tap picks nothing; only a drag does.
    strip_.signal_button_press_event().connect([this](GdkEventButton*) {
        dragging_ = true;
        return true;
    });
    strip_.signal_button_release_event().connect([this](GdkEventButton*) {
        dragging_ = false;
        return true;
    });
    strip_.signal_motion_notify_event().connect([this](GdkEventMotion* e) {
        if (dragging_) dragStripTo(e->y);
        return true;
    });
    strip_.set_no_show_all(true);
    strip_.hide();

    pen_.set_name("annotate-pen");
    pen_.set_tooltip_text("Pen colour");
    penSwatch_.set_size_request(40, 40);
    penSwatch_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cairo_t* c = cr->cobj();
        const double w = penSwatch_.get_allocated_width(), h = penSwatch_.get_allocated_height();
        cairo_arc(c, w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
        sourceRgb(c, selected_);
        cairo_fill(c);
        // The pen mark: a short slanted nib in black or white.
        sourceRgb(c, penIconIsDark(selected_) ? 0x000000 : 0xFFFFFF);
        cairo_set_line_width(c, 3);
        cairo_move_to(c, w * 0.35, h * 0.65);
        cairo_line_to(c, w * 0.65, h * 0.35);
        cairo_stroke(c);
        return true;
    });
    pen_.add(penSwatch_);
    pen_.signal_clicked().connect([this] { strip_.set_visible(!strip_.get_visible()); });
    pack_start(strip_, Gtk::PACK_SHRINK);
    pack_start(pen_, Gtk::PACK_SHRINK);
    penSwatch_.show();
    pen_.show();
}

void PenColorPicker::dragStripTo(double y) {
    selected_ = kPenColors[static_cast<std::size_t>(penColorIndexAt(y))];
    showSelected();
    if (onChanged_) onChanged_(selected_);
}

void PenColorPicker::showSelected() { penSwatch_.queue_draw(); }

// ---------------------------------------------------------------------------

ImageAnnotationView::ImageAnnotationView(PickedFile file, std::string semanticLabel, SaveDrawing onSaveDrawing,
                                         Save onSave)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      file_(std::move(file)),
      onSaveDrawing_(std::move(onSaveDrawing)),
      onSave_(std::move(onSave)) {
    build(semanticLabel);
    loadImage();
}

ImageAnnotationView::ImageAnnotationView(PhotoModel photo, std::string semanticLabel, SaveDrawing onSaveDrawing,
                                         Save onSave, platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      photo_(std::move(photo)),
      onSaveDrawing_(std::move(onSaveDrawing)),
      onSave_(std::move(onSave)) {
    build(semanticLabel);
    spinner_.show();
    spinner_.start();
    if (container) watchDecoder(*container);
}

void ImageAnnotationView::on_map() {
    Gtk::Box::on_map();
    if (!photo_ || decoderWatched_) return;
    if (platform::ProviderContainer* c = platform::ProviderScope::of(*this)) watchDecoder(*c);
}

void ImageAnnotationView::build(const std::string& semanticLabel) {
    set_name("image-annotation-view");
    ++g_mountedEditors;
    layers_.push_back(makeLayer(kDefaultPenColor));

    title_.set_halign(Gtk::ALIGN_START);
    title_.set_hexpand(true);
    save_.set_name("annotate-save");
    save_.set_no_show_all(true);
    save_.set_tooltip_text("Save annotations");
    save_.signal_clicked().connect(lifetime_.guard([this] {
        auto f = handleSave();
        f.onResult([](const auto*, const auto&) {});
    }));
    header_.set_spacing(8);
    header_.set_margin_start(12);
    header_.set_margin_end(8);
    header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    header_.pack_start(save_, Gtk::PACK_SHRINK);
    pack_start(header_, Gtk::PACK_SHRINK);

    canvas_.set_name(kAnnotatedImageKey);
    canvas_.set_hexpand(true);
    canvas_.set_vexpand(true);
    if (auto atk = canvas_.get_accessible()) {
        atk->set_name(semanticLabel);
        atk->set_role(Atk::ROLE_IMAGE);
    }
    imageArea_.set_name("annotate-image");
    imageArea_.signal_draw().connect(sigc::mem_fun(*this, &ImageAnnotationView::drawImage));
    canvas_.add(imageArea_);

    auto* broken = Gtk::make_managed<Gtk::Image>();
    broken->set_from_icon_name("image-missing", Gtk::ICON_SIZE_DIALOG);
    broken->set_pixel_size(56);
    auto* errorText = Gtk::make_managed<Gtk::Label>("Couldn't load this photo. Go back and try again.");
    errorText->set_name("annotate-load-error-text");
    errorText->set_justify(Gtk::JUSTIFY_CENTER);
    loadError_.set_name("annotate-load-error");
    loadError_.set_spacing(12);
    loadError_.set_halign(Gtk::ALIGN_CENTER);
    loadError_.set_valign(Gtk::ALIGN_CENTER);
    loadError_.pack_start(*broken, Gtk::PACK_SHRINK);
    loadError_.pack_start(*errorText, Gtk::PACK_SHRINK);
    loadError_.show_all();
    loadError_.set_no_show_all(true);
    loadError_.hide();
    canvas_.add_overlay(loadError_);
    // While a stored photo's bytes are looked for.
    spinner_.set_name("annotate-loading");
    spinner_.set_size_request(32, 32);
    spinner_.set_halign(Gtk::ALIGN_CENTER);
    spinner_.set_valign(Gtk::ALIGN_CENTER);
    spinner_.set_no_show_all(true);
    spinner_.hide();
    canvas_.add_overlay(spinner_);
    pack_start(canvas_, Gtk::PACK_EXPAND_WIDGET);

    undo_.set_name("annotate-undo");
    undo_.set_tooltip_text("Undo annotation");
    undo_.set_image_from_icon_name("edit-undo-symbolic", Gtk::ICON_SIZE_BUTTON);
    undo_.get_style_context()->add_class("circular");
    undo_.set_valign(Gtk::ALIGN_END);
    undo_.signal_clicked().connect([this] { undo(); });
    picker_ = std::make_unique<PenColorPicker>(kDefaultPenColor, [this](std::uint32_t c) { updateSignatureController(c); });
    tools_.set_spacing(16);
    tools_.set_halign(Gtk::ALIGN_CENTER);
    tools_.set_valign(Gtk::ALIGN_END);
    tools_.set_margin_bottom(16);
    tools_.pack_start(undo_, Gtk::PACK_SHRINK);
    tools_.pack_start(*picker_, Gtk::PACK_SHRINK);
    // Over the canvas, so the strip opening moves nothing.
    canvas_.add_overlay(tools_);

    auto css = Gtk::CssProvider::create();
    css->load_from_data("#image-annotation-view { background-color: #000000; } "
                        "#image-annotation-view label { color: #ffffff; } "
                        "#annotate-loading { color: #ffffff; }");
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&title_), static_cast<Gtk::Widget*>(errorText),
                           static_cast<Gtk::Widget*>(&spinner_)})
        w->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // Ctrl+Z undoes, wherever the focus is inside the editor.
    canvas_.set_can_focus(true);
    signal_map().connect([this] { canvas_.grab_focus(); });
    signal_key_press_event().connect([this](GdkEventKey* e) {
        if ((e->state & GDK_CONTROL_MASK) && (e->keyval == GDK_KEY_z || e->keyval == GDK_KEY_Z)) {
            undo();
            return true;
        }
        return false;
    }, false);

    show_all();
    refresh();
}

int ImageAnnotationView::mountedCount() { return g_mountedEditors; }

ImageAnnotationView::~ImageAnnotationView() {
    --g_mountedEditors;
    lifetime_.end();
    for (auto& layer : layers_)
        if (layer.pad && layer.pad->get_parent()) static_cast<Gtk::Container&>(canvas_).remove(*layer.pad);
    layers_.clear();
    if (image_) cairo_surface_destroy(image_);
}

ImageAnnotationView::Layer ImageAnnotationView::makeLayer(std::uint32_t color) {
    Layer layer;
    layer.color = color;
    layer.pad = std::make_unique<platform::ui::DrawingPad>(
        [color](cairo_t* cr, const std::vector<platform::ui::PadStroke>& strokes) {
            paintSignatureLayer(cr, penLayerOf(color, strokes));
        });
    layer.pad->set_name("annotate-pad");
    layer.pad->signalChanged().connect(lifetime_.guard([this] { refresh(); }));
    if (measured_) showPad(layer);
    return layer;
}

void ImageAnnotationView::showPad(Layer& layer) {
    if (!measured_ || layer.pad->get_parent()) return;
    layer.pad->set_size_request(static_cast<int>(std::lround(measured_->first)),
                                static_cast<int>(std::lround(measured_->second)));
    layer.pad->set_halign(Gtk::ALIGN_CENTER);
    layer.pad->set_valign(Gtk::ALIGN_CENTER);
    canvas_.add_overlay(*layer.pad);
    canvas_.reorder_overlay(loadError_, -1);
    canvas_.reorder_overlay(tools_, -1);
    layer.pad->show();
}

bool ImageAnnotationView::hasMarks() const { return layers_.size() > 1 || layers_.back().pad->hasPoints(); }

void ImageAnnotationView::refresh() {
    const bool marks = hasMarks();
    save_.set_visible(marks);
    save_.set_sensitive(!saving_);
    save_.set_tooltip_text(saving_ ? "Saving annotations" : "Save annotations");
    undo_.set_sensitive(marks);
    undo_.set_opacity(marks ? 1.0 : 0.4);
}

void ImageAnnotationView::updateSignatureController(std::uint32_t color) {
    Layer next = makeLayer(color);
    if (layers_.back().pad->hasPoints()) {
        layers_.push_back(std::move(next));
    } else {
        if (layers_.back().pad->get_parent()) static_cast<Gtk::Container&>(canvas_).remove(*layers_.back().pad);
        layers_.back() = std::move(next);
    }
    refresh();
}

void ImageAnnotationView::undo() {
    if (layers_.size() >= 2) {
        if (layers_.back().pad->get_parent()) static_cast<Gtk::Container&>(canvas_).remove(*layers_.back().pad);
        layers_.pop_back();
    } else {
        layers_.back().pad->clear();
    }
    refresh();
}

AnnotationDrawing ImageAnnotationView::drawing() const {
    AnnotationDrawing d;
    for (const auto& layer : layers_) d.layers.push_back(penLayerOf(layer.color, layer.pad->strokes()));
    if (measured_) {
        d.canvasWidth = measured_->first;
        d.canvasHeight = measured_->second;
    }
    return d;
}

platform::Future<void> ImageAnnotationView::handleSave() {
    if (saving_) co_return;
    if (onSaveDrawing_ && !(measured_ && measured_->first > 0 && measured_->second > 0)) co_return;
    auto alive = lifetime_.token();
    saving_ = true;
    refresh();
    std::exception_ptr failure;
    try {
        if (onSaveDrawing_) {
            auto saveF = onSaveDrawing_(drawing());
            co_await std::move(saveF);
        } else if (onSave_) {
            auto saveF = onSave_();
            co_await std::move(saveF);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        saving_ = false;
        refresh();
    }
    if (failure) std::rethrow_exception(failure);
}

void ImageAnnotationView::loadImage() {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = file_->readBytes();
    } catch (...) {
        showLoadError();
        return;
    }
    decodeForDisplay(std::move(bytes));
}

void ImageAnnotationView::decodeForDisplay(std::vector<std::uint8_t> bytes) {
    auto decodeF = platform::image::decodeRgbaAtWidthAsync(std::move(bytes), kDisplayDecodeWidth);
    decodeF.onResult(lifetime_.guard([this](const std::optional<platform::image::RgbaImage>* image, std::exception_ptr) {
        if (!image || !*image) {
            showLoadError();
            return;
        }
        imageLoaded((*image)->pixels, (*image)->width, (*image)->height);
    }));
}

void ImageAnnotationView::imageLoaded(std::optional<std::vector<std::uint8_t>> rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) {
        showLoadError();
        return;
    }
    platform::image::RgbaImage decoded;
    decoded.width = width;
    decoded.height = height;
    decoded.pixels = std::move(*rgba);
    image_ = platform::image::DecodedImage(std::move(decoded)).newSurface();
    imageWidth_ = width;
    imageHeight_ = height;
    imageArea_.queue_draw();
    measureOnce();
}

void ImageAnnotationView::stopSpinner() {
    spinner_.stop();
    spinner_.hide();
}

void ImageAnnotationView::showLoadError() {
    stopSpinner();
    loadError_.show();
    imageArea_.queue_draw();
}

void ImageAnnotationView::watchDecoder(platform::ProviderContainer& container) {
    decoderWatched_ = true;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container, photoDecoderProvider(*photo_),
        [this, alive](const platform::AsyncValue<std::optional<PhotoBytes>>& state) {
            // The first answer decides the source; later ones change nothing.
            if (!alive || image_ || network_ || loadError_.get_visible()) return;
            if (state.hasError()) return showLoadError();
            if (!state.hasValue()) return;
            stopSpinner();
            const std::optional<PhotoBytes>& bytes = *state.valueOrNull();
            if (bytes && !bytes->empty())
                decodeForDisplay(*bytes);
            else
                showNetworkImage();
        });
}

// The full-size tier, kept hidden until the first frame gives its size;
// then it is exactly the measured box, centred, under the pads.
void ImageAnnotationView::showNetworkImage() {
    SignedNetworkImage::Params p;
    p.photo = *photo_;
    p.tier = ImageTier::original;
    p.excludeFromSemantics = true;
    auto alive = lifetime_.token();
    p.errorBuilder = [this, alive](const std::string&, std::exception_ptr) -> Gtk::Widget* {
        // Called from inside the view's own build: shown after it returns.
        platform::EventLoop::current().post([this, alive] {
            if (alive) showLoadError();
        });
        return Gtk::make_managed<Gtk::Box>();
    };
    p.onFrame = [this, alive](bool) {
        if (alive) networkFrame();
    };
    network_ = Gtk::make_managed<SignedNetworkImage>(std::move(p));
    network_->set_name("annotate-image-network");
    network_->set_opacity(0);
    canvas_.add_overlay(*network_);
    canvas_.set_overlay_pass_through(*network_, true);
    canvas_.reorder_overlay(*network_, 0);
    network_->show_all();
    if (network_->canvas() && network_->canvas()->image()) networkFrame();
}

void ImageAnnotationView::networkFrame() {
    const auto& image = network_->canvas() ? network_->canvas()->image() : nullptr;
    if (!image || image->width() <= 0 || image->height() <= 0) return;
    imageWidth_ = image->width();
    imageHeight_ = image->height();
    measureOnce();
}

// Measured after the frame that first shows the image; fixed from then on.
void ImageAnnotationView::measureOnce() {
    if (measured_ || measureScheduled_) return;
    measureScheduled_ = true;
    auto* loop = platform::EventLoop::currentOrNull();
    if (!loop) return;
    loop->addPostFrameCallback(lifetime_.guard([this] {
        measureScheduled_ = false;
        if (measured_ || imageWidth_ <= 0 || imageHeight_ <= 0) return;
        const FittedRect r = fitInside(imageWidth_, imageHeight_, imageArea_.get_allocated_width(),
                                       imageArea_.get_allocated_height());
        if (r.width <= 0 || r.height <= 0 || imageArea_.get_allocated_width() <= 1) {
            measureOnce();
            return;
        }
        measured_ = std::make_pair(std::floor(r.width), std::floor(r.height));
        if (network_) {
            network_->set_size_request(static_cast<int>(measured_->first), static_cast<int>(measured_->second));
            network_->set_halign(Gtk::ALIGN_CENTER);
            network_->set_valign(Gtk::ALIGN_CENTER);
            network_->set_opacity(1);
        }
        for (auto& layer : layers_) showPad(layer);
        refresh();
    }));
}

bool ImageAnnotationView::drawImage(const Cairo::RefPtr<Cairo::Context>& cr) {
    cairo_t* c = cr->cobj();
    cairo_set_source_rgb(c, 0, 0, 0);
    cairo_paint(c);
    if (!image_) return true;
    const double iw = cairo_image_surface_get_width(image_), ih = cairo_image_surface_get_height(image_);
    FittedRect r = fitInside(iw, ih, imageArea_.get_allocated_width(), imageArea_.get_allocated_height());
    if (measured_) {
        // The pads are exactly the measured size, centred: the image too.
        r.x = (imageArea_.get_allocated_width() - measured_->first) / 2;
        r.y = (imageArea_.get_allocated_height() - measured_->second) / 2;
        r.width = measured_->first;
        r.height = measured_->second;
    }
    if (r.width <= 0) return true;
    cairo_save(c);
    cairo_translate(c, r.x, r.y);
    cairo_scale(c, r.width / iw, r.height / ih);
    cairo_set_source_surface(c, image_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
    cairo_paint(c);
    cairo_restore(c);
    return true;
}

}  // namespace quorvane
