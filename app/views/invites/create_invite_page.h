#pragma once
// A new invitation by e-mail address at "/invites/create": open, where the
// member picks the type and the organization, or scoped to one place given
// by the route, where each sent invitation offers to invite another. What
// was typed stays on a failure.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/repositories/invite/invite_model.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
class Label;
class TextView;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The roles offered for a type, as wire values, in order.
std::vector<std::string> createInviteRoles(const std::optional<InviteContextType>& type, bool scoped);
// The role preselected in scoped mode.
std::optional<std::string> createInviteDefaultRole(const std::optional<InviteContextType>& type);
// The invitation a send makes of the form.
InviteModel createInviteFrom(const std::string& email, const std::string& message,
                             const std::optional<InviteContextType>& type, const std::optional<std::string>& contextId,
                             const std::optional<std::string>& role);
// A context id from a location is taken only when it cannot steer a path.
std::optional<std::string> createInviteContextId(const std::optional<std::string>& fromRoute);

class CreateInvitePage : public Gtk::Box {
public:
    CreateInvitePage(platform::ProviderContainer& container, std::optional<InviteContextType> contextType,
                     std::optional<std::string> contextId);
    ~CreateInvitePage() override;

    bool scoped() const { return scoped_; }
    bool submitting() const { return submitting_; }
    const std::optional<std::string>& sentTo() const { return sentTo_; }
    const std::optional<InviteContextType>& selectedType() const { return type_; }
    const std::optional<std::string>& selectedContextId() const { return contextId_; }
    const std::optional<std::string>& selectedRole() const { return role_; }
    const std::optional<std::string>& messageError() const { return messageError_; }
    const std::optional<std::string>& emailError() const { return emailError_; }

    void selectType(std::optional<InviteContextType> type);
    void selectRole(std::optional<std::string> role);
    void selectContext(std::optional<std::string> id);
    void submit();
    void inviteAnother();

    Gtk::Entry& email() { return *email_; }
    Gtk::TextView& message() { return *message_; }
    Gtk::Button* sendButton() const { return send_; }

private:
    void render();
    void snackbar(const std::string& text);

    platform::ProviderContainer& container_;
    bool scoped_ = false;
    std::optional<InviteContextType> type_;
    std::optional<std::string> contextId_;
    std::optional<std::string> role_;
    bool submitting_ = false;
    std::optional<std::string> sentTo_;
    std::optional<std::string> messageError_;
    std::optional<std::string> emailError_;

    Gtk::Box* body_ = nullptr;
    Gtk::Box* form_ = nullptr;
    Gtk::Box* emailErrorSlot_ = nullptr;
    Gtk::Box* choiceSlot_ = nullptr;
    Gtk::Box* messageErrorSlot_ = nullptr;
    Gtk::Box* sendSlot_ = nullptr;
    Gtk::Box* sentSlot_ = nullptr;
    Gtk::Entry* email_ = nullptr;
    Gtk::TextView* message_ = nullptr;
    Gtk::Button* send_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
