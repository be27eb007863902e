#include "app/views/spaces/widgets/space_tree_rows.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <cmath>
#include <utility>

#include "app/config/router/records/spaces.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/views/spaces/utils/space_expansion_store.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/state/providers.h"
#include "platform/ui/animated_size.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

Gtk::Label* rowText(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

class RowSurface : public MTappable {
public:
    RowSurface() : MTappable("SpaceRowSurface") {}
};

class BadgePill : public MTappable {
public:
    BadgePill() : MTappable("SpaceBadgePill") {}
};

}  // namespace

CachedImage* makeSpaceLogo(const SpaceModel& space, double radius) {
    CachedImageParams p;
    p.imageUrl = space.primaryPhotoThumbnailUrl ? space.primaryPhotoThumbnailUrl : space.primaryPhotoUrl;
    p.radius = radius;
    p.tier = ImageTier::thumb;
    p.avatarSeed = space.id;
    p.avatarInitials = space.name.empty() ? std::string("?") : space.name.substr(0, 1);
    p.excludeFromSemantics = true;
    return Gtk::make_managed<CachedImage>(std::move(p));
}

bool canSelfJoinFromDiscover(const SpaceModel& space) {
    return space.visibility == "public" && !(space.subspaceKind && *space.subspaceKind == SubspaceKind::course);
}

void openSpaceDetail(Gtk::Widget& from, const std::string& spaceId) {
    platform::Router* router = platform::routerOf(from);
    if (!router) return;
    SpaceDetailPageRoute route;
    route.spaceId = spaceId;
    route.push(*router).ignore();
}

bool spaceViewerOwns(const SpaceModel& space, const std::string& memberId) {
    // Without a member id the record's own role decides: an empty id would
    // match a space whose owner is not given.
    return space.currentUserRole == SpaceRole::owner || (!memberId.empty() && space.viewerIsOwner(memberId));
}

bool spaceViewerBelongs(const SpaceModel& space, const std::string& memberId) {
    return space.currentUserRole.has_value() || (!memberId.empty() && space.viewerIsMember(memberId));
}

std::string membershipBadgeLabel(const SpaceModel& space, const std::string& memberId, bool joinedHere) {
    if (spaceViewerOwns(space, memberId)) return space.ownerOrganizationId ? "Admin" : "Owner";
    if (joinedHere || spaceViewerBelongs(space, memberId)) return "Member";
    // Asked already: the pill says so rather than offering to ask again.
    if (space.hasPendingJoinRequest) return "Request pending";
    return canSelfJoinFromDiscover(space) ? "Join" : "Request";
}

std::string spacesCountLabel(std::size_t count) {
    return count == 1 ? std::string("1 space") : std::to_string(count) + " spaces";
}

KindTag::KindTag(const std::string& text) : Gtk::Label(text) {
    ensureSpacesStyles();
    get_style_context()->add_class("spaces-kind-tag");
    set_valign(Gtk::ALIGN_CENTER);
}

SpacesCountChip::SpacesCountChip(std::size_t count, bool open, const std::string& accessibleLabel,
                                 std::function<void()> onTap)
    : MTappable("SpacesCountChip") {
    ensureSpacesStyles();
    auto* label = Gtk::make_managed<Gtk::Label>(spacesCountLabel(count));
    // The surface draws no padding of its own.
    label->set_margin_start(8);
    label->set_margin_end(8);
    label->set_margin_top(2);
    label->set_margin_bottom(2);
    get_style_context()->add_class("spaces-count-chip");
    if (open) get_style_context()->add_class("open");
    setCornerRadius(10);
    add(*label);
    set_valign(Gtk::ALIGN_CENTER);
    setOnTap(std::move(onTap));
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*this, accessibleLabel);
    a11y::setExpanded(*this, open);
}

TurningChevron::TurningChevron(bool open) : turn_(open ? 1 : 0) {
    set_has_window(false);
    a11y::exclude(*this);
}

void TurningChevron::setOpen(bool open) {
    const double from = turn_, to = open ? 1.0 : 0.0;
    platform::TweenOptions options;
    options.duration = kSpaceRowAnimation;
    options.reducedMotion = platform::reducedMotionFor(*this);
    tween_.start(options, [this, from, to](double t) {
        turn_ = platform::lerp(from, to, t);
        queue_draw();
    }).ignore();
}

