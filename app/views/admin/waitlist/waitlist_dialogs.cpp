#include "app/views/admin/waitlist/waitlist_dialogs.h"

#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <exception>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/repositories/waitlist/waitlist_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/lifetime.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

Gtk::Label* dialogLine(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(48);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Widget* dialogNote(const char* icon, const std::string& text, const char* boxClass) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->get_style_context()->add_class(boxClass);
    auto* i = Gtk::make_managed<MIcon>(icon, 18);
    i->set_valign(Gtk::ALIGN_START);
    box->pack_start(*i, Gtk::PACK_SHRINK);
    box->pack_start(*dialogLine(text, "waitlist-small"), Gtk::PACK_EXPAND_WIDGET);
    return box;
}

Gtk::Box* dialogButtons(Gtk::Button& cancel, Gtk::Button& confirm) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_END);
    row->pack_start(cancel, Gtk::PACK_SHRINK);
    row->pack_start(confirm, Gtk::PACK_SHRINK);
    return row;
}

// A token that lives as long as `widget`: "the calling screen is still shown".
platform::WidgetLifetime::Token screenToken(Gtk::Widget& widget) {
    auto lifetime = std::make_shared<platform::WidgetLifetime>();
    auto token = lifetime->token();
    platform::detail::keepWhileAlive(widget, lifetime);
    return token;
}

// A decision's answer once it arrived; none when it failed or was refused,
// each said where the caller still shows (a failure logged under `tag`).
platform::Future<std::optional<ApplicationActionResponse>> waitlistDecisionAnswer(
    std::function<platform::Future<ApplicationActionResponse>()> start, const char* tag, const char* fallback,
    Gtk::Widget* screen, platform::WidgetLifetime::Token shown, WaitlistDecided decided) {
    ApplicationActionResponse answer;
    std::exception_ptr failure;
    try {
        auto deciding = start();
        answer = co_await std::move(deciding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logUiError(failure, tag);
        if (shown) SnackBarMessenger::showError(WidgetSnackBarContext(*screen), userMessageFor(failure, fallback));
        co_return std::nullopt;
    }
    if (answer.success && decided) decided(answer);
    if (shown && !answer.success) {
        SnackBarMessenger::showError(WidgetSnackBarContext(*screen), answer.message);
        co_return std::nullopt;
    }
    co_return answer;
}

}  // namespace

// -- the text area ----------------------------------------------------------------

WaitlistTextArea::WaitlistTextArea(const std::string& label, const std::string& hint, const std::string& key)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    auto* title = dialogLine(label, "waitlist-field-label");
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
    frame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    frame->get_style_context()->add_class("waitlist-text-area");
    // Three lines of body text.
    frame->set_size_request(-1, 76);
    view_.set_name(key);
    view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view_.set_accepts_tab(false);
    view_.set_left_margin(8);
    view_.set_right_margin(8);
    view_.set_top_margin(6);
    view_.set_bottom_margin(6);
    a11y::setName(view_, label);
    a11y::setDescription(view_, hint);
    frame->add(view_);
    overlay->add(*frame);
    auto* placeholder = dialogLine(hint, "muted");
    placeholder->set_valign(Gtk::ALIGN_START);
    placeholder->set_margin_start(10);
    placeholder->set_margin_top(6);
    a11y::exclude(*placeholder);
    overlay->add_overlay(*placeholder);
    overlay->set_overlay_pass_through(*placeholder, true);
    pack_start(*overlay, Gtk::PACK_SHRINK);
    view_.get_buffer()->signal_changed().connect(
        [this, placeholder] { placeholder->set_visible(view_.get_buffer()->get_text().empty()); });
}

std::string WaitlistTextArea::text() const { return view_.get_buffer()->get_text().raw(); }
void WaitlistTextArea::setText(const std::string& text) { view_.get_buffer()->set_text(text); }

// -- approval ---------------------------------------------------------------------

WaitlistApprovalDialog::WaitlistApprovalDialog(const WaitlistApplication& application,
                                               std::shared_ptr<platform::DialogHandle<std::string>> handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    set_name("waitlist-approval-dialog");
    set_size_request(400, -1);
    pack_start(*dialogLine("Approve application from " + application.displayName() + "?", nullptr), Gtk::PACK_SHRINK);
    notes_ = Gtk::make_managed<WaitlistTextArea>("Admin Notes (optional)", "Add any notes about the approval...",
                                                 "waitlist-approval-notes");
    pack_start(*notes_, Gtk::PACK_SHRINK);
    pack_start(*dialogNote("info_outline", "This will send an approval email with activation instructions.",
                           "waitlist-success-box"),
               Gtk::PACK_SHRINK);
    cancel_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel", .onPressed = [] {}, .variant = MButtonVariant::tertiary});
    cancel_->set_name("waitlist-approval-cancel");
    approve_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Approve", .onPressed = [] {}, .variant = MButtonVariant::primary});
    approve_->set_name("waitlist-approval-confirm");
    std::weak_ptr<platform::DialogHandle<std::string>> weak = handle;
    cancel_->signal_clicked().connect([weak] {
        if (auto h = weak.lock()) h->dismiss();
    });
    approve_->signal_clicked().connect([this, weak] {
        if (auto h = weak.lock()) h->close(notes_->text());
    });
    pack_start(*dialogButtons(*cancel_, *approve_), Gtk::PACK_SHRINK);
    show_all();
}

