#include "app/views/admin/spaces/admin_spaces_pages.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "app/config/router/records/admin.h"
#include "app/config/router/records/spaces.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/spaces/spaces_data_provider.h"
#include "app/repositories/space/space_repository.h"
#include "app/utils/unicode_text.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/spaces/controller/spaces_mutations.h"
#include "app/views/spaces/details_form/space_details_form.h"
#include "app/views/spaces/details_form/space_handle_field.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/share/space_feedback.h"
#include "app/views/spaces/subspaces/space_subspaces.h"
#include "app/views/spaces/widgets/space_member_sections.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/config/theme/app_colors.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/permission_aware.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/state_views.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/errors.h"
#include "platform/http/vexo_exception.h"
#include "platform/time/clock.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

struct AdminTabHeader {
    const char* key;
    const char* label;
    const char* icon;
};
constexpr AdminTabHeader kAdminTabHeaders[] = {
    {"details", "Details", "edit"},
    {"members", "Members", "people"},
    {"subspaces", "Subspaces", "account_tree"},
    {"about", "About", "info"},
    {"cases", "Cases", "inbox"},
    {"assignments", "Assignments", "assignment"},
    {"pending_signoffs", "Pending sign-offs", "checklist"},
    {"rubrics", "Rubrics", "rule"},
    {"calibration", "Calibration", "balance"},
};

// A key of no known tab is its own label, without an icon.
AdminTabHeader adminTabHeader(const std::string& key) {
    for (const AdminTabHeader& h : kAdminTabHeaders)
        if (key == h.key) return h;
    return {nullptr, nullptr, nullptr};
}

PageBar* adminBar(Gtk::Widget& page, const std::string& title) {
    Gtk::Widget* self = &page;
    return Gtk::make_managed<PageBar>(title, PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                                              .tooltip = [] { return std::string("Back"); },
                                                              .visible = [self] { return routerCanGoBack(*self); },
                                                              .onPressed = [self] { routerGoBack(*self); }});
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A failure of the space's read that means there is no such space: a 404,
// or the source's words for an answer other than 200 (a 204 among them).
bool spaceNotFound(const std::exception_ptr& error) {
    if (const auto* vexo = platform::errorAs<platform::VexoException>(error)) return vexo->response && vexo->response->statusCode == 404;
    if (const auto* e = platform::errorAs<std::exception>(error)) {
        const std::string text = e->what();
        return text.find("204") != std::string::npos || text.find("Failed to get space by id") != std::string::npos;
    }
    return false;
}

Gtk::Label* aboutLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_selectable(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Box* aboutCard(const std::string& title) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->get_style_context()->add_class("admin-space-about-card");
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->set_xalign(0);
    heading->get_style_context()->add_class("title-large");
    card->pack_start(*heading, Gtk::PACK_SHRINK);
    return card;
}

void adminPush(Gtk::Widget& near, const std::string& location) {
    if (platform::Router* router = platform::routerOf(near)) (void)router->push(location);
}

}  // namespace

std::string adminSpaceTimestampText(const platform::DateTime& t) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year(), t.month(), t.day(), t.hour(),
                  t.minute(), t.second(), t.microsecond() / 1000);
    std::string text = buffer;
    if (const int micros = t.microsecond() % 1000; micros != 0) {
        std::snprintf(buffer, sizeof buffer, "%03d", micros);
        text += buffer;
    }
    if (t.isUtc()) text += "Z";
    return text;
}

std::string adminSpaceCreatedText(const platform::DateTime& created, const platform::DateTime& now) {
    const std::int64_t micros = now.microsecondsSinceEpoch() - created.microsecondsSinceEpoch();
    const std::int64_t hours = micros > 0 ? micros / 3'600'000'000LL : 0;
    const std::int64_t days = hours / 24;
    if (days > 30) return std::to_string(days / 30) + "mo ago";
    if (days >= 1) return std::to_string(days) + "d ago";
    if (hours >= 1) return std::to_string(hours) + "h ago";
    return "Today";
}

