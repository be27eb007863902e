#pragma once
// The page an e-mailed reset link opens: a new password twice, then the
// PATCH; shows the form, the expired-link view or the success view.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>

#include "app/views/auth/widgets/auth_error_banner.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

class CButton;
class PasswordField;

class EmailPasswordResetPage : public Gtk::ScrolledWindow {
public:
    enum class View { form, expired, success };

    EmailPasswordResetPage(platform::ProviderContainer& container, platform::Router* router,
                           std::string correspondenceId, bool openedSignedIn);
    ~EmailPasswordResetPage() override;

    static constexpr const char* kName = "emailPasswordResetPage";

    View view() const { return view_; }
    bool submitting() const { return submitting_; }
    PasswordField& passwordField() { return *password_; }
    PasswordField& confirmField() { return *confirm_; }
    CButton& resetButton() { return *reset_; }
    Gtk::Button& backButton() { return *back_; }
    Gtk::Button& requestNewLinkButton() { return *newLink_; }
    // The form's error box, while one shows.
    AuthErrorBanner* errorBanner() { return errorSlot_.banner(); }
    std::string expiredMessage() const { return expiredText_->get_text(); }
    std::string successLine() const { return successText_->get_text(); }

    void submit();

private:
    platform::Future<void> resetPassword(std::string password);
    platform::Future<void> leave();
    platform::Future<void> requestNewLink();
    void setSubmitting(bool submitting);
    void setError(std::optional<std::string> message);
    void showView(View view);

    platform::ProviderContainer& container_;
    platform::Router* router_;
    std::string correspondenceId_;
    bool openedSignedIn_;
    View view_ = View::form;
    bool submitting_ = false;
    std::optional<std::string> errorMessage_;

    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box form_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box expired_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box success_{Gtk::ORIENTATION_VERTICAL, 16};
    AuthErrorSlot errorSlot_{"emailPasswordReset.error"};
    PasswordField* password_ = nullptr;
    PasswordField* confirm_ = nullptr;
    CButton* reset_ = nullptr;
    Gtk::Button* back_ = nullptr;
    Gtk::Button* expiredBack_ = nullptr;
    Gtk::Button* newLink_ = nullptr;
    Gtk::Label* expiredText_ = nullptr;
    Gtk::Label* successText_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