// -- rejection --------------------------------------------------------------------

WaitlistRejectionDialog::WaitlistRejectionDialog(const WaitlistApplication& application,
                                                 std::shared_ptr<platform::DialogHandle<WaitlistRejectionInput>> handle,
                                                 Submit submit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    set_name("waitlist-rejection-dialog");
    set_size_request(400, -1);
    pack_start(*dialogLine("Reject application from " + application.displayName() + "?", nullptr), Gtk::PACK_SHRINK);
    reason_ = Gtk::make_managed<WaitlistTextArea>("Rejection Reason *", "Please provide a reason for rejection...",
                                                  "waitlist-rejection-reason");
    pack_start(*reason_, Gtk::PACK_SHRINK);
    sendEmail_ = Gtk::make_managed<Gtk::CheckButton>();
    sendEmail_->set_name("waitlist-rejection-send-email");
    sendEmail_->set_active(true);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    texts->pack_start(*dialogLine("Send rejection email", nullptr), Gtk::PACK_SHRINK);
    texts->pack_start(*dialogLine("Notify the applicant via email", "muted"), Gtk::PACK_SHRINK);
    sendEmail_->add(*texts);
    a11y::setRole(*sendEmail_, ATK_ROLE_CHECK_BOX);
    a11y::setName(*sendEmail_, "Send rejection email");
    a11y::setDescription(*sendEmail_, "Notify the applicant via email");
    pack_start(*sendEmail_, Gtk::PACK_SHRINK);
    cancel_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel", .onPressed = [] {}, .variant = MButtonVariant::tertiary});
    cancel_->set_name("waitlist-rejection-cancel");
    reject_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Reject", .onPressed = [] {}, .variant = MButtonVariant::destructive});
    reject_->set_name("waitlist-rejection-confirm");
    reject_->set_sensitive(false);
    reason_->view().get_buffer()->signal_changed().connect([this] {
        reject_->set_sensitive(!sending_ && !platform::asciiTrim(reason_->text()).empty());
    });
    std::weak_ptr<platform::DialogHandle<WaitlistRejectionInput>> weak = handle;
    cancel_->signal_clicked().connect([weak] {
        if (auto h = weak.lock()) h->dismiss();
    });
    reject_->signal_clicked().connect([this, weak, submit] {
        if (sending_ || platform::asciiTrim(reason_->text()).empty()) return;
        WaitlistRejectionInput input{reason_->text(), sendEmail_->get_active()};
        if (!submit) {
            if (auto h = weak.lock()) h->close(std::move(input));
            return;
        }
        sending_ = true;
        reject_->set_sensitive(false);
        auto alive = lifetime_.token();
        auto sending = submit(input);
        sending.onResult([this, alive, weak, input](const bool* done, std::exception_ptr) {
            if (done && *done) {
                if (auto h = weak.lock()) h->close(input);
                return;
            }
            if (!alive) return;
            // Refused: the reason stays as typed, to send again or cancel.
            sending_ = false;
            reject_->set_sensitive(!platform::asciiTrim(reason_->text()).empty());
        });
    });
    pack_start(*dialogButtons(*cancel_, *reject_), Gtk::PACK_SHRINK);
    show_all();
}

// -- the flows --------------------------------------------------------------------

platform::Future<bool> showWaitlistApprovalDialog(const WaitlistApplication& application, Gtk::Widget& context,
                                                  platform::ProviderContainer& container, WaitlistDecided decided) {
    const WaitlistApplication app = application;
    Gtk::Widget* screen = &context;
    platform::ProviderContainer* c = &container;
    const auto shown = screenToken(context);
    auto asking = platform::showDialog<std::string>(
        context,
        [app](std::shared_ptr<platform::DialogHandle<std::string>> h) -> Gtk::Widget* {
            return Gtk::make_managed<WaitlistApprovalDialog>(app, std::move(h));
        },
        platform::DialogOptions{.title = "Approve Application", .scrimLabel = "Close"});
    const std::optional<std::string> notes = co_await std::move(asking);
    if (!notes || !shown) co_return false;
    const std::string id = app.id;
    const std::string typed = *notes;
    auto answering = waitlistDecisionAnswer(
        [c, id, typed] { return platform::notifier(*c, waitlistActionProvider)->approveApplication(id, typed); },
        "Waitlist.approve", "Couldn't approve the application. Please try again.", screen, shown, decided);
    const std::optional<ApplicationActionResponse> answer = co_await std::move(answering);
    if (!answer) co_return false;
    if (!shown) co_return answer->success;
    // The welcome e-mail, not a password, says the applicant can sign in.
    if (answer->welcomeEmailSent()) {
        auto confirming = showWaitlistApprovalSuccessDialog(*screen, answer->email().value_or("User"));
        co_await std::move(confirming);
    } else {
        SnackBarMessenger::showSuccess(WidgetSnackBarContext(*screen), answer->message);
    }
    co_return true;
}

