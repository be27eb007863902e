#include "app/views/referral_invite/vouch_requests_page.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/referral_invite/referral_invite_providers.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {
namespace {

std::shared_ptr<ReferralInviteRepository> repositoryOf(platform::ProviderContainer& container) {
    try {
        return platform::read(container, referralInviteRepositoryProvider);
    } catch (...) {
        platform::noteIgnoredFailure("vouch repository", std::current_exception());
        return nullptr;
    }
}

Gtk::Label* vouchLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

std::string failureText(const std::exception_ptr& error) {
    const auto* refusal = platform::errorAs<ReferralInviteException>(error);
    return referralErrorText(refusal ? refusal->code() : std::string());
}

}  // namespace

std::string vouchRequestLine(const VouchRequestItem& item) {
    std::string line = roleLabel(item.claimedRole) + " · " + std::to_string(item.vouches) + " of 2 vouches";
    if (item.iAmInviter) line += " · you invited them";
    return line;
}

VouchSheet::VouchSheet(platform::ProviderContainer& container, VouchRequestItem item, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), item_(std::move(item)), close_(std::move(close)) {
    set_name("vouch-sheet");
    auto* handle = Gtk::make_managed<BottomSheetDragIndicator>();
    handle->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*handle, Gtk::PACK_SHRINK);
    pack_start(*vouchLabel(roleLabel(item_.claimedRole)), Gtk::PACK_SHRINK);
    const std::string question = "Why do you know them? (one line)";
    pack_start(*vouchLabel(question, "join-label"), Gtk::PACK_SHRINK);
    reason_ = Gtk::make_managed<Gtk::Entry>();
    reason_->set_name("vouch-reason");
    reason_->set_placeholder_text("works at my practice, classmate");
    reason_->set_max_length(140);
    a11y::setName(*reason_, question);
    pack_start(*reason_, Gtk::PACK_SHRINK);
    ack_ = Gtk::make_managed<Gtk::CheckButton>("If this person is confirmed as an imposter, you lose vouching rights.");
    ack_->set_name("vouch-ack");
    if (auto* text = dynamic_cast<Gtk::Label*>(ack_->get_child())) text->set_line_wrap(true);
    pack_start(*ack_, Gtk::PACK_SHRINK);
    errorLabel_ = vouchLabel("", "join-error");
    errorLabel_->set_name("vouch-error");
    pack_start(*errorLabel_, Gtk::PACK_SHRINK);
    confirm_ = Gtk::make_managed<Gtk::Button>("Vouch");
    confirm_->set_name("vouch-confirm");
    confirm_->get_style_context()->add_class("suggested-action");
    pack_start(*confirm_, Gtk::PACK_SHRINK);
    ack_->signal_toggled().connect(lifetime_.guard([this] { render(); }));
    confirm_->signal_clicked().connect(lifetime_.guard([this] { confirm(); }));
    show_all();
    render();
}

VouchSheet::~VouchSheet() { lifetime_.end(); }

void VouchSheet::render() {
    confirm_->set_sensitive(ack_->get_active() && !busy_);
    errorLabel_->set_text(error_.value_or(""));
    errorLabel_->set_visible(error_.has_value());
}

void VouchSheet::confirm() {
    auto repository = repositoryOf(container_);
    if (!repository || busy_ || !ack_->get_active()) return;
    busy_ = true;
    error_.reset();
    render();
    [](VouchSheet* self, platform::WidgetLifetime::Token alive, std::shared_ptr<ReferralInviteRepository> r,
       platform::ProviderContainer* container, VouchRequestItem item, std::string reason) -> platform::Future<void> {
        std::optional<std::string> failure;
        std::optional<JoinState> state;
        try {
            auto vouching = r->confirmVouch(true, item.applicationId, reason);
            state = co_await std::move(vouching);
            platform::invalidate(*container, vouchRequestsProvider);
            platform::invalidate(*container, referralSummaryProvider);
        } catch (const ReferralInviteException& e) {
            failure = referralErrorText(e.code());
        } catch (...) {
            // The member must know the vouch did not go through.
            platform::noteIgnoredFailure("vouch", std::current_exception());
            failure = referralErrorText("");
        }
        if (!alive) co_return;
        self->busy_ = false;
        self->error_ = failure;
        self->render();
        if (failure) co_return;
        SnackBarMessenger::showSuccess(WidgetSnackBarContext(*self), *state == JoinState::admitted
                                                                        ? item.name() + " is in. Thank you for vouching."
                                                                        : std::string("Vouch recorded."));
        if (self->close_) self->close_();
    }(this, lifetime_.token(), std::move(repository), &container_, item_, std::string(reason_->get_text()))
                                                                          .ignore();
}

