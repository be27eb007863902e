#include "app/views/cases/components/staged_photo_picture.h"

#include <atk/atk.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/image/display_decode.h"
#include "platform/image/image_jobs.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

constexpr int kMaxPictureDecodeWidth = 2048;

void ensureStagedPictureStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(
        ".undecodable-placeholder { background-color: alpha(@theme_fg_color, 0.12); }"
        ".undecodable-placeholder label, .undecodable-placeholder image { color: alpha(@theme_fg_color, 0.6); }"
        ".undecodable-placeholder.compact label { font-size: 8pt; }"
        ".undecodable-placeholder.full label { font-size: 9pt; }");
}

// Premultiplied BGRA rows as cairo wants them, made on the worker.
struct CairoPixels {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> data;
};

std::optional<CairoPixels> decodeForPicture(const std::vector<std::uint8_t>& bytes, int width) {
    auto rgba = platform::image::decodeForDisplay(bytes, width);
    if (!rgba || rgba->width <= 0 || rgba->height <= 0) return std::nullopt;
    CairoPixels out;
    out.width = rgba->width;
    out.height = rgba->height;
    out.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, out.width);
    out.data.resize(static_cast<std::size_t>(out.stride) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* in = rgba->pixels.data() + static_cast<std::size_t>(y) * out.width * 4;
        std::uint8_t* o = out.data.data() + static_cast<std::size_t>(y) * out.stride;
        for (int x = 0; x < out.width; ++x, in += 4, o += 4) {
            const unsigned a = in[3];
            o[0] = static_cast<std::uint8_t>(in[2] * a / 255);
            o[1] = static_cast<std::uint8_t>(in[1] * a / 255);
            o[2] = static_cast<std::uint8_t>(in[0] * a / 255);
            o[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

}  // namespace

UndecodableImagePlaceholder::UndecodableImagePlaceholder(bool compact)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, compact ? 4 : 8), compact_(compact) {
    ensureStagedPictureStyles();
    set_name(kKey);
    get_style_context()->add_class("undecodable-placeholder");
    get_style_context()->add_class(compact ? "compact" : "full");
    set_border_width(8);
    set_hexpand(true);
    set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, compact ? 4 : 8);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_vexpand(true);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("image-missing-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon->set_pixel_size(compact ? 22 : 36);
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    const char* text =
        compact ? "Can't display" : "This photo can't be displayed here.\nSave it as JPG or PNG and add it again.";
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    column->pack_start(*label, Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

class StagedPhotoPicture::Canvas : public Gtk::DrawingArea {
public:
    Canvas(StagedPhotoPicture& owner) : owner_(owner) {
        set_hexpand(true);
        set_vexpand(true);
    }
    ~Canvas() override {
        if (surface_) cairo_surface_destroy(surface_);
    }
    void setSurface(cairo_surface_t* s) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = s;
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (!surface_) return true;
        const double w = get_allocated_width(), h = get_allocated_height();
        const double iw = cairo_image_surface_get_width(surface_), ih = cairo_image_surface_get_height(surface_);
        if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) return true;
        const double sx = w / iw, sy = h / ih;
        const double s = owner_.fit_ == PictureFit::cover ? std::max(sx, sy) : std::min(sx, sy);
        const double dw = iw * s, dh = ih * s;
        const double x0 = owner_.fit_ == PictureFit::cover ? 0 : (w - dw) / 2;
        const double y0 = owner_.fit_ == PictureFit::cover ? 0 : (h - dh) / 2;
        const double bw = owner_.fit_ == PictureFit::cover ? w : dw, bh = owner_.fit_ == PictureFit::cover ? h : dh;
        const double r = std::min({owner_.radius_, bw / 2, bh / 2});
        cairo_t* c = cr->cobj();
        cairo_new_sub_path(c);
        cairo_arc(c, x0 + bw - r, y0 + r, r, -M_PI / 2, 0);
        cairo_arc(c, x0 + bw - r, y0 + bh - r, r, 0, M_PI / 2);
        cairo_arc(c, x0 + r, y0 + bh - r, r, M_PI / 2, M_PI);
        cairo_arc(c, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(c);
        cairo_clip(c);
        cairo_translate(c, (w - dw) / 2, (h - dh) / 2);
        cairo_scale(c, s, s);
        cairo_set_source_surface(c, surface_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
        cairo_paint(c);
        owner_.painting();
        return true;
    }

private:
    StagedPhotoPicture& owner_;
    cairo_surface_t* surface_ = nullptr;
};

StagedPhotoPicture::StagedPhotoPicture(PictureFit fit, bool compactPlaceholder, double cornerRadius)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), fit_(fit), compact_(compactPlaceholder), radius_(cornerRadius) {
    set_name("staged-photo-picture");
    set_hexpand(true);
    set_vexpand(true);
    showSpinner();
}

StagedPhotoPicture::~StagedPhotoPicture() { lifetime_.end(); }

void StagedPhotoPicture::showSpinner() {
    if (other_) remove(*other_);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("staged-photo-picture-loading");
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_size_request(compact_ ? 16 : 28, compact_ ? 16 : 28);
    spinner->set_vexpand(true);
    spinner->start();
    pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    spinner->show();
    other_ = spinner;
    shown_ = Shown::loading;
}

void StagedPhotoPicture::setBytes(PhotoBytes bytes) {
    if (bytes == bytes_) return;
    bytes_ = std::move(bytes);
    ++generation_;
    requestedWidth_ = 0;
    if (!bytes_) {
        if (canvas_) {
            remove(*canvas_);
            canvas_ = nullptr;
        }
        showSpinner();
        return;
    }
    // The previous picture stays until the new one is ready.
    if (get_allocated_width() > 1) decode(wantedWidth(get_allocated_width(), get_allocated_height()));
}

int StagedPhotoPicture::wantedWidth(int width, int height) const {
    const int side = std::max(width, height);
    return std::min(kMaxPictureDecodeWidth, std::max(16, side * 2 * std::max(1, get_scale_factor())));
}

void StagedPhotoPicture::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    if (!bytes_) return;
    const int wanted = wantedWidth(allocation.get_width(), allocation.get_height());
    // Decoded once for the box; again only when the box grew well beyond it.
    if (requestedWidth_ == 0 || wanted > requestedWidth_ * 3 / 2) decode(wanted);
}

void StagedPhotoPicture::decode(int wanted) {
    requestedWidth_ = std::max(wanted, requestedWidth_);
    const int generation = generation_;
    auto alive = lifetime_.token();
    PhotoBytes bytes = bytes_;
    auto job = platform::image::imagingPool().run(
        [bytes, wanted] { return decodeForPicture(*bytes, wanted); });
    std::move(job)
        .then([this, alive, generation](std::optional<CairoPixels> pixels) {
            if (!alive || generation != generation_) return;
            if (!pixels) {
                showUndecodable();
                return;
            }
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels->width, pixels->height);
            cairo_surface_flush(s);
            const int stride = cairo_image_surface_get_stride(s);
            unsigned char* dst = cairo_image_surface_get_data(s);
            for (int y = 0; y < pixels->height; ++y)
                std::memcpy(dst + static_cast<std::size_t>(y) * stride,
                            pixels->data.data() + static_cast<std::size_t>(y) * pixels->stride,
                            static_cast<std::size_t>(pixels->width) * 4);
            cairo_surface_mark_dirty(s);
            decodedWidth_ = pixels->width;
            showSurface(s);
        })
        .ignore();
}

void StagedPhotoPicture::showSurface(cairo_surface_t* surface) {
    if (!canvas_) {
        if (other_) {
            remove(*other_);
            other_ = nullptr;
        }
        canvas_ = Gtk::make_managed<Canvas>(*this);
        if (AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(canvas_->gobj())))
            atk_object_set_role(a, ATK_ROLE_REDUNDANT_OBJECT);
        pack_start(*canvas_, Gtk::PACK_EXPAND_WIDGET);
        canvas_->show();
    }
    canvas_->setSurface(surface);
    shown_ = Shown::image;
}

void StagedPhotoPicture::showUndecodable() {
    if (canvas_) {
        remove(*canvas_);
        canvas_ = nullptr;
    }
    if (other_) remove(*other_);
    auto* placeholder = Gtk::make_managed<UndecodableImagePlaceholder>(compact_);
    pack_start(*placeholder, Gtk::PACK_EXPAND_WIDGET);
    other_ = placeholder;
    shown_ = Shown::undecodable;
}

void StagedPhotoPicture::painting() {
    if (painted_) return;
    painted_ = true;
    if (auto f = std::move(firstPaint_)) f();
}

}  // namespace quorvane
