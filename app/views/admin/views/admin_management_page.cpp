#include "app/views/admin/views/admin_management_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/config/router/records/admin.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/services/providers/user_management_providers.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/admin/users/user_directory.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/state_views.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* adminLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

// An icon and a line of text on a tinted box: the cards' notes and the
// dialogs' warnings.
Gtk::Box* adminNoteBox(const std::string& icon, const std::string& text, const char* styleClass) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->get_style_context()->add_class(styleClass);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
    a11y::exclude(*glyph);
    box->pack_start(*glyph, Gtk::PACK_SHRINK);
    box->pack_start(*adminLabel(text), Gtk::PACK_EXPAND_WIDGET);
    return box;
}

Gtk::Box* adminCard(const std::string& icon, const char* iconClass, const std::string& title, const std::string& name) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->set_name(name);
    card->get_style_context()->add_class("admin-management-card");
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 22);
    glyph->get_style_context()->add_class(iconClass);
    a11y::exclude(*glyph);
    heading->pack_start(*glyph, Gtk::PACK_SHRINK);
    heading->pack_start(*adminLabel(title, "admin-management-card-title"), Gtk::PACK_SHRINK);
    card->pack_start(*heading, Gtk::PACK_SHRINK);
    return card;
}

// A question, a warning box under it, "Cancel" and the confirming button.
platform::Future<bool> askAdminChange(Gtk::Widget& context, std::string title, std::string question,
                                      std::string warning, const char* warningClass, std::string confirm,
                                      const char* confirmClass, std::string key) {
    auto asking = platform::showDialog<bool>(
        context,
        [=](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            column->set_name(key);
            column->set_margin_start(20);
            column->set_margin_end(20);
            column->set_margin_bottom(16);
            column->set_size_request(380, -1);
            auto* text = adminLabel(question);
            text->set_max_width_chars(48);
            column->pack_start(*text, Gtk::PACK_SHRINK);
            auto* note = adminNoteBox("warning", warning, warningClass);
            column->pack_start(*note, Gtk::PACK_SHRINK);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_halign(Gtk::ALIGN_END);
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* cancel = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Cancel",
                .onPressed = [weak] {
                    if (auto h = weak.lock()) h->close(false);
                },
                .variant = MButtonVariant::tertiary,
                .key = key + "-cancel"});
            auto* go = Gtk::make_managed<MButton>(MButton::Params{
                .label = confirm,
                .onPressed = [weak] {
                    if (auto h = weak.lock()) h->close(true);
                },
                .key = key + "-confirm"});
            if (confirmClass) go->get_style_context()->add_class(confirmClass);
            row->pack_start(*cancel, Gtk::PACK_SHRINK);
            row->pack_start(*go, Gtk::PACK_SHRINK);
            column->pack_start(*row, Gtk::PACK_SHRINK);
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

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

AdminManagementPage::AdminManagementPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("admin-management-page");
    auto* bar = PageBar::withBack("Admin Management", *this);
    auto* help = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "help_outline", .tooltip = "Help", .onPressed = [this] { showHelp().ignore(); }});
    help->set_name("admin-management-help");
    bar->pack_end(*help, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading users");
    stack_.add(*spinner, "loading");
    auto* errorHolder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    errorHolder->set_name("admin-management-error");
    stack_.add(*errorHolder, "error");
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("admin-management-scroll");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    cards_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    cards_->set_border_width(16);
    scroll->add(*cards_);
    stack_.add(*scroll, "data");
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    stack_.set_visible_child("loading");

    platform::ProviderBinding::watch(*this, container_, userListProvider, [this, errorHolder](const auto& value) {
        const std::string state = adminStateOf(value);
        if (state == "error") {
            ErrorStateView::Params p{.title = "Error loading users",
                                     .error = value.error(),
                                     .onRetry = [this] { platform::invalidate(container_, userListProvider); },
                                     .retryLabel = "Retry",
                                     .icon = "error_outline"};
            if (!error_) {
                error_ = Gtk::make_managed<ErrorStateView>(std::move(p));
                errorHolder->pack_start(*error_, Gtk::PACK_EXPAND_WIDGET);
                error_->show_all();
            } else {
                error_->update(std::move(p));
            }
            stack_.set_visible_child("error");
        } else if (state == "data") {
            if (const UserList* users = value.valueOrNull()) showList(*users);
            stack_.set_visible_child("data");
        } else {
            stack_.set_visible_child("loading");
        }
    });
}

AdminManagementPage::~AdminManagementPage() { lifetime_.end(); }

std::string AdminManagementPage::shownState() const { return stack_.get_visible_child_name(); }

