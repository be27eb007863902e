#include "app/views/shared/avatar_crop/avatar_crop_dialog.h"

#include <atk/atk.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "app/utils/temporary_files.h"
#include "platform/ui/overlay_host.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

constexpr const char* kAreaLabel = "Photo crop area. Drag to reposition. Pinch or use the slider to zoom.";
constexpr const char* kHint = "Drag to reposition. Pinch or use the slider to zoom.";
constexpr double kKeyPan = 16;
constexpr double kKeyZoom = 1.1;

void setAccessible(Gtk::Widget& widget, AtkRole role, const std::string& name) {
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(widget.gobj()));
    atk_object_set_role(accessible, role);
    if (!name.empty()) atk_object_set_name(accessible, name.c_str());
}

Gtk::Label* cropTitle(const std::string& text) {
    auto* title = Gtk::make_managed<Gtk::Label>(text);
    title->set_name("avatar_crop_title");
    title->get_style_context()->add_class("title");
    title->set_justify(Gtk::JUSTIFY_CENTER);
    title->set_line_wrap(true);
    setAccessible(*title, ATK_ROLE_HEADING, text);
    return title;
}

void iconButton(Gtk::Button& button, const char* name, const char* icon, const char* tooltip) {
    button.set_name(name);
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_tooltip_text(tooltip);
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_size_request(48, 48);
    setAccessible(button, ATK_ROLE_PUSH_BUTTON, tooltip);
}

Gtk::Button* outlinedCancel() {
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name("avatar_crop_cancel");
    cancel->set_size_request(48, 48);
    return cancel;
}

// One shared value: g++ 12 takes a variant made in place inside these
// lambdas for partly uninitialised (-Wmaybe-uninitialized).
const AvatarCropOutcome& cancelledOutcome() {
    static const AvatarCropOutcome cancelled{std::in_place_type<AvatarCropCancelled>};
    return cancelled;
}

}  // namespace

double avatarWheelZoomFactor(double dyLogicalPixels) { return std::exp(-dyLogicalPixels / 400.0); }

double avatarViewportSide(double areaWidth, double areaHeight) {
    return std::clamp(std::min(areaWidth, areaHeight) - 32, 120.0, 480.0);
}

std::optional<AvatarCropGeometry> avatarKeyAction(const AvatarCropGeometry& g, unsigned keyval, double v) {
    switch (keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            return g.panBy({kKeyPan, 0}, v);
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            return g.panBy({-kKeyPan, 0}, v);
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            return g.panBy({0, kKeyPan}, v);
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            return g.panBy({0, -kKeyPan}, v);
        case GDK_KEY_equal:
        case GDK_KEY_plus:
        case GDK_KEY_KP_Add:
            return g.zoomTo(g.zoom() * kKeyZoom, v);
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
            return g.zoomTo(g.zoom() * (1 / kKeyZoom), v);
        default:
            return std::nullopt;
    }
}

AvatarCropFrame avatarCropFrameFor(int windowWidth, int windowHeight) {
    if (windowWidth < 600) return {true, windowWidth, windowHeight};
    return {false, 480, std::min(720, static_cast<int>(std::floor(windowHeight * 0.9)))};
}

platform::Future<PickedFile> saveAvatarCropJpeg(AvatarBytes jpeg) {
    auto saved = saveBytesToTemporaryFile(jpeg, uniqueTemporaryFileName("profile_photo"));
    if (!saved) return platform::makeFailedFuture<PickedFile>(std::runtime_error("could not write the cropped photo"));
    return platform::makeReadyFuture(PickedFile::onDisk(saved->path, std::string("image/jpeg"), saved->size));
}

// ---------------------------------------------------------------------------

