#pragma once
// The last step before a member deletes their own account: what deletion
// does, and DELETE typed before the destructive button turns on. It asks
// nothing of the backend; the opener deletes on true.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Button;
class Entry;
}  // namespace Gtk

namespace quorvane {

// The typed text, trimmed and in capitals, is "DELETE".
bool deleteAccountConfirmMatches(const std::string& text);

// The dialog's content; `answer` closes it with true or false.
class DeleteAccountConfirmDialog : public Gtk::Box {
public:
    explicit DeleteAccountConfirmDialog(std::function<void(bool)> answer);

    bool matches() const { return matches_; }
    Gtk::Entry* confirmField() const { return field_; }
    Gtk::Button* confirmButton() const { return confirm_; }
    Gtk::Button* cancelButton() const { return cancel_; }

private:
    void confirm();
    std::function<void(bool)> answer_;
    bool matches_ = false;
    Gtk::Entry* field_ = nullptr;
    Gtk::Button* confirm_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
};

// True when confirmed, false on Cancel, none when dismissed otherwise.
platform::Future<std::optional<bool>> showDeleteAccountConfirmDialog(Gtk::Widget& context);

}  // namespace quorvane
