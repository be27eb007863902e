#include "app/views/spaces/detail/space_detail_view.h"

#include <glibmm/main.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>

#include "app/config/router/records/admin.h"
#include "app/config/router/records/main.h"
#include "app/core/errors/user_message.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/widgets/course_assignments_tab.h"
#include "app/views/feed/home/this_week_views.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/user/user_view_seams.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/views/spaces/detail/space_detail_slots.h"
#include "app/views/spaces/detail/space_header.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/share/share_space_sheet.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

const platform::Provider<SpaceDetailSlots> spaceDetailSlotsProvider("spaceDetailSlotsProvider",
                                                                    [](platform::Ref) { return SpaceDetailSlots{}; });

namespace {

void detailSnackbar(Gtk::Widget& near, const std::string& text, std::optional<platform::Duration> duration = {}) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(near);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = text;
    if (duration) options.duration = *duration;
    host->showSnackbar(std::move(options));
}

Gtk::Widget* fromSlot(const SpaceEntrySlot& slot, platform::ProviderContainer& c, const SpaceModel& space) {
    return slot ? slot(c, space) : nullptr;
}

Gtk::Label* detailText(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Button* fullWidthButton(const std::string& label, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_name(name);
    button->get_style_context()->add_class("space-filled");
    button->set_hexpand(true);
    button->set_size_request(-1, 44);
    return button;
}

void destroyChildren(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

}  // namespace

// ---------------------------------------------------------------------------

void SpaceWidthCap::on_size_allocate(Gtk::Allocation& allocation) {
    if (allocation.get_width() > maxWidth_) {
        if (centred_) allocation.set_x(allocation.get_x() + (allocation.get_width() - maxWidth_) / 2);
        allocation.set_width(maxWidth_);
    }
    Gtk::Box::on_size_allocate(allocation);
}

void SpaceAsideColumn::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    minimum = 0;
}

void SpaceAsideColumn::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_for_height_vfunc(height, minimum, natural);
    minimum = 0;
}

SpaceRefreshTimer::SpaceRefreshTimer(std::function<void()> tick) : tick_(std::move(tick)) {}

SpaceRefreshTimer::~SpaceRefreshTimer() {
    lifetime_.end();
    timer_.cancel();
}

void SpaceRefreshTimer::start() {
    timer_.cancel();
    auto alive = lifetime_.token();
    timer_ = platform::EventLoop::current().postPeriodic(kInterval, [this, alive] {
        if (!alive || state_ != platform::AppLifecycleState::resumed) return;
        if (tick_) tick_();
    });
}

void SpaceRefreshTimer::stop() { timer_.cancel(); }

// ---------------------------------------------------------------------------

SpaceBottomInputBar::SpaceBottomInputBar(platform::ProviderContainer& container, const std::string& spaceId,
                                         SpaceComposerFocus& focus)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), focus_(focus) {
    set_name("space-bottom-input-bar");
    get_style_context()->add_class("space-bottom-bar");
    pack_start(*makeSpaceComposer(container, spaceId, focus_), Gtk::PACK_SHRINK);
    set_no_show_all(true);
    show_all_children();
    show();
}

void SpaceBottomInputBar::followTab(std::size_t index) {
    if (index == selected_) return;
    selected_ = index;
    if (index != 0 && focus_.drop) focus_.drop();
    set_visible(index == 0);
}

// ---------------------------------------------------------------------------

SpaceDetailView::SpaceDetailView(platform::ProviderContainer& container, std::string spaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      spaceId_(std::move(spaceId)),
      refresh_([this] {
          // The space, its members and the viewer's role come again; what
          // shows stays until the answer differs.
          platform::invalidate(container_, spaceDetailProvider(spaceId_));
      }) {
    set_name("space-detail-view");
    get_style_context()->add_class("spaces-page");
    bar_.set_name("space-detail-bar");
    bar_.set_border_width(4);
    auto* back = Gtk::make_managed<PageBar>(
        "", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                             .tooltip = [] { return std::string("Back"); },
                             .visible = [this] { return routerCanGoBack(*this); },
                             .onPressed = [this] { routerGoBack(*this); }});
    bar_.pack_start(*back, Gtk::PACK_SHRINK);
    title_.set_name("space-detail-title");
    bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    actions_.set_name("space-detail-actions");
    bar_.pack_end(actions_, Gtk::PACK_SHRINK);
    pack_start(bar_, Gtk::PACK_SHRINK);
    frame_.set_name("space-detail-frame");
    content_.set_vexpand(true);
    column_.pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
    frame_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
    aside_.set_name("space-detail-aside");
    aside_.set_no_show_all(true);
    frame_.pack_start(aside_, Gtk::PACK_SHRINK);
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    title_.set_visible(false);

    auto alive = lifetime_.token();
    lifecycle_ = std::make_unique<platform::AppLifecycle>(*this);
    lifecycleChanges_ = lifecycle_->changes().listen([this, alive](const platform::AppLifecycleState& s) {
        if (alive) lifecycleChanged(s);
    });
    refresh_.start();

    // A change of member rebuilds the page; the space's answer decides the body.
    platform::ProviderBinding::watch(*this, container_, currentUIDAsyncProvider, [this, alive](const auto&) {
        if (alive && space_) apply(*space_);
    });
    platform::ProviderBinding::watch(*this, container_, currentUserProvider, [this, alive](const auto&) {
        if (alive && space_) apply(*space_);
    });
    platform::ProviderBinding::watch(*this, container_, spaceDetailProvider(spaceId_),
                                     [this, alive](const platform::AsyncValue<SpaceModel>& value) {
                                         if (alive) onSpace(value);
                                     });
}