AvatarCropEditor::AvatarCropEditor(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      params_(std::move(params)),
      geometry_(AvatarCropGeometry::initial(
          {double(params_.image ? params_.image->width() : 1), double(params_.image ? params_.image->height() : 1)})),
      confirmContent_(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("avatar_crop_editor");
    pack_start(*cropTitle(params_.title), Gtk::PACK_SHRINK);

    area_.set_name("avatar_crop_area");
    area_.set_can_focus(true);
    area_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK | Gdk::TOUCH_MASK |
                     Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK);
    setAccessible(area_, ATK_ROLE_IMAGE, kAreaLabel);
    area_.signal_draw().connect(sigc::mem_fun(*this, &AvatarCropEditor::draw));
    area_.signal_size_allocate().connect([this](Gtk::Allocation& a) {
        viewportSide_ = avatarViewportSide(a.get_width(), a.get_height());
        area_.queue_draw();
    });
    area_.signal_realize().connect([this] {
        if (auto window = area_.get_window())
            window->set_cursor(Gdk::Cursor::create(area_.get_display(), "move"));
    });
    // The keyboard goes to the area when it first shows.
    area_.signal_map().connect([this] { area_.grab_focus(); });
    area_.signal_key_press_event().connect([this](GdkEventKey* e) { return key(e->keyval); }, false);
    area_.signal_scroll_event().connect(
        [this](GdkEventScroll* e) {
            if (params_.busy) return false;
            double dy = 0;
            if (e->direction == GDK_SCROLL_SMOOTH)
                dy = e->delta_y * kAvatarWheelPixelsPerStep;
            else if (e->direction == GDK_SCROLL_UP)
                dy = -kAvatarWheelPixelsPerStep;
            else if (e->direction == GDK_SCROLL_DOWN)
                dy = kAvatarWheelPixelsPerStep;
            // Taken here, so an enclosing scroller does not scroll too.
            wheel(dy, {e->x, e->y});
            return true;
        },
        false);

    drag_ = Gtk::GestureDrag::create(area_);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    drag_->signal_drag_begin().connect([this](double x, double y) {
        if (!pinching_) scaleStart({x, y});
    });
    drag_->signal_drag_update().connect([this](double dx, double dy) {
        double x = 0, y = 0;
        if (pinching_ || !drag_->get_start_point(x, y)) return;
        scaleUpdate({x + dx, y + dy}, 1, 1);
    });
    pinch_ = Gtk::GestureZoom::create(area_);
    pinch_->signal_begin().connect([this](GdkEventSequence*) {
        double x = 0, y = 0;
        pinching_ = true;
        if (pinch_->get_bounding_box_center(x, y)) scaleStart({x, y});
    });
    pinch_->signal_scale_changed().connect([this](double scale) {
        double x = 0, y = 0;
        if (pinch_->get_bounding_box_center(x, y)) scaleUpdate({x, y}, scale, 2);
    });
    pinch_->signal_end().connect([this](GdkEventSequence*) { pinching_ = false; });
    pack_start(area_, Gtk::PACK_EXPAND_WIDGET);

    auto* hint = Gtk::make_managed<Gtk::Label>(kHint);
    hint->set_name("avatar_crop_hint");
    hint->get_style_context()->add_class("dim-label");
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    hint->set_line_wrap(true);
    pack_start(*hint, Gtk::PACK_SHRINK);

    auto* zoomRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    iconButton(zoomOut_, "avatar_crop_zoom_out", "zoom-out-symbolic", "Zoom out");
    iconButton(zoomIn_, "avatar_crop_zoom_in", "zoom-in-symbolic", "Zoom in");
    iconButton(rotate_, "avatar_crop_rotate", "object-rotate-right-symbolic", "Rotate");
    zoomOut_.signal_clicked().connect([this] { zoomBy(0.8); });
    zoomIn_.signal_clicked().connect([this] { zoomBy(1.25); });
    rotate_.signal_clicked().connect([this] { apply(geometry_.rotateClockwise()); });
    slider_.set_name("avatar_crop_zoom_slider");
    slider_.set_range(kAvatarMinZoom, kAvatarMaxZoom);
    slider_.set_increments(0.1, 0.5);
    slider_.set_draw_value(false);
    slider_.set_hexpand(true);
    slider_.set_value(geometry_.zoom());
    setAccessible(slider_, ATK_ROLE_SLIDER, "Zoom");
    slider_.signal_value_changed().connect([this] {
        if (!quiet_) apply(geometry_.zoomTo(slider_.get_value(), viewportSide_));
    });
    zoomRow->pack_start(zoomOut_, Gtk::PACK_SHRINK);
    zoomRow->pack_start(slider_, Gtk::PACK_EXPAND_WIDGET);
    zoomRow->pack_start(zoomIn_, Gtk::PACK_SHRINK);
    zoomRow->pack_start(rotate_, Gtk::PACK_SHRINK);
    pack_start(*zoomRow, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    buttons->set_homogeneous(true);
    cancel_.set_label("Cancel");
    cancel_.set_name("avatar_crop_cancel");
    cancel_.set_size_request(48, 48);
    cancel_.signal_clicked().connect([this] {
        if (params_.onCancel) params_.onCancel();
    });
    confirm_.set_name("avatar_crop_confirm");
    confirm_.set_size_request(48, 48);
    confirm_.get_style_context()->add_class("suggested-action");
    auto* confirmLabel = Gtk::make_managed<Gtk::Label>("Use photo");
    confirmLabel->set_name("avatar_crop_confirm_label");
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("avatar_crop_confirm_progress");
    spinner->set_size_request(18, 18);
    confirmContent_.set_halign(Gtk::ALIGN_CENTER);
    confirmContent_.pack_start(*confirmLabel, Gtk::PACK_SHRINK);
    confirmContent_.pack_start(*spinner, Gtk::PACK_SHRINK);
    confirm_.add(confirmContent_);
    setAccessible(confirm_, ATK_ROLE_PUSH_BUTTON, "Use photo");
    confirm_.signal_clicked().connect([this] {
        if (!params_.busy && params_.onExport) params_.onExport(geometry_);
    });
    buttons->pack_start(cancel_, Gtk::PACK_EXPAND_WIDGET);
    buttons->pack_start(confirm_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*buttons, Gtk::PACK_SHRINK);
    show_all();
    refresh();
}

AvatarCropEditor::~AvatarCropEditor() = default;

void AvatarCropEditor::setBusy(bool busy) {
    if (params_.busy == busy) return;
    params_.busy = busy;
    drag_->set_propagation_phase(busy ? Gtk::PHASE_NONE : Gtk::PHASE_BUBBLE);
    pinch_->set_propagation_phase(busy ? Gtk::PHASE_NONE : Gtk::PHASE_BUBBLE);
    refresh();
}

void AvatarCropEditor::apply(const AvatarCropGeometry& next) {
    if (params_.busy || next == geometry_) return;
    geometry_ = next;
    refresh();
}

void AvatarCropEditor::zoomBy(double factor) { apply(geometry_.zoomTo(geometry_.zoom() * factor, viewportSide_)); }

void AvatarCropEditor::scaleStart(CropOffset focal) {
    gestureZoom_ = geometry_.zoom();
    lastFocal_ = focal;
}

void AvatarCropEditor::scaleUpdate(CropOffset focal, double scale, int pointers) {
    if (params_.busy) return;
    const CropOffset movement = focal - lastFocal_;
    lastFocal_ = focal;
    AvatarCropGeometry g = geometry_.panBy(movement, viewportSide_);
    if (pointers <= 1 && scale == 1)
        apply(g);
    else
        apply(g.zoomTo(gestureZoom_ * scale, viewportSide_, focal - areaCentre()));
}

void AvatarCropEditor::wheel(double dyLogicalPixels, CropOffset pointer) {
    if (params_.busy) return;
    apply(geometry_.zoomTo(geometry_.zoom() * avatarWheelZoomFactor(dyLogicalPixels), viewportSide_,
                           pointer - areaCentre()));
}

bool AvatarCropEditor::key(unsigned keyval) {
    auto next = avatarKeyAction(geometry_, keyval, viewportSide_);
    if (!next) return false;
    apply(*next);
    return true;
}

std::string AvatarCropEditor::sliderReading() const {
    return "Zoom " + std::to_string(static_cast<long>(std::lround(geometry_.zoom() * 100))) + " percent";
}

CropOffset AvatarCropEditor::areaCentre() const {
    return {area_.get_allocated_width() / 2.0, area_.get_allocated_height() / 2.0};
}

void AvatarCropEditor::refresh() {
    const bool busy = params_.busy;
    const double zoom = geometry_.zoom();
    zoomOut_.set_sensitive(!busy && zoom > kAvatarMinZoom);
    zoomIn_.set_sensitive(!busy && zoom < kAvatarMaxZoom);
    rotate_.set_sensitive(!busy);
    slider_.set_sensitive(!busy);
    cancel_.set_sensitive(!busy);
    confirm_.set_sensitive(!busy);
    quiet_ = true;
    slider_.set_value(zoom);
    quiet_ = false;
    atk_object_set_description(gtk_widget_get_accessible(GTK_WIDGET(slider_.gobj())), sliderReading().c_str());
    auto children = confirmContent_.get_children();
    if (children.size() == 2) {
        children[0]->set_visible(!busy);
        children[1]->set_visible(busy);
        if (auto* spinner = dynamic_cast<Gtk::Spinner*>(children[1])) busy ? spinner->start() : spinner->stop();
    }
    area_.queue_draw();
}

bool AvatarCropEditor::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    AvatarCropPainter{params_.image, geometry_, viewportSide_}.paint(cr->cobj(), area_.get_allocated_width(),
                                                                      area_.get_allocated_height());
    return true;
}

