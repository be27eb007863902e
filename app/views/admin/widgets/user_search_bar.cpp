#include "app/views/admin/widgets/user_search_bar.h"

#include "app/views/admin/spaces/space_search_bar.h"

namespace quorvane::admin_users {

UserSearchBar::UserSearchBar(std::function<void(const std::string&)> onChanged, const std::string& hint)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("admin-users-search-bar");
    field_ = Gtk::make_managed<SpaceSearchBar>(std::move(onChanged), hint, "Search users", "admin-users-search");
    pack_start(*field_, Gtk::PACK_SHRINK);
    field_->show();
}

void UserSearchBar::clear() { field_->clear(); }
Gtk::Entry& UserSearchBar::entry() { return field_->entry(); }
Gtk::Button& UserSearchBar::clearButton() { return field_->clearButton(); }

}  // namespace quorvane::admin_users
