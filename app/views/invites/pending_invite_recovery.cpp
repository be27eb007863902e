#include "app/views/invites/pending_invite_recovery.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/utils/unicode_text.h"
#include "app/views/invites/invite_screen_support.h"
#include "app/views/invites/invites_list_page.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/kept_background_box.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/prefs/preferences.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

std::string recoveryBannerLine(const InviteModel& invite) {
    std::string place = text::trim(invite.contextName.value_or(""));
    if (place.empty()) place = "a space";
    const std::string inviter = text::trim(invite.inviterName.value_or(""));
    if (!inviter.empty()) return inviter + " invited you to " + place + ".";
    return "You have an invitation to " + place + ".";
}

std::optional<InviteModel> recoveryOffer(const std::vector<InviteModel>& waiting, const std::set<std::string>& dismissed,
                                         const platform::Clock& clock) {
    for (const auto& invite : waiting)
        if (invite.isActionable(clock) && invite.id && !dismissed.count(*invite.id)) return invite;
    return std::nullopt;
}

std::string PendingInviteRecovery::dismissalKey(const std::string& memberId, const std::string& inviteId) {
    return "pendingInviteDismissed:" + memberId + ":" + inviteId;
}

PendingInviteRecovery::PendingInviteRecovery(platform::ProviderContainer& container, Gtk::Widget& child,
                                             platform::Router* router, const platform::Clock& clock)
    : container_(container), router_(router), child_(child), clock_(clock) {
    set_name("pending-invite-recovery");
    add(child);
    // It stands over the page as it scrolls: its shadow is blurred once.
    bannerSlot_ = Gtk::make_managed<KeptBackgroundBox>(Gtk::ORIENTATION_HORIZONTAL, 12);
    bannerSlot_->set_name("pending-invite-banner");
    bannerSlot_->get_style_context()->add_class("pending-invite-banner");
    bannerSlot_->set_halign(Gtk::ALIGN_CENTER);
    bannerSlot_->set_valign(Gtk::ALIGN_START);
    bannerSlot_->pack_start(*Gtk::make_managed<MIcon>("mail_outline", 24), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* heading = Gtk::make_managed<Gtk::Label>("You have a pending invitation");
    heading->set_xalign(0);
    heading->set_line_wrap(true);
    heading->get_style_context()->add_class("pending-invite-title");
    texts->pack_start(*heading, Gtk::PACK_SHRINK);
    line_ = Gtk::make_managed<Gtk::Label>();
    line_->set_name("pending-invite-line");
    line_->set_xalign(0);
    line_->set_line_wrap(true);
    line_->set_max_width_chars(56);
    line_->set_width_chars(12);
    texts->pack_start(*line_, Gtk::PACK_SHRINK);
    bannerSlot_->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    notNow_ = Gtk::make_managed<Gtk::Button>("Not now");
    notNow_->set_name("pending-invite-not-now");
    notNow_->set_relief(Gtk::RELIEF_NONE);
    notNow_->set_valign(Gtk::ALIGN_CENTER);
    notNow_->signal_clicked().connect([this] { dismiss(); });
    bannerSlot_->pack_start(*notNow_, Gtk::PACK_SHRINK);
    accept_ = Gtk::make_managed<Gtk::Button>();
    accept_->set_name("pending-invite-accept");
    accept_->get_style_context()->add_class("suggested-action");
    accept_->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*accept_, "Accept");
    accept_->signal_clicked().connect([this] { accept(); });
    bannerSlot_->pack_start(*accept_, Gtk::PACK_SHRINK);
    add_overlay(*bannerSlot_);
    // At most 640 wide, and never wider than the window less its margins.
    signal_get_child_position().connect(
        [this](Gtk::Widget* widget, Gdk::Rectangle& where) {
            if (widget != bannerSlot_) return false;
            const int room = std::max(0, get_allocated_width() - 24);
            int minimum = 0, natural = 0;
            bannerSlot_->get_preferred_width(minimum, natural);
            const int width = std::max(std::min({640, natural, room}), std::min(minimum, room));
            int minHeight = 0, naturalHeight = 0;
            bannerSlot_->get_preferred_height_for_width(width, minHeight, naturalHeight);
            where.set_x((get_allocated_width() - width) / 2);
            where.set_y(12);
            where.set_width(width);
            where.set_height(naturalHeight);
            return true;
        },
        false);
    set_overlay_pass_through(*bannerSlot_, false);
    // The banner's buttons come before the page in the tab order.
    std::vector<Gtk::Widget*> chain{bannerSlot_, &child};
    set_focus_chain(chain);
    show_all();
    bannerSlot_->hide();
    bannerSlot_->set_no_show_all(true);

    auto alive = lifetime_.token();
    auto onChange = [this, alive](const auto*, const auto&) {
        if (alive) scheduleRender();
    };
    watchWaiting_ = platform::listen(container_, pendingInviteRecoveryProvider, onChange);
    watchUser_ = platform::listen(container_, currentUserProvider, onChange);
    render();
}

PendingInviteRecovery::~PendingInviteRecovery() {
    watchWaiting_.close();
    watchUser_.close();
    lifetime_.end();
}

Gtk::Widget* PendingInviteRecovery::banner() const { return bannerSlot_->get_visible() ? bannerSlot_ : nullptr; }