// ---------------------------------------------------------------------------

AvatarCropDialog::AvatarCropDialog(platform::Future<AvatarBytes> source, std::string title, AvatarCropSave save,
                                   Close close)
    : title_(std::move(title)), save_(std::move(save)), close_(std::move(close)), column_(Gtk::ORIENTATION_VERTICAL, 12) {
    set_name("avatar_crop_layer");
    surface_.set_name("avatar_crop_dialog");
    setAccessible(surface_, ATK_ROLE_DIALOG, title_);
    column_.set_border_width(16);
    surface_.add(column_);
    add(surface_);
    // Loading: the title, a black area with a spinner, Cancel.
    column_.pack_start(*cropTitle(title_), Gtk::PACK_SHRINK);
    auto* black = Gtk::make_managed<Gtk::EventBox>();
    black->set_name("avatar_crop_loading");
    black->override_background_color(Gdk::RGBA("black"));
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_size_request(32, 32);
    spinner->start();
    black->add(*spinner);
    column_.pack_start(*black, Gtk::PACK_EXPAND_WIDGET);
    auto* cancelButton = outlinedCancel();
    cancelButton->signal_clicked().connect([this] { cancel(); });
    column_.pack_start(*cancelButton, Gtk::PACK_SHRINK);
    show_all();
    load(std::move(source)).ignore();
}

