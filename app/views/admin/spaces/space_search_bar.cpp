#include "app/views/admin/spaces/space_search_bar.h"

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

SpaceSearchBar::SpaceSearchBar(std::function<void(const std::string&)> onChanged, const std::string& hint,
                               const std::string& accessibleName, const std::string& name)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), onChanged_(std::move(onChanged)) {
    set_name(name);
    get_style_context()->add_class("admin-spaces-search");
    entry_.set_placeholder_text(hint);
    entry_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    entry_.set_hexpand(true);
    a11y::setName(entry_, accessibleName);
    entry_.signal_changed().connect([this] {
        const std::string text = entry_.get_text();
        clear_.set_visible(!text.empty());
        if (onChanged_) onChanged_(text);
    });
    clear_.set_relief(Gtk::RELIEF_NONE);
    clear_.set_tooltip_text("Clear search");
    auto* icon = Gtk::make_managed<MIcon>("clear", 20);
    clear_.add(*icon);
    icon->show();
    a11y::setName(clear_, "Clear search");
    clear_.signal_clicked().connect([this] {
        clear();
        entry_.grab_focus();
    });
    pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(clear_, Gtk::PACK_SHRINK);
    entry_.show();
    clear_.set_no_show_all(true);
    clear_.hide();
}

void SpaceSearchBar::clear() { entry_.set_text(""); }

}  // namespace quorvane
