#include "app/views/referral_invite/staff_queue_page.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <memory>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/referral_invite/referral_invite_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/state/providers.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/snackbar_host.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {
namespace {

Gtk::Label* staffText(const std::string& text, const char* cssClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (cssClass) label->get_style_context()->add_class(cssClass);
    return label;
}

std::string staffFailureText(const std::exception_ptr& error) {
    const auto* refusal = platform::errorAs<ReferralInviteException>(error);
    return referralErrorText(refusal ? refusal->code() : std::string());
}

std::shared_ptr<ReferralInviteRepository> staffRepository(platform::ProviderContainer& container) {
    try {
        return platform::read(container, referralInviteRepositoryProvider);
    } catch (...) {
        platform::noteIgnoredFailure("referral repository", std::current_exception());
        return nullptr;
    }
}

// "Cancel" answers no and the other button yes.
Gtk::Box* answerButtons(const std::shared_ptr<platform::DialogHandle<bool>>& handle, const char* noName,
                        const char* yesName, const std::string& yesLabel, bool destructive) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name(noName);
    auto* yes = Gtk::make_managed<Gtk::Button>(yesLabel);
    yes->set_name(yesName);
    yes->get_style_context()->add_class(destructive ? "destructive-action" : "suggested-action");
    std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
    cancel->signal_clicked().connect([weak] {
        if (auto h = weak.lock()) h->close(false);
    });
    yes->signal_clicked().connect([weak] {
        if (auto h = weak.lock()) h->close(true);
    });
    row->pack_start(*cancel, Gtk::PACK_SHRINK);
    row->pack_start(*yes, Gtk::PACK_SHRINK);
    // Enter does not confirm a decision that cannot be taken back.
    if (destructive) cancel->signal_map().connect([cancel] { cancel->grab_focus(); });
    return row;
}

}  // namespace

std::string staffKindLabel(const std::string& kind) {
    if (kind == "report") return "Report";
    if (kind == "appeal") return "Appeal";
    if (kind == "rep_contact") return "Rep contact form";
    if (kind == "grandfather_review") return "Grandfather review";
    if (kind == "audit_sample") return "30-day audit sample";
    return kind;
}

std::vector<std::pair<StaffAction, std::string>> staffActionsFor(const std::string& kind) {
    if (kind == "report") return {{StaffAction::confirm, "Confirm imposter"}, {StaffAction::reject, "Not an imposter"}};
    if (kind == "grandfather_review") return {{StaffAction::done, "Eligible"}, {StaffAction::reject, "Not eligible"}};
    if (kind == "appeal") return {{StaffAction::done, "Lift block"}, {StaffAction::reject, "Deny"}};
    return {{StaffAction::done, "Mark done"}};
}

std::string staffActionName(StaffAction action) {
    switch (action) {
        case StaffAction::confirm: return "confirm";
        case StaffAction::reject: return "reject";
        case StaffAction::done: break;
    }
    return "done";
}

StaffQueuePage::StaffQueuePage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("staff-queue-page");
    pack_start(*Gtk::make_managed<PageBar>("Referral queue", PageBar::backOr(*this, "/admin")), Gtk::PACK_SHRINK);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("staff-queue");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body_->set_margin_start(16);
    body_->set_margin_end(16);
    body_->set_margin_top(16);
    body_->set_margin_bottom(16);
    auto* width = Gtk::make_managed<MPageWidth>(840, body_);
    width->set_valign(Gtk::ALIGN_START);
    scrolled->add(*width);
    pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    watch_ = platform::listen(container_, staffQueueProvider, [this, alive](const auto*, const auto&) {
        if (alive) render();
    });
    show_all();
    render();
}

StaffQueuePage::~StaffQueuePage() {
    watch_.close();
    lifetime_.end();
}

void StaffQueuePage::render() {
    for (Gtk::Widget* child : body_->get_children()) platform::discardChild(*body_, *child);
    const auto value = platform::read(container_, staffQueueProvider);
    if (!value.hasValue()) {
        if (value.hasError()) {
            state_ = "error";
            auto* text = staffText(staffFailureText(value.error()));
            text->set_halign(Gtk::ALIGN_CENTER);
            body_->pack_start(*text, Gtk::PACK_SHRINK);
        } else {
            state_ = "loading";
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->start();
            a11y::setName(*spinner, "Loading");
            body_->pack_start(*spinner, Gtk::PACK_SHRINK);
        }
    } else if (value.valueOrNull()->empty()) {
        state_ = "empty";
        auto* text = staffText("Nothing waiting.");
        text->set_halign(Gtk::ALIGN_CENTER);
        body_->pack_start(*text, Gtk::PACK_SHRINK);
    } else {
        state_ = "list";
        auto alive = lifetime_.token();
        for (const StaffQueueItem& item : *value.valueOrNull()) {
            auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
            auto* title = staffText(staffKindLabel(item.kind), "join-subtitle");
            a11y::setRole(*title, ATK_ROLE_HEADING);
            lines->pack_start(*title, Gtk::PACK_SHRINK);
            if (!item.detail.empty()) lines->pack_start(*staffText(item.detail), Gtk::PACK_SHRINK);
            if (!item.subjectUserId.empty())
                lines->pack_start(*staffText("Member: " + item.subjectUserId), Gtk::PACK_SHRINK);
            if (!item.reporterId.empty())
                lines->pack_start(*staffText("Reported by: " + item.reporterId), Gtk::PACK_SHRINK);
            if (!item.contactEmail.empty()) lines->pack_start(*staffText(item.contactEmail), Gtk::PACK_SHRINK);
            auto* buttons = Gtk::make_managed<Gtk::FlowBox>();
            buttons->set_selection_mode(Gtk::SELECTION_NONE);
            buttons->set_column_spacing(8);
            buttons->set_row_spacing(8);
            buttons->set_homogeneous(false);
            for (const auto& [action, text] : staffActionsFor(item.kind)) {
                auto* button = Gtk::make_managed<Gtk::Button>(text);
                button->set_name("staff-" + item.id + "-" + staffActionName(action));
                // One decision at a time: the member sees the first is under way.
                button->set_sensitive(!deciding(item.id));
                button->signal_clicked().connect([this, alive, item, action = action] {
                    if (alive) act(item, action);
                });
                buttons->add(*button);
            }
            lines->pack_start(*buttons, Gtk::PACK_SHRINK);
            MCard::Params p;
            p.child = lines;
            auto* card = Gtk::make_managed<MCard>(std::move(p));
            card->set_name("staff-item-" + item.id);
            body_->pack_start(*card, Gtk::PACK_SHRINK);
        }
    }
    body_->show_all();
}

void StaffQueuePage::act(const StaffQueueItem& item, StaffAction action) {
    if (deciding(item.id)) return;
    deciding_.insert(item.id);
    render();
    [](StaffQueuePage* self, platform::WidgetLifetime::Token alive, StaffQueueItem item,
       StaffAction action) -> platform::Future<void> {
        std::optional<std::string> failure;
        try {
            bool go = true;
            if (action == StaffAction::confirm) {
                platform::DialogOptions ask;
                ask.title = "Confirm imposter?";
                auto asking = platform::showDialog<bool>(
                    *self,
                    [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
                        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
                        body->pack_start(*staffText("Confirming blocks this member's NPI, email and phone and revokes "
                                                    "everyone who vouched for them. It cannot be undone except "
                                                    "through an appeal."),
                                         Gtk::PACK_SHRINK);
                        body->pack_start(*answerButtons(handle, "staff-confirm-no", "staff-confirm-yes", "Confirm", true),
                                         Gtk::PACK_SHRINK);
                        body->show_all();
                        return body;
                    },
                    ask);
                const std::optional<bool> answer = co_await std::move(asking);
                go = answer.value_or(false);
            }
            if (!alive) co_return;
            auto repository = go ? staffRepository(self->container_) : nullptr;
            if (repository) {
                auto resolving = repository->resolveStaffItem(item.id, action);
                co_await std::move(resolving);
                if (!alive) co_return;
                platform::invalidate(self->container_, staffQueueProvider);
            }
        } catch (...) {
            // Said in every case: staff must know whether the decision went through.
            platform::noteIgnoredFailure("staff decision", std::current_exception());
            failure = staffFailureText(std::current_exception());
        }
        if (!alive) co_return;
        self->deciding_.erase(item.id);
        self->render();
        if (failure) SnackBarMessenger::showWarning(WidgetSnackBarContext(*self), *failure);
    }(this, lifetime_.token(), item, action)
                                     .ignore();
}

platform::Future<void> showReportProfileDialog(Gtk::Widget& context, platform::ProviderContainer& container,
                                               std::string targetUserId) {
    auto reason = std::make_shared<std::string>();
    platform::DialogOptions options;
    options.title = "Report this profile";
    auto asking = platform::showDialog<bool>(
        context,
        [reason](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            body->pack_start(*staffText("What looks wrong?", "join-label"), Gtk::PACK_SHRINK);
            platform::CountedTextParams params;
            params.maxLength = 280;
            params.accessibleName = "What looks wrong?";
            params.onChanged = [reason](const std::string& text) { *reason = text; };
            auto* field = Gtk::make_managed<platform::CountedTextView>(std::move(params), 3, 3);
            field->set_name("report-reason");
            body->pack_start(*field, Gtk::PACK_SHRINK);
            body->pack_start(*staffText("Staff review reports. Nothing happens to them until then.", "join-hint"),
                             Gtk::PACK_SHRINK);
            auto* row = answerButtons(handle, "report-cancel", "report-send", "Send report", false);
            body->pack_start(*row, Gtk::PACK_SHRINK);
            body->show_all();
            return body;
        },
        options);
    auto answer = co_await std::move(asking);
    if (!answer || !*answer) co_return;
    auto repository = staffRepository(container);
    if (!repository) co_return;
    std::string said;
    std::string role = "success";
    try {
        auto reporting = repository->reportProfile(targetUserId, *reason);
        co_await std::move(reporting);
        said = "Thanks. Staff will take a look.";
    } catch (...) {
        // A lost connection says so too: the member can send again.
        platform::noteIgnoredFailure("profile report", std::current_exception());
        said = staffFailureText(std::current_exception());
        role = "warning";
    }
    // The window's host: the profile the dialog was opened from may be gone.
    platform::SnackbarHost* host = platform::SnackbarHost::root();
    if (!host) co_return;
    platform::SnackbarOptions shown;
    shown.message = said;
    shown.colorRole = role;
    shown.duration = std::chrono::milliseconds(4000);
    host->showSnackbar(std::move(shown));
}

}  // namespace quorvane