AvatarCropDialog::~AvatarCropDialog() { lifetime_.end(); }

void AvatarCropDialog::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::EventBox::on_size_allocate(allocation);
    const int width = allocation.get_width(), height = allocation.get_height();
    const bool wasFull = frame_.fullWindow;
    frame_ = avatarCropFrameFor(width, height);
    if (frame_.fullWindow != wasFull || !surface_.get_style_context()->has_class("quorvane-dialog")) {
        if (frame_.fullWindow)
            surface_.get_style_context()->remove_class("quorvane-dialog");
        else
            surface_.get_style_context()->add_class("quorvane-dialog");
    }
    int minW = 0, natW = 0, minH = 0, natH = 0;
    surface_.get_preferred_width(minW, natW);
    surface_.get_preferred_height_for_width(frame_.width, minH, natH);
    const int w = std::min(width, std::max(frame_.width, minW));
    const int h = std::min(height, std::max(frame_.height, minH));
    // Inside this box's own window: its origin is (0, 0).
    Gtk::Allocation inner((width - w) / 2, (height - h) / 2, w, h);
    if (!get_has_window()) {
        inner.set_x(inner.get_x() + allocation.get_x());
        inner.set_y(inner.get_y() + allocation.get_y());
    }
    surface_.size_allocate(inner);
}

void AvatarCropDialog::cancel() { finish(AvatarCropCancelled{}); }

void AvatarCropDialog::finish(AvatarCropOutcome outcome) {
    if (!close_) return;
    auto close = std::move(close_);
    close_ = nullptr;
    close(std::move(outcome));
}

