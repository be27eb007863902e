#include "app/views/cases/add_comment/add_comment_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "app/models/cases/phi_refusal.h"
#include "app/models/comment/comment.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/utils/uuid_text.h"
#include "app/views/comments/comments_controller.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

std::string addCommentTrim(const std::string& s) {
    const auto from = s.find_first_not_of(" \t\r\n");
    if (from == std::string::npos) return "";
    const auto to = s.find_last_not_of(" \t\r\n");
    return s.substr(from, to - from + 1);
}

}  // namespace

platform::Future<bool> AddCommentDialog::show(Gtk::Widget& context, platform::ProviderContainer& container,
                                              Params params) {
    auto build = [&container, params](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
        box->set_name("add-comment-dialog");
        box->set_size_request(380, -1);
        auto* heading = Gtk::make_managed<Gtk::Label>(params.parentId ? "Reply" : "Add comment");
        heading->set_halign(Gtk::ALIGN_START);
        box->pack_start(*heading, Gtk::PACK_SHRINK);
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_min_content_height(90);
        auto* field = Gtk::make_managed<Gtk::TextView>();
        field->set_name("add-comment-field");
        field->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        field->set_accepts_tab(false);
        a11y::setName(*field, params.parentId ? "Write a reply" : "Write a comment");
        scroller->add(*field);
        box->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
        auto* error = Gtk::make_managed<Gtk::Label>();
        error->set_name("add-comment-error");
        error->set_line_wrap(true);
        error->set_halign(Gtk::ALIGN_START);
        error->get_style_context()->add_class("error");
        box->pack_start(*error, Gtk::PACK_SHRINK);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_halign(Gtk::ALIGN_END);
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        auto* cancel = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Cancel",
            .onPressed = [weak] {
                if (auto h = weak.lock()) h->close(false);
            },
            .variant = MButtonVariant::tertiary,
            .key = "add-comment-cancel"});
        auto sending = std::make_shared<bool>(false);
        auto* post = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Post",
            .onPressed =
                [weak, &container, params, field, error, sending] {
                    const std::string text = addCommentTrim(field->get_buffer()->get_text());
                    if (text.empty() || *sending) return;
                    *sending = true;
                    error->set_text("");
                    field->set_sensitive(false);
                    auto uid = platform::readFuture(container, currentUIDAsyncProvider);
                    uid.onResult([weak, &container, params, text, field, error, sending](const std::string* memberId,
                                                                                         std::exception_ptr) {
                        auto handle = weak.lock();
                        if (!handle || !handle->isOpen()) return;
                        auto failedWith = [field, error, sending](const std::string& message) {
                            *sending = false;
                            field->set_sensitive(true);
                            error->set_text(message);
                        };
                        if (!memberId || memberId->empty()) {
                            failedWith(kFailedText);
                            return;
                        }
                        Comment comment{newUuidText(), *memberId, params.postId, platform::Clock::system().now().toUtc(),
                                        CommentType::general, text, params.parentId, params.spaceId};
                        auto adding = platform::notifier(container, commentsControllerProvider(params.postId))
                                          ->add(std::move(comment), params.postCreatorId, params.postKind);
                        adding.onResult([weak, failedWith](const CommentAddOutcome* outcome, std::exception_ptr e) {
                            auto h = weak.lock();
                            if (!h || !h->isOpen()) return;
                            if (e) {
                                try {
                                    std::rethrow_exception(e);
                                } catch (const PhiRefusal& refusal) {
                                    failedWith(refusal.message.empty() ? PhiRefusal::kDefaultMessage : refusal.message);
                                    return;
                                } catch (...) {
                                }
                                failedWith(kFailedText);
                                return;
                            }
                            if (outcome && *outcome == CommentAddOutcome::posted) h->close(true);
                            else failedWith(kFailedText);
                        });
                    });
                },
            .key = "add-comment-post"});
        row->pack_start(*cancel, Gtk::PACK_SHRINK);
        row->pack_start(*post, Gtk::PACK_SHRINK);
        box->pack_start(*row, Gtk::PACK_SHRINK);
        box->show_all();
        field->grab_focus();
        return box;
    };
    auto shown = platform::showDialog<bool>(context, build);
    return shown.then([](std::optional<bool> posted) { return posted.value_or(false); });
}

}  // namespace quorvane