SpaceDetailView::~SpaceDetailView() {
    lifetime_.end();
    lifecycleChanges_.cancel();
    refresh_.stop();
}

void SpaceDetailView::lifecycleChanged(platform::AppLifecycleState state) { refresh_.setLifecycle(state); }

std::string SpaceDetailView::viewerId() const {
    const auto uid = platform::read(container_, currentUIDAsyncProvider);
    if (const std::string* id = uid.hasError() ? nullptr : uid.valueOrNull(); id && !id->empty()) return *id;
    const std::optional<UserModel> member = platform::read(container_, currentUserProvider);
    return member ? member->id.value_or("") : std::string();
}

bool SpaceDetailView::memberSignedIn() const { return platform::read(container_, currentUserProvider).has_value(); }

bool SpaceDetailView::privateDetails() const {
    if (!space_) return false;
    const std::string viewer = viewerId();
    return spaceShowsPrivateDetails(*space_, viewer.empty() ? std::nullopt : std::optional<std::string>(viewer));
}

bool SpaceDetailView::canLeave() const { return space_ && canSelfLeave(*space_, viewerId()); }

void SpaceDetailView::onSpace(const platform::AsyncValue<SpaceModel>& value) {
    // Once the page has shown the space, a reload or a passing failure
    // keeps it (and what the member typed, the tab and the scroll).
    if (value.hasError()) {
        if (space_) return;
        showFailure(value.error());
        return;
    }
    const SpaceModel* space = value.valueOrNull();
    if (!space) {
        if (space_) return;
        showLoading();
        return;
    }
    if (value.isLoading() && space_) return;
    apply(*space);
}

void SpaceDetailView::apply(const SpaceModel& space) {
    const std::string viewer = viewerId();
    const bool same = space_ && *space_ == space && builtForViewer_ == viewer && builtWide_ == wide_ &&
                      builtSignedIn_ == memberSignedIn() &&
                      (shown_ == Shown::member || shown_ == Shown::nonMember);
    if (same) return;
    space_ = space;
    rebuild();
}

void SpaceDetailView::setContent(Gtk::Widget* content, Shown shown) {
    if (memberView_ && content != memberView_) {
        memberView_ = nullptr;
        headerClip_ = nullptr;
        headerBox_ = nullptr;
        tabBar_ = nullptr;
        tabStack_ = nullptr;
        membersSlot_ = nullptr;
        membersScroll_ = nullptr;
        feed_ = nullptr;
        tabSet_.clear();
        tabOffsets_.clear();
    }
    for (Gtk::Widget* child : content_.get_children())
        if (child != content) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    if (content && content->get_parent() == nullptr) {
        content_.pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
        content->show_all();
    }
    shown_ = shown;
    if (inputBar_) inputBar_->set_visible(shown == Shown::member && selected_ == 0);
    aside_.set_visible(shown == Shown::member && wide_);
}

void SpaceDetailView::showLoading() {
    if (shown_ == Shown::loading && !content_.get_children().empty()) return;
    buildBar(false);
    auto* skeleton = Gtk::make_managed<SpaceHeaderSkeleton>();
    skeleton->set_valign(Gtk::ALIGN_START);
    setContent(skeleton, Shown::loading);
}

