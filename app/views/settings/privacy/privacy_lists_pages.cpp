#include "app/views/settings/privacy/privacy_lists_pages.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/settings/blocked_members.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/settings/privacy/privacy_row_rebuild.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/route.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/time/date_format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

// The shared frame: the bar with its way back, and a centred body.
Gtk::Box* listsFrame(Gtk::Box& page, const std::string& title) {
    page.pack_start(*Gtk::make_managed<PageBar>(title, PageBar::backOr(page, "/settings/privacy")), Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    body->set_margin_start(16);
    body->set_margin_end(16);
    body->set_margin_top(8);
    body->set_margin_bottom(24);
    // Held at the top: the width cap centres a short body otherwise.
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    top->pack_start(*Gtk::make_managed<MPageWidth>(760, body), Gtk::PACK_SHRINK);
    scroller->add(*top);
    page.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    return body;
}

// The first load's spinner or the failure row; false when the list shows.
template <class T>
bool listsStateOnly(Gtk::Box& body, const platform::AsyncValue<T>& v, const std::string& failure,
                    std::function<void()> retry) {
    if (v.hasValue() && !v.hasError()) return false;
    if (v.isLoading() && !v.hasError()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_margin_top(48);
        spinner->start();
        a11y::setName(*spinner, "Loading");
        body.pack_start(*spinner, Gtk::PACK_SHRINK);
        return true;
    }
    auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
        .icon = "error_outline", .label = failure, .subtitle = std::string("Tap to try again"), .onTap = std::move(retry)});
    row->set_name("privacy-list-failed");
    body.pack_start(*Gtk::make_managed<MGroupedSection>(std::nullopt, std::vector<Gtk::Widget*>{row}), Gtk::PACK_SHRINK);
    return true;
}

Gtk::Widget* listsTextButton(const std::string& label, const std::string& key, const std::string& name, bool enabled,
                             std::function<void()> pressed) {
    auto* button = Gtk::make_managed<MButton>(
        MButton::Params{.label = label, .onPressed = std::move(pressed), .variant = MButtonVariant::tertiary, .key = key});
    a11y::setName(*button, name);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->set_sensitive(enabled);
    return button;
}

}  // namespace

std::string sessionDeviceLabel(const std::string& deviceClass) {
    if (deviceClass == "ios") return "iPhone or iPad";
    if (deviceClass == "android") return "Android";
    if (deviceClass == "web") return "Web browser";
    if (deviceClass == "desktop") return "Desktop app";
    return "Other device";
}

std::string sessionDeviceIcon(const std::string& deviceClass) {
    if (deviceClass == "ios" || deviceClass == "android") return "smartphone";
    if (deviceClass == "web") return "language";
    if (deviceClass == "desktop") return "computer";
    return "devices";
}

std::string sessionTimeText(const std::optional<std::chrono::system_clock::time_point>& at, const platform::DateTime& now) {
    if (!at) return "unknown";
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at->time_since_epoch()).count();
    const platform::DateTime local = platform::DateTime::fromMicrosecondsSinceEpoch(us, true).toLocal();
    const auto elapsed = std::chrono::duration_cast<std::chrono::hours>(
        std::chrono::microseconds(now.microsecondsSinceEpoch() - local.microsecondsSinceEpoch()));
    if (elapsed.count() < 1) return "in the last hour";
    if (elapsed.count() < 24) return "today";
    if (elapsed.count() < 48) return "yesterday";
    return platform::formatDateSkeleton(local, "yMMMd");
}

// ---------------------------------------------------------------- sessions

ActiveSessionsPage::ActiveSessionsPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("privacy.sessions");
    body_ = listsFrame(*this, "Active sessions");
    show_all();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, activeSessionsProvider,
                                     [this, alive](const platform::AsyncValue<std::vector<ActiveSession>>&) {
                                         if (alive) render();
                                     });
    render();
}

ActiveSessionsPage::~ActiveSessionsPage() { lifetime_.end(); }

