#pragma once
// The user directory's search field: every edit is reported at once, and
// "Clear search" stands at its end while it holds text.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <functional>
#include <string>

namespace quorvane {

class SpaceSearchBar;

// Its own namespace: the discovery pages' people search is another
// UserSearchBar.
namespace admin_users {

class UserSearchBar : public Gtk::Box {
public:
    UserSearchBar(std::function<void(const std::string&)> onChanged, const std::string& hint);
    // Empties the field (reported as "").
    void clear();
    Gtk::Entry& entry();
    Gtk::Button& clearButton();

private:
    SpaceSearchBar* field_ = nullptr;
};

}  // namespace admin_users
}  // namespace quorvane