Gtk::Widget* AdminManagementPage::userRow(const UserModel& user, bool isAdmin) {
    const std::string name = adminListDisplayName(user);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->get_style_context()->add_class("admin-management-row");
    row->set_name("admin-management-row-" + user.id.value_or(""));
    auto* avatar = Gtk::make_managed<MIcon>("person", 24);
    avatar->get_style_context()->add_class("admin-management-avatar");
    avatar->set_size_request(40, 40);
    avatar->set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(*avatar);
    row->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->set_valign(Gtk::ALIGN_CENTER);
    auto* nameLabel = adminLabel(name, "admin-management-row-name");
    nameLabel->set_line_wrap(false);
    nameLabel->set_ellipsize(Pango::ELLIPSIZE_END);
    text->pack_start(*nameLabel, Gtk::PACK_SHRINK);
    auto* email = adminLabel(user.email && !user.email->empty() ? *user.email : "No email", "dim-label");
    email->set_line_wrap(false);
    email->set_ellipsize(Pango::ELLIPSIZE_END);
    text->pack_start(*email, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    UserModel copy = user;
    auto* action = Gtk::make_managed<MButton>(MButton::Params{
        .label = isAdmin ? "Revoke" : "Promote",
        .onPressed =
            [this, alive, copy, isAdmin] {
                if (!alive) return;
                if (isAdmin) revoke(copy).ignore();
                else promote(copy).ignore();
            },
        .variant = isAdmin ? MButtonVariant::secondary : MButtonVariant::primary,
        .icon = std::string(isAdmin ? "remove_circle_outline" : "admin_panel_settings"),
        .key = std::string(isAdmin ? "admin-management-revoke-" : "admin-management-promote-") + user.id.value_or("")});
    if (isAdmin) action->get_style_context()->add_class("admin-management-revoke");
    a11y::setName(*action, (isAdmin ? "Revoke " : "Promote ") + name);
    action->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*action, Gtk::PACK_SHRINK);
    return row;
}

void AdminManagementPage::showList(const UserList& users) {
    for (Gtk::Widget* child : cards_->get_children()) {
        cards_->remove(*child);
        delete child;
    }
    adminRows_.clear();
    eligibleRows_.clear();
    viewAll_ = nullptr;
    static const std::vector<UserModel> kNone;
    const AdminListSections sections = adminListSections(users ? *users : kNone);

    auto* current = adminCard("admin_panel_settings", "admin-management-primary-icon", "Current Administrators",
                              "admin-management-current");
    auto* heading = dynamic_cast<Gtk::Box*>(current->get_children().front());
    count_ = adminLabel(adminCountText(sections.admins.size()), "admin-management-count");
    count_->set_line_wrap(false);
    heading->pack_end(*count_, Gtk::PACK_SHRINK);
    for (const UserModel* u : sections.admins) {
        Gtk::Widget* row = userRow(*u, true);
        adminRows_.push_back(row);
        current->pack_start(*row, Gtk::PACK_SHRINK);
    }
    adminsNote_ = sections.admins.empty() ? "No administrators found" : "";
    if (sections.admins.empty())
        current->pack_start(*adminNoteBox("info", adminsNote_, "admin-management-info"), Gtk::PACK_SHRINK);
    cards_->pack_start(*current, Gtk::PACK_SHRINK);

    auto* promote = adminCard("person_add", "admin-management-secondary-icon", "Promote to Administrator",
                              "admin-management-promote");
    promote->pack_start(*adminLabel("Select users to grant Quorvane Administrator privileges. Administrators can "
                                    "manage spaces, users, and platform settings.",
                                    "dim-label"),
                        Gtk::PACK_SHRINK);
    for (const UserModel* u : sections.eligible) {
        Gtk::Widget* row = userRow(*u, false);
        eligibleRows_.push_back(row);
        promote->pack_start(*row, Gtk::PACK_SHRINK);
    }
    eligibleNote_ = sections.eligible.empty() ? "No eligible users found" : "";
    if (sections.eligible.empty())
        promote->pack_start(*adminNoteBox("info", eligibleNote_, "admin-management-info"), Gtk::PACK_SHRINK);
    if (auto more = viewAllUsersText(sections)) {
        viewAll_ = Gtk::make_managed<MButton>(MButton::Params{
            .label = *more,
            .onPressed =
                [this] {
                    if (platform::Router* router = platform::routerOf(*this))
                        (void)router->push(UserListManagementPageRoute{}.location());
                },
            .variant = MButtonVariant::secondary,
            .key = "admin-management-view-all"});
        viewAll_->set_halign(Gtk::ALIGN_CENTER);
        promote->pack_start(*viewAll_, Gtk::PACK_SHRINK);
    }
    cards_->pack_start(*promote, Gtk::PACK_SHRINK);
    cards_->show_all();
}

platform::Future<void> AdminManagementPage::promote(UserModel user) {
    auto alive = lifetime_.token();
    const std::string name = adminListDisplayName(user);
    auto asking = askAdminChange(*this, "Promote to Administrator",
                                 "Are you sure you want to promote " + quoted(name) + " to Quorvane Administrator?",
                                 "Administrators have full access to platform management features.",
                                 "admin-management-warning", "Promote", nullptr, "admin-management-promote-dialog");
    const bool yes = co_await std::move(asking);
    if (!alive || !yes) co_return;
    auto changing = changeAdministrator(std::move(user), true);
    co_await std::move(changing);
}