void ActiveSessionsPage::render() {
    privacyDestroyChildren(*body_);
    const auto& v = platform::read(container_, activeSessionsProvider);
    if (listsStateOnly(*body_, v, "Couldn't load your sessions",
                       [this] { container_.invalidate(activeSessionsProvider.def()); })) {
        body_->show_all();
        return;
    }
    const std::vector<ActiveSession>& sessions = *v.valueOrNull();
    const platform::DateTime now = platform::Clock::system().now();
    std::vector<Gtk::Widget*> rows;
    bool others = false;
    for (const ActiveSession& s : sessions) {
        others = others || !s.current;
        const std::string device = sessionDeviceLabel(s.deviceClass);
        MGroupedRow::Params p{.icon = sessionDeviceIcon(s.deviceClass),
                              .label = device + (s.current ? " (this device)" : ""),
                              .subtitle = "Last active " + sessionTimeText(s.lastUsedAt, now) + ". Signed in " +
                                          sessionTimeText(s.createdAt, now) + ".",
                              .tone = MIconTileTone::neutral};
        if (!s.current)
            p.trailing = listsTextButton("Sign out", "session-revoke-" + s.id, "Sign out " + device,
                                         !running_.count(s.id), [this, s] { revoke(s).ignore(); });
        auto* row = Gtk::make_managed<MGroupedRow>(std::move(p));
        row->set_name("session-row-" + s.id);
        rows.push_back(row);
    }
    body_->pack_start(*Gtk::make_managed<MGroupedSection>(
                          std::string("Signed in"), rows,
                          std::string("Times are approximate. Apps you connected are listed under Connected apps.")),
                      Gtk::PACK_SHRINK);
    MGroupedRow::Params p{.icon = "logout",
                          .label = "Sign out of all other devices",
                          .subtitle = std::string(others ? "Keeps you signed in here" : "No other devices are signed in"),
                          .showChevron = false};
    if (busy_) {
        p.trailing = privacyRowSpinner("Signing out");
    }
    if (!busy_ && others) p.onTap = [this] { signOutOthers().ignore(); };
    auto* all = Gtk::make_managed<MGroupedRow>(std::move(p));
    all->set_name("sessions-sign-out-others");
    body_->pack_start(*Gtk::make_managed<MGroupedSection>(std::nullopt, std::vector<Gtk::Widget*>{all}), Gtk::PACK_SHRINK);
    body_->show_all();
}

platform::Future<bool> ActiveSessionsPage::confirm(std::string title, std::string text, std::string confirmLabel) {
    auto alive = lifetime_.token();
    platform::ConfirmationOptions ask;
    ask.title = std::move(title);
    ask.message = std::move(text);
    ask.confirmLabel = std::move(confirmLabel);
    ask.cancelLabel = "Cancel";
    auto asking = platform::showConfirmationDialog(*this, std::move(ask));
    const bool yes = co_await std::move(asking);
    co_return yes && alive;
}

platform::Future<void> ActiveSessionsPage::revoke(ActiveSession session) {
    if (running_.count(session.id)) co_return;
    auto alive = lifetime_.token();
    auto asking = confirm("Sign out this device?", sessionDeviceLabel(session.deviceClass) + " will need to sign in again.",
                          "Sign out");
    const bool yes = co_await std::move(asking);
    if (!yes || !alive || running_.count(session.id)) co_return;
    SentryService::instance().captureUIEvent("RevokeSessionPressed");
    running_.insert(session.id);
    render();
    bool ok = true;
    try {
        auto revoking = platform::read(container_, privacyControlsRepositoryProvider)->revokeSession(session.id);
        co_await std::move(revoking);
    } catch (...) {
        ok = false;
    }
    if (!alive) co_return;
    running_.erase(session.id);
    WidgetSnackBarContext snack(*this);
    if (ok) {
        container_.invalidate(activeSessionsProvider.def());
        SnackBarMessenger::showSuccess(snack, "Signed out.");
    } else {
        SnackBarMessenger::showError(snack, "Couldn't sign that device out.");
    }
    render();
}

