#include "app/widgets/shared/searchable_list.h"

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

SearchableList::SearchableList(Options options, OnQuery onQuery, OnPick onPick)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), onQuery_(std::move(onQuery)), onPick_(std::move(onPick)) {
    if (options.caption) pack_start(*options.caption, Gtk::PACK_SHRINK);
    entry_ = Gtk::make_managed<Gtk::Entry>();
    entry_->set_placeholder_text(options.placeholder);
    a11y::setName(*entry_, options.searchName);
    entry_->signal_changed().connect([this] {
        if (settingQuery_) return;
        if (onQuery_) onQuery_(entry_->get_text().raw());
    });
    entry_->signal_key_press_event().connect(
        [this](GdkEventKey* key) { return key->keyval == GDK_KEY_Down && focusFirstShown(); }, false);
    pack_start(*entry_, Gtk::PACK_SHRINK);
    if (options.belowField) pack_start(*options.belowField, Gtk::PACK_SHRINK);
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_max_content_height(options.maxContentHeight);
    scroller_->set_propagate_natural_height(true);
    list_ = Gtk::make_managed<Gtk::ListBox>();
    if (options.listClass) list_->get_style_context()->add_class(options.listClass);
    list_->set_selection_mode(Gtk::SELECTION_NONE);
    a11y::setName(*list_, options.listName);
    list_->set_filter_func([this](Gtk::ListBoxRow* row) {
        const int i = row->get_index();
        return i >= 0 && shown(static_cast<std::size_t>(i));
    });
    list_->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const int i = row->get_index();
        if (i < 0 || static_cast<std::size_t>(i) >= rows_.size()) return;
        // A copy: the owner may rebuild the rows from inside the callback.
        if (OnPick pick = onPick_) pick(static_cast<std::size_t>(i));
    });
    scroller_->add(*list_);
    pack_start(*scroller_, Gtk::PACK_SHRINK);
    empty_ = options.emptyNote;
    if (empty_) pack_start(*empty_, Gtk::PACK_SHRINK);
}

void SearchableList::setRows(std::vector<Gtk::ListBoxRow*> rows) {
    for (Gtk::ListBoxRow* row : rows_) list_->remove(*row);
    rows_ = std::move(rows);
    shown_.assign(rows_.size(), true);
    for (Gtk::ListBoxRow* row : rows_) list_->append(*row);
}

bool SearchableList::setShown(std::vector<bool> shown) {
    shown_ = std::move(shown);
    shown_.resize(rows_.size(), false);
    bool any = false;
    for (bool on : shown_) any = any || on;
    list_->invalidate_filter();
    if (empty_) empty_->set_visible(!any);
    scroller_->set_visible(any);
    return any;
}

void SearchableList::clearQuery() {
    settingQuery_ = true;
    entry_->set_text("");
    settingQuery_ = false;
}

bool SearchableList::focusFirstShown() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (shown_[i]) {
            rows_[i]->grab_focus();
            return true;
        }
    }
    return false;
}

}  // namespace quorvane
