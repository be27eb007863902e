#include "app/views/chat/components/media_source_picker.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/svg_path.h"

namespace quorvane {

namespace {

// A briefcase on a 24-unit grid.
constexpr const char* kCaseGlyphPath =
    "M9 3h6q2 0 2 2v1h3q2 0 2 2v10q0 2-2 2H4q-2 0-2-2V8q0-2 2-2h3V5q0-2 2-2z"
    "M9 5v1h6V5zM2 11h20v1.5H2z";

Gtk::Button* mediaSourceRow(Gtk::Widget* icon, const std::string& label, const std::string& key,
                            std::function<void()> onTap) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->set_border_width(8);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->set_xalign(0);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*chevron, Gtk::PACK_SHRINK);
    b->add(*row);
    a11y::setName(*b, label);
    if (!key.empty()) b->set_name(key);
    b->signal_clicked().connect(std::move(onTap));
    return b;
}

Gtk::Widget* mediaSourceIcon(const std::string& name) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(name, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    return image;
}

}  // namespace

int mediaSourcePickerMaxHeight(int screenHeight) {
    const int share = static_cast<int>(screenHeight * 0.6);
    return std::clamp(share, 300, 500);
}

CaseGlyph::CaseGlyph(int size) {
    set_size_request(size, size);
    a11y::exclude(*this);
}

bool CaseGlyph::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    static const platform::SvgPath path = platform::parseSvgPath(kCaseGlyphPath);
    const double side = std::min(get_allocated_width(), get_allocated_height());
    const Gdk::RGBA color = get_style_context()->get_color(get_state_flags());
    cr->save();
    cr->scale(side / 24.0, side / 24.0);
    path.addTo(cr->cobj());
    cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
    cr->set_source_rgba(color.get_red(), color.get_green(), color.get_blue(), color.get_alpha());
    cr->fill();
    cr->restore();
    return true;
}

MediaSourcePicker::MediaSourcePicker(CloudFileSources sources, int screenHeight,
                                     std::function<void(MediaSourceSelection)> choose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), maxHeight_(mediaSourcePickerMaxHeight(screenHeight)) {
    set_name("media-source-picker");
    auto* handle = Gtk::make_managed<BottomSheetDragIndicator>();
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->set_margin_top(8);
    handle->set_margin_bottom(8);
    pack_start(*handle, Gtk::PACK_SHRINK);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    list->set_margin_bottom(16);
    auto add = [&](Gtk::Widget* icon, const std::string& label, const std::string& key, MediaSourceSelection choice) {
        labels_.push_back(label);
        list->pack_start(*mediaSourceRow(icon, label, key, [choose, choice] { choose(choice); }), Gtk::PACK_SHRINK);
    };
    add(mediaSourceIcon("image-x-generic-symbolic"), "Photos", "media-source-photos", {MediaType::gallery, nullptr});
    for (const auto& source : sources)
        add(mediaSourceIcon(source->icon()), source->label(), "media-source-" + source->id(), {std::nullopt, source});
    add(Gtk::make_managed<CaseGlyph>(24), "Case", "media-source-case", {MediaType::cases, nullptr});
    add(mediaSourceIcon("x-office-document-symbolic"), "Article", "media-source-article", {MediaType::article, nullptr});
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("media-source-scroll");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_propagate_natural_height(true);
    // What the drag handle leaves of the limit.
    scroll->set_max_content_height(maxHeight_ - 20);
    scroll->add(*list);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    set_size_request(360, -1);
    show_all();
}

platform::Future<std::optional<MediaSourceSelection>> showMediaSourcePicker(Gtk::Widget& context,
                                                                           platform::ProviderContainer& container) {
    CloudFileSources sources = platform::read(container, availableCloudFileSourcesProvider);
    int screenHeight = 900;
    if (auto* top = context.get_toplevel(); top && top->get_is_toplevel()) screenHeight = top->get_allocated_height();
    return platform::showBottomSheet<MediaSourceSelection>(
        context, [sources, screenHeight](std::shared_ptr<platform::DialogHandle<MediaSourceSelection>> handle) {
            std::weak_ptr<platform::DialogHandle<MediaSourceSelection>> weak = handle;
            return Gtk::make_managed<MediaSourcePicker>(sources, screenHeight, [weak](MediaSourceSelection c) {
                if (auto h = weak.lock()) h->close(std::move(c));
            });
        });
}

}  // namespace quorvane
