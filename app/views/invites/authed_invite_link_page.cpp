#include "app/views/invites/authed_invite_link_page.h"

#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/invites.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/utils/unicode_text.h"
#include "app/views/invites/invite_screen_support.h"
#include "app/views/invites/invites_list_page.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

Gtk::Label* linkPageText(const std::string& text, const char* cssClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(48);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

Gtk::Button* linkPageButton(const std::string& label, const std::string& icon, bool busy, const char* name,
                            bool filled) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(name);
    if (filled)
        b->get_style_context()->add_class("suggested-action");
    else
        b->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    if (busy) {
        auto* ring = Gtk::make_managed<Gtk::Spinner>();
        ring->set_size_request(16, 16);
        ring->start();
        row->pack_start(*ring, Gtk::PACK_SHRINK);
    } else if (!icon.empty()) {
        row->pack_start(*Gtk::make_managed<MIcon>(icon, 18), Gtk::PACK_SHRINK);
    }
    row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    b->add(*row);
    a11y::setName(*b, label);
    return b;
}

std::string lowerTrimmed(const std::optional<std::string>& text) {
    return Glib::ustring(text::trim(text.value_or(""))).lowercase().raw();
}

}  // namespace

bool inviteLinkIsForMember(const InviteModel& invite, const std::optional<std::string>& memberEmail,
                           const platform::Clock& clock) {
    if (invite.status == InviteStatus::accepted || invite.accepted) return false;
    if (!invite.isActionable(clock)) return false;
    if (invite.inviteStatus && *invite.inviteStatus != "pending") return false;
    const std::string address = lowerTrimmed(invite.email);
    return !address.empty() && address == lowerTrimmed(memberEmail);
}

std::optional<std::string> inviteLinkContextLine(const std::optional<InviteModel>& invite) {
    if (!invite) return std::nullopt;
    const std::string place = text::trim(invite->contextName.value_or(""));
    const std::string inviter = text::trim(invite->inviterName.value_or(""));
    const std::string address = text::trim(invite->email.value_or(""));
    if (!place.empty() && !inviter.empty()) return "Invitation to " + place + ", from " + inviter + ".";
    if (!place.empty()) return "Invitation to " + place + ".";
    if (!inviter.empty()) return "Invitation from " + inviter + ".";
    if (!address.empty()) return "This invitation was sent to " + address + ".";
    return std::nullopt;
}

