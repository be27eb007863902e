#include "app/views/comments/inline_comment_composer.h"

#include <gtkmm/overlay.h>
#include <gtkmm/window.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/models/cases/phi_refusal.h"
#include "app/models/comment/comment.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/uuid_text.h"
#include "app/views/comments/comments_controller.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

std::string composerTrim(const std::string& s) {
    const auto from = s.find_first_not_of(" \t\r\n");
    if (from == std::string::npos) return "";
    const auto to = s.find_last_not_of(" \t\r\n");
    return s.substr(from, to - from + 1);
}

}  // namespace

InlineCommentComposer::InlineCommentComposer(Params params)
    : Glib::ObjectBase("QuorvaneInlineCommentComposer"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      params_(std::move(params)) {
    set_name("inline-comment-composer");
    frame_.get_style_context()->add_class("inline-comment-frame");
    field_.set_name("inline-comment-field");
    field_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    field_.set_accepts_tab(false);
    field_.set_hexpand(true);
    field_.set_size_request(-1, 24);
    a11y::setName(field_, "Add a comment");
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(field_);
    hint_.set_halign(Gtk::ALIGN_START);
    hint_.set_valign(Gtk::ALIGN_START);
    hint_.get_style_context()->add_class("dim-label");
    hint_.set_margin_start(4);
    overlay->add_overlay(hint_);
    overlay->set_overlay_pass_through(hint_, true);
    row_.pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
    send_.set_name("inline-comment-send");
    send_.set_tooltip_text("Post comment");
    a11y::setName(send_, "Post comment");
    send_.add(*Gtk::make_managed<MIcon>("arrow_upward", 20));
    send_.signal_clicked().connect([this] { send(); });
    spinner_.set_name("inline-comment-sending");
    a11y::setName(spinner_, "Posting comment");
    row_.pack_end(send_, Gtk::PACK_SHRINK);
    row_.pack_end(spinner_, Gtk::PACK_SHRINK);
    row_.set_border_width(6);
    frame_.add(row_);
    pack_start(frame_, Gtk::PACK_SHRINK);
    pack_start(messages_, Gtk::PACK_SHRINK);
    field_.get_buffer()->signal_changed().connect([this] {
        if (refusal_ && text() != refusedText_.value_or("")) {
            refusal_.reset();
            refusedText_.reset();
        }
        redraw();
    });
    field_.signal_focus_in_event().connect([this](GdkEventFocus*) {
        frame_.get_style_context()->add_class("focused");
        return false;
    });
    field_.signal_focus_out_event().connect([this](GdkEventFocus*) {
        frame_.get_style_context()->remove_class("focused");
        return false;
    });
    show_all();
    redraw();
}

InlineCommentComposer::~InlineCommentComposer() { lifetime_.end(); }

std::string InlineCommentComposer::text() const { return field_.get_buffer()->get_text(); }
void InlineCommentComposer::setText(const std::string& text) { field_.get_buffer()->set_text(text); }

bool InlineCommentComposer::canSend() const { return !sending_ && !composerTrim(text()).empty(); }

void InlineCommentComposer::redraw() {
    hint_.set_visible(text().empty());
    field_.set_sensitive(!sending_);
    send_.set_visible(!sending_);
    send_.set_sensitive(canSend());
    auto style = send_.get_style_context();
    if (canSend()) style->add_class("suggested-action");
    else style->remove_class("suggested-action");
    spinner_.set_visible(sending_);
    if (sending_) spinner_.start();
    else spinner_.stop();
    auto frame = frame_.get_style_context();
    if (refusal_) frame->add_class("error");
    else frame->remove_class("error");
    for (Gtk::Widget* child : messages_.get_children()) platform::discardChild(messages_, *child);
    if (refusal_) {
        auto* refusal = Gtk::make_managed<MInlineError>(*refusal_);
        refusal->set_name("inline-comment-refusal");
        messages_.pack_start(*refusal, Gtk::PACK_SHRINK);
    }
    if (sendError_) {
        auto* error = Gtk::make_managed<MInlineError>(*sendError_, [this] { send(); });
        error->set_name("inline-comment-error");
        messages_.pack_start(*error, Gtk::PACK_SHRINK);
    }
    messages_.show_all();
}

void InlineCommentComposer::finish(std::optional<std::string> error) {
    sending_ = false;
    sendError_ = std::move(error);
    redraw();
}

void InlineCommentComposer::send() {
    if (!canSend()) return;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) return;
    SentryService::instance().captureUIEvent("InlineCommentPosted");
    const std::string body = composerTrim(text());
    sending_ = true;
    sendError_.reset();
    refusal_.reset();
    redraw();
    auto alive = lifetime_.token();
    const Params params = params_;
    // The comment goes out only with the member's id: an empty creator
    // would be refused, or worse, stored without its author.
    auto uid = platform::readFuture(*container, currentUIDAsyncProvider);
    uid.onResult([this, alive, container, params, body](const std::string* memberId, std::exception_ptr) {
        if (!alive) return;
        if (!memberId || memberId->empty()) {
            finish(std::string(kFailedText));
            return;
        }
        Comment comment{newUuidText(), *memberId, params.postId, platform::Clock::system().now().toUtc(),
                        CommentType::general, body};
        platform::Future<CommentAddOutcome> adding = platform::Future<CommentAddOutcome>::ready(CommentAddOutcome::failed);
        try {
            adding = platform::notifier(*container, commentsControllerProvider(params.postId))
                         ->add(std::move(comment), params.postCreatorId, PostKind::cases);
        } catch (...) {
            platform::noteIgnoredFailure("inline comment add", std::current_exception());
        }
        adding.onResult([this, alive](const CommentAddOutcome* outcome, std::exception_ptr failure) {
            if (!alive) return;
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const PhiRefusal& refusal) {
                    sending_ = false;
                    refusal_ = refusal.message.empty() ? std::string(PhiRefusal::kDefaultMessage) : refusal.message;
                    refusedText_ = text();
                    redraw();
                    return;
                } catch (...) {
                    // Any other failure ends the sending state with the failure text.
                }
                finish(std::string(kFailedText));
                return;
            }
            if (outcome && *outcome == CommentAddOutcome::posted) {
                setText("");
                finish(std::nullopt);
                if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) top->unset_focus();
                return;
            }
            finish(std::string(kFailedText));
        });
    });
}

platform::Future<bool> revealCommentComposer(InlineCommentComposer* composer, std::function<bool()> isMounted) {
    if (composer == nullptr || !composer->get_mapped()) return platform::Future<bool>::ready(false);
    Gtk::Widget* w = composer->get_parent();
    Gtk::ScrolledWindow* scroller = nullptr;
    for (; w != nullptr; w = w->get_parent()) {
        if ((scroller = dynamic_cast<Gtk::ScrolledWindow*>(w))) break;
    }
    if (scroller && scroller->get_child()) {
        int x = 0;
        int y = 0;
        if (composer->translate_coordinates(*scroller->get_child(), 0, 0, x, y)) {
            auto adj = scroller->get_vadjustment();
            const double target = y + composer->get_allocated_height() / 2.0 - adj->get_page_size() / 2.0;
            adj->set_value(std::clamp(target, adj->get_lower(), adj->get_upper() - adj->get_page_size()));
        }
    }
    if (!isMounted || !isMounted()) return platform::Future<bool>::ready(false);
    composer->field().grab_focus();
    return platform::Future<bool>::ready(true);
}

}  // namespace quorvane
