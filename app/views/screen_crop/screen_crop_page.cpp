#include "app/views/screen_crop/screen_crop_page.h"

#include <gdk/gdk.h>
#include <gdkmm/general.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/config/theme/color_scheme.h"
#include "app/config/theme/theme_style.h"
#include "platform/image/image_jobs.h"
#include "platform/ui/image_decode.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

constexpr int kHandleSide = 48;
constexpr double kHandleHalf = kHandleSide / 2.0;
constexpr double kDotRadius = 11;  // 22 across
constexpr double kDotBorder = 3;

void setCairoArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb, double alphaScale = 1.0) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0 * alphaScale);
}

std::string cssRgbOf(std::uint32_t argb) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(argb & 0xFFFFFF));
    return buf;
}

platform::PixbufPtr decodeForScreen(const std::vector<std::uint8_t>& bytes) {
    try {
        return platform::decodeImageBytes(bytes);
    } catch (...) {
        return nullptr;
    }
}

// The picture stretched over (0, 0, w, h).
void paintPixbuf(const Cairo::RefPtr<Cairo::Context>& cr, GdkPixbuf* pixbuf, double x, double y, double w, double h) {
    const int pw = gdk_pixbuf_get_width(pixbuf);
    const int ph = gdk_pixbuf_get_height(pixbuf);
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return;
    cr->save();
    cr->translate(x, y);
    cr->scale(w / pw, h / ph);
    gdk_cairo_set_source_pixbuf(cr->cobj(), pixbuf, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    cr->restore();
}

std::uint32_t primaryOf(const Gtk::Widget& widget) { return AppColorsContext::colorScheme(widget).primary.value; }

}  // namespace

const char* screenCropCornerName(int corner) {
    static const char* const names[] = {"Top-left corner", "Top-right corner", "Bottom-right corner",
                                        "Bottom-left corner"};
    return corner >= 0 && corner < 4 ? names[corner] : "";
}

const char* screenCropStatusText(const CropQuad& quad, bool detected) {
    if (!quad.isConvex()) return kScreenCropCrossedText;
    return detected ? kScreenCropFoundText : kScreenCropManualText;
}

// ---------------------------------------------------------------------------
// Handle

ScreenCropHandle::ScreenCropHandle(int corner, std::function<std::pair<double, double>()> editorSize, Move onMove)
    : corner_(corner), editorSize_(std::move(editorSize)), onMove_(std::move(onMove)) {
    set_name("screen-crop-handle-" + std::to_string(corner));
    set_size_request(kHandleSide, kHandleSide);
    set_can_focus(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK |
               Gdk::FOCUS_CHANGE_MASK);
    if (auto atk = get_accessible()) {
        atk->set_name(screenCropCornerName(corner));
        atk->set_description("Drag to move");
    }
    signal_focus_in_event().connect([this](GdkEventFocus*) { queue_draw(); return false; });
    signal_focus_out_event().connect([this](GdkEventFocus*) { queue_draw(); return false; });
}

void ScreenCropHandle::setRingColor(std::uint32_t argb) {
    if (ring_ == argb) return;
    ring_ = argb;
    queue_draw();
}

bool ScreenCropHandle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double c = kHandleHalf;
    // A light shadow under the dot.
    cr->arc(c, c + 1.5, kDotRadius + 1, 0, 2 * G_PI);
    cr->set_source_rgba(0, 0, 0, 0.25);
    cr->fill();
    cr->arc(c, c, kDotRadius, 0, 2 * G_PI);
    cr->set_source_rgb(1, 1, 1);
    cr->fill();
    cr->arc(c, c, kDotRadius - kDotBorder / 2, 0, 2 * G_PI);
    cr->set_line_width(kDotBorder);
    setCairoArgb(cr, ring_);
    cr->stroke();
    if (has_focus()) {
        cr->arc(c, c, kDotRadius + 6, 0, 2 * G_PI);
        cr->set_line_width(2);
        setCairoArgb(cr, ring_, 0.7);
        cr->stroke();
    }
    return true;
}

