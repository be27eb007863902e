#include "app/views/help/help_search_field.h"

#include <gtkmm/stylecontext.h>

#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

HelpSearchField::HelpSearchField(std::function<void(const std::string&)> onQuery, std::string hint,
                                 platform::Duration debounce)
    : Glib::ObjectBase("QuorvaneHelpSearchField"),
      Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      onQuery_(std::move(onQuery)),
      debounce_(debounce) {
    static bool styled = false;
    if (!styled)
        styled = platform::addStylesAboveTheme(
            "entry.help-search { background-color: @input_fill; border: none; border-radius: 24px; "
            "min-height: 44px; padding: 0 14px; box-shadow: none; }\n");
    entry_.set_name("help-search-field");
    entry_.get_style_context()->add_class("help-search");
    entry_.set_placeholder_text(hint);
    entry_.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    entry_.set_icon_from_pixbuf(MIcon::pixbuf("search", 20, 0xFF6B6B6B), Gtk::ENTRY_ICON_PRIMARY);
    entry_.set_activates_default(false);
    a11y::setName(entry_, hint);
    entry_.signal_changed().connect([this] { onChanged(); });
    pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);

    clear_.set_name("help-search-clear");
    clear_.set_relief(Gtk::RELIEF_NONE);
    clear_.set_tooltip_text("Clear search");
    clear_.add(*Gtk::make_managed<MIcon>("close", 20));
    a11y::setName(clear_, "Clear search");
    clear_.set_no_show_all(true);
    clear_.signal_clicked().connect([this] { _clear(); });
    clear_.show_all_children();
    pack_start(clear_, Gtk::PACK_SHRINK);
    show_all();
}

HelpSearchField::~HelpSearchField() {
    pending_.cancel();
    lifetime_.end();
}

void HelpSearchField::onChanged() {
    const std::string text = entry_.get_text();
    clear_.set_visible(!text.empty());
    if (clearing_) return;
    pending_.cancel();
    if (text::trim(text).empty()) {
        _emit("");
        return;
    }
    pending_ = platform::EventLoop::current().postDelayed(debounce_, lifetime_.guard([this, text] { _emit(text); }));
}

void HelpSearchField::_emit(const std::string& query) {
    if (!get_realized() && !get_mapped() && !get_parent()) return;
    if (query == lastQuery_) return;
    lastQuery_ = query;
    if (onQuery_) onQuery_(query);
}

void HelpSearchField::_clear() {
    pending_.cancel();
    clearing_ = true;
    entry_.set_text("");
    clearing_ = false;
    _emit("");
}

}  // namespace quorvane
