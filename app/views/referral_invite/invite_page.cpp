#include "app/views/referral_invite/invite_page.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/api/endpoints.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/referral_invite/referral_invite_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_avatar.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/share_link.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {
namespace {

Gtk::Label* inviteText(const std::string& text, const char* cssClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

std::string loadFailureText(const std::exception_ptr& error) {
    const auto* refusal = platform::errorAs<ReferralInviteException>(error);
    return referralErrorText(refusal ? refusal->code() : std::string());
}

// The scrolling column every referral page shows its body in.
Gtk::Box* referralColumn(Gtk::Box& page, const char* name) {
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name(name);
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_valign(Gtk::ALIGN_START);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->set_margin_bottom(16);
    auto* width = Gtk::make_managed<MPageWidth>(720, column);
    width->set_valign(Gtk::ALIGN_START);
    scrolled->add(*width);
    page.pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
    return column;
}

void clearColumn(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children())
        platform::discardChild(box, *child);
}

// Loading and failure look the same on both pages. False once loaded.
template <class T>
bool showUnloaded(Gtk::Box& body, const platform::AsyncValue<T>& value, std::string& state) {
    if (value.hasValue()) return false;
    if (value.hasError()) {
        state = "error";
        auto* text = inviteText(loadFailureText(value.error()));
        text->set_halign(Gtk::ALIGN_CENTER);
        text->set_name("referral-load-error");
        body.pack_start(*text, Gtk::PACK_SHRINK);
    } else {
        state = "loading";
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        a11y::setName(*spinner, "Loading");
        body.pack_start(*spinner, Gtk::PACK_SHRINK);
    }
    return true;
}

MCard* card(Gtk::Widget* child, std::function<void()> onTap = {}) {
    MCard::Params p;
    p.child = child;
    p.onTap = std::move(onTap);
    return Gtk::make_managed<MCard>(std::move(p));
}

}  // namespace

std::string referralBadgeLabel(const std::string& badge) {
    if (badge == "founding") return "Founding member";
    if (badge == "connector") return "Connector";
    if (badge == "ambassador") return "Ambassador";
    return badge;
}

std::string vouchStandingLine(const ReferralSummary& s) {
    if (!s.canVouch) return vouchBlockedText(s.vouchBlockedReason, s.vouchBlockedDays);
    std::string line =
        std::to_string(s.openVouches) + " of " + std::to_string(s.openVouchCap) + " open vouches";
    if (s.pendingInvites >= 1) line += " · " + std::to_string(s.pendingInvites) + " waiting on you";
    return line;
}

InvitePage::InvitePage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("invite-colleagues-page");
    pack_start(*Gtk::make_managed<PageBar>("Invite colleagues", PageBar::backOr(*this, "/settings")), Gtk::PACK_SHRINK);
    body_ = referralColumn(*this, "invite-page");
    cards_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body_->pack_start(*cards_, Gtk::PACK_SHRINK);
    nameBlock_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    nameBlock_->set_no_show_all(true);
    nameBlock_->pack_start(*inviteText("Show my name on the leaderboard", "join-subtitle"), Gtk::PACK_SHRINK);
    nameBlock_->pack_start(*inviteText("Display name", "join-label"), Gtk::PACK_SHRINK);
    name_ = Gtk::make_managed<Gtk::Entry>();
    name_->set_name("invite-name");
    name_->set_max_length(40);
    a11y::setName(*name_, "Display name");
    nameBlock_->pack_start(*name_, Gtk::PACK_SHRINK);
    nameBlock_->pack_start(*inviteText("Leave empty to appear as \"A member at your school or practice\", or not at "
                                       "all when that group is small.",
                                       "join-hint"),
                           Gtk::PACK_SHRINK);
    auto* save = Gtk::make_managed<Gtk::Button>("Save");
    save->set_name("invite-save-name");
    save->set_halign(Gtk::ALIGN_START);
    save->signal_clicked().connect(lifetime_.guard([this] { saveName(); }));
    nameBlock_->pack_start(*save, Gtk::PACK_SHRINK);
    body_->pack_start(*nameBlock_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    watch_ = platform::listen(container_, referralSummaryProvider, [this, alive](const auto*, const auto&) {
        if (alive) render();
    });
    show_all();
    render();
}

InvitePage::~InvitePage() {
    watch_.close();
    lifetime_.end();
}