bool ScreenCropHandle::on_button_press_event(GdkEventButton* event) {
    if (!enabled_ || event->button != 1) return false;
    grab_focus();
    lastRoot_ = std::make_pair(event->x_root, event->y_root);
    return true;
}

bool ScreenCropHandle::on_button_release_event(GdkEventButton*) {
    lastRoot_.reset();
    return true;
}

bool ScreenCropHandle::on_motion_notify_event(GdkEventMotion* event) {
    if (!lastRoot_) return false;
    if (!enabled_) {
        lastRoot_.reset();
        return false;
    }
    const auto [w, h] = editorSize_();
    const auto [lx, ly] = *lastRoot_;
    lastRoot_ = std::make_pair(event->x_root, event->y_root);
    if (w > 0 && h > 0) onMove_(corner_, (event->x_root - lx) / w, (event->y_root - ly) / h);
    return true;
}

bool ScreenCropHandle::on_key_press_event(GdkEventKey* event) {
    if (!enabled_) return false;
    const double step = (event->state & GDK_SHIFT_MASK) ? kScreenCropShiftKeyStep : kScreenCropKeyStep;
    double dx = 0;
    double dy = 0;
    switch (event->keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left: dx = -step; break;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right: dx = step; break;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up: dy = -step; break;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down: dy = step; break;
        default: return false;
    }
    onMove_(corner_, dx, dy);
    return true;
}

// ---------------------------------------------------------------------------
// Corner editor

ScreenCropCornerEditor::ScreenCropCornerEditor(const std::vector<std::uint8_t>& previewJpeg, double aspect,
                                               CropQuad quad, ScreenCropHandle::Move onMove)
    : quad_(quad), image_(decodeForScreen(previewJpeg)), frame_("", Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER,
                                                                 static_cast<float>(aspect > 0 ? aspect : 1.0), false) {
    set_name("screen-crop-editor");
    // Room for the half of a handle that lies outside the photo.
    frame_.set_shadow_type(Gtk::SHADOW_NONE);
    frame_.set_border_width(static_cast<unsigned>(kHandleHalf));
    frame_.add(painter_);
    painter_.set_name("screen-crop-overlay");
    painter_.signal_draw().connect(sigc::mem_fun(*this, &ScreenCropCornerEditor::paint));
    add(frame_);
    auto size = [this] {
        const Gdk::Rectangle box = imageBox();
        return std::make_pair(double(box.get_width()), double(box.get_height()));
    };
    for (int i = 0; i < 4; ++i) {
        handles_[static_cast<std::size_t>(i)] = std::make_unique<ScreenCropHandle>(i, size, onMove);
        add_overlay(*handles_[static_cast<std::size_t>(i)]);
    }
    signal_get_child_position().connect(sigc::mem_fun(*this, &ScreenCropCornerEditor::placeHandle), false);
    refreshColors();
}

Gdk::Rectangle ScreenCropCornerEditor::imageBox() const {
    const Gtk::Allocation mine = get_allocation();
    const Gtk::Allocation painted = painter_.get_allocation();
    return Gdk::Rectangle(painted.get_x() - mine.get_x(), painted.get_y() - mine.get_y(), painted.get_width(),
                          painted.get_height());
}

bool ScreenCropCornerEditor::placeHandle(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
    for (int i = 0; i < 4; ++i) {
        if (handles_[static_cast<std::size_t>(i)].get() != widget) continue;
        const Gdk::Rectangle box = imageBox();
        const CropPoint& p = quad_[static_cast<std::size_t>(i)];
        allocation.set_x(box.get_x() + static_cast<int>(std::lround(p.x * box.get_width() - kHandleHalf)));
        allocation.set_y(box.get_y() + static_cast<int>(std::lround(p.y * box.get_height() - kHandleHalf)));
        allocation.set_width(kHandleSide);
        allocation.set_height(kHandleSide);
        return true;
    }
    return false;
}

void ScreenCropCornerEditor::refreshColors() {
    const std::uint32_t primary = primaryOf(*this);
    const std::uint32_t next = quad_.isConvex() ? primary : kScreenCropCrossedOutline;
    for (auto& h : handles_) h->setRingColor(primary);
    if (next != outline_) {
        outline_ = next;
        painter_.queue_draw();
    }
}