AuthedInviteLinkPage::AuthedInviteLinkPage(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      params_(std::move(params)),
      clock_(params_.clock ? *params_.clock : platform::Clock::system()) {
    set_name("authed-invite-link-page");
    pack_start(*Gtk::make_managed<PageBar>("Invitation", PageBar::backOr(*this, "/")), Gtk::PACK_SHRINK);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body_->set_name("authed-invite-link-body");
    body_->set_margin_top(48);
    body_->set_margin_bottom(24);
    body_->set_margin_start(24);
    body_->set_margin_end(24);
    body_->set_valign(Gtk::ALIGN_CENTER);
    scrolled->add(*Gtk::make_managed<MPageWidth>(480, body_));
    pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    load();
}

AuthedInviteLinkPage::~AuthedInviteLinkPage() { lifetime_.end(); }

std::string AuthedInviteLinkPage::shownState() const {
    if (loading_) return "loading";
    return failed_ ? "failed" : "loaded";
}

std::optional<std::string> AuthedInviteLinkPage::memberId() const { return inviteScreenMemberId(container_); }

std::optional<std::string> AuthedInviteLinkPage::memberEmail() const {
    const auto member = platform::read(container_, currentUserProvider);
    return member ? member->email : std::nullopt;
}

void AuthedInviteLinkPage::go(const std::string& location) {
    if (platform::Router* router = platform::routerOf(*this)) router->go(location);
}

void AuthedInviteLinkPage::load() {
    if (!(loading_ && !failed_) || !body_->get_children().empty()) {
        loading_ = true;
        failed_ = false;
    }
    render();
    [](AuthedInviteLinkPage* self, platform::WidgetLifetime::Token alive) -> platform::Future<void> {
        std::optional<InviteModel> found;
        try {
            auto looking = platform::read(self->container_, inviteRepositoryProvider)->getRegisterInvite(self->params_.inviteId);
            found = co_await std::move(looking);
        } catch (...) {
            found.reset();
        }
        if (!alive) co_return;
        self->loading_ = false;
        if (found) {
            self->invite_ = std::move(found);
            self->failed_ = false;
        } else {
            self->failed_ = true;
        }
        self->render();
    }(this, lifetime_.token())
        .ignore();
}

void AuthedInviteLinkPage::render() {
    for (Gtk::Widget* child : body_->get_children()) platform::discardChild(*body_, *child);
    primary_ = nullptr;
    home_ = nullptr;
    auto alive = lifetime_.token();
    if (loading_) {
        auto* ring = Gtk::make_managed<Gtk::Spinner>();
        ring->set_name("authed-invite-link-loading");
        ring->set_size_request(32, 32);
        ring->start();
        a11y::setName(*ring, "Loading invitation");
        body_->pack_start(*ring, Gtk::PACK_SHRINK);
        body_->show_all();
        return;
    }
    if (failed_) {
        body_->pack_start(*Gtk::make_managed<MIcon>("wifi_off", 48), Gtk::PACK_SHRINK);
        body_->pack_start(*linkPageText("Couldn't check this invitation", "invite-link-title"), Gtk::PACK_SHRINK);
        body_->pack_start(*linkPageText("We could not reach the server to look this invitation up. Check your "
                                        "connection and try again.",
                                        "invite-link-text"),
                          Gtk::PACK_SHRINK);
        primary_ = linkPageButton("Retry", "refresh", false, "authed-invite-link-retry", true);
        primary_->signal_clicked().connect([this, alive] {
            if (alive) load();
        });
        body_->pack_start(*primary_, Gtk::PACK_SHRINK);
        home_ = linkPageButton("Back to home", "", false, "authed-invite-link-home", false);
        home_->signal_clicked().connect([this, alive] {
            if (alive) go("/");
        });
        body_->pack_start(*home_, Gtk::PACK_SHRINK);
        body_->show_all();
        return;
    }
    const bool mine = invite_ && inviteLinkIsForMember(*invite_, memberEmail(), clock_);
    const bool busy = accepting_;
    body_->pack_start(*Gtk::make_managed<MIcon>(mine ? "mark_email_read" : "account_circle", 48), Gtk::PACK_SHRINK);
    auto* title = linkPageText(mine ? "Accept this invitation?" : "You're already signed in", "invite-link-title");
    title->set_name("authed-invite-link-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    body_->pack_start(*title, Gtk::PACK_SHRINK);
    body_->pack_start(
        *linkPageText(mine ? "This invitation was sent to " + invite_->email.value_or("") +
                                 ", the account you're signed in with."
                           : "This invitation link is for creating a new account. You're currently signed in.",
                      "invite-link-text"),
        Gtk::PACK_SHRINK);
    if (auto line = inviteLinkContextLine(invite_)) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        box->set_name("authed-invite-link-context");
        box->get_style_context()->add_class("invite-link-context");
        box->pack_start(*Gtk::make_managed<MIcon>("mail_outline", 18), Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(*line);
        text->set_line_wrap(true);
        text->set_xalign(0);
        box->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        body_->pack_start(*box, Gtk::PACK_SHRINK);
    }
    if (mine) {
        primary_ = linkPageButton("Accept invite", "check", accepting_, "authed-invite-link-accept", true);
        primary_->signal_clicked().connect([this, alive] {
            if (alive) accept();
        });
    } else {
        primary_ = linkPageButton("Sign out to accept invitation", "logout", false, "authed-invite-link-sign-out",
                                  true);
        primary_->signal_clicked().connect([this, alive] {
            if (alive) signOutAndContinue();
        });
    }
    primary_->set_sensitive(!busy);
    body_->pack_start(*primary_, Gtk::PACK_SHRINK);
    home_ = linkPageButton("Back to home", "", false, "authed-invite-link-home", false);
    home_->set_sensitive(!busy);
    home_->signal_clicked().connect([this, alive] {
        if (alive) go("/");
    });
    body_->pack_start(*home_, Gtk::PACK_SHRINK);
    body_->show_all();
}

void AuthedInviteLinkPage::accept() {
    if (accepting_) return;
    const auto member = memberId();
    accepting_ = true;
    render();
    [](AuthedInviteLinkPage* self, platform::WidgetLifetime::Token alive,
       std::optional<std::string> member) -> platform::Future<void> {
        bool ok = false;
        try {
            auto accepting =
                platform::read(self->container_, inviteRepositoryProvider)->acceptRegisterInvite(self->params_.inviteId);
            ok = co_await std::move(accepting);
        } catch (...) {
            ok = false;
        }
        if (!alive) co_return;
        if (self->memberId() != member) {
            self->accepting_ = false;
            self->render();
            co_return;
        }
        if (ok) {
            refreshAfterInviteAcceptance(self->container_, member);
            // Accepting stays set while the page is replaced.
            std::optional<std::string> space = self->invite_ ? spaceLocationOfInvite(*self->invite_) : std::nullopt;
            self->go(space.value_or("/invites"));
            co_return;
        }
        self->accepting_ = false;
        self->render();
        showInviteSnackbar(*self, kInviteAcceptFailedText);
    }(this, lifetime_.token(), member)
        .ignore();
}

void AuthedInviteLinkPage::signOutAndContinue() {
    if (accepting_ || !params_.signOut) return;
    // The app's sign-out asks first when unsent work would be lost; the
    // invitation opens signed out only once the member has signed out.
    auto resume = params_.resumeSignedOut;
    AuthedInviteLinkPageRoute route;
    route.inviteId = params_.inviteId;
    const std::string location = route.location();
    params_.signOut(*this, [resume, location] {
        if (resume) resume(location);
    });
}

}  // namespace quorvane