std::string adminSpaceUpdateFailureText(const std::exception_ptr& error) {
    if (const auto* refused = platform::errorAs<SpaceUpdateRejectedException>(error)) return refused->error;
    return "Failed to update space. Please try again.";
}

Gtk::Widget* adminSpaceDetailsHeader(const SpaceModel& space) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    card->set_name("admin-space-details-header");
    card->get_style_context()->add_class("admin-space-details-header");
    card->set_margin_start(16);
    card->set_margin_end(16);
    card->set_margin_top(16);
    std::string letter = "S";
    if (!space.name.empty()) letter = text::toUpper(text::firstGrapheme(space.name));
    auto* avatar = Gtk::make_managed<Gtk::Label>(letter);
    avatar->set_name("admin-space-details-avatar");
    avatar->get_style_context()->add_class("admin-space-details-avatar");
    avatar->set_size_request(60, 60);
    avatar->set_valign(Gtk::ALIGN_START);
    card->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* name = aboutLabel(space.name, "admin-space-details-name");
    name->set_name("admin-space-details-name");
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    auto* listing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    listing->pack_start(*Gtk::make_managed<MIcon>(space.isPrivate ? "visibility_off" : "public", 16), Gtk::PACK_SHRINK);
    auto* listed = aboutLabel(space.isPrivate ? "Hidden from Discover" : "Listed in Discover", "spaces-muted");
    listed->set_name("admin-space-details-listing");
    listing->pack_start(*listed, Gtk::PACK_SHRINK);
    texts->pack_start(*listing, Gtk::PACK_SHRINK);
    if (!space.description.empty()) {
        auto* description = aboutLabel(space.description, nullptr);
        description->set_name("admin-space-details-description");
        description->set_selectable(false);
        description->set_lines(3);
        description->set_ellipsize(Pango::ELLIPSIZE_END);
        texts->pack_start(*description, Gtk::PACK_SHRINK);
    }
    card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    return card;
}

Gtk::Widget* adminSpaceAboutTab(const SpaceModel& space) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->set_margin_bottom(16);
    auto* stats = aboutCard("Quick Statistics");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_homogeneous(true);
    std::int64_t admins = 0;
    for (const SpaceMemberModel& m : space.members)
        admins += m.role == SpaceRole::admin || m.role == SpaceRole::owner ? 1 : 0;
    const AppColors& colors = AppColors::light();
    row->pack_start(*Gtk::make_managed<StatCard>("Members", std::to_string(space.optimizedMemberCount()), "people",
                                                 colors.info),
                    Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*Gtk::make_managed<StatCard>("Admins", std::to_string(admins), "admin_panel_settings",
                                                 colors.warning),
                    Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*Gtk::make_managed<StatCard>("Created",
                                                 adminSpaceCreatedText(space.createdAt, platform::Clock::system().now()),
                                                 "calendar_today", colors.success),
                    Gtk::PACK_EXPAND_WIDGET);
    stats->pack_start(*row, Gtk::PACK_SHRINK);
    column->pack_start(*stats, Gtk::PACK_SHRINK);

    auto* info = aboutCard("Space Information");
    const std::pair<std::string, std::string> rows[] = {
        {"Space ID", space.id},
        {"Name", space.name},
        {"Description", space.description},
        {"Discoverability", space.isPrivate ? "Hidden" : "Listed in Discover"},
        {"Created At", adminSpaceTimestampText(space.createdAt)},
        {"Updated At", space.updatedAt ? adminSpaceTimestampText(*space.updatedAt) : "Unknown"},
    };
    for (const auto& [label, value] : rows) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* name = aboutLabel(label, "admin-space-about-label");
        name->set_size_request(140, -1);
        name->set_selectable(false);
        line->pack_start(*name, Gtk::PACK_SHRINK);
        line->pack_start(*aboutLabel(value), Gtk::PACK_EXPAND_WIDGET);
        info->pack_start(*line, Gtk::PACK_SHRINK);
    }
    column->pack_start(*info, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(*column);
    return scroll;
}