void ScreenCropCornerEditor::setQuad(const CropQuad& quad) {
    if (quad == quad_) return;
    quad_ = quad;
    refreshColors();
    painter_.queue_draw();
    // The handles are placed when the overlay allocates them.
    for (auto& h : handles_) h->queue_resize();
}

void ScreenCropCornerEditor::setDragEnabled(bool on) {
    for (auto& h : handles_) h->setEnabled(on);
}

bool ScreenCropCornerEditor::paint(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = painter_.get_allocated_width();
    const double h = painter_.get_allocated_height();
    refreshColors();
    if (image_) paintPixbuf(cr, image_.get(), 0, 0, w, h);
    auto path = [&] {
        cr->move_to(quad_[0].x * w, quad_[0].y * h);
        for (std::size_t i = 1; i < 4; ++i) cr->line_to(quad_[i].x * w, quad_[i].y * h);
        cr->close_path();
    };
    // The box minus the quadrilateral, darkened.
    cr->save();
    cr->rectangle(0, 0, w, h);
    path();
    cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
    cr->set_source_rgba(0, 0, 0, 0.45);
    cr->fill();
    cr->restore();
    path();
    cr->set_line_width(2);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    setCairoArgb(cr, outline_);
    cr->stroke();
    return true;
}

// ---------------------------------------------------------------------------
// Page

