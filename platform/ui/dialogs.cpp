#include "platform/ui/dialogs.h"

#include <atk/atk.h>
#include <cstdint>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "platform/ui/overlay_host.h"

namespace platform {
namespace detail {

std::function<void()> presentModal(Gtk::Widget& context, Gtk::Widget& content, bool sheet,
                                   std::function<void()> onDismiss, const std::string& scrimLabel) {
    OverlayHost* host = OverlayHost::nearest(context);
    if (!host) {
        // Nowhere to show it: it counts as dismissed.
        if (!content.get_parent()) delete &content;
        if (onDismiss) onDismiss();
        return [] {};
    }
    LayerOptions options;
    options.placement = sheet ? LayerPlacement::bottom : LayerPlacement::center;
    options.onDismiss = std::move(onDismiss);
    options.scrimLabel = scrimLabel;
    return host->pushLayer(content, std::move(options));
}

void keepWhileAlive(Gtk::Widget& widget, std::shared_ptr<void> object) {
    auto* holder = new std::shared_ptr<void>(std::move(object));
    std::string name = "quorvane-keep-" + std::to_string(reinterpret_cast<std::uintptr_t>(holder));
    g_object_set_data_full(G_OBJECT(widget.gobj()), name.c_str(), holder,
                           [](gpointer p) { delete static_cast<std::shared_ptr<void>*>(p); });
}

Gtk::Widget& frameContent(Gtk::Widget& content, const std::string& title, bool sheet) {
    // The surface paints its whole area; the box inside keeps the padding.
    auto* surface = Gtk::make_managed<Gtk::EventBox>();
    surface->get_style_context()->add_class(sheet ? "quorvane-sheet" : "quorvane-dialog");
    if (!sheet) surface->set_size_request(360, -1);
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    frame->set_border_width(16);
    if (!title.empty()) {
        auto* heading = Gtk::make_managed<Gtk::Label>(title);
        heading->get_style_context()->add_class("title");
        heading->set_xalign(0);
        heading->set_line_wrap(true);
        frame->pack_start(*heading, Gtk::PACK_SHRINK);
    }
    frame->pack_start(content, Gtk::PACK_EXPAND_WIDGET);
    surface->add(*frame);
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(surface->gobj()));
    atk_object_set_role(accessible, ATK_ROLE_DIALOG);
    if (!title.empty()) atk_object_set_name(accessible, title.c_str());
    return *surface;
}

}  // namespace detail

Future<bool> showConfirmationDialog(Gtk::Widget& context, ConfirmationOptions options) {
    DialogBuilder<bool> build = [options](std::shared_ptr<DialogHandle<bool>> handle) -> Gtk::Widget* {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        if (!options.message.empty()) {
            auto* message = Gtk::make_managed<Gtk::Label>(options.message);
            message->set_xalign(0);
            message->set_line_wrap(true);
            message->set_max_width_chars(60);
            body->pack_start(*message, Gtk::PACK_SHRINK);
        }
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_halign(Gtk::ALIGN_END);
        auto* cancel = Gtk::make_managed<Gtk::Button>(options.cancelLabel);
        auto* confirm = Gtk::make_managed<Gtk::Button>(options.confirmLabel);
        confirm->get_style_context()->add_class(options.destructive ? "destructive-action" : "suggested-action");
        std::weak_ptr<DialogHandle<bool>> weak = handle;
        cancel->signal_clicked().connect([weak] {
            if (auto h = weak.lock()) h->close(false);
        });
        confirm->signal_clicked().connect([weak] {
            if (auto h = weak.lock()) h->close(true);
        });
        buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
        buttons->pack_start(*confirm, Gtk::PACK_SHRINK);
        body->pack_start(*buttons, Gtk::PACK_SHRINK);
        // A destructive action is not what Enter does by default.
        (options.destructive ? cancel : confirm)->signal_map().connect(
            [b = options.destructive ? cancel : confirm] { b->grab_focus(); });
        return body;
    };
    return showDialog<bool>(context, std::move(build), DialogOptions{options.title})
        .then([](const std::optional<bool>& r) { return r.value_or(false); });
}

}  // namespace platform
