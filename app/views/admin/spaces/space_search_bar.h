#pragma once
// The directory's search field: every edit is reported at once, and a clear
// button stands at its end while it holds text.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <functional>
#include <string>

namespace quorvane {

class SpaceSearchBar : public Gtk::Box {
public:
    SpaceSearchBar(std::function<void(const std::string&)> onChanged, const std::string& hint,
                   const std::string& accessibleName = "Search spaces", const std::string& name = "admin-spaces-search");
    // Empties the field (reported as "").
    void clear();
    Gtk::Entry& entry() { return entry_; }
    Gtk::Button& clearButton() { return clear_; }

private:
    std::function<void(const std::string&)> onChanged_;
    Gtk::Entry entry_;
    Gtk::Button clear_;
};

}  // namespace quorvane
