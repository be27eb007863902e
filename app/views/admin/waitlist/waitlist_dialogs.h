#pragma once
// The two decisions on a waiting-list application, each a dialog that asks
// first, decides through the WaitlistAction notifier, says how it went and
// tells the caller whether it went through; and the dialog that confirms an
// approval whose welcome e-mail went out.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <string>

#include "app/models/waitlist/waitlist_models.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/dialogs.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct WaitlistRejectionInput {
    std::string reason;  // as typed
    bool sendEmail = true;
};

// A multi-line field three lines high with its label above and a hint
// shown while it is empty.
class WaitlistTextArea : public Gtk::Box {
public:
    WaitlistTextArea(const std::string& label, const std::string& hint, const std::string& key);
    Gtk::TextView& view() { return view_; }
    std::string text() const;
    void setText(const std::string& text);

private:
    Gtk::TextView view_;
};

class WaitlistApprovalDialog : public Gtk::Box {
public:
    WaitlistApprovalDialog(const WaitlistApplication& application, std::shared_ptr<platform::DialogHandle<std::string>> handle);
    WaitlistTextArea& notes() { return *notes_; }
    Gtk::Button& approveButton() { return *approve_; }
    Gtk::Button& cancelButton() { return *cancel_; }

private:
    WaitlistTextArea* notes_ = nullptr;
    Gtk::Button* approve_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
};

// With `submit`, "Reject" sends while the dialog stays open, and closes it
// only once the rejection went through: a refused one keeps the reason.
class WaitlistRejectionDialog : public Gtk::Box {
public:
    using Submit = std::function<platform::Future<bool>(const WaitlistRejectionInput&)>;
    WaitlistRejectionDialog(const WaitlistApplication& application,
                            std::shared_ptr<platform::DialogHandle<WaitlistRejectionInput>> handle, Submit submit = {});
    WaitlistTextArea& reason() { return *reason_; }
    Gtk::CheckButton& sendEmail() { return *sendEmail_; }
    Gtk::Button& rejectButton() { return *reject_; }
    Gtk::Button& cancelButton() { return *cancel_; }

private:
    WaitlistTextArea* reason_ = nullptr;
    Gtk::CheckButton* sendEmail_ = nullptr;
    Gtk::Button* reject_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    bool sending_ = false;
    platform::WidgetLifetime lifetime_;
};

// The answer of a decision that went through, for a caller that shows the
// decided record in place.
using WaitlistDecided = std::function<void(const ApplicationActionResponse&)>;
// True when the application was approved. `context` is the calling screen:
// once it is gone nothing more is shown, and the answer's success is still
// returned.
platform::Future<bool> showWaitlistApprovalDialog(const WaitlistApplication& application, Gtk::Widget& context,
                                                  platform::ProviderContainer& container, WaitlistDecided decided = {});
// True when the application was rejected.
platform::Future<bool> showWaitlistRejectionDialog(const WaitlistApplication& application, Gtk::Widget& context,
                                                   platform::ProviderContainer& container, WaitlistDecided decided = {});
// Completes when "Done" closes it; a click outside or Escape does not.
platform::Future<void> showWaitlistApprovalSuccessDialog(Gtk::Widget& context, const std::string& email);

}  // namespace quorvane