bool TurningChevron::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    const Gdk::RGBA colour = get_style_context()->get_color(get_state_flags());
    cr->translate(w / 2, h / 2);
    cr->rotate(turn_ * M_PI / 2);
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
    cr->set_line_width(2);
    cr->move_to(-2.5, -5);
    cr->line_to(2.5, 0);
    cr->line_to(-2.5, 5);
    cr->stroke();
    return true;
}

void TurningChevron::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = 20; }
void TurningChevron::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = 20; }

// ---------------------------------------------------------------------------
// The membership badge

MembershipBadge::MembershipBadge(SpaceModel space, std::string memberId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), space_(std::move(space)), memberId_(std::move(memberId)) {
    ensureSpacesStyles();
    set_valign(Gtk::ALIGN_CENTER);
    set_name("space-badge-" + space_.id);
    button_ = Gtk::make_managed<BadgePill>();
    button_->get_style_context()->add_class("spaces-badge");
    button_->setCornerRadius(10);
    button_->setOnTap([this] { tap(); });
    pack_start(*button_, Gtk::PACK_SHRINK);
    redraw();
    show_all();
}

MembershipBadge::~MembershipBadge() { lifetime_.end(); }

std::string MembershipBadge::label() const { return membershipBadgeLabel(space_, memberId_, joinedHere_); }

void MembershipBadge::redraw() {
    const std::string text = label();
    auto style = button_->get_style_context();
    for (const char* c : {"owner", "member", "outlined"}) style->remove_class(c);
    style->add_class(text == "Owner" || text == "Admin" ? "owner" : text == "Member" ? "member" : "outlined");
    if (Gtk::Widget* old = button_->get_child()) platform::discardChild(*button_, *old);
    Gtk::Widget* inside = nullptr;
    if (busy_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(12, 12);
        spinner->start();
        inside = spinner;
    } else {
        inside = Gtk::make_managed<Gtk::Label>(text);
    }
    // The surface draws no padding of its own.
    inside->set_margin_start(10);
    inside->set_margin_end(10);
    inside->set_margin_top(3);
    inside->set_margin_bottom(3);
    button_->add(*inside);
    button_->show_all();
    // Only an open space's pill reacts; the rest read as plain text.
    button_->set_can_focus(text == "Join" && !busy_);
    a11y::setRole(*button_, text == "Join" ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_LABEL);
    a11y::setName(*button_, busy_ ? "Joining " + space_.name : text);
}

void MembershipBadge::tap() {
    if (busy_ || label() != "Join") return;
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) return;
    busy_ = true;
    redraw();
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    // Held while the join runs: the writes go when nothing listens.
    auto hold = std::make_shared<platform::ProviderSubscription>(
        platform::listen(*container, spacesMutationsProvider, [](const auto*, const auto&) {}));
    std::shared_ptr<SpacesMutations> mutations = platform::notifier(*container, spacesMutationsProvider);
    auto pending = mutations->joinSpace(space_.id);
    platform::WidgetWatch watch(*this);
    const std::string name = space_.name;
    pending.onResult([this, watch, hold, host, name, alive = lifetime_.token()](
                         const std::optional<SpaceJoinOutcome>* outcome, std::exception_ptr) mutable {
        hold.reset();
        if (!alive || !watch.mounted()) return;
        busy_ = false;
        const std::optional<SpaceJoinOutcome> result = outcome ? *outcome : std::nullopt;
        if (result == SpaceJoinOutcome::joined) joinedHere_ = true;
        redraw();
        std::string message;
        if (!result) message = "Could not join " + name + ". Try again.";
        else if (*result == SpaceJoinOutcome::joined) message = "Joined " + name;
        else message = "Request sent to join " + name;
        if (host) host->showSnackbar(platform::SnackbarOptions{.message = message});
    });
}

// ---------------------------------------------------------------------------
// Folding

FoldingBox::FoldingBox() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    size_ = Gtk::make_managed<platform::AnimatedSize>();
    content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    content_->set_valign(Gtk::ALIGN_START);
    size_->add(*content_);
    size_->setSize(platform::AnimatedSize::followChild, 0);
    pack_start(*size_, Gtk::PACK_SHRINK);
    size_->show_all();
    // Closed it takes no room: its rule would show as a speck under the row.
    set_no_show_all(true);
    hide();
}