void SpaceDetailView::showFailure(std::exception_ptr error) {
    if (isSpaceNotFoundError(error)) {
        buildBar(false);
        setContent(makeSpaceUnavailableScreen(), Shown::unavailable);
        return;
    }
    if (shown_ == Shown::error && shownError_ == error) return;
    shownError_ = error;
    buildBar(false);
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    page->set_name("space-detail-error");
    page->set_valign(Gtk::ALIGN_CENTER);
    page->set_halign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<MIcon>("error_outline", 64);
    icon->get_style_context()->add_class("space-error");
    a11y::exclude(*icon);
    page->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* headline = detailText("Couldn't load this space", "space-header-name");
    headline->set_justify(Gtk::JUSTIFY_CENTER);
    headline->set_halign(Gtk::ALIGN_CENTER);
    a11y::setRole(*headline, ATK_ROLE_HEADING);
    page->pack_start(*headline, Gtk::PACK_SHRINK);
    auto* message = detailText(userMessageFor(error), "space-muted");
    message->set_name("space-detail-error-message");
    message->set_justify(Gtk::JUSTIFY_CENTER);
    message->set_halign(Gtk::ALIGN_CENTER);
    page->pack_start(*message, Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
    retry->set_name("space-detail-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    auto alive = lifetime_.token();
    retry->signal_clicked().connect([this, alive] {
        if (!alive) return;
        platform::invalidate(container_, spacesDataProvider);
        platform::invalidate(container_, spaceDetailProvider(spaceId_));
    });
    page->pack_start(*retry, Gtk::PACK_SHRINK);
    setContent(page, Shown::error);
    auto* title = Gtk::make_managed<Gtk::Label>("Error");
    title->get_style_context()->add_class("spaces-row-title");
    destroyChildren(title_);
    title_.pack_start(*title, Gtk::PACK_SHRINK);
    title_.show_all();
}

void SpaceDetailView::rebuild() {
    if (!space_) return;
    ++bodyBuilds_;
    builtForViewer_ = viewerId();
    builtSignedIn_ = memberSignedIn();
    builtWide_ = wide_;
    const std::string viewer = builtForViewer_;
    const bool member =
        memberSignedIn() && showsSpaceContent(*space_, viewer.empty() ? std::nullopt : std::optional<std::string>(viewer));
    buildBar(member);
    if (member) {
        buildMemberView();
        return;
    }
    setContent(buildNonMemberView(), Shown::nonMember);
}

// ---------------------------------------------------------------------------
// The app bar

void SpaceDetailView::buildBar(bool memberView) {
    destroyChildren(actions_);
    updateTitle();
    if (!space_) return;
    const SpaceModel space = *space_;
    auto alive = lifetime_.token();
    // "Manage Space": for those the model and the server both let manage it.
    const std::string viewer = viewerId();
    const bool content = showsSpaceContent(space, viewer.empty() ? std::nullopt : std::optional<std::string>(viewer));
    if (content && !(space.contentReadable.has_value() && !spaceModelSaysCanManage(space))) {
        auto* manage = Gtk::make_managed<Gtk::Button>();
        auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* icon = Gtk::make_managed<MIcon>("settings", 18);
        a11y::exclude(*icon);
        inside->pack_start(*icon, Gtk::PACK_SHRINK);
        inside->pack_start(*Gtk::make_managed<Gtk::Label>("Manage Space"), Gtk::PACK_SHRINK);
        manage->add(*inside);
        manage->set_name("space-manage-button");
        manage->set_relief(Gtk::RELIEF_NONE);
        manage->set_margin_end(8);
        manage->set_no_show_all(true);
        inside->show_all();
        manage->signal_clicked().connect([this, alive] {
            if (!alive) return;
            platform::Router* router = platform::routerOf(*this);
            if (!router) return;
            AdminSpaceDetailPageRoute route;
            route.spaceId = spaceId_;
            route.push(*router).ignore();
        });
        actions_.pack_start(*manage, Gtk::PACK_SHRINK);
        platform::ProviderBinding::watch(*manage, container_, canManageSpaceProvider(spaceId_),
                                         [manage](const platform::AsyncValue<bool>& may) {
                                             const bool* yes = may.hasError() || may.isLoading() ? nullptr : may.valueOrNull();
                                             manage->set_visible(yes && *yes);
                                         });
    }
    if (!memberView || !memberSignedIn()) return;
    auto* options = Gtk::make_managed<Gtk::Button>();
    auto* dots = Gtk::make_managed<MIcon>("more_horiz", 22);
    a11y::exclude(*dots);
    options->add(*dots);
    options->set_name("space-options");
    options->set_relief(Gtk::RELIEF_NONE);
    options->set_tooltip_text("Space options");
    a11y::setName(*options, "Space options");
    options->signal_clicked().connect([this, alive, options] {
        if (!alive || !space_) return;
        std::vector<platform::MenuItem> items{
            {.id = "about", .label = "About this space", .icon = "dialog-information-symbolic", .name = "space-option-about"},
            {.id = "share", .label = "Share space", .icon = "emblem-shared-symbolic", .name = "space-option-share"}};
        if (canLeave())
            items.push_back({.id = "leave", .label = "Leave space", .destructive = true, .icon = "system-log-out-symbolic",
                             .name = "space-option-leave"});
        auto picking = platform::showPopoverMenu(*options, std::move(items));
        picking.onResult([this, alive](const std::optional<std::string>* picked, std::exception_ptr) {
            if (!alive || !picked || !*picked || !space_) return;
            if (**picked == "about") openAbout().ignore();
            else if (**picked == "share") ShareSpaceSheet::show(*this, *space_).ignore();
            else if (**picked == "leave") leaveSpace().ignore();
        });
        picking.ignore();
    });
    actions_.pack_start(*options, Gtk::PACK_SHRINK);
    actions_.show();
    options->show_all();
}

void SpaceDetailView::updateTitle() {
    destroyChildren(title_);
    if (!space_ || !compact_ || shown_ != Shown::member) {
        title_.set_visible(false);
        return;
    }
    CachedImageParams p;
    p.imageUrl = space_->primaryPhotoThumbnailUrl ? space_->primaryPhotoThumbnailUrl : space_->primaryPhotoUrl;
    p.radius = 14;
    p.tier = ImageTier::thumb;
    p.avatarSeed = space_->id;
    p.avatarInitials = spaceInitials(space_->name);
    p.excludeFromSemantics = true;
    title_.pack_start(*Gtk::make_managed<CachedImage>(std::move(p)), Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(space_->name);
    name->set_name("space-detail-compact-title");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_xalign(0);
    name->get_style_context()->add_class("spaces-row-title");
    title_.pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    title_.show_all();
    title_.set_visible(true);
}

// ---------------------------------------------------------------------------
// The member view

void SpaceDetailView::buildMemberView() {
    const SpaceModel& space = *space_;
    const std::vector<SpaceDetailTab> tabs = spaceDetailTabs(space);
    if (memberView_ && tabs == tabSet_) {
        // The same tabs: the feed, the composer, the tab and the scroll stay.
        fillMemberParts();
        shown_ = Shown::member;
        aside_.set_visible(wide_);
        if (inputBar_) inputBar_->set_visible(selected_ == 0);
        return;
    }
    auto* view = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    view->set_name("space-member-view");
    setContent(nullptr, Shown::member);
    memberView_ = view;
    tabSet_ = tabs;
    tabOffsets_.assign(tabs.size(), 0);
    if (selected_ >= tabs.size()) selected_ = 0;
    offset_ = 0;

    headerClip_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    headerClip_->set_name("space-header-clip");
    headerClip_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
    headerBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    headerBox_->set_name("space-header-block");
    auto* viewport = Gtk::make_managed<Gtk::Viewport>(headerClip_->get_hadjustment(), headerClip_->get_vadjustment());
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    viewport->add(*headerBox_);
    headerClip_->add(*viewport);
    auto alive = lifetime_.token();
    headerBox_->signal_size_allocate().connect([this, alive](Gtk::Allocation& a) {
        if (!alive) return;
        // Its own height at this width: the viewport may give it more.
        int minimum = 0, natural = 0;
        headerBox_->get_preferred_height_for_width(a.get_width(), minimum, natural);
        if (natural == headerHeight_) return;
        headerHeight_ = natural;
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) collapseHeader();
        });
    });
    view->pack_start(*headerClip_, Gtk::PACK_SHRINK);

    CTabBar::Params tp;
    for (SpaceDetailTab t : tabs) {
        const std::string label = spaceDetailTabLabel(t);
        tp.tabs.push_back(CTab{.text = label, .key = "space-tab-" + Glib::ustring(label).lowercase()});
    }
    tp.mono = true;
    tp.isScrollable = false;
    tp.selected = selected_;
    tp.onSelected = [this, alive](std::size_t index) {
        if (alive) selectTab(index);
    };
    tabBar_ = Gtk::make_managed<CTabBar>(std::move(tp));
    tabBar_->set_name("space-tab-bar");
    view->pack_start(*tabBar_, Gtk::PACK_SHRINK);
    view->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    tabStack_ = Gtk::make_managed<Gtk::Stack>();
    tabStack_->set_name("space-tab-stack");
    tabStack_->set_vexpand(true);
    // A hidden tab's widest row does not hold the window wide.
    tabStack_->set_hhomogeneous(false);
    const bool school = isDentalSchoolSpace(space);
    for (SpaceDetailTab t : tabs) {
        Gtk::Widget* page = nullptr;
        switch (t) {
            case SpaceDetailTab::posts: {
                PostableFeedView::Params p;
                p.feedType = FeedType::space;
                p.spaceId = spaceId_;
                p.inNestedScroll = true;
                p.onScrollOffset = [this, alive](double offset) {
                    if (alive) onTabScrolled(SpaceDetailTab::posts, offset);
                };
                const SpaceDetailSlots slots = platform::read(container_, spaceDetailSlotsProvider);
                if (slots.welcome) {
                    platform::ProviderContainer* c = &container_;
                    p.emptyBuilder = [this, alive, c, school, welcome = slots.welcome]() -> Gtk::Widget* {
                        if (!alive || !space_) return nullptr;
                        SpaceWelcomeRequest r;
                        r.spaceId = space_->id;
                        r.spaceName = space_->name;
                        r.school = school;
                        r.course = space_->subspaceKind == SubspaceKind::course;
                        r.allowedEmailDomains = space_->allowedEmailDomains;
                        if (school && space_->ownerOrganizationId) {
                            const auto org = organizationOrNone(platform::read(*c, organizationByIdProvider(*space_->ownerOrganizationId)));
                            if (org && org->externalType == "dental_school") r.schoolExternalId = org->externalId;
                            r.organizationName = org ? org->name : space_->name;
                        }
                        r.compose = [this, alive] {
                            if (alive && focus_.request) focus_.request();
                        };
                        return welcome(*c, r);
                    };
                }
                feed_ = Gtk::make_managed<PostableFeedView>(std::move(p), &container_);
                feed_->set_name("space-posts-feed");
                page = feed_;
                break;
            }
            case SpaceDetailTab::assignments:
                page = Gtk::make_managed<CourseAssignmentsTab>(container_, spaceId_);
                break;
            case SpaceDetailTab::students: {
                const SpaceDetailSlots slots = platform::read(container_, spaceDetailSlotsProvider);
                SpaceStudentListRequest r;
                r.space = space;
                r.invite = [this, alive] {
                    if (!alive) return;
                    platform::Router* router = platform::routerOf(*this);
                    if (!router) return;
                    AdminSpaceDetailPageRoute route;
                    route.spaceId = spaceId_;
                    route.tab = "members";
                    route.push(*router).ignore();
                };
                page = slots.studentList ? slots.studentList(container_, r) : nullptr;
                if (!page) page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
                break;
            }
            case SpaceDetailTab::members: {
                membersScroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
                membersScroll_->set_name("space-members-tab");
                membersScroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
                membersSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
                membersSlot_->set_margin_top(12);
                membersScroll_->add(*membersSlot_);
                membersScroll_->get_vadjustment()->signal_value_changed().connect([this, alive] {
                    if (alive && membersScroll_)
                        onTabScrolled(SpaceDetailTab::members, membersScroll_->get_vadjustment()->get_value());
                });
                page = membersScroll_;
                break;
            }
        }
        tabStack_->add(*page, Glib::ustring(spaceDetailTabLabel(t)).lowercase());
    }
    view->pack_start(*tabStack_, Gtk::PACK_EXPAND_WIDGET);
    content_.pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
    view->show_all();
    tabStack_->set_visible_child(Glib::ustring(spaceDetailTabLabel(tabs[selected_])).lowercase());

    if (!inputBar_) {
        inputBar_ = Gtk::make_managed<SpaceBottomInputBar>(container_, spaceId_, focus_);
        column_.pack_end(*inputBar_, Gtk::PACK_SHRINK);
    }
    inputBar_->followTab(selected_);
    inputBar_->set_visible(selected_ == 0);
    fillMemberParts();
    shown_ = Shown::member;
    aside_.set_visible(wide_);
}

