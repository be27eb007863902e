#include "app/views/profile/components/profile_block_menu.h"

#include <glibmm/main.h>
#include <gtkmm/popover.h>

#include <algorithm>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/referral/referral_network_providers.h"
#include "app/providers/settings/blocked_members.h"
#include "app/repositories/privacy/privacy_controls_repository.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/profile/providers/profile_seams.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Button* blockMenuRow(const std::string& key, const char* icon, const std::string& label) {
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->set_relief(Gtk::RELIEF_NONE);
    row->set_size_request(-1, 48);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    inner->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->set_xalign(0);
    inner->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    row->add(*inner);
    a11y::setKey(*row, key);
    a11y::setName(*row, label);
    return row;
}

}  // namespace

std::string profileBlockQuestionText() {
    return "They will not be able to message you, find you in search or suggestions, or open your profile, and you "
           "will stop seeing their posts and comments. If you follow each other, that ends too. They are not told. "
           "You can unblock them in Settings \u203a Privacy & security.";
}

ProfileBlockMenu::ProfileBlockMenu(platform::ProviderContainer& container, std::string memberId, std::string name)
    : container_(container), memberId_(std::move(memberId)), name_(std::move(name)) {
    set_relief(Gtk::RELIEF_NONE);
    set_valign(Gtk::ALIGN_CENTER);
    add(*Gtk::make_managed<MIcon>("more_vert", 22));
    set_tooltip_text("More options");
    a11y::setKey(*this, "profile-overflow-menu");
    a11y::setName(*this, "More options");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, blockedMembersProvider,
                                     [this, alive](const platform::AsyncValue<std::vector<BlockedMember>>& list) {
                                         if (!alive) return;
                                         const auto* members = list.valueOrNull();
                                         blocked_ = members && std::any_of(members->begin(), members->end(),
                                                                           [this](const BlockedMember& m) {
                                                                               return m.id == memberId_;
                                                                           });
                                     });
}

// The popover goes with this button: GTK destroys a widget's popovers with it.
ProfileBlockMenu::~ProfileBlockMenu() { lifetime_.end(); }

std::vector<ProfileBlockMenu::Entry> ProfileBlockMenu::entries() const {
    std::vector<Entry> out{blocked_ ? Entry::unblock : Entry::block};
    if (platform::read(container_, referralNetworkEnabledProvider)) out.push_back(Entry::report);
    return out;
}

void ProfileBlockMenu::setBusy(bool busy) {
    busy_ = busy;
    set_sensitive(!busy);
}

void ProfileBlockMenu::on_clicked() {
    if (busy_) return;
    // Built each time it opens: the block list may have changed meanwhile.
    if (popover_) {
        gtk_widget_destroy(GTK_WIDGET(popover_->gobj()));
        popover_ = nullptr;
    }
    popover_ = Gtk::make_managed<Gtk::Popover>(*this);
    popover_->set_name("profile-overflow-popover");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->set_border_width(6);
    auto alive = lifetime_.token();
    Gtk::Popover* pop = popover_;
    for (Entry e : entries()) {
        Gtk::Button* row = nullptr;
        switch (e) {
            case Entry::block:
                row = blockMenuRow("profile-block-member", "block", "Block");
                break;
            case Entry::unblock:
                row = blockMenuRow("profile-unblock-member", "undo", "Unblock");
                break;
            case Entry::report:
                row = blockMenuRow("profile-report-member", "flag", "Report");
                break;
        }
        row->signal_clicked().connect([this, alive, pop, e] {
            if (!alive) return;
            pop->popdown();
            if (e == Entry::block) block().ignore();
            else if (e == Entry::unblock) unblock().ignore();
            else report();
        });
        box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    popover_->add(*box);
    box->show_all();
    popover_->popup();
}

platform::Future<void> ProfileBlockMenu::block() {
    auto alive = lifetime_.token();
    CDialog question{.title = "Block " + name_ + "?",
                     .content = profileBlockQuestionText(),
                     .type = DialogType::confirmation,
                     .confirmLabel = std::string("Block"),
                     .confirmKey = std::string("profile-block-confirm"),
                     .closesWithContext = true};
    auto asked = question.show(*this);
    const bool yes = co_await std::move(asked);
    if (!yes || !alive) co_return;
    SentryService::instance().captureUIEvent("BlockMemberConfirmed");
    setBusy(true);
    bool failed = false;
    try {
        auto repository = platform::read(container_, privacyControlsRepositoryProvider);
        auto pending = repository->block(memberId_);
        co_await std::move(pending);
        platform::invalidate(container_, blockedMembersProvider);
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    {
        WidgetSnackBarContext snack(*this);
        if (failed) SnackBarMessenger::showError(snack, kProfileBlockFailedText);
        else SnackBarMessenger::showSuccess(snack, name_ + " is blocked.");
    }
    setBusy(false);
    if (failed) co_return;
    // Leaving destroys this menu: not from inside the dialog's answer.
    Glib::signal_idle().connect_once([this, alive] {
        if (!alive) return;
        if (platform::Router* router = platform::routerOf(*this); router && router->canPop()) router->pop();
    });
}

platform::Future<void> ProfileBlockMenu::unblock() {
    auto alive = lifetime_.token();
    SentryService::instance().captureUIEvent("UnblockMemberFromProfile");
    setBusy(true);
    bool failed = false;
    try {
        auto repository = platform::read(container_, privacyControlsRepositoryProvider);
        auto pending = repository->unblock(memberId_);
        co_await std::move(pending);
        platform::invalidate(container_, blockedMembersProvider);
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    {
        WidgetSnackBarContext snack(*this);
        if (failed) SnackBarMessenger::showError(snack, kProfileUnblockFailedText);
        else SnackBarMessenger::showSuccess(snack, name_ + " is unblocked.");
    }
    setBusy(false);
}

void ProfileBlockMenu::report() {
    auto open = platform::read(container_, showReportProfileDialogProvider);
    if (open) open(*this, memberId_);
}

}  // namespace quorvane
