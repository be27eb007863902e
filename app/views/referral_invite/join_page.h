#pragma once
// "/join": a newcomer without an invitation asks to join, with a
// colleague's referral code from the link or without one. The form starts
// the join; the pending view counts the vouches, shares the request link
// and confirms a school e-mail's code; the closed view offers the
// application; the admitted view says the newcomer is in.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/repositories/referral_invite/referral_invite_repository.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
class Label;
class Stack;
}  // namespace Gtk

namespace platform {
class Clock;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

// The roles the form offers, in order.
const std::vector<std::string>& joinRoles();
// The NPI field shows for these roles, and only their NPI is sent.
bool joinRoleTakesNpi(const std::string& role);
// The request link on `appBaseUrl`: "/join/vouch?t=" and the token, encoded.
std::string vouchRequestLink(const std::string& appBaseUrl, const std::string& requestToken);

class JoinPage : public Gtk::Box {
public:
    JoinPage(platform::ProviderContainer& container, std::optional<std::string> referralCode,
             const platform::Clock* clock = nullptr);
    ~JoinPage() override;

    // "form", "pending", "closed" or "admitted".
    std::string shownView() const;
    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<JoinStarted>& started() const { return started_; }
    const std::optional<JoinStatus>& status() const { return status_; }

    Gtk::Entry& emailField() { return *email_; }
    Gtk::Entry& firstNameField() { return *firstName_; }
    Gtk::Entry& lastNameField() { return *lastName_; }
    Gtk::Entry& stateField() { return *state_; }
    Gtk::Entry& npiField() { return *npi_; }
    Gtk::Entry& codeField() { return *code_; }
    void chooseRole(const std::string& role);
    const std::string& role() const { return role_; }

    void start();
    void refresh();
    void confirmCode();
    void shareLink();
    void apply();

private:
    std::shared_ptr<ReferralInviteRepository> repo() const;
    void check();
    template <class Action>
    void run(Action action);
    void render();

    platform::ProviderContainer& container_;
    std::string referralCode_;
    const platform::Clock* clock_;
    platform::WidgetLifetime lifetime_;
    std::string role_ = "dentist";
    bool busy_ = false;
    bool closed_ = false;
    std::optional<std::string> error_;
    std::optional<JoinStarted> started_;
    std::optional<JoinStatus> status_;

    Gtk::Stack* views_ = nullptr;
    Gtk::Label* intro_ = nullptr;
    Gtk::Label* formError_ = nullptr;
    Gtk::Button* continue_ = nullptr;
    Gtk::Label* count_ = nullptr;
    Gtk::Box* codeBlock_ = nullptr;
    Gtk::Label* pendingError_ = nullptr;
    Gtk::Button* share_ = nullptr;
    Gtk::Button* check_ = nullptr;
    Gtk::Button* confirm_ = nullptr;
    Gtk::Entry* email_ = nullptr;
    Gtk::Entry* firstName_ = nullptr;
    Gtk::Entry* lastName_ = nullptr;
    Gtk::Entry* state_ = nullptr;
    Gtk::Entry* npi_ = nullptr;
    Gtk::Entry* code_ = nullptr;
    Gtk::Box* npiBlock_ = nullptr;
    Gtk::ComboBoxText* roles_ = nullptr;
};

}  // namespace quorvane