void InvitePage::render() {
    clearColumn(*cards_);
    const auto value = platform::read(container_, referralSummaryProvider);
    if (showUnloaded(*cards_, value, state_)) {
        nameBlock_->set_no_show_all(true);
        nameBlock_->hide();
        cards_->show_all();
        return;
    }
    state_ = "summary";
    const ReferralSummary& s = *value.valueOrNull();
    link_ = s.inviteLink(Endpoints::appBaseUrl());
    if (!nameFilled_) {
        // Filled once: a reload keeps what was typed.
        nameFilled_ = true;
        name_->set_text(s.displayName.value_or(""));
    }
    nameBlock_->set_no_show_all(false);
    nameBlock_->show_all();
    auto alive = lifetime_.token();

    auto* linkBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    linkBox->pack_start(*inviteText("Your link", "join-subtitle"), Gtk::PACK_SHRINK);
    auto* link = inviteText(link_);
    link->set_name("invite-link");
    link->set_selectable(true);
    linkBox->pack_start(*link, Gtk::PACK_SHRINK);
    share_ = Gtk::make_managed<Gtk::Button>("Share your link");
    share_->set_name("invite-share");
    share_->get_style_context()->add_class("suggested-action");
    share_->signal_clicked().connect(lifetime_.guard([this] { shareLink(); }));
    linkBox->pack_start(*share_, Gtk::PACK_SHRINK);
    cards_->pack_start(*card(linkBox), Gtk::PACK_SHRINK);

    auto* activity = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    activity->pack_start(*inviteText(std::to_string(s.activatedInvites) + " colleagues active"), Gtk::PACK_SHRINK);
    activity->pack_start(*inviteText(std::to_string(s.sharedCases30d) + " cases shared in 30 days"),
                         Gtk::PACK_SHRINK);
    if (!s.badges.empty()) {
        auto* chips = Gtk::make_managed<Gtk::FlowBox>();
        chips->set_selection_mode(Gtk::SELECTION_NONE);
        chips->set_column_spacing(8);
        chips->set_row_spacing(8);
        for (const std::string& badge : s.badges) {
            auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            chip->set_name("badge-" + badge);
            chip->get_style_context()->add_class("m-chip");
            chip->pack_start(*Gtk::make_managed<MIcon>("workspace_premium", 18), Gtk::PACK_SHRINK);
            chip->pack_start(*Gtk::make_managed<Gtk::Label>(referralBadgeLabel(badge)), Gtk::PACK_SHRINK);
            chips->add(*chip);
        }
        activity->pack_start(*chips, Gtk::PACK_SHRINK);
    }
    cards_->pack_start(*card(activity), Gtk::PACK_SHRINK);

    const auto push = [this, alive](const char* location) {
        return [this, alive, location] {
            if (!alive) return;
            if (platform::Router* router = platform::routerOf(*this)) router->push(location).ignore();
        };
    };
    MListRow::Params vouch;
    vouch.title = "Vouch requests";
    vouch.subtitle = vouchStandingLine(s);
    vouch.showChevron = true;
    vouch.onTap = push("/referrals/vouch");
    auto* vouchRow = Gtk::make_managed<MListRow>(std::move(vouch));
    vouchRow->set_name("invite-vouch-requests");
    cards_->pack_start(*card(vouchRow), Gtk::PACK_SHRINK);
    MListRow::Params board;
    board.title = "Leaderboard";
    board.subtitle = "Activated invites and cases shared, last 30 days";
    board.showChevron = true;
    board.onTap = push("/referrals/leaderboard");
    auto* boardRow = Gtk::make_managed<MListRow>(std::move(board));
    boardRow->set_name("invite-leaderboard");
    cards_->pack_start(*card(boardRow), Gtk::PACK_SHRINK);

    cards_->show_all();
}

void InvitePage::shareLink() {
    if (link_.empty()) return;
    shareLinkWithFeedback(*this, link_, share_).ignore();
}

