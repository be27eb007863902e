#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <string>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/searchable_list.h"

namespace quorvane {

// The look the course pickers share: a 48 px search field whose icon reads
// "Search" and which the help line describes, rows between separators, and
// the list's scroller kept hidden until the picker shows it.
inline void setUpPickerSearch(SearchableList& list, const char* listName, const char* searchName,
                              const std::string& helpText) {
    list.set_name(listName);
    Gtk::Entry& search = list.entry();
    search.set_name(searchName);
    search.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    a11y::nameEntryIcon(search, "Search");
    search.set_size_request(-1, 48);
    a11y::setDescription(search, helpText);
    list.list().set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
        if (before && !row->get_header()) row->set_header(*Gtk::make_managed<Gtk::Separator>());
    });
    list.scroller().set_no_show_all(true);
    list.list().show();
}

}  // namespace quorvane
