#include "app/views/admin/views/user_list_management_page.h"

#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/config/router/records/admin.h"
#include "app/config/router/records/users.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/services/providers/user_management_providers.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/admin/widgets/user_filter_chips.h"
#include "app/views/admin/widgets/user_list_item.h"
#include "app/views/admin/widgets/user_search_bar.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

Gtk::Box* userDialogColumn(const std::string& name, const std::string& text) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_name(name);
    column->set_margin_start(20);
    column->set_margin_end(20);
    column->set_margin_bottom(16);
    column->set_size_request(380, -1);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(48);
    column->pack_start(*label, Gtk::PACK_SHRINK);
    return column;
}

// "Cancel" and the dialog's own filled button, whose look `styleClass` gives.
template <class T>
MButton* userDialogButtons(Gtk::Box& column, std::shared_ptr<platform::DialogHandle<T>> handle,
                           const std::string& confirm, const std::string& key, const char* styleClass,
                           std::function<std::optional<T>()> answer) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_END);
    row->set_margin_top(4);
    std::weak_ptr<platform::DialogHandle<T>> weak = handle;
    auto* cancel = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Cancel",
        .onPressed = [weak] {
            if (auto h = weak.lock()) h->dismiss();
        },
        .variant = MButtonVariant::tertiary,
        .key = key + "-cancel"});
    auto* go = Gtk::make_managed<MButton>(MButton::Params{
        .label = confirm,
        .onPressed = [weak, answer] {
            auto h = weak.lock();
            if (!h) return;
            if (auto v = answer()) h->close(std::move(*v));
        },
        .key = key + "-confirm"});
    if (styleClass) go->get_style_context()->add_class(styleClass);
    row->pack_start(*cancel, Gtk::PACK_SHRINK);
    row->pack_start(*go, Gtk::PACK_SHRINK);
    column.pack_start(*row, Gtk::PACK_SHRINK);
    return go;
}

platform::Future<bool> confirmUsers(Gtk::Widget& context, std::string title, std::string text, std::string confirm,
                                    std::string key, const char* styleClass) {
    auto asking = platform::showDialog<bool>(
        context,
        [text, confirm, key, styleClass](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* column = userDialogColumn(key, text);
            userDialogButtons<bool>(*column, handle, confirm, key, styleClass, [] { return std::optional<bool>(true); });
            column->show_all();
            return column;
        },
        platform::DialogOptions{.title = std::move(title)});
    auto answer = [](platform::Future<std::optional<bool>> pending) -> platform::Future<bool> {
        const std::optional<bool> v = co_await std::move(pending);
        co_return v == true;
    };
    return answer(std::move(asking));
}

std::string userRoleWire(UserRole role) {
    switch (role) {
        case UserRole::admin: return "admin";
        case UserRole::dentist: return "dentist";
        case UserRole::student: return "student";
        case UserRole::user: return "user";
        case UserRole::disabled: break;
    }
    return "disabled";
}

const char* userBulkPlace(UserBulkAction action) {
    switch (action) {
        case UserBulkAction::updateRole: return "AdminUsers.updateRoles";
        case UserBulkAction::activate: return "AdminUsers.activate";
        case UserBulkAction::suspend: break;
    }
    return "AdminUsers.suspend";
}

// The themed icon each role shows in the role drop-down.
const char* userRoleThemedIcon(UserRole role) {
    switch (role) {
        case UserRole::admin: return "preferences-system-symbolic";
        case UserRole::dentist: return "emblem-favorite-symbolic";
        case UserRole::student: return "accessories-dictionary-symbolic";
        case UserRole::user: return "avatar-default-symbolic";
        case UserRole::disabled: break;
    }
    return "action-unavailable-symbolic";
}


}  // namespace

