#include "app/views/photo/staged_file_image.h"

#include <atk/atk.h>
#include <gdkmm/general.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/async/future.h"
#include "platform/image/image_jobs.h"
#include "platform/ui/image_decode.h"

namespace quorvane {

namespace {

// A decoded picture scaled into its allocation, whole or filling it.
class FittedPicture : public Gtk::DrawingArea {
public:
    FittedPicture(platform::PixbufPtr pixbuf, StagedImageFit fit) : pixbuf_(std::move(pixbuf)), fit_(fit) {
        set_name("staged-file-image-picture");
        set_hexpand(true);
        set_vexpand(true);
        set_size_request(48, 48);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width(), h = get_allocated_height();
        const double iw = gdk_pixbuf_get_width(pixbuf_.get()), ih = gdk_pixbuf_get_height(pixbuf_.get());
        if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) return true;
        const double sx = w / iw, sy = h / ih;
        const double s = fit_ == StagedImageFit::cover ? std::max(sx, sy) : std::min(sx, sy);
        cr->rectangle(0, 0, w, h);
        cr->clip();
        cr->translate((w - iw * s) / 2, (h - ih * s) / 2);
        cr->scale(s, s);
        gdk_cairo_set_source_pixbuf(cr->cobj(), pixbuf_.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
        cr->paint();
        return true;
    }

private:
    platform::PixbufPtr pixbuf_;
    StagedImageFit fit_;
};

Gtk::Widget* defaultErrorView(const std::string&) {
    auto* label = Gtk::make_managed<Gtk::Label>("Failed to load image");
    label->set_name("staged-file-image-error");
    return label;
}

platform::Future<void> loadStagedBytes(StagedFileImage* view, platform::WidgetLifetime::Token alive,
                                       std::function<bool()> stillCurrent, PickedFile file,
                                       std::function<void(platform::PixbufPtr)> shown,
                                       std::function<void(std::string)> failed) {
    std::string error;
    platform::PixbufPtr pixbuf;
    try {
        auto reading = readPickedFile(std::move(file));
        auto bytes = co_await std::move(reading);
        if (!alive) co_return;
        auto decoding = platform::decodeImage(platform::image::imagingPool(), std::move(bytes));
        pixbuf = co_await std::move(decoding);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unreadable image";
    }
    (void)view;
    // A read that ends after the view went or moved to another file is dropped.
    if (!alive || !stillCurrent()) co_return;
    if (pixbuf)
        shown(std::move(pixbuf));
    else
        failed(error.empty() ? std::string("unreadable image") : error);
}

}  // namespace

StagedFileImage::StagedFileImage(PickedFile file, StagedImageFit fit, bool excludeFromSemantics,
                                 ErrorViewBuilder errorView)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      file_(std::move(file)),
      fit_(fit),
      excludeFromSemantics_(excludeFromSemantics),
      errorView_(errorView ? std::move(errorView) : ErrorViewBuilder(&defaultErrorView)) {
    set_name("staged-file-image");
    load();
}

StagedFileImage::~StagedFileImage() { lifetime_.end(); }

void StagedFileImage::setFile(PickedFile file) {
    if (file.path == file_.path) {
        file_ = std::move(file);
        return;
    }
    file_ = std::move(file);
    error_.clear();
    load();
}

void StagedFileImage::show(Gtk::Widget* child, Shown shown) {
    for (Gtk::Widget* c : get_children()) remove(*c);
    shown_ = shown;
    child->set_hexpand(true);
    child->set_vexpand(true);
    pack_start(*child, Gtk::PACK_EXPAND_WIDGET);
    child->show_all();
}

void StagedFileImage::load() {
    const int generation = ++generation_;
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("staged-file-image-loading");
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    show(spinner, Shown::loading);
    // A file on disk is read from there; one that is not is read through its
    // handle, which answers when it holds the bytes itself.
    PickedFile source = file_;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file_.path, ec)) source.bytes.reset();
    auto alive = lifetime_.token();
    loadStagedBytes(
        this, alive, [this, generation] { return generation_ == generation; }, std::move(source),
        [this](platform::PixbufPtr pixbuf) {
            auto* picture = Gtk::make_managed<FittedPicture>(std::move(pixbuf), fit_);
            if (excludeFromSemantics_) {
                AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(picture->gobj()));
                if (a) atk_object_set_role(a, ATK_ROLE_REDUNDANT_OBJECT);
            } else if (AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(picture->gobj()))) {
                atk_object_set_role(a, ATK_ROLE_IMAGE);
            }
            show(picture, Shown::image);
        },
        [this](std::string error) {
            error_ = error;
            show(errorView_(error), Shown::error);
        })
        .ignore();
}

}  // namespace quorvane