void FoldingBox::setOpen(bool open, const std::function<void(Gtk::Box&)>& fill, bool animate) {
    open_ = open;
    platform::TweenOptions options;
    options.duration = animate ? kSpaceRowAnimation : std::chrono::milliseconds(0);
    options.reducedMotion = platform::reducedMotionFor(*this);
    if (open) {
        for (Gtk::Widget* child : content_->get_children()) platform::discardChild(*content_, *child);
        fill(*content_);
        content_->show_all();
        int width = get_allocated_width();
        if (width <= 1 && get_parent()) width = get_parent()->get_allocated_width() - get_margin_start();
        show();
        size_->openToChild(width, options, [this, alive = lifetime_.token()] { return alive && open_; }).ignore();
        return;
    }
    auto done = size_->closeToNothing(options);
    done.then([this, alive = lifetime_.token()](platform::TweenEnd) {
        if (!alive || open_) return;
        for (Gtk::Widget* child : content_->get_children()) platform::discardChild(*content_, *child);
        hide();
    }).ignore();
}

// ---------------------------------------------------------------------------
// Rows

SubspaceRow::SubspaceRow(const SpaceModel& space, bool discoverMode, const std::string& memberId)
    : MTappable("SubspaceRow") {
    ensureSpacesStyles();
    set_name(space.id);
    setCornerRadius(10);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // The box draws the surface: the tappable draws neither fill nor padding.
    line->get_style_context()->add_class("spaces-subrow");
    line->pack_start(*makeSpaceLogo(space, 12), Gtk::PACK_SHRINK);
    line->pack_start(*rowText(space.name, nullptr), Gtk::PACK_EXPAND_WIDGET);
    if (space.subspaceKind) line->pack_start(*Gtk::make_managed<KindTag>(std::string(space.subspaceKind->label())), Gtk::PACK_SHRINK);
    if (discoverMode) line->pack_start(*Gtk::make_managed<MembershipBadge>(space, memberId), Gtk::PACK_SHRINK);
    auto* arrow = Gtk::make_managed<MIcon>("chevron_right", 16);
    arrow->get_style_context()->add_class("spaces-primary");
    line->pack_start(*arrow, Gtk::PACK_SHRINK);
    add(*line);
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    std::string name = space.name;
    if (space.subspaceKind) name += ", " + std::string(space.subspaceKind->label());
    a11y::setName(*this, name);
    const std::string id = space.id;
    setOnTap([this, id] { openSpaceDetail(*this, id); });
}

ClinicGroup::ClinicGroup(std::string parentId, std::vector<SpaceModel> locations, bool discoverMode,
                         std::string memberId, std::shared_ptr<SpaceExpansionStore> store)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      parentId_(std::move(parentId)),
      locations_(std::move(locations)),
      discoverMode_(discoverMode),
      memberId_(std::move(memberId)),
      store_(std::move(store)) {
    ensureSpacesStyles();
    open_ = store_ && store_->isExpanded(SpaceExpansionStore::clinicsRowKey(parentId_), locations_.size());
    header_ = Gtk::make_managed<RowSurface>();
    header_->set_name("clinic-group-" + parentId_);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->get_style_context()->add_class("spaces-subrow");
    line->pack_start(*Gtk::make_managed<MIcon>("local_hospital", 18), Gtk::PACK_SHRINK);
    line->pack_start(*rowText("Clinics", "spaces-row-title"), Gtk::PACK_SHRINK);
    line->pack_start(*Gtk::make_managed<KindTag>(std::to_string(locations_.size())), Gtk::PACK_SHRINK);
    line->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);
    chevron_ = Gtk::make_managed<TurningChevron>(open_);
    line->pack_end(*chevron_, Gtk::PACK_SHRINK);
    header_->add(*line);
    a11y::setRole(*header_, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*header_, "Clinics, " + std::to_string(locations_.size()));
    a11y::setExpanded(*header_, open_);
    header_->setOnTap([this] { toggle(); });
    pack_start(*header_, Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<FoldingBox>();
    body_->set_margin_start(12);
    pack_start(*body_, Gtk::PACK_SHRINK);
    if (open_) {
        body_->setOpen(true, [this](Gtk::Box& box) {
            for (const SpaceModel& l : locations_)
                box.pack_start(*Gtk::make_managed<SubspaceRow>(l, discoverMode_, memberId_), Gtk::PACK_SHRINK);
        }, false);
    }
}