platform::Future<std::optional<UserRole>> showChangeRoleDialog(Gtk::Widget& context, std::size_t count) {
    return platform::showDialog<UserRole>(
        context,
        [count](std::shared_ptr<platform::DialogHandle<UserRole>> handle) -> Gtk::Widget* {
            auto* column = userDialogColumn("admin-users-role-dialog",
                                            "Change role for " + std::to_string(count) + " selected users:");
            struct Columns : Gtk::TreeModel::ColumnRecord {
                Gtk::TreeModelColumn<Glib::ustring> icon;
                Gtk::TreeModelColumn<Glib::ustring> label;
                Gtk::TreeModelColumn<int> role;
                Columns() {
                    add(icon);
                    add(label);
                    add(role);
                }
            };
            static Columns columns;
            auto store = Gtk::ListStore::create(columns);
            for (UserRole role : {UserRole::admin, UserRole::dentist, UserRole::student, UserRole::user, UserRole::disabled}) {
                auto row = *store->append();
                row[columns.icon] = userRoleThemedIcon(role);
                row[columns.label] = userRoleLabel(role);
                row[columns.role] = static_cast<int>(role.index());
            }
            auto* heading = Gtk::make_managed<Gtk::Label>("New Role");
            heading->set_xalign(0);
            heading->get_style_context()->add_class("admin-users-field-label");
            column->pack_start(*heading, Gtk::PACK_SHRINK);
            auto* pick = Gtk::make_managed<Gtk::ComboBox>();
            pick->set_name("admin-users-new-role");
            pick->set_model(store);
            auto* iconCell = Gtk::make_managed<Gtk::CellRendererPixbuf>();
            pick->pack_start(*iconCell, false);
            pick->add_attribute(iconCell->property_icon_name(), columns.icon);
            auto* textCell = Gtk::make_managed<Gtk::CellRendererText>();
            pick->pack_start(*textCell, true);
            pick->add_attribute(textCell->property_text(), columns.label);
            a11y::nameDropDown(*pick, "New Role");
            column->pack_start(*pick, Gtk::PACK_SHRINK);
            auto chosen = [pick]() -> std::optional<UserRole> {
                auto it = pick->get_active();
                if (!it) return std::nullopt;
                const int index = (*it)[columns.role];
                for (UserRole role : {UserRole::admin, UserRole::dentist, UserRole::student, UserRole::user, UserRole::disabled})
                    if (static_cast<int>(role.index()) == index) return role;
                return std::nullopt;
            };
            MButton* go = userDialogButtons<UserRole>(*column, handle, "Change Roles", "admin-users-role", nullptr, chosen);
            go->set_sensitive(false);
            pick->signal_changed().connect([go, pick] { go->set_sensitive(static_cast<bool>(pick->get_active())); });
            column->show_all();
            return column;
        },
        platform::DialogOptions{.title = "Change User Roles"});
}

UserListManagementPage::UserListManagementPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("admin-users-page");
    buildBar();
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    header->get_style_context()->add_class("admin-users-header");
    header->set_border_width(16);
    search_ = Gtk::make_managed<UserSearchBar>(
        [this](const std::string& text) {
            query_.search = text;
            refilter();
        },
        "Search users by name or email...");
    header->pack_start(*search_, Gtk::PACK_SHRINK);
    chips_ = Gtk::make_managed<UserFilterChips>(UserFilterChips::Params{
        .role = std::nullopt,
        .active = std::nullopt,
        .onRole =
            [this](std::optional<UserRole> role) {
                query_.role = role;
                refilter();
            },
        .onStatus =
            [this](std::optional<bool> active) {
                query_.active = active;
                refilter();
            }});
    header->pack_start(*chips_, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);
    buildStates();
    show_all();
    setSelectionMode(false);
    stack_.set_visible_child("loading");

    platform::ProviderBinding::watch(*this, container_, userListProvider, [this](const auto& value) {
        const std::string state = adminStateOf(value);
        if (state == "data") {
            const UserList* users = value.valueOrNull();
            if (users && *users != users_) {
                users_ = *users;
                index_.emplace(users_);
            }
            failure_ = nullptr;
        } else if (state == "error") {
            failure_ = value.error();
        }
        showValue();
    });
}

UserListManagementPage::~UserListManagementPage() { lifetime_.end(); }