void SpaceDetailView::fillMemberParts() {
    const SpaceModel& space = *space_;
    const bool privateFacts = privateDetails();
    auto alive = lifetime_.token();
    const SpaceDetailSlots slots = platform::read(container_, spaceDetailSlotsProvider);
    destroyChildren(*headerBox_);
    if (space.parentSpaceId)
        headerBox_->pack_start(*Gtk::make_managed<SpaceBreadcrumbChip>(container_, *space.parentSpaceId), Gtk::PACK_SHRINK);
    SpaceHeader::Params hp;
    hp.space = space;
    hp.privateDetails = privateFacts;
    hp.showLead = !wide_;
    hp.onMore = [this, alive] {
        if (alive) openAbout().ignore();
    };
    headerBox_->pack_start(*Gtk::make_managed<SpaceHeader>(container_, std::move(hp)), Gtk::PACK_SHRINK);
    if (isDentalSchoolSpace(space) && !space.parentSpaceId) {
        // The school's home block: the glance card for its managers, once
        // their overview is there; the courses otherwise.
        Gtk::Widget* home = space.canManageSpace() ? fromSlot(slots.schoolGlance, container_, space) : nullptr;
        if (!home) home = Gtk::make_managed<SchoolCoursesSection>(container_, space);
        home->set_name("school-home-section");
        headerBox_->pack_start(*home, Gtk::PACK_SHRINK);
    }
    if (Gtk::Widget* handoff = fromSlot(slots.practiceHandoff, container_, space)) {
        handoff->set_margin_start(16);
        handoff->set_margin_end(16);
        headerBox_->pack_start(*handoff, Gtk::PACK_SHRINK);
    }
    headerBox_->show_all();
    if (membersSlot_) {
        destroyChildren(*membersSlot_);
        membersSlot_->pack_start(*buildMembersTab(), Gtk::PACK_SHRINK);
        membersSlot_->show_all();
    }
    destroyChildren(aside_);
    if (wide_) {
        auto* panel = Gtk::make_managed<SpaceAboutPanel>(container_, space, privateFacts);
        aside_.pack_start(*panel, Gtk::PACK_EXPAND_WIDGET);
        panel->show_all();
    }
    collapseHeader();
}

