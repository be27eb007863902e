#include "app/views/photo/filter_page.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <any>
#include <map>
#include <memory>

#include "app/utils/temporary_files.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_jobs.h"
#include "platform/image/rgb_raster.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/image_decode.h"
#include "platform/async/lifetime.h"

namespace quorvane {

namespace {

constexpr const char* kFilterPageName = "filter-staged-photo";

// Each preset as a colour look of the image layer.
platform::image::ColourLook lookOf(FilterPreset preset) {
    platform::image::ColourLook look;
    switch (preset) {
        case FilterPreset::original:
            break;
        case FilterPreset::mono:
            look.mono = true;
            break;
        case FilterPreset::warm:
            look.scale[0] = 1.10, look.scale[2] = 0.88;
            break;
        case FilterPreset::cool:
            look.scale[0] = 0.90, look.scale[2] = 1.12;
            break;
        case FilterPreset::vivid:
            std::fill(look.scale, look.scale + 3, 1.25);
            std::fill(look.offset, look.offset + 3, -32.0);
            break;
    }
    return look;
}

// A decoded picture scaled to fit its allocation.
class FilterPicture : public Gtk::DrawingArea {
public:
    FilterPicture() {
        set_hexpand(true);
        set_vexpand(true);
    }
    void setPixbuf(platform::PixbufPtr pixbuf) {
        pixbuf_ = std::move(pixbuf);
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (!pixbuf_) return true;
        const double w = get_allocated_width(), h = get_allocated_height();
        const double iw = gdk_pixbuf_get_width(pixbuf_.get()), ih = gdk_pixbuf_get_height(pixbuf_.get());
        if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) return true;
        const double s = std::min(w / iw, h / ih);
        cr->translate((w - iw * s) / 2, (h - ih * s) / 2);
        cr->scale(s, s);
        gdk_cairo_set_source_pixbuf(cr->cobj(), pixbuf_.get(), 0, 0);
        cr->paint();
        return true;
    }

private:
    platform::PixbufPtr pixbuf_;
};

platform::PixbufPtr pixbufOfRgba(ImageBytes rgba, int width, int height) {
    auto* held = new ImageBytes(std::move(rgba));
    GdkPixbuf* p = gdk_pixbuf_new_from_data(
        held->data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4,
        [](guchar*, gpointer data) { delete static_cast<ImageBytes*>(data); }, held);
    return platform::adoptPixbuf(p);
}

class FilterPage : public Gtk::Box {
public:
    FilterPage(platform::Router* router, std::shared_ptr<FilterPickerRequest> request)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), router_(router), request_(std::move(request)) {
        set_name("filter-page");
        auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        bar->set_name("filter-page-app-bar");
        bar->get_style_context()->add_class("app-bar");
        bar->set_border_width(12);
        auto* title = Gtk::make_managed<Gtk::Label>(request_->fileName);
        title->set_name("filter-page-title");
        title->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
        title->set_xalign(0);
        title->set_hexpand(true);
        bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        apply_ = Gtk::make_managed<Gtk::Button>("Apply");
        apply_->set_name("filter-page-apply");
        apply_->signal_clicked().connect([this] { applySelected(); });
        bar->pack_end(*apply_, Gtk::PACK_SHRINK);
        pack_start(*bar, Gtk::PACK_SHRINK);

        picture_ = Gtk::make_managed<FilterPicture>();
        picture_->set_name("filter-page-preview");
        picture_->set_size_request(-1, 240);
        pack_start(*picture_, Gtk::PACK_EXPAND_WIDGET);

        spinner_ = Gtk::make_managed<Gtk::Spinner>();
        spinner_->set_name("filter-page-progress");
        spinner_->set_halign(Gtk::ALIGN_CENTER);
        spinner_->start();
        pack_start(*spinner_, Gtk::PACK_SHRINK);

        presets_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        presets_->set_halign(Gtk::ALIGN_CENTER);
        presets_->set_border_width(12);
        for (const auto& info : filterPresets()) {
            auto* button = Gtk::make_managed<Gtk::Button>(info.label);
            button->set_name(info.key);
            button->set_sensitive(false);
            const FilterPreset preset = info.preset;
            button->signal_clicked().connect([this, preset] { select(preset); });
            buttons_[preset] = button;
            presets_->pack_start(*button, Gtk::PACK_SHRINK);
        }
        pack_start(*presets_, Gtk::PACK_SHRINK);
        apply_->set_sensitive(false);
        show_all();
        renderPreviews();
    }
    ~FilterPage() override { lifetime_.end(); }