void UserListManagementPage::buildBar() {
    auto* bar = PageBar::withBack("User Management", *this);
    bar->get_style_context()->add_class("admin-users-bar");
    auto alive = lifetime_.token();
    normalActions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* select = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "checklist", .tooltip = "Selection Mode", .onPressed = [this] { setSelectionMode(true); }});
    select->set_name("admin-users-selection-mode");
    sort_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "sort", .tooltip = "Sort", .onPressed = {}});
    sort_->set_name("admin-users-sort");
    sort_->set_sensitive(true);
    sort_->signal_clicked().connect([this, alive] {
        std::vector<platform::MenuItem> items{
            {.id = "name", .label = "Sort by Name", .name = "admin-users-sort-name"},
            {.id = "email", .label = "Sort by Email", .name = "admin-users-sort-email"},
            {.id = "role", .label = "Sort by Role", .name = "admin-users-sort-role"},
            {.id = "created_at", .label = "Sort by Join Date", .name = "admin-users-sort-date"},
            {.id = "toggle_order",
             .label = query_.ascending ? "Ascending" : "Descending",
             .icon = query_.ascending ? "go-up-symbolic" : "go-down-symbolic",
             .name = "admin-users-sort-order",
             .dividerBefore = true},
        };
        auto picked = platform::showPopoverMenu(*sort_, std::move(items));
        picked.then([this, alive](const std::optional<std::string>& id) {
            if (alive && id) handleSort(*id);
        }).ignore();
    });
    normalActions_->pack_start(*select, Gtk::PACK_SHRINK);
    normalActions_->pack_start(*sort_, Gtk::PACK_SHRINK);

    selectionActions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* all = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "select_all", .tooltip = "Select All", .onPressed = [this] { selectAll(); }});
    all->set_name("admin-users-select-all");
    auto* none = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "clear", .tooltip = "Clear Selection", .onPressed = [this] { clearSelection(); }});
    none->set_name("admin-users-clear-selection");
    bulkMenu_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "more_vert", .tooltip = "Bulk actions", .onPressed = {}});
    bulkMenu_->set_name("admin-users-bulk-menu");
    bulkMenu_->set_sensitive(true);
    bulkMenu_->signal_clicked().connect([this, alive] {
        std::vector<platform::MenuItem> items{
            {.id = "change_role", .label = "Change Role", .icon = "preferences-system-symbolic", .name = "admin-users-bulk-role"},
            {.id = "suspend", .label = "Suspend Selected", .icon = "action-unavailable-symbolic", .name = "admin-users-bulk-suspend"},
            {.id = "activate", .label = "Activate Selected", .icon = "emblem-ok-symbolic", .name = "admin-users-bulk-activate"},
            {.id = "export", .label = "Export Selected", .icon = "document-save-symbolic", .name = "admin-users-bulk-export",
             .dividerBefore = true},
        };
        auto picked = platform::showPopoverMenu(*bulkMenu_, std::move(items));
        picked.then([this, alive](const std::optional<std::string>& id) {
            if (alive && id) handleBulkAction(*id);
        }).ignore();
    });
    selectionActions_->pack_start(*all, Gtk::PACK_SHRINK);
    selectionActions_->pack_start(*none, Gtk::PACK_SHRINK);
    selectionActions_->pack_start(*bulkMenu_, Gtk::PACK_SHRINK);
    bar->pack_end(*selectionActions_, Gtk::PACK_SHRINK);
    bar->pack_end(*normalActions_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);
}

