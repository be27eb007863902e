#include "app/views/comments/comments_dev_page.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/views/comments/comments_view.h"
#include "app/views/comments/inline_comment_composer.h"
#include "app/views/reports/report_content_sheet.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

CommentsDevPage::CommentsDevPage() {
    set_name("comments-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(16);
    auto* title = Gtk::make_managed<Gtk::Label>("Comments of a seeded case");
    title->set_halign(Gtk::ALIGN_START);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    auto* report = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Report",
        .onPressed =
            [this] {
                if (platform::ProviderContainer* c = platform::ProviderScope::of(*this))
                    ReportContentSheet::show(*this, *c, kCaseId, ReportTargetType::case_).ignore();
            },
        .variant = MButtonVariant::secondary,
        .icon = std::string("flag"),
        .key = "comments-dev-report"});
    report->set_halign(Gtk::ALIGN_START);
    column->pack_start(*report, Gtk::PACK_SHRINK);
    composer_ = Gtk::make_managed<InlineCommentComposer>(InlineCommentComposer::Params{kCaseId, "", PostKind::cases});
    section_ = Gtk::make_managed<CommentsView>(CommentsView::Params{
        .postId = kCaseId,
        .postCreatorId = "",
        .postKind = PostKind::cases,
        .onCommentsTap = [this] { revealCommentComposer(composer_, [this] { return get_mapped(); }).ignore(); },
        .composer = composer_});
    column->pack_start(*section_, Gtk::PACK_SHRINK);
    add(*column);
    show_all();
}

}  // namespace quorvane