AdminSpaceTabSlot& adminSpaceTabSlot(const std::string& key) {
    static std::map<std::string, AdminSpaceTabSlot> slots;
    return slots[key];
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

std::vector<std::string> AdminSpaceDetailPage::tabKeys(const SpaceModel& space) {
    // Each row adds its tabs in turn; only the template id makes a school.
    std::vector<std::string> keys{"details", "members", "subspaces", "about"};
    if (space.subspaceKind == SubspaceKind::course) keys.insert(keys.end(), {"cases", "assignments"});
    if (space.templateId == "dental_school") keys.insert(keys.end(), {"pending_signoffs", "rubrics"});
    if (space.templateId == "dental_school" && !space.parentSpaceId) keys.push_back("calibration");
    return keys;
}

AdminSpaceDetailPage::AdminSpaceDetailPage(std::string spaceId, std::optional<std::string> tab,
                                           platform::ProviderContainer* container)
    : spaceId_(std::move(spaceId)), requestedTab_(lowerAscii(tab.value_or(""))), container_(container) {
    set_name("admin-space-detail-page");
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column_->pack_start(*manageBar(nullptr), Gtk::PACK_SHRINK);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("admin-space-loading");
    spinner->set_size_request(32, 32);
    spinner->start();
    column_->pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    add(*column_);
    show_all();
    adminBuildWhenScoped(*this, container_, lifetime_, [this](platform::ProviderContainer& c) { build(c); });
}

AdminSpaceDetailPage::~AdminSpaceDetailPage() { lifetime_.end(); }

void AdminSpaceDetailPage::build(platform::ProviderContainer& container) {
    container_ = &container;
    platform::ProviderBinding::watch(*this, container, spaceDetailProvider(spaceId_), [this](const auto& value) {
        if (const SpaceModel* space = value.valueOrNull()) {
            showSpace(*space);
            return;
        }
        if (value.hasError() && !space_) showFailure(value.error());
    });
    // The edit results of the details tab are this page's to report.
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, spacesMutationsProvider, [this, alive](const auto& state) {
        if (!alive || form_ == nullptr) return;
        if (state.isLoading()) return;
        if (!wasSaving_) return;
        wasSaving_ = false;
        if (state.hasError()) {
            WidgetSnackBarContext context(*this);
            SnackBarMessenger::showError(context, adminSpaceUpdateFailureText(state.error()));
            return;
        }
        const bool logoFailed = platform::notifier(*container_, spacesMutationsProvider)->logoUploadFailed();
        showSpaceSnackbar(*this, logoFailed ? "Space saved, but the logo could not be uploaded." : "Space updated successfully!");
        platform::invalidate(*container_, spacesDataProvider);
        platform::invalidate(*container_, spaceDetailProvider(spaceId_));
    });
}

void AdminSpaceDetailPage::showSpace(const SpaceModel& space) {
    if (space_) {
        // A reload after a save: the form keeps what is typed; the handle
        // field takes a handle changed elsewhere.
        space_ = space;
        if (form_ && form_->handleField()) form_->handleField()->setSpace(space);
        return;
    }
    space_ = space;
    for (Gtk::Widget* child : column_->get_children()) platform::discardChild(*column_, *child);
    column_->pack_start(*manageBar(&space), Gtk::PACK_SHRINK);
    tabBar_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    tabBar_->set_name("admin-space-tabs");
    tabBar_->set_margin_start(16);
    tabBar_->set_margin_end(16);
    stack_ = Gtk::make_managed<Gtk::Stack>();
    const std::vector<std::string> keys = tabKeys(space);
    // The requested tab once the loaded space brings it, else the first.
    tab_ = std::find(keys.begin(), keys.end(), requestedTab_) != keys.end() ? requestedTab_ : keys.front();
    for (const std::string& key : keys) {
        const AdminTabHeader header = adminTabHeader(key);
        auto* button = Gtk::make_managed<Gtk::Button>(header.label ? std::string(header.label) : key);
        button->set_name("admin-space-tab-" + key);
        button->set_relief(Gtk::RELIEF_NONE);
        if (header.icon) {
            button->set_image(*Gtk::make_managed<MIcon>(header.icon, 18));
            button->set_always_show_image(true);
        }
        button->signal_clicked().connect([this, key] { selectTab(key); });
        tabButtons_[key] = button;
        tabBar_->pack_start(*button, Gtk::PACK_SHRINK);
        Gtk::Widget* content = nullptr;
        if (key == "details") {
            form_ = Gtk::make_managed<SpaceDetailsFormBody>(*container_, space, true);
            auto alive = lifetime_.token();
            form_->onSubmitStarted = [this, alive] {
                if (alive) wasSaving_ = true;
            };
            auto* details = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            details->pack_start(*adminSpaceDetailsHeader(space), Gtk::PACK_SHRINK);
            details->pack_start(*form_, Gtk::PACK_EXPAND_WIDGET);
            content = details;
        } else if (key == "subspaces") {
            subspaces_ = Gtk::make_managed<SpaceSubspacesBody>(*container_, space);
            content = subspaces_;
        } else if (key == "about") {
            content = adminSpaceAboutTab(space);
        } else if (key == "members") {
            auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroll->add(*Gtk::make_managed<AdminSpaceMembersTab>(*container_, space));
            content = scroll;
        } else {
            // Filled by the features that own these tabs.
            auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            if (const AdminSpaceTabSlot& slot = adminSpaceTabSlot(key)) {
                auto alive = lifetime_.token();
                if (Gtk::Widget* tab = slot(*container_, AdminSpaceTabRequest{space, [this, alive](const std::string& k) {
                                                                                  if (alive) selectTab(k);
                                                                              }}))
                    holder->pack_start(*tab, Gtk::PACK_EXPAND_WIDGET);
            }
            content = holder;
        }
        content->set_name("admin-space-tab-body-" + key);
        stack_->add(*content, key);
    }
    // Five tabs or more scroll sideways; four stand fixed.
    if (keys.size() > 4) {
        auto* tabScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        tabScroll->set_name("admin-space-tabs-scroll");
        tabScroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        tabScroll->set_propagate_natural_height(true);
        tabScroll->add(*tabBar_);
        column_->pack_start(*tabScroll, Gtk::PACK_SHRINK);
    } else {
        column_->pack_start(*tabBar_, Gtk::PACK_SHRINK);
    }
    column_->pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    fab_ = Gtk::make_managed<SpaceSubspacesFab>(*container_, space);
    add_overlay(*fab_);
    // The page's own show_all does nothing under a gate that keeps it
    // hidden until granted (no-show-all): its parts are shown one by one.
    column_->show_all();
    fab_->show_all();
    selectTab(tab_);
}

PageBar* AdminSpaceDetailPage::manageBar(const SpaceModel* space) {
    auto* bar = adminBar(*this, space ? "Manage " + space->name : std::string("Manage Space"));
    auto* refresh = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "refresh", .tooltip = "Refresh Data", .onPressed = [this] { refreshData(); }});
    refresh->set_name("admin-space-refresh");
    bar->pack_end(*refresh, Gtk::PACK_SHRINK);
    if (space) {
        const std::string id = space->id;
        auto* open = Gtk::make_managed<MButton>(MButton::Params{.label = "Open space",
                                                                .onPressed =
                                                                    [this, id] {
                                                                        SpaceDetailPageRoute route;
                                                                        route.spaceId = id;
                                                                        adminPush(*this, route.location());
                                                                    },
                                                                .variant = MButtonVariant::tertiary,
                                                                .icon = std::string("open_in_new"),
                                                                .key = "admin-space-open-space"});
        open->set_valign(Gtk::ALIGN_CENTER);
        bar->pack_end(*open, Gtk::PACK_SHRINK);
    }
    return bar;
}