Gtk::Widget* SpaceDetailView::buildMembersTab() {
    const SpaceModel& space = *space_;
    const SpaceDetailSlots slots = platform::read(container_, spaceDetailSlotsProvider);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("space-members-column");
    auto add = [column](Gtk::Widget* w) {
        if (w) column->pack_start(*w, Gtk::PACK_SHRINK);
    };
    if (isDentalSchoolSpace(space) && !space.parentSpaceId) add(fromSlot(slots.deanViewEntry, container_, space));
    add(fromSlot(slots.jobsEntry, container_, space));
    add(fromSlot(slots.bulkInviteEntry, container_, space));
    add(fromSlot(slots.ceOfferingsEntry, container_, space));
    if (space.canManageSpace()) add(fromSlot(slots.joinRequests, container_, space));
    if (space.canAssignAdmins()) {
        add(fromSlot(slots.adminManagement, container_, space));
        add(fromSlot(slots.watermarkApproval, container_, space));
        if (space.ownerOrganizationId) add(fromSlot(slots.orgAddressPublic, container_, space));
    }
    if (slots.memberList) {
        SpaceMemberListRequest r;
        r.space = space;
        r.manage = space.canManageSpace();
        r.viewerId = viewerId();
        r.organizationOwned = space.ownerOrganizationId.has_value();
        add(slots.memberList(container_, r));
    }
    return column;
}