namespace {

// One rejection sent from the open dialog: true when it went through.
platform::Future<bool> sendWaitlistRejection(const std::string& id, WaitlistRejectionInput input, Gtk::Widget* screen,
                                             platform::WidgetLifetime::Token shown, platform::ProviderContainer* c,
                                             WaitlistDecided decided) {
    auto answering = waitlistDecisionAnswer(
        [c, id, input] {
            return platform::notifier(*c, waitlistActionProvider)->rejectApplication(id, input.reason, input.sendEmail);
        },
        "Waitlist.reject", "Couldn't reject the application. Please try again.", screen, shown, decided);
    const std::optional<ApplicationActionResponse> answer = co_await std::move(answering);
    if (!answer) co_return false;
    if (!shown) co_return answer->success;
    SnackBarMessenger::showWarning(WidgetSnackBarContext(*screen), answer->message);
    co_return true;
}

}  // namespace

platform::Future<bool> showWaitlistRejectionDialog(const WaitlistApplication& application, Gtk::Widget& context,
                                                   platform::ProviderContainer& container, WaitlistDecided decided) {
    const WaitlistApplication app = application;
    Gtk::Widget* screen = &context;
    platform::ProviderContainer* c = &container;
    const auto shown = screenToken(context);
    WaitlistRejectionDialog::Submit submit = [id = app.id, screen, shown, c,
                                              decided](const WaitlistRejectionInput& input) -> platform::Future<bool> {
        if (!shown) return platform::makeReadyFuture(false);
        return sendWaitlistRejection(id, input, screen, shown, c, decided);
    };
    auto asking = platform::showDialog<WaitlistRejectionInput>(
        context,
        [app, submit](std::shared_ptr<platform::DialogHandle<WaitlistRejectionInput>> h) -> Gtk::Widget* {
            return Gtk::make_managed<WaitlistRejectionDialog>(app, std::move(h), submit);
        },
        platform::DialogOptions{.title = "Reject Application", .scrimLabel = "Close"});
    // The dialog closes with the input only once the rejection went through.
    const std::optional<WaitlistRejectionInput> input = co_await std::move(asking);
    co_return input.has_value();
}

platform::Future<void> showWaitlistApprovalSuccessDialog(Gtk::Widget& context, const std::string& email) {
    platform::Promise<void> done;
    platform::Future<void> result = done.future();
    platform::OverlayHost* host = platform::OverlayHost::nearest(context);
    if (!host) {
        done.setValue();
        return result;
    }
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    content->set_name("waitlist-approval-success");
    auto* icon = Gtk::make_managed<MIcon>("check_circle", 56);
    icon->get_style_context()->add_class("waitlist-success-icon");
    icon->set_halign(Gtk::ALIGN_CENTER);
    content->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = dialogLine("Application Approved!", "title");
    title->set_xalign(0.5);
    title->set_halign(Gtk::ALIGN_CENTER);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    content->pack_start(*title, Gtk::PACK_SHRINK);
    content->pack_start(*dialogLine("Successfully approved application for " + email, nullptr), Gtk::PACK_SHRINK);
    content->pack_start(*dialogNote("info_outline",
                                    "A welcome email has been sent to the applicant with sign-in instructions.",
                                    "waitlist-info-note"),
                        Gtk::PACK_SHRINK);
    auto* ok = Gtk::make_managed<MButton>(MButton::Params{.label = "Done", .onPressed = [] {}, .variant = MButtonVariant::primary});
    ok->set_name("waitlist-approval-done");
    ok->set_halign(Gtk::ALIGN_END);
    content->pack_start(*ok, Gtk::PACK_SHRINK);
    content->show_all();
    Gtk::Widget& framed = platform::detail::frameContent(*content, "", false);
    platform::LayerOptions options;
    options.dismissOnScrimClick = false;
    options.mayDismiss = [] { return false; };
    auto closer = std::make_shared<std::function<void()>>();
    ok->signal_clicked().connect([closer, done]() mutable {
        done.setValue();
        if (*closer) (*closer)();
    });
    // Gone with its host: it counts as closed.
    struct CompleteWhenGone {
        platform::Promise<void> done;
        ~CompleteWhenGone() { done.setValue(); }
    };
    auto guard = std::make_shared<CompleteWhenGone>();
    guard->done = done;
    platform::detail::keepWhileAlive(framed, guard);
    *closer = host->pushLayer(framed, std::move(options));
    ok->grab_focus();
    return result;
}

}  // namespace quorvane