void ClinicGroup::toggle() {
    open_ = !open_;
    if (store_) store_->setExpanded(SpaceExpansionStore::clinicsRowKey(parentId_), open_);
    a11y::setExpanded(*header_, open_);
    chevron_->setOpen(open_);
    body_->setOpen(open_, [this](Gtk::Box& box) {
        for (const SpaceModel& l : locations_)
            box.pack_start(*Gtk::make_managed<SubspaceRow>(l, discoverMode_, memberId_), Gtk::PACK_SHRINK);
    });
}

OrgRow::OrgRow(SpaceTreeGroup group, bool discoverMode, std::string memberId, std::shared_ptr<SpaceExpansionStore> store)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      group_(std::move(group)),
      discoverMode_(discoverMode),
      memberId_(std::move(memberId)),
      store_(std::move(store)) {
    ensureSpacesStyles();
    set_name("space-org-" + group_.root.id);
    const bool hasChildren = !group_.children.empty();
    open_ = hasChildren && store_ && store_->isExpanded(group_.root.id, group_.children.size());
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->get_style_context()->add_class("spaces-row");
    auto* main = Gtk::make_managed<RowSurface>();
    main->set_name(group_.root.id);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    line->pack_start(*makeSpaceLogo(group_.root, 18), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    texts->set_valign(Gtk::ALIGN_CENTER);
    texts->pack_start(*rowText(group_.root.name, "spaces-row-title"), Gtk::PACK_SHRINK);
    if (!group_.root.description.empty())
        texts->pack_start(*rowText(group_.root.description, "spaces-muted"), Gtk::PACK_SHRINK);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    main->add(*line);
    a11y::setRole(*main, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*main, group_.root.name);
    if (!group_.root.description.empty()) a11y::setDescription(*main, group_.root.description);
    const std::string id = group_.root.id;
    main->setOnTap([main, id] { openSpaceDetail(*main, id); });
    row->pack_start(*main, Gtk::PACK_EXPAND_WIDGET);
    chipSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->pack_start(*chipSlot_, Gtk::PACK_SHRINK);
    if (discoverMode_) row->pack_start(*Gtk::make_managed<MembershipBadge>(group_.root, memberId_), Gtk::PACK_SHRINK);
    auto* arrow = Gtk::make_managed<MIcon>("chevron_right", 20);
    arrow->get_style_context()->add_class("spaces-primary");
    row->pack_start(*arrow, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    updateChip();
    if (hasChildren) {
        body_ = Gtk::make_managed<FoldingBox>();
        body_->set_margin_start(20);
        body_->content().get_style_context()->add_class("spaces-subtree");
        pack_start(*body_, Gtk::PACK_SHRINK);
        if (open_) body_->setOpen(true, [this](Gtk::Box& box) { fill(box); }, false);
    }
}

void OrgRow::updateChip() {
    for (Gtk::Widget* child : chipSlot_->get_children()) platform::discardChild(*chipSlot_, *child);
    if (group_.children.empty()) return;
    const std::string label = std::string(open_ ? "Collapse " : "Expand ") + group_.root.name + " subspaces";
    auto* chip = Gtk::make_managed<SpacesCountChip>(group_.children.size(), open_, label, [this] {
        // After the tap's own handler: the chip is replaced.
        Glib::signal_idle().connect_once([watch = platform::WidgetWatch(*this), this] {
            if (watch.get()) toggle();
        });
    });
    chip->set_name("space-count-" + group_.root.id);
    chipSlot_->pack_start(*chip, Gtk::PACK_SHRINK);
    chipSlot_->show_all();
}

void OrgRow::fill(Gtk::Box& box) {
    for (const SpaceModel& child : group_.directChildren())
        box.pack_start(*Gtk::make_managed<SubspaceRow>(child, discoverMode_, memberId_), Gtk::PACK_SHRINK);
    if (group_.groupsPracticeLocations())
        box.pack_start(*Gtk::make_managed<ClinicGroup>(group_.root.id, group_.practiceLocations(), discoverMode_,
                                                       memberId_, store_),
                       Gtk::PACK_SHRINK);
}

void OrgRow::toggle() {
    if (group_.children.empty()) return;
    const bool hadFocus = chipSlot_->get_focus_child() != nullptr;
    open_ = !open_;
    if (store_) store_->setExpanded(group_.root.id, open_);
    updateChip();
    if (hadFocus)
        if (auto children = chipSlot_->get_children(); !children.empty()) children.front()->grab_focus();
    body_->setOpen(open_, [this](Gtk::Box& box) { fill(box); });
}

}  // namespace quorvane