void AdminSpaceDetailPage::refreshData() {
    if (!container_) return;
    platform::invalidate(*container_, spacesDataProvider);
    platform::invalidate(*container_, spaceDetailProvider(spaceId_));
    platform::invalidate(*container_, spaceDetailMembersProvider(spaceId_));
    platform::invalidate(*container_, spaceInvitesByEndpointProvider(spaceId_));
}

void AdminSpaceDetailPage::showFailure(const std::exception_ptr& error) {
    for (Gtk::Widget* child : column_->get_children()) platform::discardChild(*column_, *child);
    column_->pack_start(*manageBar(nullptr), Gtk::PACK_SHRINK);
    if (spaceNotFound(error)) {
        auto* missing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        missing->set_name("admin-space-not-found");
        missing->set_halign(Gtk::ALIGN_CENTER);
        missing->set_valign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<MIcon>("error", 64);
        icon->get_style_context()->add_class("admin-space-not-found-icon");
        a11y::exclude(*icon);
        missing->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* title = Gtk::make_managed<Gtk::Label>("Space not found");
        title->get_style_context()->add_class("title-large");
        missing->pack_start(*title, Gtk::PACK_SHRINK);
        missing->pack_start(*Gtk::make_managed<Gtk::Label>("The requested space could not be found."), Gtk::PACK_SHRINK);
        auto* back = Gtk::make_managed<MButton>(MButton::Params{.label = "Go Back",
                                                                .onPressed =
                                                                    [this] {
                                                                        if (!routerGoBack(*this)) adminPush(*this, "/");
                                                                    },
                                                                .key = "admin-space-go-back"});
        back->set_halign(Gtk::ALIGN_CENTER);
        missing->pack_start(*back, Gtk::PACK_SHRINK);
        column_->pack_start(*missing, Gtk::PACK_EXPAND_WIDGET);
    } else {
        const std::string id = spaceId_;
        auto* view = Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
            .title = "Error loading space",
            .error = error,
            .onRetry =
                [this, id] {
                    platform::invalidate(*container_, spacesDataProvider);
                    platform::invalidate(*container_, spaceDetailProvider(id));
                }});
        view->set_name("admin-space-error");
        column_->pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
    }
    column_->show_all();
}

void AdminSpaceDetailPage::selectTab(const std::string& key) {
    tab_ = key;
    if (stack_ && stack_->get_child_by_name(key)) stack_->set_visible_child(key);
    for (auto& [k, button] : tabButtons_) {
        if (k == key) {
            styleSpaceButton(*button, "filled");
        } else {
            button->get_style_context()->remove_class("filled");
            button->get_style_context()->add_class("text-button");
        }
    }
    refreshFab();
}

void AdminSpaceDetailPage::refreshFab() {
    if (!fab_) return;
    const bool shown = tab_ == "subspaces" && space_ && !space_->allowedSubspaceKinds.empty();
    if (shown) fab_->show_all();
    else fab_->hide();
}

Gtk::Widget* adminSpaceDetailRoute(std::string spaceId, std::optional<std::string> tab) {
    std::string id = spaceId;
    auto* gate = Gtk::make_managed<PermissionAwareRoute>(PermissionAwareRoute::Params{
        .spaceId = std::move(spaceId),
        .permission = "manageSpace",
        .page = [id, tab]() -> Gtk::Widget* { return Gtk::make_managed<AdminSpaceDetailPage>(id, tab); },
        .deniedMessage = "You don't have permission to manage this space. Only space owners, space admins, and "
                         "Quorvane admins can manage spaces."});
    gate->set_name("admin-space-detail-gate");
    return gate;
}

}  // namespace quorvane