platform::Future<void> AvatarCropDialog::load(platform::Future<AvatarBytes> source) {
    auto alive = lifetime_.token();
    AvatarSource image;
    try {
        AvatarBytes bytes = co_await std::move(source);
        if (!alive) co_return;
        auto decoding = decodeAvatarSource(std::move(bytes));
        image = co_await std::move(decoding);
    } catch (...) {
        if (alive) finish(AvatarCropFailed{std::current_exception()});
        co_return;
    }
    // Closed meanwhile: the image goes with this frame.
    if (!alive) co_return;
    image_ = std::move(image);
    showEditor();
}

void AvatarCropDialog::showEditor() {
    for (Gtk::Widget* child : column_.get_children()) {
        column_.remove(*child);
        delete child;
    }
    editor_ = Gtk::make_managed<AvatarCropEditor>(AvatarCropEditor::Params{
        image_, [this](AvatarCropGeometry g) { exportCrop(g); }, [this] { cancel(); }, title_, busy_});
    column_.pack_start(*editor_, Gtk::PACK_EXPAND_WIDGET);
    editor_->show();
}

void AvatarCropDialog::exportCrop(AvatarCropGeometry geometry) {
    if (!image_ || busy_) return;
    busy_ = true;
    ++exportsStarted_;
    if (editor_) editor_->setBusy(true);
    runExport(geometry).ignore();
}

platform::Future<void> AvatarCropDialog::runExport(AvatarCropGeometry geometry) {
    auto alive = lifetime_.token();
    AvatarCropSave save = save_;
    std::optional<PickedFile> file;
    try {
        auto rendering = renderAvatarCrop(image_, geometry);
        AvatarRendered rendered = co_await std::move(rendering);
        auto encoding = encodeAvatarJpeg(std::move(rendered));
        AvatarBytes jpeg = co_await std::move(encoding);
        if (!alive) co_return;
        auto saving = save(std::move(jpeg));
        file = co_await std::move(saving);
    } catch (...) {
        if (alive) finish(AvatarCropFailed{std::current_exception()});
        co_return;
    }
    // Nobody is left to receive it: the file goes at once.
    if (!alive) {
        ::unlink(file->path.c_str());
        co_return;
    }
    finish(AvatarCropped{std::move(*file)});
}

// ---------------------------------------------------------------------------

platform::Future<AvatarCropOutcome> showAvatarCropDialog(Gtk::Widget& context, platform::Future<AvatarBytes> source,
                                                         std::string title, AvatarCropSave save) {
    // The dialog handles a failed source itself.
    source.ignore();
    struct Result {
        platform::Promise<AvatarCropOutcome> promise;
        bool done = false;
        std::function<void()> closer;
        void settle(const AvatarCropOutcome& outcome) {
            if (done) return;
            done = true;
            promise.setValue(outcome);
            if (auto c = std::move(closer)) c();
        }
    };
    auto result = std::make_shared<Result>();
    platform::Future<AvatarCropOutcome> answer = result->promise.future();
    platform::OverlayHost* host = platform::OverlayHost::nearest(context);
    if (!host) {
        result->settle(cancelledOutcome());
        return answer;
    }
    std::weak_ptr<Result> weak = result;
    auto* dialog = Gtk::make_managed<AvatarCropDialog>(std::move(source), std::move(title), std::move(save),
                                                       [weak](AvatarCropOutcome outcome) {
                                                           if (auto r = weak.lock()) r->settle(outcome);
                                                       });
    platform::LayerOptions options;
    options.dismissOnScrimClick = false;
    // Escape, or the host going away: closed without an outcome.
    options.onDismiss = [result] { result->settle(cancelledOutcome()); };
    result->closer = host->pushLayer(*dialog, std::move(options));
    // The layer spans the window; the dialog places its surface inside.
    if (Gtk::Widget* layer = dialog->get_parent()) {
        layer->set_halign(Gtk::ALIGN_FILL);
        layer->set_valign(Gtk::ALIGN_FILL);
    }
    return answer;
}

}  // namespace quorvane
