#include "app/views/roadmap/widgets/roadmap_item_card.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/views/roadmap/widgets/public_page_bar.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

void padInside(Gtk::Widget& child, int horizontal, int vertical);

// The count in its rounded box, voted or not.
Gtk::Widget* votePill(const RoadmapItem& item, bool voted) {
    auto* pill = Gtk::make_managed<Gtk::EventBox>();
    pill->set_visible_window(true);
    pill->get_style_context()->add_class("roadmap-pill");
    if (voted) pill->get_style_context()->add_class("voted");
    pill->set_halign(Gtk::ALIGN_CENTER);
    pill->set_valign(Gtk::ALIGN_CENTER);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    padInside(*column, 12, 6);
    auto* arrow = Gtk::make_managed<MIcon>(voted ? "arrow_drop_up_rounded" : "arrow_drop_up_outlined", 20);
    auto* count = Gtk::make_managed<Gtk::Label>(std::to_string(item.votes));
    count->set_name("roadmap-vote-count-" + item.id);
    count->get_style_context()->add_class("roadmap-pill-count");
    column->pack_start(*arrow, Gtk::PACK_SHRINK);
    column->pack_start(*count, Gtk::PACK_SHRINK);
    pill->add(*column);
    return pill;
}

std::string countText(const RoadmapItem& item) {
    return item.title + ". " + std::to_string(item.votes) + " votes.";
}

// An event box draws its style's background but leaves padding to its child.
void padInside(Gtk::Widget& child, int horizontal, int vertical) {
    child.set_margin_start(horizontal);
    child.set_margin_end(horizontal);
    child.set_margin_top(vertical);
    child.set_margin_bottom(vertical);
}

void flatButton(Gtk::Button& b) {
    b.set_relief(Gtk::RELIEF_NONE);
    b.get_style_context()->add_class("roadmap-flat");
    b.set_valign(Gtk::ALIGN_START);
    b.set_size_request(56, 48);
}

}  // namespace

const char* RoadmapStageChip::labelFor(RoadmapStage stage) {
    switch (stage) {
        case RoadmapStage::now: return "Fix in progress";
        case RoadmapStage::next: return "Fix queued";
        case RoadmapStage::shipped: return "Fixed";
        case RoadmapStage::exploring: break;
    }
    return "Investigating";
}

RoadmapStageChip::RoadmapStageChip(RoadmapStage stage) : Glib::ObjectBase("QuorvaneRoadmapStageChip") {
    set_visible_window(true);
    get_style_context()->add_class("roadmap-stage-chip");
    if (stage == RoadmapStage::shipped) get_style_context()->add_class("fixed");
    set_valign(Gtk::ALIGN_START);
    auto* label = Gtk::make_managed<Gtk::Label>(labelFor(stage));
    label->set_name("roadmap-stage-chip-label");
    padInside(*label, 10, 6);
    add(*label);
}

RoadmapVoteButton::RoadmapVoteButton(const RoadmapItem& item, std::function<void()> onPressed)
    : Glib::ObjectBase("QuorvaneRoadmapVoteButton"), onPressed_(std::move(onPressed)) {
    set_name("roadmap-vote-" + item.id);
    flatButton(*this);
    add(*votePill(item, item.viewerVoted));
    set_tooltip_text(item.viewerVoted ? "Remove your vote" : "Vote for this");
    a11y::setRole(*this, ATK_ROLE_TOGGLE_BUTTON);
    a11y::setChecked(*this, item.viewerVoted);
    a11y::merge(*this, (item.viewerVoted ? "Remove your vote for " : "Vote for ") + countText(item));
}

void RoadmapVoteButton::on_clicked() {
    if (onPressed_) onPressed_();
}

RoadmapSignInToVote::RoadmapSignInToVote(const RoadmapItem& item, std::function<void()> onPressed)
    : Glib::ObjectBase("QuorvaneRoadmapSignInToVote"), onPressed_(std::move(onPressed)) {
    set_name("roadmap-signin-vote-" + item.id);
    flatButton(*this);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->set_margin_start(4);
    column->set_margin_end(4);
    column->set_margin_top(2);
    column->set_margin_bottom(2);
    column->pack_start(*votePill(item, false), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>("Sign in to vote");
    label->get_style_context()->add_class("roadmap-signin-label");
    column->pack_start(*label, Gtk::PACK_SHRINK);
    add(*column);
    a11y::merge(*this, "Sign in to vote for " + countText(item));
}

void RoadmapSignInToVote::on_clicked() {
    if (onPressed_) onPressed_();
}

RoadmapItemCard::RoadmapItemCard(const RoadmapItem& item, bool signedIn, std::function<void()> onVote,
                                 std::function<void()> onSignIn)
    : Glib::ObjectBase("QuorvaneRoadmapItemCard"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("roadmap-item-" + item.id);
    set_margin_top(6);
    set_margin_bottom(6);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    auto* title = Gtk::make_managed<Gtk::Label>(item.title);
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->get_style_context()->add_class("roadmap-item-title");
    text->pack_start(*title, Gtk::PACK_SHRINK);
    if (!item.summary().empty()) {
        auto* summary = Gtk::make_managed<Gtk::Label>(item.summary());
        summary->set_xalign(0);
        summary->set_line_wrap(true);
        summary->get_style_context()->add_class("roadmap-muted");
        text->pack_start(*summary, Gtk::PACK_SHRINK);
    }
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Widget* control = nullptr;
    if (item.kind == RoadmapKind::knownIssue)
        control = Gtk::make_managed<RoadmapStageChip>(item.stage);
    else if (signedIn)
        control = Gtk::make_managed<RoadmapVoteButton>(item, std::move(onVote));
    else
        control = Gtk::make_managed<RoadmapSignInToVote>(item, std::move(onSignIn));
    control->set_valign(Gtk::ALIGN_START);
    row->pack_start(*control, Gtk::PACK_SHRINK);
    auto* card = Gtk::make_managed<MCard>(MCard::Params{.child = row, .padding = EdgeInsets::only(16, 14, 12, 14)});
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane
