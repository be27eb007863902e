#pragma once
// The registration's step panels that read and act on the controller only:
// the role confirmation, the optional phone number and the patient-data
// pledge. Each shows the controller's values again on `sync`.
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include <memory>

#include "app/views/auth/invite_registration/invite_step_frame.h"

namespace quorvane {

class InviteRegistrationController;
class PiiPledgeContent;
class SocialSignInButtons;

// The opening panel: the invitation's headline and words, "Get started" and
// "I already have an account"; narrow, the logo and the inviter's message,
// which the brand panel shows on wide windows.
class InviteWelcomeStep : public InviteStepPanel {
public:
    static constexpr const char* kName = "inviteOnboarding.welcome";
    explicit InviteWelcomeStep(std::shared_ptr<InviteRegistrationController> controller);
    void sync() override;
    void setWide(bool wide) override;
    Gtk::Widget* firstField() override { return start_; }
    SocialSignInButtons& socialButtons() { return *social_; }
    // The line under "Get started" about an outside account, empty when hidden.
    std::string socialLine() const { return resumeLine_->get_visible() ? resumeLine_->get_text() : ""; }

private:
    std::shared_ptr<InviteRegistrationController> controller_;
    Gtk::Widget* logo_ = nullptr;
    Gtk::Widget* message_ = nullptr;
    InviteErrorBanner* banner_ = nullptr;
    InvitePrimaryButton* start_ = nullptr;
    InviteTextLink* signIn_ = nullptr;
    Gtk::Label* resumeLine_ = nullptr;
    SocialSignInButtons* social_ = nullptr;
};

class InviteRoleStep : public InviteStepPanel {
public:
    explicit InviteRoleStep(std::shared_ptr<InviteRegistrationController> controller);
    void sync() override;
    Gtk::Widget* firstField() override { return continue_; }

private:
    std::shared_ptr<InviteRegistrationController> controller_;
    InviteStepColumn* column_ = nullptr;
    InviteContinueButton* continue_ = nullptr;
};

class InvitePhoneStep : public InviteStepPanel {
public:
    explicit InvitePhoneStep(std::shared_ptr<InviteRegistrationController> controller);
    void sync() override;
    Gtk::Widget* firstField() override { return entry_; }
    Gtk::Entry& entry() { return *entry_; }

private:
    std::shared_ptr<InviteRegistrationController> controller_;
    InviteStepColumn* column_ = nullptr;
    Gtk::Entry* entry_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    InviteContinueButton* continue_ = nullptr;
    InviteTextLink* skip_ = nullptr;
    bool writing_ = false;
};

class InviteEmailCodeFlow;

// The e-mail code step: send a code, type it (it confirms on its last
// digit), and the address is verified.
class InviteVerifyEmailStep : public InviteStepPanel {
public:
    explicit InviteVerifyEmailStep(std::shared_ptr<InviteRegistrationController> controller);
    ~InviteVerifyEmailStep() override;
    void sync() override;
    Gtk::Widget* firstField() override;
    Gtk::Entry& codeEntry() { return *entry_; }
    InvitePrimaryButton& primary() { return *primary_; }
    InviteTextLink& resend() { return *resend_; }

private:
    void onCodeChanged();
    std::shared_ptr<InviteRegistrationController> controller_;
    std::shared_ptr<InviteEmailCodeFlow> flow_;
    InviteStepColumn* column_ = nullptr;
    Gtk::Box* verifiedRow_ = nullptr;
    Gtk::Label* verifiedText_ = nullptr;
    Gtk::Box* codeBox_ = nullptr;
    Gtk::Label* codeLabel_ = nullptr;
    Gtk::Entry* entry_ = nullptr;
    Gtk::Label* codeHint_ = nullptr;
    Gtk::Label* lockedText_ = nullptr;
    InvitePrimaryButton* primary_ = nullptr;
    InviteTextLink* resend_ = nullptr;
    bool writing_ = false;
};

// The photo step: the round picker (a picked image is cropped first), its
// "Required" or "Optional", Continue and, unless required, Skip.
class InvitePhotoStep : public InviteStepPanel {
public:
    explicit InvitePhotoStep(std::shared_ptr<InviteRegistrationController> controller, bool required);
    void sync() override;
    Gtk::Widget* firstField() override { return picker_; }
    Gtk::Widget* picker() { return picker_; }
    // "Use your Google photo", shown for a linked Google account.
    Gtk::Button& googlePhoto() { return *googlePhoto_; }

private:
    void buildPicker();
    std::shared_ptr<InviteRegistrationController> controller_;
    bool required_ = false;
    InviteStepColumn* column_ = nullptr;
    Gtk::Box* pickerSlot_ = nullptr;
    Gtk::Widget* picker_ = nullptr;
    std::optional<std::string> shownPhoto_;
    bool built_ = false;
    Gtk::Button* googlePhoto_ = nullptr;
    InviteContinueButton* continue_ = nullptr;
    InviteTextLink* skip_ = nullptr;
};

class InputField;
class PasswordField;

// The terms row: a box named "I agree to the Terms of Service and Privacy
// Policy" and the sentence whose two links open their pages; a click
// elsewhere on the words ticks or clears the box, unless busy.
class InviteTermsAcceptance : public Gtk::Box {
public:
    InviteTermsAcceptance(std::function<void(bool)> setTerms, std::function<void(const std::string&)> openLink);
    void sync(bool accepted, bool busy);
    Gtk::CheckButton& box() { return *box_; }
    Gtk::Label& sentence() { return *sentence_; }

private:
    Gtk::CheckButton* box_ = nullptr;
    Gtk::Label* sentence_ = nullptr;
    bool writing_ = false;
};

// The outside account the registration goes ahead with, and "Use a
// password" to go back to one.
class InviteSocialIdentityCard : public Gtk::Box {
public:
    static constexpr const char* kName = "invite.socialIdentity";
    explicit InviteSocialIdentityCard(std::function<void()> usePassword);
    void sync(const std::string& providerLabel, bool busy);
    Gtk::Button& usePassword() { return *usePassword_; }
    std::string text() const { return text_->get_text(); }

private:
    Gtk::Label* text_ = nullptr;
    Gtk::Button* usePassword_ = nullptr;
};

// The last step: the invited address, the new password with its rule line
// (or the linked outside account), the terms row and "Create account".
class InvitePasswordStep : public InviteStepPanel {
public:
    InvitePasswordStep(std::shared_ptr<InviteRegistrationController> controller,
                       std::function<void(const std::string&)> openLink);
    ~InvitePasswordStep() override;
    void sync() override;
    Gtk::Widget* firstField() override;
    PasswordField& password() { return *password_; }
    InvitePrimaryButton& createAccount() { return *create_; }
    InviteTermsAcceptance& terms() { return *terms_; }
    // The rule line's icon shows the check (the rule is met).
    bool ruleMet() const { return ruleMet_; }
    InviteSocialIdentityCard& identityCard() { return *card_; }
    // The notice for a remembered provider: its text, empty when hidden.
    std::string retryNotice() const;
    SocialSignInButtons& socialButtons() { return *social_; }

private:
    std::shared_ptr<InviteRegistrationController> controller_;
    InviteStepColumn* column_ = nullptr;
    InputField* email_ = nullptr;
    InviteSocialIdentityCard* card_ = nullptr;
    Gtk::Box* retry_ = nullptr;
    Gtk::Label* retryText_ = nullptr;
    SocialSignInButtons* social_ = nullptr;
    Gtk::Box* divider_ = nullptr;
    PasswordField* password_ = nullptr;
    Gtk::Box* rule_ = nullptr;
    Gtk::Box* ruleIcon_ = nullptr;
    InviteTermsAcceptance* terms_ = nullptr;
    InvitePrimaryButton* create_ = nullptr;
    bool ruleMet_ = false;
};

class InvitePledgeStep : public InviteStepPanel {
public:
    explicit InvitePledgeStep(std::shared_ptr<InviteRegistrationController> controller);
    void sync() override;
    Gtk::Widget* firstField() override;

private:
    void build();
    std::shared_ptr<InviteRegistrationController> controller_;
    // Which of the two views is built: before or after agreeing.
    std::optional<bool> builtAgreed_;
    InviteStepColumn* column_ = nullptr;
    InviteErrorBanner* banner_ = nullptr;
    InviteContinueButton* continue_ = nullptr;
    PiiPledgeContent* content_ = nullptr;
};

}  // namespace quorvane