std::optional<std::string> PendingInviteRecovery::memberId() const { return inviteScreenMemberId(container_); }

void PendingInviteRecovery::scheduleRender() {
    if (renderQueued_) return;
    renderQueued_ = true;
    auto alive = lifetime_.token();
    platform::EventLoop::current().post([this, alive] {
        if (!alive) return;
        renderQueued_ = false;
        render();
    });
}

void PendingInviteRecovery::render() {
    const auto member = memberId();
    if (!member) return hideBanner();
    const auto value = platform::read(container_, pendingInviteRecoveryProvider);
    const auto* waiting = value.valueOrNull();
    if (!waiting || value.isLoading() || value.hasError()) return hideBanner();
    std::vector<InviteModel> actionable;
    for (const auto& invite : *waiting)
        if (invite.isActionable(clock_)) actionable.push_back(invite);
    auto alive = lifetime_.token();
    if (owner_ != member) {
        hideBanner();
        platform::EventLoop::current().post([this, alive, m = *member, actionable] {
            if (alive) startSession(m, actionable);
        });
        return;
    }
    std::vector<InviteModel> unread;
    for (const auto& invite : actionable)
        if (invite.id && !read_.count(*invite.id)) unread.push_back(invite);
    if (!unread.empty()) {
        hideBanner();
        platform::EventLoop::current().post([this, alive, m = *member, unread] {
            if (alive) loadDismissals(m, unread);
        });
        return;
    }
    auto offer = recoveryOffer(actionable, dismissed_, clock_);
    if (!offer) return hideBanner();
    showBanner(*offer);
}

void PendingInviteRecovery::startSession(const std::string& member, const std::vector<InviteModel>& invites) {
    if (memberId() != member) return;
    if (owner_ != member) {
        owner_ = member;
        dismissed_.clear();
        read_.clear();
        loadDismissals(member, invites);
    }
}

void PendingInviteRecovery::loadDismissals(const std::string& member, const std::vector<InviteModel>& invites) {
    if (memberId() != member) return;
    std::shared_ptr<platform::Preferences> prefs;
    platform::bestEffort("the preferences", [&] { prefs = platform::read(container_, sharedPreferencesProvider); });
    std::set<std::string> dismissed;
    for (const auto& invite : invites) {
        if (!invite.id) continue;
        if (prefs && prefs->getBool(dismissalKey(member, *invite.id)).value_or(false)) dismissed.insert(*invite.id);
    }
    if (owner_ != member) return;
    dismissed_.insert(dismissed.begin(), dismissed.end());
    for (const auto& invite : invites)
        if (invite.id) read_.insert(*invite.id);
    render();
}

void PendingInviteRecovery::showBanner(const InviteModel& invite) {
    offered_ = invite;
    line_->set_text(recoveryBannerLine(invite));
    a11y::setDescription(*bannerSlot_, line_->get_text());
    if (accept_->get_child()) accept_->remove();
    if (accepting_) {
        auto* ring = Gtk::make_managed<Gtk::Spinner>();
        ring->set_size_request(16, 16);
        ring->start();
        accept_->add(*ring);
    } else {
        accept_->add(*Gtk::make_managed<Gtk::Label>("Accept"));
    }
    accept_->show_all();
    accept_->set_sensitive(!accepting_);
    notNow_->set_sensitive(!accepting_);
    bannerSlot_->set_no_show_all(false);
    bannerSlot_->show_all();
}

void PendingInviteRecovery::hideBanner() {
    offered_.reset();
    bannerSlot_->hide();
}

void PendingInviteRecovery::dismiss() {
    const auto member = memberId();
    if (!offered_ || !offered_->id || !member) return;
    const std::string id = *offered_->id;
    // Without preferences the dismissal lasts as long as this state.
    platform::bestEffort("the invitation's dismissal", [&] {
        if (auto prefs = platform::read(container_, sharedPreferencesProvider))
            prefs->setBool(dismissalKey(*member, id), true).ignore();
    });
    if (memberId() != member) return;
    dismissed_.insert(id);
    render();
}

void PendingInviteRecovery::accept() {
    if (accepting_ || !offered_ || !offered_->id) return;
    const auto member = memberId();
    accepting_ = true;
    showBanner(*offered_);
    [](PendingInviteRecovery* self, platform::WidgetLifetime::Token alive, InviteModel invite,
       std::optional<std::string> member) -> platform::Future<void> {
        bool ok = false;
        try {
            auto accepting = platform::read(self->container_, inviteRepositoryProvider)->acceptRegisterInvite(*invite.id);
            ok = co_await std::move(accepting);
        } catch (...) {
            ok = false;
        }
        if (!alive) co_return;
        self->accepting_ = false;
        if (self->memberId() != member) {
            self->render();
            co_return;
        }
        if (ok) {
            refreshAfterInviteAcceptance(self->container_, member);
            self->render();
            const std::string to = spaceLocationOfInvite(invite).value_or("/invites");
            platform::Router* router = self->router_ ? self->router_ : platform::routerOf(self->child_);
            if (router) router->go(to);
            co_return;
        }
        self->render();
        showInviteSnackbar(*self, kInviteAcceptFailedText);
    }(this, lifetime_.token(), *offered_, member)
        .ignore();
}

}  // namespace quorvane