void SpaceDetailView::selectTab(std::size_t index) {
    if (!tabStack_ || index >= tabSet_.size()) return;
    if (selected_ < tabOffsets_.size()) tabOffsets_[selected_] = offset_;
    selected_ = index;
    tabStack_->set_visible_child(Glib::ustring(spaceDetailTabLabel(tabSet_[index])).lowercase());
    if (inputBar_) inputBar_->followTab(index);
    offset_ = index < tabOffsets_.size() ? tabOffsets_[index] : 0;
    if (tabSet_[index] == SpaceDetailTab::members && membersScroll_)
        offset_ = membersScroll_->get_vadjustment()->get_value();
    onTabScrolled(tabSet_[index], offset_);
}

void SpaceDetailView::onTabScrolled(SpaceDetailTab tab, double offset) {
    if (selected_ >= tabSet_.size() || tabSet_[selected_] != tab) return;
    offset_ = offset;
    const bool compact = offset > kCompactTitleOffset;
    if (compact != compact_) {
        compact_ = compact;
        updateTitle();
    }
    collapseHeader();
}

void SpaceDetailView::collapseHeader() {
    if (!headerClip_ || !headerBox_) return;
    // The header scrolls away above the pinned tab bar as the tab's content scrolls.
    int natural = headerHeight_;
    if (natural <= 0) {
        int minimum = 0;
        headerBox_->get_preferred_height(minimum, natural);
    }
    const int visible = std::max(0, natural - static_cast<int>(std::lround(offset_)));
    int shownHeight = 0, shownNatural = 0;
    headerClip_->get_size_request(shownNatural, shownHeight);
    if (shownHeight != visible) headerClip_->set_size_request(-1, visible);
    headerClip_->get_vadjustment()->set_value(natural - visible);
}

void SpaceDetailView::scrollTo(double offset) {
    if (selected_ >= tabSet_.size()) return;
    if (tabSet_[selected_] == SpaceDetailTab::members && membersScroll_) {
        membersScroll_->get_vadjustment()->set_value(offset);
        return;
    }
    if (tabSet_[selected_] == SpaceDetailTab::posts && feed_ && feed_->scrolled()) {
        feed_->scrolled()->get_vadjustment()->set_value(offset);
        return;
    }
    onTabScrolled(tabSet_[selected_], offset);
}

void SpaceDetailView::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const bool wide = allocation.get_width() >= kWideWidth;
    if (widthKnown_ && wide == wide_) return;
    widthKnown_ = true;
    auto alive = lifetime_.token();
    // Not inside the allocation that told the width.
    Glib::signal_idle().connect_once([this, alive, wide] {
        if (!alive || wide == wide_) return;
        wide_ = wide;
        builtWide_ = wide_;
        if (space_ && shown_ == Shown::member) {
            fillMemberParts();
            aside_.set_visible(wide_);
        }
    });
}

// ---------------------------------------------------------------------------
// The non-member view

Gtk::Widget* SpaceDetailView::buildNonMemberView() {
    const SpaceModel& space = *space_;
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("space-non-member-view");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<SpaceWidthCap>(Gtk::ORIENTATION_VERTICAL, 720, false);
    column->set_margin_bottom(24);
    if (space.parentSpaceId)
        column->pack_start(*Gtk::make_managed<SpaceBreadcrumbChip>(container_, *space.parentSpaceId), Gtk::PACK_SHRINK);
    SpaceHeader::Params hp;
    hp.space = space;
    hp.privateDetails = privateDetails();
    hp.showLead = false;
    column->pack_start(*Gtk::make_managed<SpaceHeader>(container_, std::move(hp)), Gtk::PACK_SHRINK);
    Gtk::Widget* panel = buildJoinPanel();
    panel->set_margin_start(16);
    panel->set_margin_end(16);
    column->pack_start(*panel, Gtk::PACK_SHRINK);
    if (nonMemberShowsDescription(space)) {
        auto* divider = Gtk::make_managed<Gtk::Separator>();
        divider->set_margin_top(20);
        divider->set_margin_bottom(12);
        column->pack_start(*divider, Gtk::PACK_SHRINK);
        auto* about = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        about->set_name("space-non-member-about");
        about->set_margin_start(16);
        about->set_margin_end(16);
        about->pack_start(*Gtk::make_managed<SpaceSectionLabel>("About"), Gtk::PACK_SHRINK);
        about->pack_start(*Gtk::make_managed<SpaceAboutContent>(space.description, false), Gtk::PACK_SHRINK);
        column->pack_start(*about, Gtk::PACK_SHRINK);
    }
    scroll->add(*column);
    return scroll;
}