platform::Future<void> showVouchSheet(Gtk::Widget& context, platform::ProviderContainer& container,
                                      VouchRequestItem item) {
    platform::DialogOptions options;
    options.title = "Vouch for " + item.name() + "?";
    options.scrimLabel = "Close";
    auto shown = platform::showBottomSheet<bool>(
        context,
        [&container, item](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            return Gtk::make_managed<VouchSheet>(container, item, [weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        },
        options);
    auto closed = co_await std::move(shown);
    (void)closed;
}

VouchRequestsPage::VouchRequestsPage(platform::ProviderContainer& container, std::optional<std::string> requestToken)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("vouch-requests-page");
    pack_start(*Gtk::make_managed<PageBar>("Vouch requests", PageBar::backOr(*this, "/referrals")), Gtk::PACK_SHRINK);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("vouch-requests");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_valign(Gtk::ALIGN_START);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->set_margin_bottom(16);
    linkErrorLabel_ = vouchLabel("", "join-error");
    linkErrorLabel_->set_name("vouch-link-error");
    column->pack_start(*linkErrorLabel_, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->pack_start(*body_, Gtk::PACK_SHRINK);
    auto* width = Gtk::make_managed<MPageWidth>(720, column);
    width->set_valign(Gtk::ALIGN_START);
    scrolled->add(*width);
    pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    watch_ = platform::listen(container_, vouchRequestsProvider, [this, alive](const auto*, const auto&) {
        if (alive) render();
    });
    show_all();
    render();
    if (requestToken && !requestToken->empty()) {
        // Once the page is in the window, so the sheet has a host to show on.
        platform::EventLoop::current().post([this, alive, token = *requestToken] {
            if (alive) openLink(token);
        });
    }
}

VouchRequestsPage::~VouchRequestsPage() {
    watch_.close();
    lifetime_.end();
}

void VouchRequestsPage::openLink(const std::string& requestToken) {
    auto repository = repositoryOf(container_);
    if (!repository) return;
    [](VouchRequestsPage* self, platform::WidgetLifetime::Token alive, std::shared_ptr<ReferralInviteRepository> r,
       std::string token) -> platform::Future<void> {
        std::optional<VouchRequestItem> item;
        try {
            auto opening = r->openVouchRequest(token);
            item = co_await std::move(opening);
        } catch (...) {
            // A lost connection says so too, not only a refused link.
            platform::noteIgnoredFailure("vouch request link", std::current_exception());
            if (alive) {
                self->linkError_ = failureText(std::current_exception());
                self->render();
            }
            co_return;
        }
        if (!alive) co_return;
        platform::invalidate(self->container_, vouchRequestsProvider);
        self->openItem(*item);
    }(this, lifetime_.token(), std::move(repository), requestToken)
                                                   .ignore();
}

void VouchRequestsPage::openItem(const VouchRequestItem& item) {
    showVouchSheet(*this, container_, item).ignore();
}

void VouchRequestsPage::render() {
    linkErrorLabel_->set_text(linkError_.value_or(""));
    linkErrorLabel_->set_visible(linkError_.has_value());
    for (Gtk::Widget* child : body_->get_children()) platform::discardChild(*body_, *child);
    const auto value = platform::read(container_, vouchRequestsProvider);
    if (value.isLoading() && !value.hasValue() && !value.hasError()) {
        state_ = "loading";
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        a11y::setName(*spinner, "Loading");
        body_->pack_start(*spinner, Gtk::PACK_SHRINK);
    } else if (value.hasError() && !value.hasValue()) {
        state_ = "error";
        auto* text = vouchLabel(failureText(value.error()));
        text->set_name("vouch-requests-error");
        body_->pack_start(*text, Gtk::PACK_SHRINK);
    } else if (const auto* items = value.valueOrNull(); !items || items->empty()) {
        state_ = "empty";
        body_->pack_start(*vouchLabel("Nobody is waiting for you right now. People you invite and anyone who sends you "
                                      "a request link show up here."),
                          Gtk::PACK_SHRINK);
    } else {
        state_ = "list";
        auto alive = lifetime_.token();
        for (const VouchRequestItem& item : *items) {
            MListRow::Params row;
            row.title = item.name();
            row.subtitle = vouchRequestLine(item);
            if (item.iVouched) {
                row.trailing = Gtk::make_managed<MIcon>("check", 20);
            } else {
                row.showChevron = true;
                row.onTap = [this, alive, item] {
                    if (alive) openItem(item);
                };
            }
            auto* card = Gtk::make_managed<MListRow>(std::move(row));
            card->set_name("vouch-" + item.applicationId);
            body_->pack_start(*card, Gtk::PACK_SHRINK);
        }
    }
    body_->show_all();
}

}  // namespace quorvane
