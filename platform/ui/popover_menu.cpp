#include "platform/ui/popover_menu.h"

#include <atk/atk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "platform/ui/dialogs.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/selection_accessible.h"

namespace platform {

namespace {

// An item with a check mark column; its own type, so it can say "checked".
class CheckMenuButton : public Gtk::Button {
public:
    explicit CheckMenuButton(bool checked) : Glib::ObjectBase("PlatformCheckMenuItem") {
        useSelectionAccessible(GTK_WIDGET(gobj()), GTK_TYPE_BUTTON_ACCESSIBLE);
        setAccessibleSelected(GTK_WIDGET(gobj()), checked, true);
    }
};

}  // namespace

Future<std::optional<std::string>> showPopoverMenu(Gtk::Widget& anchor, std::vector<MenuItem> items) {
    struct State {
        Promise<std::optional<std::string>> promise;
        std::function<void()> close;
        bool done = false;
        ~State() {
            if (!done) promise.setValue(std::nullopt);
        }
        void finish(std::optional<std::string> id) {
            if (done) return;
            done = true;
            promise.setValue(std::move(id));
            if (auto c = std::move(close)) c();
        }
    };
    auto state = std::make_shared<State>();
    Future<std::optional<std::string>> result = state->promise.future();
    OverlayHost* host = OverlayHost::nearest(anchor);
    if (!host || items.empty()) {
        state->finish(std::nullopt);
        return result;
    }

    auto* menu = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    menu->get_style_context()->add_class("quorvane-menu");
    menu->set_border_width(4);
    atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(menu->gobj())), ATK_ROLE_MENU);
    std::weak_ptr<State> weak = state;
    for (const auto& item : items) {
        Gtk::Button* button = nullptr;
        auto* label = Gtk::make_managed<Gtk::Label>(item.label);
        label->set_xalign(0);
        if (item.checked) {
            button = Gtk::make_managed<CheckMenuButton>(*item.checked);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* mark = Gtk::make_managed<Gtk::Image>();
            mark->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_MENU);
            mark->set_size_request(16, 16);
            mark->set_opacity(*item.checked ? 1.0 : 0.0);  // keeps the labels aligned
            row->pack_start(*mark, Gtk::PACK_SHRINK);
            row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
            button->add(*row);
        } else if (!item.icon.empty()) {
            button = Gtk::make_managed<Gtk::Button>();
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name(item.icon, Gtk::ICON_SIZE_MENU);
            row->pack_start(*icon, Gtk::PACK_SHRINK);
            row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
            button->add(*row);
        } else {
            button = Gtk::make_managed<Gtk::Button>();
            button->add(*label);
        }
        if (!item.name.empty()) button->set_name(item.name);
        if (item.minHeight > 0) button->set_size_request(-1, item.minHeight);
        if (!item.tooltip.empty()) button->set_tooltip_text(item.tooltip);
        if (item.dividerBefore) menu->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_sensitive(item.enabled);
        if (item.destructive) button->get_style_context()->add_class("destructive-action");
        atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(button->gobj())),
                            item.checked ? ATK_ROLE_CHECK_MENU_ITEM : ATK_ROLE_MENU_ITEM);
        atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(button->gobj())), item.label.c_str());
        std::string id = item.id;
        button->signal_clicked().connect([weak, id] {
            if (auto s = weak.lock()) s->finish(id);
        });
        menu->pack_start(*button, Gtk::PACK_SHRINK);
    }

    LayerOptions options;
    options.placement = LayerPlacement::anchored;
    options.anchor = &anchor;
    options.onDismiss = [weak] {
        if (auto s = weak.lock()) s->finish(std::nullopt);
    };
    state->close = host->pushLayer(*menu, std::move(options));
    // The open menu keeps the state alive.
    detail::keepWhileAlive(*menu, state);
    return result;
}

}  // namespace platform