Gtk::Widget* SpaceDetailView::buildJoinPanel() {
    const SpaceModel& space = *space_;
    const bool pending = requestSent_ || space.hasPendingJoinRequest;
    auto alive = lifetime_.token();
    if (space.visibility == "public") {
        auto* button = fullWidthButton(openJoinLabel(space, pending), "space-join-button");
        const std::optional<UserModel> member = platform::read(container_, currentUserProvider);
        button->set_sensitive(member && member->id && !member->id->empty() && !pending);
        button->signal_clicked().connect([this, alive] {
            if (alive) joinSpace().ignore();
        });
        return button;
    }
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    panel->set_name("space-locked-panel");
    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* lock = Gtk::make_managed<MIcon>("lock", 20);
    a11y::exclude(*lock);
    titleRow->pack_start(*lock, Gtk::PACK_SHRINK);
    auto* title = detailText(nonMemberLockedTitle(space), "spaces-row-title");
    title->set_name("space-locked-title");
    titleRow->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    panel->pack_start(*titleRow, Gtk::PACK_SHRINK);
    auto* body = detailText(nonMemberLockedBody(space), "space-muted");
    body->set_name("space-locked-body");
    panel->pack_start(*body, Gtk::PACK_SHRINK);
    Gtk::Button* button = nullptr;
    if (!nonMemberCanRequestToJoin(space)) {
        button = fullWidthButton("Browse spaces", "space-browse-button");
        button->signal_clicked().connect([this, alive] {
            if (!alive) return;
            if (platform::Router* router = platform::routerOf(*this)) {
                MainPageRoute route;
                route.tab = "spaces";
                route.go(*router);
            }
        });
    } else {
        button = fullWidthButton(requestJoinLabel(pending, requestInFlight_), "space-request-button");
        button->set_sensitive(!pending && !requestInFlight_);
        button->signal_clicked().connect([this, alive] {
            if (alive) requestToJoin().ignore();
        });
    }
    button->set_margin_top(8);
    panel->pack_start(*button, Gtk::PACK_SHRINK);
    return panel;
}

// ---------------------------------------------------------------------------
// Joining, asking and leaving

platform::Future<void> SpaceDetailView::joinSpace() {
    if (!space_) co_return;
    const SpaceModel space = *space_;
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container_;
    // Held while the write runs, so the notifier stays.
    platform::ProviderSubscription holding = platform::listen(*c, spacesMutationsProvider, [](const auto*, const auto&) {});
    std::optional<SpaceJoinOutcome> outcome;
    try {
        auto joining = platform::notifier(*c, spacesMutationsProvider)->joinSpace(space.id);
        outcome = co_await std::move(joining);
    } catch (...) {
        outcome.reset();
    }
    holding.close();
    if (!alive) co_return;
    if (!outcome) {
        detailSnackbar(*this, kJoinFailedMessage);
    } else if (*outcome == SpaceJoinOutcome::requested) {
        requestSent_ = true;
        if (shown_ == Shown::nonMember) rebuild();
        detailSnackbar(*this, kRequestSentMessage, std::chrono::seconds(4));
    } else {
        detailSnackbar(*this, "Joined " + space.name);
        if (routerCanGoBack(*this)) routerGoBack(*this);
    }
}