    FilterPreset selected() const { return selected_; }

private:
    void renderPreviews() {
        auto request = request_;
        auto job = platform::image::imagingPool().run([request] {
            std::map<FilterPreset, ImageBytes> out;
            for (const auto& info : filterPresets())
                out[info.preset] = renderFilteredRgba(request->rgba, request->width, request->height, info.preset);
            return out;
        });
        auto alive = lifetime_.token();
        job.then([this, alive](std::map<FilterPreset, ImageBytes> previews) {
               if (!alive) return;
               for (auto& [preset, rgba] : previews) {
                   if (rgba.empty()) continue;
                   previews_[preset] = pixbufOfRgba(std::move(rgba), request_->width, request_->height);
                   buttons_[preset]->set_sensitive(true);
               }
               spinner_->stop();
               spinner_->hide();
               select(FilterPreset::original);
           })
            .ignore();
    }

    void select(FilterPreset preset) {
        auto it = previews_.find(preset);
        if (it == previews_.end()) return;
        selected_ = preset;
        picture_->setPixbuf(it->second);
        for (auto& [p, button] : buttons_) {
            if (p == preset)
                button->get_style_context()->add_class("suggested-action");
            else
                button->get_style_context()->remove_class("suggested-action");
        }
        apply_->set_sensitive(!busy_);
    }

    void applySelected() {
        if (busy_ || previews_.empty()) return;
        busy_ = true;
        apply_->set_sensitive(false);
        spinner_->show();
        spinner_->start();
        auto request = request_;
        const FilterPreset preset = selected_;
        auto job = platform::image::imagingPool().run([request, preset] {
            std::optional<PickedFile> file;
            auto jpeg = renderFilteredJpeg(request->sourceBytes, preset);
            if (!jpeg) return file;
            auto saved = saveBytesToTemporaryFile(*jpeg, uniqueTemporaryFileName("filter"));
            if (saved) file = PickedFile::onDisk(saved->path, std::string("image/jpeg"), saved->size);
            return file;
        });
        auto alive = lifetime_.token();
        job.then([this, alive](std::optional<PickedFile> file) {
               if (!alive) return;
               busy_ = false;
               spinner_->stop();
               spinner_->hide();
               apply_->set_sensitive(true);
               if (!file) return;
               const platform::PageEntry* top = router_->top();
               if (top && top->page && top->page->name == kFilterPageName) router_->pop(std::any(*file));
           })
            .ignore();
    }

    platform::Router* router_;
    std::shared_ptr<FilterPickerRequest> request_;
    FilterPicture* picture_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Box* presets_ = nullptr;
    Gtk::Button* apply_ = nullptr;
    std::map<FilterPreset, Gtk::Button*> buttons_;
    std::map<FilterPreset, platform::PixbufPtr> previews_;
    FilterPreset selected_ = FilterPreset::original;
    bool busy_ = false;
    platform::WidgetLifetime lifetime_;
};

struct EditViewRouter {
    const void* owner;
    platform::Router* router;
};

std::vector<EditViewRouter>& editViewRouters() {
    static std::vector<EditViewRouter> routers;
    return routers;
}

}  // namespace

const std::vector<FilterPresetInfo>& filterPresets() {
    static const std::vector<FilterPresetInfo> presets{
        {FilterPreset::original, "Original", "filter-preset-original"},
        {FilterPreset::mono, "Mono", "filter-preset-mono"},
        {FilterPreset::warm, "Warm", "filter-preset-warm"},
        {FilterPreset::cool, "Cool", "filter-preset-cool"},
        {FilterPreset::vivid, "Vivid", "filter-preset-vivid"},
    };
    return presets;
}

std::optional<ImageBytes> renderFilteredJpeg(const ImageBytes& encoded, FilterPreset preset, int quality) {
    return platform::image::applyLookToJpeg(encoded, lookOf(preset), quality);
}

ImageBytes renderFilteredRgba(const ImageBytes& rgba, int width, int height, FilterPreset preset) {
    return platform::image::applyLookToRgba(rgba, width, height, lookOf(preset));
}

platform::Future<std::optional<PickedFile>> presentFilterPage(platform::Router& router, FilterPickerRequest request) {
    auto shared = std::make_shared<FilterPickerRequest>(std::move(request));
    platform::PageRoute page;
    page.name = kFilterPageName;
    platform::Router* r = &router;
    page.builder = [r, shared](platform::RouteContext&) -> Gtk::Widget* {
        return Gtk::make_managed<FilterPage>(r, shared);
    };
    auto pushed = router.pushPage(std::move(page));
    std::any value = co_await std::move(pushed);
    if (auto* file = std::any_cast<PickedFile>(&value)) co_return *file;
    co_return std::nullopt;
}

platform::Future<std::optional<PickedFile>> pickFilterOnEditView(FilterPickerRequest request) {
    auto& routers = editViewRouters();
    if (routers.empty() || !routers.back().router)
        return platform::makeReadyFuture(std::optional<PickedFile>());
    return presentFilterPage(*routers.back().router, std::move(request));
}

void registerFilterPageRouter(const void* owner, platform::Router* router) {
    unregisterFilterPageRouter(owner);
    editViewRouters().push_back({owner, router});
}

void unregisterFilterPageRouter(const void* owner) {
    std::erase_if(editViewRouters(), [owner](const EditViewRouter& e) { return e.owner == owner; });
}

}  // namespace quorvane
