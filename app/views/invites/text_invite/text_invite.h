#pragma once
// Text-message invitations: a short personal note with the invitation link,
// handed as an "sms:" address to whatever the desktop opens for it (nothing
// is sent by the app itself), and the copy-link fallback. Two controls: the
// panel of two full-width buttons with its explanation, and the compact
// button of a row of a space's invitations.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <optional>
#include <string>

#include "app/repositories/invite/invite_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Label;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The recipient of one text invitation.
struct TextInviteTarget {
    std::string inviteId;  // empty when unknown
    std::optional<std::string> phone;
    std::optional<std::string> firstName;
    std::optional<std::string> email;
    std::optional<std::string> spaceName;

    // The phone in E.164 form, none when it is no number.
    std::optional<std::string> phoneE164() const;
    // The phone and first name from the invitation's metadata, when text.
    static TextInviteTarget fromInvite(const InviteModel& invite, std::optional<std::string> spaceName);
    bool operator==(const TextInviteTarget&) const = default;
};

struct TextInvite {
    // The web app's address, its trailing slashes gone, "/invite/" and the id
    // encoded as a URI component.
    static std::string inviteLink(const std::string& inviteId);
    static std::string inviteLink(const std::string& appBaseUrl, const std::string& inviteId);
    static std::string messageBody(const std::optional<std::string>& recipientFirstName,
                                   const std::optional<std::string>& inviterFirstName, const std::string& link,
                                   const std::optional<std::string>& spaceName);
    static std::string smsUri(const std::string& body, const std::optional<std::string>& phone);
};

// The signed-in member's first name for the note: the preferred one, else the first.
extern const platform::Provider<std::optional<std::string>> textInviteInviterFirstNameProvider;

// Opens the note in the messaging app; false when that failed, and then,
// while `context` is shown, the snackbar that offers copying instead.
platform::Future<bool> launchTextInvite(Gtk::Widget& context, std::optional<std::string> inviterFirstName,
                                        TextInviteTarget target);
// Copies the link; on success, while `context` is shown, "Invite link copied".
platform::Future<bool> copyInviteLink(Gtk::Widget& context, std::string inviteId);

class TextInvitePanel : public Gtk::Box {
public:
    TextInvitePanel(platform::ProviderContainer& container, TextInviteTarget target);
    ~TextInvitePanel() override;

    static std::string explainer(const std::optional<std::string>& email, const std::optional<std::string>& phoneDisplay);

    Gtk::Button& textButton() { return *text_; }
    Gtk::Button& copyButton() { return *copy_; }

private:
    platform::ProviderContainer& container_;
    TextInviteTarget target_;
    Gtk::Button* text_ = nullptr;
    Gtk::Button* copy_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The text button of an invitation's row: an icon alone when compact.
class TextInviteRowButton : public Gtk::Button {
public:
    TextInviteRowButton(platform::ProviderContainer& container, const InviteModel& invite,
                        std::optional<std::string> spaceName, bool compact);
    ~TextInviteRowButton() override;
    const TextInviteTarget& target() const { return target_; }

protected:
    void on_clicked() override;

private:
    platform::ProviderContainer& container_;
    TextInviteTarget target_;
};

}  // namespace quorvane