platform::Future<void> SpaceDetailView::requestToJoin() {
    if (!space_ || requestInFlight_) co_return;
    const SpaceModel space = *space_;
    auto alive = lifetime_.token();
    auto message = std::make_shared<std::string>();
    auto asking = platform::showDialog<bool>(
        *this,
        [message](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->set_name("space-request-dialog");
            box->set_border_width(4);
            box->set_size_request(380, -1);
            auto* label = Gtk::make_managed<Gtk::Label>("Message (optional)");
            label->set_xalign(0);
            box->pack_start(*label, Gtk::PACK_SHRINK);
            platform::CountedTextParams params;
            params.maxLength = kJoinRequestMessageMax;
            params.accessibleName = "Message (optional)";
            params.counterText = [](std::size_t length, std::size_t max) {
                return std::to_string(length) + "/" + std::to_string(max);
            };
            params.onChanged = [message](const std::string& text) { *message = text; };
            auto* field = Gtk::make_managed<platform::CountedTextView>(std::move(params), 1, 3);
            field->set_name("space-request-message");
            field->view().set_tooltip_text("Tell the admins who you are");
            a11y::setDescription(field->view(), "Tell the admins who you are");
            box->pack_start(*field, Gtk::PACK_SHRINK);
            auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            buttons->set_halign(Gtk::ALIGN_END);
            auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
            cancel->set_name("space-request-cancel");
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(false);
            });
            auto* send = Gtk::make_managed<Gtk::Button>("Send request");
            send->set_name("space-request-send");
            send->get_style_context()->add_class("space-filled");
            send->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->close(true);
            });
            buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
            buttons->pack_start(*send, Gtk::PACK_SHRINK);
            box->pack_start(*buttons, Gtk::PACK_SHRINK);
            box->show_all();
            Glib::signal_idle().connect_once([field] { field->view().grab_focus(); });
            return box;
        },
        platform::DialogOptions{.title = "Request to join " + space.name + "?"});
    const std::optional<bool> answer = co_await std::move(asking);
    if (!answer || !*answer || !alive) co_return;
    requestInFlight_ = true;
    if (shown_ == Shown::nonMember) rebuild();
    platform::ProviderContainer* c = &container_;
    platform::ProviderSubscription holding = platform::listen(*c, spacesMutationsProvider, [](const auto*, const auto&) {});
    bool sent = false;
    try {
        auto sending = platform::notifier(*c, spacesMutationsProvider)->requestToJoin(space.id, *message);
        sent = co_await std::move(sending);
    } catch (...) {
        sent = false;
    }
    holding.close();
    if (!alive) co_return;
    requestInFlight_ = false;
    if (sent) requestSent_ = true;
    if (shown_ == Shown::nonMember) rebuild();
    detailSnackbar(*this, sent ? kRequestSentMessage : kRequestFailedMessage);
}

platform::Future<void> SpaceDetailView::leaveSpace() {
    if (!space_) co_return;
    const SpaceModel space = *space_;
    auto alive = lifetime_.token();
    platform::ConfirmationOptions confirm;
    confirm.title = "Leave space?";
    confirm.message = leaveSpaceConfirmBody(space.name);
    confirm.confirmLabel = "Leave";
    confirm.cancelLabel = "Cancel";
    confirm.destructive = true;
    auto asking = platform::showConfirmationDialog(*this, confirm);
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    platform::ProviderContainer* c = &container_;
    platform::ProviderSubscription holding = platform::listen(*c, spacesMutationsProvider, [](const auto*, const auto&) {});
    std::optional<std::string> failure;
    try {
        auto leaving = platform::notifier(*c, spacesMutationsProvider)->leaveSpace(space.id);
        failure = co_await std::move(leaving);
    } catch (...) {
        failure = kLeaveSpaceFailedMessage;
    }
    holding.close();
    if (!alive) co_return;
    if (failure) {
        detailSnackbar(*this, *failure);
        co_return;
    }
    detailSnackbar(*this, "Left " + space.name);
    if (routerCanGoBack(*this)) routerGoBack(*this);
}

platform::Future<void> SpaceDetailView::openAbout() {
    if (!space_) co_return;
    const SpaceModel space = *space_;
    auto alive = lifetime_.token();
    std::function<void()> leave;
    if (canLeave())
        leave = [this, alive] {
            if (alive) leaveSpace().ignore();
        };
    auto showing = showSpaceAboutSheet(*this, container_, leave, privateDetails(), space);
    co_await std::move(showing);
}

// ---------------------------------------------------------------------------

SpacePostFeed::SpacePostFeed(platform::ProviderContainer& container, std::string spaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("space-post-feed");
    auto* bar = Gtk::make_managed<PageBar>(
        "Space Post Feed", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                            .tooltip = [] { return std::string("Back"); },
                                            .visible = [this] { return routerCanGoBack(*this); },
                                            .onPressed = [this] { routerGoBack(*this); }});
    pack_start(*bar, Gtk::PACK_SHRINK);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    body->set_vexpand(true);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("space-feed-route-progress");
    spinner->start();
    body->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    auto alive = lifetime_.token();
    auto settled = std::make_shared<bool>(false);
    platform::ProviderContainer* c = &container;
    // By id, not from the viewer's list: a space past its first page is found too.
    platform::ProviderBinding::watch(
        *this, container, spaceDetailProvider(spaceId),
        [this, body, alive, settled, c, spaceId](const platform::AsyncValue<SpaceModel>& space) {
            if (!alive || *settled || space.isLoading()) return;
            *settled = true;
            destroyChildren(*body);
            Gtk::Widget* content = nullptr;
            if (space.hasError() || !space.valueOrNull()) {
                unavailable_ = true;
                content = makeSpaceUnavailableScreen();
            } else {
                PostableFeedView::Params p;
                p.feedType = FeedType::space;
                p.spaceId = spaceId;
                feed_ = Gtk::make_managed<PostableFeedView>(std::move(p), c);
                content = feed_;
            }
            body->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
            content->show_all();
        });
}

SpacePostFeed::~SpacePostFeed() { lifetime_.end(); }

}  // namespace quorvane