platform::Future<void> ActiveSessionsPage::signOutOthers() {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    auto asking = confirm("Sign out of all other devices?",
                          "Every other phone, tablet and browser signed in to your account is signed out. This device "
                          "stays signed in. Connected apps are not affected.",
                          "Sign out others");
    const bool yes = co_await std::move(asking);
    if (!yes || !alive || busy_) co_return;
    SentryService::instance().captureUIEvent("SignOutOtherDevicesPressed");
    busy_ = true;
    render();
    bool ok = true;
    try {
        auto signingOut = platform::read(container_, privacyControlsRepositoryProvider)->signOutOtherDevices();
        co_await std::move(signingOut);
    } catch (...) {
        ok = false;
    }
    if (!alive) co_return;
    busy_ = false;
    WidgetSnackBarContext snack(*this);
    if (ok) {
        container_.invalidate(activeSessionsProvider.def());
        SnackBarMessenger::showSuccess(snack, "Your other devices are signed out.");
    } else {
        SnackBarMessenger::showError(snack, "Couldn't sign out your other devices. Please try again.");
    }
    render();
}

// ---------------------------------------------------------------- blocked members

BlockedMembersPage::BlockedMembersPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("privacy.blocked");
    body_ = listsFrame(*this, "Blocked members");
    show_all();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, blockedMembersProvider,
                                     [this, alive](const platform::AsyncValue<std::vector<BlockedMember>>&) {
                                         if (alive) render();
                                     });
    render();
}

BlockedMembersPage::~BlockedMembersPage() { lifetime_.end(); }

void BlockedMembersPage::render() {
    privacyDestroyChildren(*body_);
    const auto& v = platform::read(container_, blockedMembersProvider);
    if (listsStateOnly(*body_, v, "Couldn't load your blocked members",
                       [this] { container_.invalidate(blockedMembersProvider.def()); })) {
        body_->show_all();
        return;
    }
    std::vector<Gtk::Widget*> rows;
    for (const BlockedMember& m : *v.valueOrNull()) {
        const std::string name = m.displayName();
        MGroupedRow::Params p{.icon = "person_outline", .label = name, .tone = MIconTileTone::neutral};
        if (m.handle && !m.handle->empty()) p.subtitle = "@" + *m.handle;
        p.trailing = listsTextButton("Unblock", "blocked-member-unblock-" + m.id, "Unblock " + name,
                                     !running_.count(m.id), [this, m] { unblock(m).ignore(); });
        auto* row = Gtk::make_managed<MGroupedRow>(std::move(p));
        row->set_name("blocked-member-" + m.id);
        rows.push_back(row);
    }
    if (rows.empty()) {
        auto* empty = Gtk::make_managed<MGroupedRow>(
            MGroupedRow::Params{.icon = "check", .label = "You haven't blocked anyone", .tone = MIconTileTone::neutral});
        empty->set_name("blocked-members-empty");
        rows.push_back(empty);
    }
    body_->pack_start(
        *Gtk::make_managed<MGroupedSection>(
            std::nullopt, rows, std::string("To block someone, open their profile and use the menu in the top corner.")),
        Gtk::PACK_SHRINK);
    body_->show_all();
}

platform::Future<void> BlockedMembersPage::unblock(BlockedMember member) {
    if (running_.count(member.id)) co_return;
    auto alive = lifetime_.token();
    SentryService::instance().captureUIEvent("UnblockMemberPressed");
    running_.insert(member.id);
    render();
    bool ok = true;
    try {
        auto unblocking = platform::read(container_, privacyControlsRepositoryProvider)->unblock(member.id);
        co_await std::move(unblocking);
    } catch (...) {
        ok = false;
    }
    if (!alive) co_return;
    running_.erase(member.id);
    WidgetSnackBarContext snack(*this);
    if (ok) {
        container_.invalidate(blockedMembersProvider.def());
        SnackBarMessenger::showSuccess(snack, member.displayName() + " is unblocked.");
    } else {
        SnackBarMessenger::showError(snack, "Couldn't unblock. Please try again.");
    }
    render();
}

Gtk::Widget* buildActiveSessionsPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<ActiveSessionsPage>(ctx.container());
}

Gtk::Widget* buildBlockedMembersPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<BlockedMembersPage>(ctx.container());
}

}  // namespace quorvane
