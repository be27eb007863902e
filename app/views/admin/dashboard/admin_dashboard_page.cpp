#include "app/views/admin/dashboard/admin_dashboard_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/config/router/records/admin.h"
#include "app/config/router/records/spaces.h"
#include "app/repositories/email_template/email_template_providers.h"
#include "app/repositories/waitlist/waitlist_providers.h"
#include "app/providers/analytics/analytics_providers.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/admin/dashboard/admin_dashboard_widgets.h"
#include "app/views/admin/dashboard/admin_overview_tab.h"
#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/views/admin/space_requests/admin_space_requests_list_body.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

constexpr Color kDashboardBlue = 0xFF2196F3;
constexpr Color kDashboardOrange = 0xFFFF9800;
constexpr Color kDashboardGreen = 0xFF4CAF50;
constexpr Color kDashboardPrimary = 0xFF1565C0;
constexpr Color kDashboardIndigo = 0xFF3F51B5;

// Tiles replace the current location; creation and the referral queue are
// pushed on top of the dashboard.
void dashboardGo(Gtk::Widget& near, const std::string& location) {
    if (platform::Router* router = platform::routerOf(near)) router->go(location);
}
void dashboardPush(Gtk::Widget& near, const std::string& location) {
    if (platform::Router* router = platform::routerOf(near)) router->push(location).ignore();
}

Gtk::Box* tabColumn(Gtk::Box& column, const std::string& icon, const std::string& heading, const std::string& line) {
    column.set_orientation(Gtk::ORIENTATION_VERTICAL);
    column.set_spacing(12);
    column.set_margin_start(16);
    column.set_margin_end(16);
    column.set_margin_top(16);
    column.set_margin_bottom(16);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 24);
    glyph->get_style_context()->add_class("admin-console-accent");
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(heading);
    title->get_style_context()->add_class("admin-console-heading");
    row->pack_start(*title, Gtk::PACK_SHRINK);
    column.pack_start(*row, Gtk::PACK_SHRINK);
    auto* muted = Gtk::make_managed<Gtk::Label>(line);
    muted->set_xalign(0);
    muted->set_line_wrap(true);
    muted->get_style_context()->add_class("admin-console-muted");
    column.pack_start(*muted, Gtk::PACK_SHRINK);
    return row;
}

std::string tileName(const std::string& title) {
    std::string name = "admin-tile-";
    for (char c : title) name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

AdminManagementTile* addTile(Gtk::Box& column, Gtk::Widget& near, const char* icon, const char* title,
                             const char* subtitle, std::string location) {
    Gtk::Widget* self = &near;
    auto* tile = Gtk::make_managed<AdminManagementTile>(AdminManagementTile::Params{
        .icon = icon, .title = title, .subtitle = subtitle, .onTap = [self, location] { dashboardGo(*self, location); }});
    tile->set_name(tileName(title));
    column.pack_start(*tile, Gtk::PACK_SHRINK);
    return tile;
}

Gtk::Widget* badgeSpinner() {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(16, 16);
    spinner->get_style_context()->add_class("admin-badge-spinner");
    spinner->start();
    return spinner;
}

}  // namespace

// ---------------------------------------------------------------------------

AdminDashboardPage::AdminDashboardPage(platform::ProviderContainer* container)
    : PermissionAwareRoute(
          Params{.permission = "isQuorvaneAdmin",
                 .page = [this]() -> Gtk::Widget* {
                     platform::ProviderContainer* c = platform::ProviderScope::of(*this);
                     return Gtk::make_managed<AdminDashboardContent>(c);
                 },
                 .deniedMessage = "Access denied. Only Quorvane Administrators can access this section."},
          container) {
    set_name("admin-dashboard-page");
}

// ---------------------------------------------------------------------------