void UserListManagementPage::buildStates() {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading users");
    stack_.add(*spinner, "loading");

    auto* error = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    error->set_name("admin-users-error");
    error->set_valign(Gtk::ALIGN_CENTER);
    error->set_halign(Gtk::ALIGN_CENTER);
    auto* errorIcon = Gtk::make_managed<MIcon>("error_outline", 64);
    errorIcon->get_style_context()->add_class("admin-users-error-icon");
    a11y::exclude(*errorIcon);
    error->pack_start(*errorIcon, Gtk::PACK_SHRINK);
    error->pack_start(*centredLabel("Error loading users", "title-large"), Gtk::PACK_SHRINK);
    errorText_ = centredLabel("Please try again.", nullptr);
    error->pack_start(*errorText_, Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Retry", .onPressed = [this] { platform::invalidate(container_, userListProvider); },
        .icon = std::string("refresh"), .key = "admin-users-retry"});
    retry->set_halign(Gtk::ALIGN_CENTER);
    error->pack_start(*retry, Gtk::PACK_SHRINK);
    stack_.add(*error, "error");

    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    empty->set_name("admin-users-empty");
    empty->set_valign(Gtk::ALIGN_CENTER);
    empty->set_halign(Gtk::ALIGN_CENTER);
    auto* emptyIcon = Gtk::make_managed<MIcon>("search_off", 64);
    emptyIcon->get_style_context()->add_class("dim-label");
    a11y::exclude(*emptyIcon);
    empty->pack_start(*emptyIcon, Gtk::PACK_SHRINK);
    empty->pack_start(*centredLabel("No users found", "title-large"), Gtk::PACK_SHRINK);
    emptyDetail_ = centredLabel("No users match the current filters", "dim-label");
    empty->pack_start(*emptyDetail_, Gtk::PACK_SHRINK);
    auto* clear = Gtk::make_managed<MButton>(MButton::Params{.label = "Clear Filters",
                                                             .onPressed = [this] { clearFilters(); },
                                                             .variant = MButtonVariant::secondary,
                                                             .icon = std::string("clear_all"),
                                                             .key = "admin-users-empty-clear"});
    clear->set_halign(Gtk::ALIGN_CENTER);
    empty->pack_start(*clear, Gtk::PACK_SHRINK);
    stack_.add(*empty, "empty");

    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string&) { return 0; };
    builder.create = [this](int) -> Gtk::Widget* {
        // The callbacks are set once: a row is bound again from inside them.
        auto self = std::make_shared<UserListItem*>(nullptr);
        auto* row = Gtk::make_managed<UserListItem>(UserListItem::Params{
            .user = {},
            .selected = false,
            .selectionMode = false,
            .onSelectionChanged =
                [this, self](bool on) {
                    if (*self && (*self)->user().id) setSelected(*(*self)->user().id, on);
                },
            .onTap =
                [this, self] {
                    if (*self) handleUserTap((*self)->user());
                }});
        *self = row;
        return row;
    };
    builder.bind = [this](Gtk::Widget& row, const std::string& id) { bindRow(row, id); };
    builder.estimatedHeight = [](int) { return 104.0; };
    builder.accessibleName = [this](const std::string& id) -> std::string {
        const UserModel* u = userById(id);
        return u ? userRowDisplayName(*u) : std::string();
    };
    platform::VirtualList::Options options;
    options.accessibleName = "Users";
    list_ = platform::VirtualList::create(std::move(builder), options);
    list_->widget().set_margin_start(16);
    list_->widget().set_margin_end(16);
    list_->widget().set_margin_top(8);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("admin-users-scroll");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->add(list_->widget());
    stack_.add(*scroll, "list");

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(stack_);
    auto* invite = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Invite User",
        .onPressed =
            [this] {
                if (platform::Router* router = platform::routerOf(*this)) (void)router->push(UserInvitationPageRoute{}.location());
            },
        .icon = std::string("person_add"),
        .key = "admin-users-invite"});
    invite->get_style_context()->add_class("admin-users-fab");
    invite->set_halign(Gtk::ALIGN_END);
    invite->set_valign(Gtk::ALIGN_END);
    invite->set_margin_end(24);
    invite->set_margin_bottom(24);
    // Clear of the floating launcher where it floats on this route.
    invite->signal_map().connect([invite] {
        const double reserved =
            FloatingLauncher::reservedBottomExtent(*invite, UserListManagementPageRoute{}.location());
        invite->set_margin_bottom(24 + static_cast<int>(reserved));
    });
    overlay->add_overlay(*invite);
    pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
}