platform::Future<void> AdminManagementPage::revoke(UserModel user) {
    auto alive = lifetime_.token();
    const std::string name = adminListDisplayName(user);
    auto asking = askAdminChange(*this, "Revoke Administrator",
                                 "Are you sure you want to revoke administrator privileges from " + quoted(name) + "?",
                                 "They will lose access to all administrative features.", "admin-management-danger",
                                 "Revoke", "admin-management-revoke-confirm", "admin-management-revoke-dialog");
    const bool yes = co_await std::move(asking);
    if (!alive || !yes) co_return;
    auto changing = changeAdministrator(std::move(user), false);
    co_await std::move(changing);
}

platform::Future<void> AdminManagementPage::changeAdministrator(UserModel user, bool makeAdmin) {
    auto alive = lifetime_.token();
    const std::string name = adminListDisplayName(user);
    const std::string fallback = makeAdmin ? "Couldn't promote " + name + ". Please try again."
                                           : "Couldn't revoke administrator privileges from " + name + ". Please try again.";
    if (!user.id) {
        WidgetSnackBarContext context(*this);
        SnackBarMessenger::showError(context, fallback);
        co_return;
    }
    platform::ProviderContainer* c = &container_;
    platform::ProviderSubscription hold = platform::listen(*c, bulkUserOperationsProvider, [](const auto*, const auto&) {});
    auto operations = platform::notifier(*c, bulkUserOperationsProvider);
    auto running = operations->performBulkOperation("updateRole", {*user.id}, std::string(makeAdmin ? "admin" : "user"));
    co_await std::move(running);
    if (!alive || !operations->mounted()) {
        hold.close();
        co_return;
    }
    const auto state = operations->state();
    hold.close();
    WidgetSnackBarContext context(*this);
    if (state.hasError()) {
        logUiError(state.error(), makeAdmin ? "AdminManagement.promote" : "AdminManagement.revoke");
        SnackBarMessenger::showError(context, userMessageFor(state.error(), fallback));
        co_return;
    }
    const std::optional<BulkOperationResponse>* response = state.valueOrNull();
    bool changed = false;
    std::string refusal = fallback;
    if (response && *response) {
        const BulkOperationResponse& r = **response;
        if (r.results) {
            for (const BulkOperationResult& line : *r.results)
                if (line.userId == *user.id) {
                    changed = line.success;
                    if (!line.success && line.error && !line.error->empty()) refusal = *line.error;
                }
        } else {
            changed = r.success && r.summary && r.summary->successCount > 0;
            if (!r.success && r.message && !r.message->empty()) refusal = *r.message;
        }
    }
    if (!changed) {
        SnackBarMessenger::showError(context, refusal);
        co_return;
    }
    SnackBarMessenger::showSuccess(context, makeAdmin ? name + " promoted to Administrator"
                                                      : "Administrator privileges revoked from " + name);
    platform::invalidate(container_, userListProvider);
}

platform::Future<void> AdminManagementPage::showHelp() {
    auto showing = platform::showDialog<bool>(
        *this,
        [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            column->set_name("admin-management-help-dialog");
            column->set_margin_start(20);
            column->set_margin_end(20);
            column->set_margin_bottom(16);
            column->set_size_request(380, -1);
            auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* glyph = Gtk::make_managed<MIcon>("help_outline", 22);
            a11y::exclude(*glyph);
            title->pack_start(*glyph, Gtk::PACK_SHRINK);
            title->pack_start(*adminLabel("Admin Management Help", "admin-management-card-title"), Gtk::PACK_SHRINK);
            column->pack_start(*title, Gtk::PACK_SHRINK);
            auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroll->set_propagate_natural_height(true);
            scroll->set_max_content_height(360);
            auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            body->pack_start(*adminLabel("Administrator Privileges", "admin-management-help-heading"), Gtk::PACK_SHRINK);
            body->pack_start(*adminLabel("Quorvane Administrators can:\n\u2022 Create and manage spaces\n\u2022 Invite and "
                                         "manage users\n\u2022 Access platform analytics\n\u2022 Manage admin "
                                         "privileges\n\u2022 Configure platform settings"),
                             Gtk::PACK_SHRINK);
            body->pack_start(*adminLabel("Security Guidelines", "admin-management-help-heading"), Gtk::PACK_SHRINK);
            body->pack_start(*adminLabel("\u2022 Only promote trusted users\n\u2022 Regularly review admin list\n\u2022 "
                                         "Revoke access when no longer needed\n\u2022 Maintain at least 2 active admins"),
                             Gtk::PACK_SHRINK);
            scroll->add(*body);
            column->pack_start(*scroll, Gtk::PACK_SHRINK);
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* close = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Close",
                .onPressed = [weak] {
                    if (auto h = weak.lock()) h->close(true);
                },
                .variant = MButtonVariant::tertiary,
                .key = "admin-management-help-close"});
            close->set_halign(Gtk::ALIGN_END);
            column->pack_start(*close, Gtk::PACK_SHRINK);
            column->show_all();
            return column;
        },
        platform::DialogOptions{.title = "Admin Management Help"});
    co_await std::move(showing);
}

Gtk::Widget* adminManagementRoute() {
    return adminGatedPage("manage admin privileges",
                          [](platform::ProviderContainer& c) { return Gtk::make_managed<AdminManagementPage>(c); });
}

}  // namespace quorvane