ScreenCropPage::ScreenCropPage(ScreenCropOperations operations, std::vector<std::uint8_t> bytes, bool detect,
                               std::optional<ScreenCropPrepared> prepared, Close onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      operations_(std::move(operations)),
      bytes_(std::move(bytes)),
      detect_(detect),
      onClose_(std::move(onClose)) {
    set_name("screen-crop-page");
    set_spacing(8);

    close_.set_name("screen-crop-close");
    close_.set_relief(Gtk::RELIEF_NONE);
    close_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close_.set_tooltip_text("Keep original");
    if (auto atk = close_.get_accessible()) atk->set_name("Keep original");
    close_.signal_clicked().connect([this] { finish({ScreenCropChoice::original, std::nullopt}); });
    title_.set_name("screen-crop-title");
    title_.set_xalign(0);
    title_.get_style_context()->add_class("title");
    header_.set_spacing(8);
    header_.set_border_width(4);
    header_.pack_start(close_, Gtk::PACK_SHRINK);
    header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(header_, Gtk::PACK_SHRINK);

    reminder_.set_name("screen-crop-phi-reminder");
    reminder_.set_spacing(8);
    reminder_.set_margin_start(12);
    reminder_.set_margin_end(12);
    auto* shield = Gtk::make_managed<Gtk::Image>();
    shield->set_from_icon_name("security-high-symbolic", Gtk::ICON_SIZE_BUTTON);
    auto* reminderText = Gtk::make_managed<Gtk::Label>(kScreenCropReminderText);
    reminderText->set_line_wrap(true);
    reminderText->set_xalign(0);
    reminder_.pack_start(*shield, Gtk::PACK_SHRINK);
    reminder_.pack_start(*reminderText, Gtk::PACK_EXPAND_WIDGET);
    pack_start(reminder_, Gtk::PACK_SHRINK);

    loading_.set_name("screen-crop-loading");
    loading_.set_halign(Gtk::ALIGN_CENTER);
    loading_.set_valign(Gtk::ALIGN_CENTER);
    loading_.set_size_request(32, 32);
    failed_.set_name("screen-crop-failed");
    failed_.set_text(kScreenCropFailedText);
    failed_.set_line_wrap(true);
    failed_.set_justify(Gtk::JUSTIFY_CENTER);
    failed_.set_halign(Gtk::ALIGN_CENTER);
    failed_.set_valign(Gtk::ALIGN_CENTER);
    status_.set_name("screen-crop-status");
    status_.set_line_wrap(true);
    status_.set_margin_start(12);
    status_.set_margin_end(12);
    statusCss_ = Gtk::CssProvider::create();
    status_.get_style_context()->add_provider(statusCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    adjustBox_.set_spacing(4);
    adjustBox_.pack_start(status_, Gtk::PACK_SHRINK);
    resultArea_.set_name("screen-crop-result");
    resultArea_.signal_draw().connect(sigc::mem_fun(*this, &ScreenCropPage::paintResult));
    body_.add(loading_, "loading");
    body_.add(failed_, "failed");
    body_.add(adjustBox_, "adjust");
    body_.add(resultArea_, "preview");
    body_.set_vexpand(true);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

    reset_.set_name("screen-crop-reset");
    keep_.set_name("screen-crop-keep-original");
    preview_.set_name("screen-crop-preview");
    adjust_.set_name("screen-crop-adjust");
    use_.set_name("screen-crop-use");
    previewSpinner_.set_size_request(16, 16);
    previewFace_.add(previewLabel_, "text");
    previewFace_.add(previewSpinner_, "busy");
    preview_.add(previewFace_);
    preview_.get_style_context()->add_class("suggested-action");
    use_.get_style_context()->add_class("suggested-action");
    reset_.signal_clicked().connect([this] { reset(); });
    keep_.signal_clicked().connect([this] { keepOriginal(); });
    preview_.signal_clicked().connect([this] { previewCrop().ignore(); });
    adjust_.signal_clicked().connect([this] { adjust(); });
    use_.signal_clicked().connect([this] { useCrop(); });
    actions_.set_spacing(8);
    actions_.set_border_width(12);
    actions_.set_halign(Gtk::ALIGN_END);
    for (Gtk::Button* b : {&reset_, &keep_, &preview_, &adjust_, &use_}) actions_.pack_start(*b, Gtk::PACK_SHRINK);
    pack_start(actions_, Gtk::PACK_SHRINK);

    show_all();
    if (prepared)
        ready(std::move(*prepared));
    else {
        refresh();
        prepare().ignore();
    }
}

ScreenCropPage::~ScreenCropPage() { lifetime_.end(); }

platform::Future<void> ScreenCropPage::prepare() {
    auto alive = lifetime_.token();
    std::optional<ScreenCropPrepared> got;
    try {
        auto preparing = operations_.prepare(bytes_, detect_);
        got = co_await std::move(preparing);
    } catch (...) {
        got.reset();
    }
    if (!alive || closed_) co_return;
    if (!got) {
        setPhase(Phase::failed);
        co_return;
    }
    ready(std::move(*got));
}

void ScreenCropPage::ready(ScreenCropPrepared prepared) {
    prepared_ = std::move(prepared);
    const CropQuad q = prepared_->detected.value_or(CropQuad::inset());
    start_ = q;
    quad_ = q;
    const double aspect =
        prepared_->width > 0 && prepared_->height > 0 ? double(prepared_->width) / prepared_->height : 1.0;
    editor_ = Gtk::make_managed<ScreenCropCornerEditor>(
        prepared_->preview, aspect, quad_, [this](int corner, double dx, double dy) { moveCorner(corner, dx, dy); });
    adjustBox_.pack_start(*editor_, Gtk::PACK_EXPAND_WIDGET);
    editor_->show_all();
    setPhase(Phase::adjust);
}

void ScreenCropPage::setPhase(Phase phase) {
    phase_ = phase;
    refresh();
}

void ScreenCropPage::moveCorner(int corner, double dx, double dy) {
    if (phase_ != Phase::adjust || corner < 0 || corner > 3) return;
    const CropPoint& p = quad_[static_cast<std::size_t>(corner)];
    quad_ = quad_.withCorner(static_cast<std::size_t>(corner), {p.x + dx, p.y + dy});
    refresh();
}

platform::Future<void> ScreenCropPage::previewCrop() {
    if (phase_ != Phase::adjust || !quad_.isConvex()) co_return;
    auto alive = lifetime_.token();
    setPhase(Phase::warping);
    std::optional<std::vector<std::uint8_t>> got;
    try {
        auto warping = operations_.warp(bytes_, quad_);
        got = co_await std::move(warping);
    } catch (...) {
        got.reset();
    }
    if (!alive || closed_) co_return;
    if (!got) {
        setPhase(Phase::adjust);
        if (auto* host = platform::SnackbarHost::of(*this)) {
            platform::SnackbarOptions o;
            o.message = kScreenCropWarpFailedText;
            o.duration = std::chrono::seconds(4);
            host->showSnackbar(std::move(o));
        }
        co_return;
    }
    result_ = std::move(got);
    // The straightened photo is up to 3000 px: decoded on the imaging
    // workers while the page still says it is working.
    platform::PixbufPtr shown;
    try {
        auto decoding = platform::decodeImage(platform::image::imagingPool(), *result_);
        shown = co_await std::move(decoding);
    } catch (...) {
        shown = nullptr;
    }
    if (!alive || closed_) co_return;
    resultImage_ = std::move(shown);
    setPhase(Phase::preview);
}

void ScreenCropPage::adjust() {
    if (phase_ == Phase::preview) setPhase(Phase::adjust);
}

void ScreenCropPage::reset() {
    if (phase_ != Phase::adjust) return;
    quad_ = start_;
    refresh();
}

void ScreenCropPage::useCrop() {
    if (phase_ == Phase::preview && result_) finish({ScreenCropChoice::cropped, result_});
}

void ScreenCropPage::keepOriginal() {
    if (phase_ != Phase::warping) finish({ScreenCropChoice::original, std::nullopt});
}

void ScreenCropPage::finish(ScreenCropResult result) {
    if (closed_) return;
    closed_ = true;
    if (onClose_) onClose_(std::move(result));
}

void ScreenCropPage::refresh() {
    const bool adjusting = phase_ == Phase::adjust || phase_ == Phase::warping;
    const bool convex = quad_.isConvex();
    title_.set_text(phase_ == Phase::preview ? kScreenCropPreviewTitle : kScreenCropTitle);
    switch (phase_) {
        case Phase::loading:
            body_.set_visible_child("loading");
            loading_.start();
            break;
        case Phase::failed: body_.set_visible_child("failed"); break;
        case Phase::adjust:
        case Phase::warping: body_.set_visible_child("adjust"); break;
        case Phase::preview:
            body_.set_visible_child("preview");
            resultArea_.queue_draw();
            break;
    }
    if (phase_ != Phase::loading) loading_.stop();

    if (adjusting) {
        status_.set_text(screenCropStatusText(quad_, prepared_ && prepared_->detected.has_value()));
        const std::string color = convex ? std::string() : cssRgbOf(AppColorsContext::colorScheme(*this).error.value);
        statusCss_->load_from_data(color.empty() ? std::string("label {}") : "label { color: " + color + "; }");
        if (editor_) {
            editor_->setQuad(quad_);
            editor_->setDragEnabled(phase_ == Phase::adjust);
        }
    }

    reset_.set_visible(adjusting && !(quad_ == start_));
    reset_.set_sensitive(phase_ == Phase::adjust);
    keep_.set_visible(true);
    keep_.set_sensitive(phase_ != Phase::warping);
    preview_.set_visible(adjusting);
    preview_.set_sensitive(phase_ == Phase::adjust && convex);
    if (phase_ == Phase::warping) {
        previewFace_.set_visible_child("busy");
        previewSpinner_.start();
    } else {
        previewSpinner_.stop();
        previewFace_.set_visible_child("text");
    }
    adjust_.set_visible(phase_ == Phase::preview);
    use_.set_visible(phase_ == Phase::preview);
}

bool ScreenCropPage::paintResult(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!resultImage_) return false;
    const double w = resultArea_.get_allocated_width();
    const double h = resultArea_.get_allocated_height();
    const int pw = gdk_pixbuf_get_width(resultImage_.get());
    const int ph = gdk_pixbuf_get_height(resultImage_.get());
    if (pw <= 0 || ph <= 0) return false;
    const double s = std::min(w / pw, h / ph);
    paintPixbuf(cr, resultImage_.get(), (w - pw * s) / 2, (h - ph * s) / 2, pw * s, ph * s);
    return true;
}

}  // namespace quorvane
