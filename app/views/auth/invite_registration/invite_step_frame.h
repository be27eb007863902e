#pragma once
// The frame every registration step panel is drawn in: a title, a subtitle,
// the panel's own parts, the step's error (only on the step on screen), the
// primary button and the footer. The page tells each panel the controller's
// values again on every refresh (`sync`).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

namespace quorvane {

class InviteRegistrationController;

// Wrapped text in a panel stays within its 400 pixels.
inline constexpr int kInvitePanelChars = 44;

// A step panel of the registration page.
class InviteStepPanel : public Gtk::Box {
public:
    InviteStepPanel() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}
    // Shows the controller's values again.
    virtual void sync() {}
    // The control that takes the focus when the step shows.
    virtual Gtk::Widget* firstField() { return nullptr; }
    // The page's layout changed between narrow and wide.
    virtual void setWide(bool) {}
};

// An error line in the error colour, read out as soon as it shows.
class InviteErrorBanner : public Gtk::Box {
public:
    static constexpr const char* kName = "inviteOnboarding.error";
    InviteErrorBanner();
    // Shown with `message`, hidden without one.
    void setMessage(const std::optional<std::string>& message);
    std::string message() const { return label_->get_text(); }

private:
    Gtk::Label* label_ = nullptr;
};

// A filled button named "inviteOnboarding.primaryCta"; busy, it shows a
// small ring instead of its label; without an action it is disabled.
class InvitePrimaryButton : public Gtk::Button {
public:
    static constexpr const char* kName = "inviteOnboarding.primaryCta";
    InvitePrimaryButton(const std::string& label, std::function<void()> action);
    void setBusy(bool busy);
    void setAction(std::function<void()> action);
    void setLabel(const std::string& label);

private:
    void showState();
    std::string label_;
    std::function<void()> action_;
    bool busy_ = false;
};

// "Continue", disabled while `busy`; never a ring.
class InviteContinueButton : public InvitePrimaryButton {
public:
    explicit InviteContinueButton(std::function<void()> action);
    void setDisabled(bool busy) { set_sensitive(!busy); }
};

// A text button at least 48 by 48.
class InviteTextLink : public Gtk::Button {
public:
    InviteTextLink(const std::string& label, std::function<void()> action, const std::string& key = "");
};

// The column: title, subtitle, children, error banner, primary, footer.
class InviteStepColumn : public Gtk::Box {
public:
    InviteStepColumn(const std::string& key, const std::string& title, const std::string& subtitle);
    Gtk::Box& children() { return *children_; }
    // Empty hides the subtitle.
    void setSubtitle(const std::string& subtitle);
    Gtk::Box& footer() { return *footer_; }
    void setPrimary(Gtk::Button& primary);
    // The error shows only on the step on screen.
    void showError(bool currentStep, const std::optional<std::string>& error);
    InviteErrorBanner& banner() { return *banner_; }

private:
    Gtk::Label* subtitle_ = nullptr;
    Gtk::Box* children_ = nullptr;
    InviteErrorBanner* banner_ = nullptr;
    Gtk::Box* primarySlot_ = nullptr;
    Gtk::Box* footer_ = nullptr;
};

}  // namespace quorvane