void InvitePage::saveName() {
    std::shared_ptr<ReferralInviteRepository> repository;
    try {
        repository = platform::read(container_, referralInviteRepositoryProvider);
    } catch (...) {
        platform::noteIgnoredFailure("leaderboard name repository", std::current_exception());
    }
    if (!repository || state_ != "summary") return;
    [](InvitePage* self, platform::WidgetLifetime::Token alive, std::shared_ptr<ReferralInviteRepository> r,
       platform::ProviderContainer* container, std::string name) -> platform::Future<void> {
        std::string message;
        bool saved = false;
        try {
            auto saving = r->setLeaderboardName(name);
            co_await std::move(saving);
            platform::invalidate(*container, referralSummaryProvider);
            platform::invalidate(*container, referralLeaderboardProvider);
            saved = true;
            message = platform::asciiTrim(name).empty() ? "You are hidden from the leaderboard by name." : "Saved.";
        } catch (...) {
            // A lost connection says so too: the name may not have been kept.
            platform::noteIgnoredFailure("leaderboard name", std::current_exception());
            message = loadFailureText(std::current_exception());
        }
        if (!alive) co_return;
        WidgetSnackBarContext context(*self);
        if (saved)
            SnackBarMessenger::showSuccess(context, message);
        else
            SnackBarMessenger::showWarning(context, message);
    }(this, lifetime_.token(), std::move(repository), &container_, std::string(name_->get_text()))
                                                                      .ignore();
}

LeaderboardPage::LeaderboardPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("leaderboard-page");
    pack_start(*Gtk::make_managed<PageBar>("Leaderboard", PageBar::backOr(*this, "/referrals")), Gtk::PACK_SHRINK);
    body_ = referralColumn(*this, "leaderboard");
    auto alive = lifetime_.token();
    watch_ = platform::listen(container_, referralLeaderboardProvider, [this, alive](const auto*, const auto&) {
        if (alive) render();
    });
    show_all();
    render();
}

LeaderboardPage::~LeaderboardPage() {
    watch_.close();
    lifetime_.end();
}

void LeaderboardPage::render() {
    clearColumn(*body_);
    const auto value = platform::read(container_, referralLeaderboardProvider);
    if (showUnloaded(*body_, value, state_)) {
        body_->show_all();
        return;
    }
    state_ = "board";
    const LeaderboardData& board = *value.valueOrNull();
    auto* heading = inviteText("Last " + std::to_string(board.windowDays) + " days · Overall", "join-subtitle");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    body_->pack_start(*heading, Gtk::PACK_SHRINK);
    for (const LeaderboardRow& row : board.rows) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        MAvatar::Params avatar;
        avatar.name = row.display;
        avatar.initials = std::to_string(row.rank);
        avatar.size = 36;
        avatar.excludeSemantics = true;
        line->pack_start(*Gtk::make_managed<MAvatar>(std::move(avatar)), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*inviteText(row.display), Gtk::PACK_SHRINK);
        texts->pack_start(*inviteText(std::to_string(row.invites) + " active invites · " + std::to_string(row.cases) +
                                      " cases shared"),
                          Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        MCard::Params p;
        p.child = line;
        p.tone = row.isMe ? MCardTone::selected : MCardTone::surface;
        p.semanticLabel = std::to_string(row.rank) + ", " + row.display;
        auto* rowCard = Gtk::make_managed<MCard>(std::move(p));
        rowCard->set_name("lb-" + std::to_string(row.rank));
        body_->pack_start(*rowCard, Gtk::PACK_SHRINK);
    }
    if (board.rows.empty())
        body_->pack_start(*inviteText("No activity yet. Share your link to get on the board."), Gtk::PACK_SHRINK);
    else if (board.myRank == 0)
        body_->pack_start(*inviteText("You are not on the board yet."), Gtk::PACK_SHRINK);
    body_->show_all();
}

InviteColleaguesSettingsSection::InviteColleaguesSettingsSection(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    bool on = false;
    try {
        on = platform::read(container, referralNetworkEnabledProvider);
    } catch (...) {
        platform::noteIgnoredFailure("referral network flag", std::current_exception());
    }
    set_no_show_all(!on);
    if (!on) return;
    MGroupedRow::Params row;
    row.icon = "person_add";
    row.label = "Invite colleagues";
    row.subtitle = "Your link, vouch requests and the leaderboard";
    row.tone = MIconTileTone::accent;
    row.showChevron = true;
    row.onTap = [this] {
        if (platform::Router* router = platform::routerOf(*this)) router->push("/referrals").ignore();
    };
    auto* invite = Gtk::make_managed<MGroupedRow>(std::move(row));
    invite->set_name("settings-invite-colleagues");
    auto* section = Gtk::make_managed<MGroupedSection>(std::string("Grow"), std::vector<Gtk::Widget*>{invite});
    section->set_name("settings-section-invite");
    section->set_margin_top(24);
    pack_start(*section, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane
