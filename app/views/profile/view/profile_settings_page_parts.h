#pragma once
// What the tabs of the profile settings page share: the section heading,
// the scrolling column each tab sits in, the UI event and the trim of a
// typed name or number.
#include <gtkmm/scrolledwindow.h>

#include <string>

namespace quorvane::profile_settings {

Gtk::Widget* sectionHeader(const std::string& icon, const std::string& title);
// The tab's content in a scroller, at most a column wide.
Gtk::ScrolledWindow* tabScroller(Gtk::Widget* content, const char* name);
void uiEvent(const char* name);
std::string trimmedText(const std::string& s);

}  // namespace quorvane::profile_settings