std::string UserListManagementPage::shownState() const { return stack_.get_visible_child_name(); }

std::vector<const UserModel*> UserListManagementPage::shown() const {
    if (!index_) return {};
    return index_->shown(query_);
}

void UserListManagementPage::showValue() {
    if (failure_) {
        errorText_->set_text(userMessageFor(failure_, "Please try again."));
        stack_.set_visible_child("error");
        return;
    }
    if (!index_) {
        stack_.set_visible_child("loading");
        return;
    }
    refilter();
}

void UserListManagementPage::refilter() {
    chips_->show(query_.role, query_.active);
    if (!index_ || failure_) return;
    std::vector<std::string> ids;
    std::vector<const UserModel*> users = shown();
    ids.reserve(users.size());
    // Keys must be unique: an account without an id is keyed by its place.
    for (const UserModel* u : users)
        ids.push_back(u->id ? "id:" + *u->id : "at:" + std::to_string(u - users_->data()));
    if (ids.empty()) {
        shownIds_.clear();
        emptyDetail_->set_text(query_.search.empty() ? "No users match the current filters"
                                                     : "Try adjusting your search or filters");
        stack_.set_visible_child("empty");
        return;
    }
    stack_.set_visible_child("list");
    if (ids == shownIds_) {
        rebindRows();
        return;
    }
    shownIds_ = ids;
    list_->setKeys(std::move(ids));
    rebindRows();
}

void UserListManagementPage::rebindRows() {
    for (const std::string& key : shownIds_)
        if (Gtk::Widget* row = list_->rowContent(key)) bindRow(*row, key);
}

const UserModel* UserListManagementPage::userById(const std::string& key) const {
    if (!users_) return nullptr;
    if (key.rfind("at:", 0) == 0) {
        const std::size_t at = std::stoul(key.substr(3));
        return at < users_->size() ? &(*users_)[at] : nullptr;
    }
    const std::string id = key.rfind("id:", 0) == 0 ? key.substr(3) : key;
    for (const UserModel& u : *users_)
        if (u.id == id) return &u;
    return nullptr;
}

void UserListManagementPage::bindRow(Gtk::Widget& widget, const std::string& key) {
    auto* row = dynamic_cast<UserListItem*>(&widget);
    const UserModel* u = userById(key);
    if (!row || !u) return;
    row->bind(*u, u->id && selection_.contains(*u->id), selectionMode_);
}

void UserListManagementPage::handleSort(const std::string& value) {
    if (value == "toggle_order") query_.ascending = !query_.ascending;
    else query_.sortKey = value;
    refilter();
}

void UserListManagementPage::handleUserTap(const UserModel& user) {
    if (!user.id) return;
    if (selectionMode_) {
        setSelected(*user.id, !selection_.contains(*user.id));
        return;
    }
    PublicProfilePageRoute route;
    route.uid = *user.id;
    if (platform::Router* router = platform::routerOf(*this)) (void)router->push(route.location());
}

void UserListManagementPage::setSelected(const std::string& id, bool selected) {
    selection_.set(id, selected);
    if (Gtk::Widget* row = list_->rowContent("id:" + id)) bindRow(*row, "id:" + id);
}

void UserListManagementPage::setSelectionMode(bool on) {
    selectionMode_ = on;
    normalActions_->set_visible(!on);
    selectionActions_->set_visible(on);
    rebindRows();
}

void UserListManagementPage::selectAll() {
    // Nothing before the first list, nor while a failure shows.
    if (!index_ || failure_) return;
    selection_.addAll(shown());
    rebindRows();
}

void UserListManagementPage::clearSelection() {
    selection_.clear();
    setSelectionMode(false);
}

void UserListManagementPage::clearFilters() {
    query_.search.clear();
    query_.role.reset();
    query_.active.reset();
    search_->clear();
    refilter();
}

void UserListManagementPage::snack(const std::string& text) {
    WidgetSnackBarContext context(*this);
    SnackBarMessenger::_showSemanticSnackBar(context, text, SnackBarColor::info, std::nullopt);
}

