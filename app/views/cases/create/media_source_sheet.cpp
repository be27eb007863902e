#include "app/views/cases/create/media_source_sheet.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/utils/platform_shims.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

Gtk::Button* sourceRow(const std::string& icon, const std::string& title, const std::string& subtitle,
                       const std::string& key, std::function<void()> onTap) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->set_border_width(8);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    row->pack_start(*image, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    texts->pack_start(*t, Gtk::PACK_SHRINK);
    if (!subtitle.empty()) {
        auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
        s->set_xalign(0);
        s->set_line_wrap(true);
        s->get_style_context()->add_class("dim-label");
        texts->pack_start(*s, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    b->add(*row);
    a11y::setName(*b, title);
    if (!subtitle.empty()) a11y::setDescription(*b, subtitle);
    if (!key.empty()) b->set_name(key);
    b->signal_clicked().connect(std::move(onTap));
    return b;
}

}  // namespace

MediaSourceBottomSheet::MediaSourceBottomSheet(bool screenCropOn, CloudFileSources sources,
                                               std::function<void(MediaSourceChoice)> choose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("media-source-sheet");
    auto* handle = Gtk::make_managed<BottomSheetDragIndicator>();
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->set_margin_top(8);
    handle->set_margin_bottom(8);
    pack_start(*handle, Gtk::PACK_SHRINK);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto add = [&](const std::string& icon, const std::string& title, const std::string& subtitle,
                   const std::string& key, MediaSourceChoice choice) {
        titles_.push_back(title);
        list->pack_start(*sourceRow(icon, title, subtitle, key, [choose, choice] { choose(choice); }),
                         Gtk::PACK_SHRINK);
    };
    add("image-x-generic-symbolic", "Gallery", "Choose from your photos", "", {MediaSourceChoice::Kind::library, {}});
    const bool screenRow = screenCropOn && !isDesktopPlatform();
    if (!isDesktopPlatform()) {
        add("camera-photo-symbolic", "Camera", "Take a new photo", "", {MediaSourceChoice::Kind::camera, {}});
        if (screenRow)
            add("video-display-symbolic", "Monitor or film",
                "Photograph a screen or X-ray, then straighten and crop it on your phone",
                "media-source-screen-capture", {MediaSourceChoice::Kind::screenCapture, {}});
    }
    for (const auto& source : sources)
        add(source->icon(), source->label(), source->subtitle(), "media-source-" + source->id(),
            {MediaSourceChoice::Kind::fileSource, source});
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_propagate_natural_height(true);
    scroll->set_max_content_height((screenRow ? kMaxHeightWithScreen : kMaxHeight) - 20);
    scroll->add(*list);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

platform::Future<std::optional<MediaSourceChoice>> showMediaSourceSheet(Gtk::Widget& context,
                                                                        platform::ProviderContainer& container,
                                                                        bool screenCropOn) {
    CloudFileSources sources = platform::read(container, availableCloudFileSourcesProvider);
    return platform::showBottomSheet<MediaSourceChoice>(
        context, [screenCropOn, sources](std::shared_ptr<platform::DialogHandle<MediaSourceChoice>> handle) {
            std::weak_ptr<platform::DialogHandle<MediaSourceChoice>> weak = handle;
            return Gtk::make_managed<MediaSourceBottomSheet>(screenCropOn, sources, [weak](MediaSourceChoice c) {
                if (auto h = weak.lock()) h->close(std::move(c));
            });
        });
}

CloudSourceButtons::CloudSourceButtons(platform::ProviderContainer& container,
                                       std::function<void(std::shared_ptr<CloudFileSource>)> pick)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("cloud-source-buttons");
    CloudFileSources sources = platform::read(container, availableCloudFileSourcesProvider);
    if (sources.empty()) return;
    auto* row = Gtk::make_managed<platform::ChipRow>(8, 8);
    for (const auto& source : sources) {
        auto* b = Gtk::make_managed<Gtk::Button>();
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(source->icon(), Gtk::ICON_SIZE_MENU);
        image->set_pixel_size(18);
        inner->pack_start(*image, Gtk::PACK_SHRINK);
        inner->pack_start(*Gtk::make_managed<Gtk::Label>(source->label()), Gtk::PACK_SHRINK);
        b->add(*inner);
        b->set_name("cloud-source-" + source->id());
        a11y::setName(*b, source->label());
        b->signal_clicked().connect([pick, source] { pick(source); });
        row->append(*b);
    }
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane
