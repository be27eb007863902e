#pragma once
// The small dialogs behind the profile header's figures: the member's
// followers, the members followed, and what the Published figure counts;
// and the inert Connect and Message pair a previewing member sees.
#include <gtkmm/box.h>

#include <string>
#include <vector>

#include "app/models/user/user_model.h"

namespace quorvane {

class ProfilePeopleListDialog : public Gtk::Box {
public:
    // `onClose` closes the dialog; `onOpen` is given the member to open.
    ProfilePeopleListDialog(std::string title, std::string emptyText, std::vector<UserModel> people,
                            std::function<void()> onClose, std::function<void(const UserModel&)> onOpen);
    std::size_t rowCount() const { return rows_.size(); }
    Gtk::Button& row(std::size_t index) { return *rows_.at(index); }

private:
    std::vector<Gtk::Button*> rows_;
};

// Each opens its dialog and returns at once.
void showProfileFollowersDialog(Gtk::Widget& context, std::vector<UserModel> followers);
void showProfileFollowingDialog(Gtk::Widget& context, std::vector<UserModel> following);
void showProfileCasesInfoDialog(Gtk::Widget& context, std::size_t published);

// "Published (3)" and the two explanations.
Gtk::Widget* profileCasesInfoContent(std::size_t published);

class ProfilePreviewActionsMock : public Gtk::Box {
public:
    ProfilePreviewActionsMock();
};

}  // namespace quorvane