void UserListManagementPage::handleBulkAction(const std::string& value) {
    if (selection_.empty()) {
        snack("No users selected");
        return;
    }
    if (value == "change_role") askRole().ignore();
    else if (value == "suspend") askSuspend().ignore();
    else if (value == "activate") askActivate().ignore();
    else if (value == "export")
        snack("Export functionality for " + std::to_string(selection_.size()) + " users coming soon");
}

platform::Future<void> UserListManagementPage::askRole() {
    auto alive = lifetime_.token();
    auto asking = showChangeRoleDialog(*this, selection_.size());
    const std::optional<UserRole> role = co_await std::move(asking);
    if (!alive || !role) co_return;
    auto running = runBulk(UserBulkAction::updateRole, role);
    co_await std::move(running);
}

platform::Future<void> UserListManagementPage::askActivate() {
    auto alive = lifetime_.token();
    auto asking = confirmUsers(*this, "Activate Users",
                               "Are you sure you want to activate " + std::to_string(selection_.size()) +
                                   " selected users? They will regain access to the platform.",
                               "Activate", "admin-users-activate-dialog", "admin-users-activate");
    const bool yes = co_await std::move(asking);
    if (!alive || !yes) co_return;
    auto running = runBulk(UserBulkAction::activate);
    co_await std::move(running);
}

platform::Future<void> UserListManagementPage::askSuspend() {
    auto alive = lifetime_.token();
    auto asking = confirmUsers(*this, "Suspend Users",
                               "Are you sure you want to suspend " + std::to_string(selection_.size()) +
                                   " selected users? They will lose access to the platform.",
                               "Suspend", "admin-users-suspend-dialog", "admin-users-suspend");
    const bool yes = co_await std::move(asking);
    if (!alive || !yes) co_return;
    auto running = runBulk(UserBulkAction::suspend);
    co_await std::move(running);
}

platform::Future<void> UserListManagementPage::runBulk(UserBulkAction action, std::optional<UserRole> role) {
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container_;
    // Held while the request runs: the notifier is released when unwatched.
    platform::ProviderSubscription hold = platform::listen(*c, bulkUserOperationsProvider, [](const auto*, const auto&) {});
    auto operations = platform::notifier(*c, bulkUserOperationsProvider);
    auto running = operations->performBulkOperation(userBulkActionWire(action), selection_.ids(),
                                                    role ? std::optional<std::string>(userRoleWire(*role)) : std::nullopt);
    co_await std::move(running);
    // A session that ended meanwhile (or a page that went) hears nothing.
    if (!alive || !operations->mounted()) {
        hold.close();
        co_return;
    }
    const platform::AsyncValue<std::optional<BulkOperationResponse>> state = operations->state();
    hold.close();
    const std::optional<BulkOperationResponse>* response = state.valueOrNull();
    const UserBulkOutcome outcome = userBulkOutcome(action, role, (response && !state.hasError()) ? *response : std::nullopt,
                                                    state.hasError() ? state.error() : nullptr);
    WidgetSnackBarContext context(*this);
    if (!outcome.succeeded()) {
        if (outcome.error) {
            logUiError(outcome.error, userBulkPlace(action));
            SnackBarMessenger::showError(context, userMessageFor(outcome.error, outcome.text));
        } else {
            // The server refused: its own words, or the action's sentence.
            SnackBarMessenger::showError(context, outcome.text);
        }
        co_return;
    }
    if (outcome.kind == UserBulkOutcome::Kind::warning) SnackBarMessenger::showWarning(context, outcome.text);
    else SnackBarMessenger::showSuccess(context, outcome.text);
    clearSelection();
    platform::invalidate(container_, userListProvider);
}

Gtk::Widget* userListManagementRoute() {
    return adminGatedPage("access user management",
                          [](platform::ProviderContainer& c) { return Gtk::make_managed<UserListManagementPage>(c); });
}

}  // namespace quorvane
