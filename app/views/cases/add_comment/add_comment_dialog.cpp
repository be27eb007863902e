#include "app/views/cases/add_comment/add_comment_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>

#include "app/models/cases/phi_refusal.h"
#include "app/models/comment/comment.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/uuid_text.h"
#include "app/views/comments/comments_controller.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

constexpr const char* kAddCommentHint = "Share your thoughts...";

}  // namespace

AddCommentForm::AddCommentForm(platform::ProviderContainer& container, AddCommentDialog::Params params,
                               std::function<void(bool posted)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), container_(container), params_(std::move(params)),
      close_(std::move(close)) {
    set_name("add-comment-dialog");
    set_size_request(380, -1);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<span size=\"large\" weight=\"600\">Add Comment</span>");
    heading->set_halign(Gtk::ALIGN_START);
    pack_start(*heading, Gtk::PACK_SHRINK);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    field_ = Gtk::make_managed<Gtk::TextView>();
    field_->set_name("add-comment-field");
    field_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    field_->set_accepts_tab(false);
    field_->set_top_margin(6);
    field_->set_bottom_margin(6);
    field_->set_left_margin(6);
    a11y::setName(*field_, kAddCommentHint);
    // Three lines to six, then it scrolls.
    int w = 0;
    int lineHeight = 18;
    field_->create_pango_layout("Ag")->get_pixel_size(w, lineHeight);
    scroller->set_min_content_height(3 * lineHeight + 12);
    scroller->set_max_content_height(6 * lineHeight + 12);
    scroller->set_propagate_natural_height(true);
    scroller->add(*field_);
    overlay->add(*scroller);
    hint_ = Gtk::make_managed<Gtk::Label>(kAddCommentHint);
    hint_->set_name("add-comment-hint");
    hint_->set_halign(Gtk::ALIGN_START);
    hint_->set_valign(Gtk::ALIGN_START);
    hint_->set_margin_start(8);
    hint_->set_margin_top(6);
    hint_->get_style_context()->add_class("dim-label");
    a11y::exclude(*hint_);
    overlay->add_overlay(*hint_);
    overlay->set_overlay_pass_through(*hint_, true);
    pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);

    refusalLabel_ = Gtk::make_managed<Gtk::Label>();
    refusalLabel_->set_name("add-comment-refusal");
    refusalLabel_->set_xalign(0);
    refusalLabel_->set_line_wrap(true);
    refusalLabel_->set_lines(3);
    refusalLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    refusalLabel_->get_style_context()->add_class("error");
    a11y::setLiveRegion(*refusalLabel_);
    pack_start(*refusalLabel_, Gtk::PACK_SHRINK);

    errorLabel_ = Gtk::make_managed<Gtk::Label>();
    errorLabel_->set_name("add-comment-error");
    errorLabel_->set_line_wrap(true);
    errorLabel_->set_xalign(0);
    errorLabel_->get_style_context()->add_class("error");
    a11y::setLiveRegion(*errorLabel_);
    pack_start(*errorLabel_, Gtk::PACK_SHRINK);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_END);
    auto alive = lifetime_.token();
    auto* cancelButton = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Cancel",
        .onPressed =
            [this, alive] {
                if (alive) cancel();
            },
        .variant = MButtonVariant::tertiary,
        .key = "add-comment-cancel"});
    row->pack_start(*cancelButton, Gtk::PACK_SHRINK);
    post_ = Gtk::make_managed<Gtk::Button>();
    post_->set_name("add-comment-post");
    post_->get_style_context()->add_class("suggested-action");
    postFace_ = Gtk::make_managed<Gtk::Stack>();
    postFace_->add(*Gtk::make_managed<Gtk::Label>("Post Comment"), "label");
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    postFace_->add(*spinner_, "busy");
    post_->add(*postFace_);
    a11y::setName(*post_, "Post Comment");
    post_->signal_clicked().connect([this, alive] {
        if (alive) postComment().ignore();
    });
    row->pack_start(*post_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);

    field_->get_buffer()->signal_changed().connect([this, alive] {
        if (alive) onTextChanged();
    });
    show_all();
    refresh();
    field_->grab_focus();
}

AddCommentForm::~AddCommentForm() { lifetime_.end(); }

void AddCommentForm::onTextChanged() {
    if (refusal_ && field_->get_buffer()->get_text().raw() != refusedText_.value_or("")) {
        refusal_.reset();
        refusedText_.reset();
    }
    refresh();
}

void AddCommentForm::refresh() {
    const bool hasText = !platform::asciiTrim(field_->get_buffer()->get_text().raw()).empty();
    post_->set_sensitive(hasText && !posting_);
    postFace_->set_visible_child(posting_ ? "busy" : "label");
    if (posting_) spinner_->start();
    else spinner_->stop();
    a11y::setName(*post_, posting_ ? "Posting comment" : "Post Comment");
    hint_->set_visible(field_->get_buffer()->size() == 0);
    refusalLabel_->set_text(refusal_.value_or(""));
    refusalLabel_->set_visible(refusal_.has_value());
    errorLabel_->set_text(error_.value_or(""));
    errorLabel_->set_visible(error_.has_value());
}

platform::Future<void> AddCommentForm::postComment() {
    auto alive = lifetime_.token();
    const std::string text(platform::asciiTrim(field_->get_buffer()->get_text().raw()));
    if (text.empty() || posting_ || closed_) co_return;
    SentryService::instance().captureUIEvent("AddCommentButtonPressed");
    posting_ = true;
    error_.reset();
    refusal_.reset();
    refusedText_.reset();
    refresh();
    std::optional<CommentAddOutcome> outcome;
    std::optional<std::string> refused;
    try {
        auto reading = platform::readFuture(container_, currentUIDAsyncProvider);
        std::string memberId;
        try {
            memberId = co_await std::move(reading);
        } catch (...) {
        }
        if (!alive || closed_) co_return;
        Comment comment{newUuidText(), memberId, params_.postId, platform::Clock::system().now().toUtc(),
                        CommentType::general, text, params_.parentId, params_.spaceId};
        auto controller = platform::notifier(container_, commentsControllerProvider(params_.postId));
        auto adding = controller->add(std::move(comment), params_.postCreatorId, params_.postKind);
        outcome = co_await std::move(adding);
    } catch (const PhiRefusal& refusal) {
        refused = refusal.message.empty() ? std::string(PhiRefusal::kDefaultMessage) : refusal.message;
    } catch (...) {
        // Any other failure ends the posting state below.
    }
    if (!alive || closed_) co_return;
    if (outcome && *outcome == CommentAddOutcome::posted) {
        field_->get_buffer()->set_text("");
        closed_ = true;
        if (close_) close_(true);
        co_return;
    }
    posting_ = false;
    if (refused) {
        refusal_ = refused;
        refusedText_ = field_->get_buffer()->get_text().raw();
    } else {
        error_ = AddCommentDialog::kFailedText;
    }
    refresh();
}

void AddCommentForm::cancel() {
    if (closed_) return;
    SentryService::instance().captureUIEvent("AddCommentDialogCancelled");
    closed_ = true;
    if (close_) close_(false);
}

platform::Future<bool> AddCommentDialog::show(Gtk::Widget& context, platform::ProviderContainer& container,
                                              Params params) {
    auto build = [&container, params](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        return Gtk::make_managed<AddCommentForm>(container, params, [weak](bool posted) {
            if (auto h = weak.lock()) h->close(posted);
        });
    };
    auto shown = platform::showDialog<bool>(context, build);
    return shown.then([](std::optional<bool> posted) { return posted.value_or(false); });
}

}  // namespace quorvane
