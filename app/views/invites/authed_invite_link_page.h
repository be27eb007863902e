#pragma once
// An invitation link opened while signed in ("/invite/<id>"): the
// invitation is looked up and either accepted, when it was sent to the
// member's own address, or explained as a link for a new account, with a
// way to sign out and continue there.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "app/repositories/invite/invite_model.h"
#include "platform/async/lifetime.h"
#include "platform/time/clock.h"

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Open, for the member's address in any capitals, and not settled anywhere.
bool inviteLinkIsForMember(const InviteModel& invite, const std::optional<std::string>& memberEmail,
                           const platform::Clock& clock = platform::Clock::system());
// "Invitation to Perio Club, from Ben." and the shorter forms; none with
// nothing to say.
std::optional<std::string> inviteLinkContextLine(const std::optional<InviteModel>& invite);

class AuthedInviteLinkPage : public Gtk::Box {
public:
    struct Params {
        std::string inviteId;
        // Signs out with the app's question; `done` runs once signed out.
        std::function<void(Gtk::Widget& context, std::function<void()> done)> signOut;
        // Opens the invitation on the signed-out router.
        std::function<void(const std::string& location)> resumeSignedOut;
        const platform::Clock* clock = nullptr;
    };
    AuthedInviteLinkPage(platform::ProviderContainer& container, Params params);
    ~AuthedInviteLinkPage() override;

    // "loading", "failed" or "loaded".
    std::string shownState() const;
    const std::optional<InviteModel>& invite() const { return invite_; }
    bool accepting() const { return accepting_; }

    void load();
    void accept();
    void signOutAndContinue();

    Gtk::Button* primaryButton() const { return primary_; }
    Gtk::Button* homeButton() const { return home_; }

private:
    void render();
    std::optional<std::string> memberId() const;
    std::optional<std::string> memberEmail() const;
    void go(const std::string& location);

    platform::ProviderContainer& container_;
    Params params_;
    const platform::Clock& clock_;
    std::optional<InviteModel> invite_;
    bool loading_ = true;
    bool failed_ = false;
    bool accepting_ = false;

    Gtk::Box* body_ = nullptr;
    Gtk::Button* primary_ = nullptr;
    Gtk::Button* home_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