AdminDashboardContent::AdminDashboardContent(platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("admin-dashboard-content");
    auto* bar = PageBar::withBack("Admin Dashboard", *this);
    auto* referrals = Gtk::make_managed<Gtk::Button>();
    referrals->set_name("admin-referral-queue");
    referrals->set_relief(Gtk::RELIEF_NONE);
    referrals->add(*Gtk::make_managed<MIcon>("how_to_reg", 22));
    referrals->set_tooltip_text("Referral queue");
    a11y::setName(*referrals, "Referral queue");
    referrals->signal_clicked().connect([this] { dashboardPush(*this, "/admin/referrals"); });
    bar->pack_end(*referrals, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    _tabController.set_name("admin-dashboard-tabs");
    _tabController.set_scrollable(true);
    _tabController.get_style_context()->add_class("admin-dashboard-tabs");
    _tabController.append_page(*Gtk::make_managed<AdminOverviewTab>(container), "Overview");
    _tabController.append_page(*Gtk::make_managed<AdminPeopleTab>(container), "People");
    _tabController.append_page(*Gtk::make_managed<AdminSpacesTab>(container), "Spaces");
    _tabController.append_page(*Gtk::make_managed<AdminSpaceRequestsListBody>(container), "Requests");
    pack_start(_tabController, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    _tabController.set_current_page(0);
}

void AdminDashboardContent::selectTab(const std::string& title) {
    for (int i = 0; i < _tabController.get_n_pages(); ++i)
        if (Gtk::Widget* page = _tabController.get_nth_page(i); page && _tabController.get_tab_label_text(*page) == title)
            _tabController.set_current_page(i);
}

// ---------------------------------------------------------------------------

AdminPeopleTab::AdminPeopleTab(platform::ProviderContainer* container) : container_(container) {
    set_name("admin-people-tab");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    tabColumn(column_, "people", "People Management",
              "Manage users, review applications, and configure communications");
    users_ = addTile(column_, *this, "people", "User Directory", "Search and manage all users",
                     UserListManagementPageRoute{}.location());
    addTile(column_, *this, "person_add", "Invite Users", "Send invitations to new users",
            UserInvitationPageRoute{}.location());
    queue_ = addTile(column_, *this, "pending_actions", "Application Queue", "Review and approve registration requests",
                     WaitlistManagementPageRoute{}.location());
    addTile(column_, *this, "admin_panel_settings", "Admin Management", "Promote or revoke administrator privileges",
            AdminManagementPageRoute{}.location());
    templates_ = addTile(column_, *this, "email", "Email Templates", "Configure invitation and notification emails",
                         EmailTemplatesPageRoute{}.location());
    addTile(column_, *this, "analytics", "User Analytics", "View user growth and engagement metrics",
            UserAnalyticsPageRoute{}.location());
    add(column_);
    show_all();
    adminBuildWhenScoped(*this, container_, lifetime_, [this](platform::ProviderContainer& c) { build(c); });
}

AdminPeopleTab::~AdminPeopleTab() { lifetime_.end(); }

AdminManagementTile* AdminPeopleTab::tile(const std::string& title) const {
    for (Gtk::Widget* child : const_cast<Gtk::Box&>(column_).get_children())
        if (auto* t = dynamic_cast<AdminManagementTile*>(child); t && t->title() == title) return t;
    return nullptr;
}

void AdminPeopleTab::build(platform::ProviderContainer& container) {
    container_ = &container;
    platform::ProviderBinding::watch(*this, container, platformStatsProvider, [this](const auto& v) {
        const std::string state = adminStateOf(v);
        if (state == "data")
            users_->setTrailing(Gtk::make_managed<AdminCountBadge>(
                AdminCountBadge::Params{.count = v.valueOrNull()->totalUsers, .color = kDashboardBlue}));
        else
            users_->setTrailing(state == "error" ? nullptr : badgeSpinner());
    });
    platform::ProviderBinding::watch(*this, container, pendingApplicationsCountProvider, [this](const auto& v) {
        const std::string state = adminStateOf(v);
        if (state == "data") {
            const int pending = *v.valueOrNull();
            queue_->setTrailing(pending < 1 ? nullptr
                                            : Gtk::make_managed<AdminCountBadge>(AdminCountBadge::Params{
                                                  .count = pending, .color = kDashboardOrange, .emphasised = true}));
        } else {
            queue_->setTrailing(state == "error" ? nullptr : badgeSpinner());
        }
    });
    platform::ProviderBinding::watch(*this, container, emailTemplatesProvider, [this](const auto& v) {
        const std::string state = adminStateOf(v);
        if (state == "data")
            templates_->setTrailing(Gtk::make_managed<AdminCountBadge>(
                AdminCountBadge::Params{.count = static_cast<long long>(v.valueOrNull()->size()),
                                        .color = kDashboardIndigo,
                                        .label = std::string("templates")}));
        else
            templates_->setTrailing(state == "error" ? nullptr : badgeSpinner());
    });
}

// ---------------------------------------------------------------------------

AdminSpacesTab::AdminSpacesTab(platform::ProviderContainer* container)
    : container_(container), statistics_(Gtk::ORIENTATION_VERTICAL, 8) {
    set_name("admin-spaces-tab");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    Gtk::Box* heading = tabColumn(column_, "groups", "Space Management",
                                  "Manage communities, monitor activity, and view analytics");
    create_ = Gtk::make_managed<Gtk::Button>("Create Space");
    create_->set_name("admin-spaces-create");
    create_->set_image_from_icon_name("list-add-symbolic");
    create_->set_always_show_image(true);
    create_->get_style_context()->add_class("suggested-action");
    create_->signal_clicked().connect([this] { dashboardPush(*this, CreateSpacePageRoute{}.location()); });
    heading->pack_end(*create_, Gtk::PACK_SHRINK);
    statistics_.set_name("admin-space-statistics");
    statistics_.get_style_context()->add_class("admin-statistics-card");
    column_.pack_start(statistics_, Gtk::PACK_SHRINK);
    addTile(column_, *this, "folder_open", "Space Directory", "View and manage all spaces",
            SpaceListManagementPageRoute{}.location());
    addTile(column_, *this, "insights", "Space Analytics", "View space growth and activity metrics",
            SpaceAnalyticsPageRoute{}.location());
    add(column_);
    renderStatistics();
    show_all();
    adminBuildWhenScoped(*this, container_, lifetime_, [this](platform::ProviderContainer& c) { build(c); });
}

AdminSpacesTab::~AdminSpacesTab() { lifetime_.end(); }

std::string AdminSpacesTab::statistic(const std::string& label) const {
    if (state_ != "data") return "";
    if (label == "Total") return std::to_string(counts_[0]);
    if (label == "Public") return std::to_string(counts_[1]);
    if (label == "Private") return std::to_string(counts_[2]);
    return "";
}

void AdminSpacesTab::build(platform::ProviderContainer& container) {
    container_ = &container;
    // Every space of the platform, not the first page of the administrator's own.
    platform::ProviderBinding::watch(*this, container, adminSpacesListProvider,
                                     [this](const auto&) { renderStatistics(); });
}

void AdminSpacesTab::renderStatistics() {
    for (Gtk::Widget* child : statistics_.get_children()) platform::discardChild(statistics_, *child);
    state_ = "loading";
    if (container_) {
        const auto v = platform::read(*container_, adminSpacesListProvider);
        state_ = adminStateOf(v);
        if (state_ == "data") {
            const auto* spaces = v.valueOrNull();
            counts_[0] = static_cast<long long>(spaces->size());
            counts_[1] = counts_[2] = 0;
            for (const AdminSpaceModel& s : *spaces) ++counts_[s.isPrivate ? 2 : 1];
        }
    }
    if (state_ == "loading") {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(24, 24);
        spinner->start();
        statistics_.pack_start(*spinner, Gtk::PACK_SHRINK);
    } else if (state_ == "error") {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* icon = Gtk::make_managed<MIcon>("error_outline", 22);
        icon->get_style_context()->add_class("admin-console-error");
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>("Error loading space statistics"), Gtk::PACK_SHRINK);
        auto* retry = Gtk::make_managed<Gtk::Button>();
        retry->set_name("admin-space-statistics-retry");
        retry->set_relief(Gtk::RELIEF_NONE);
        retry->add(*Gtk::make_managed<MIcon>("refresh", 20));
        retry->set_tooltip_text("Retry loading space statistics");
        a11y::setName(*retry, "Retry loading space statistics");
        retry->signal_clicked().connect([this] {
            if (container_) container_->invalidate(adminSpacesListProvider.def());
        });
        row->pack_start(*retry, Gtk::PACK_SHRINK);
        statistics_.pack_start(*row, Gtk::PACK_SHRINK);
    } else {
        auto* heading = Gtk::make_managed<Gtk::Label>("Space Statistics");
        heading->set_xalign(0);
        heading->get_style_context()->add_class("admin-console-strong");
        statistics_.pack_start(*heading, Gtk::PACK_SHRINK);
        auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        cards->set_homogeneous(true);
        cards->pack_start(*Gtk::make_managed<StatCard>("Total", std::to_string(counts_[0]), "groups", kDashboardPrimary));
        cards->pack_start(*Gtk::make_managed<StatCard>("Public", std::to_string(counts_[1]), "public", kDashboardGreen));
        cards->pack_start(*Gtk::make_managed<StatCard>("Private", std::to_string(counts_[2]), "lock", kDashboardOrange));
        statistics_.pack_start(*cards, Gtk::PACK_SHRINK);
    }
    statistics_.show_all();
}

}  // namespace quorvane
