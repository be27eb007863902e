#include "app/views/admin/widgets/user_list_item.h"

#include <gtkmm/separator.h>

#include "app/config/router/records/users.h"
#include "app/services/auth/session/auth_repository.h"
#include "app/views/admin/users/user_directory.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

constexpr double kAvatarRadius = 24;

Gtk::Label* userRowLabel(Gtk::Label& label, const char* styleClass) {
    label.set_xalign(0);
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    label.set_lines(1);
    label.get_style_context()->add_class(styleClass);
    return &label;
}

// The messenger a notice goes to: the one above `widget`, else the window's.
platform::WidgetWatch userRowMessenger(Gtk::Widget& widget) {
    platform::SnackbarHost* near = platform::SnackbarHost::of(widget);
    if (!near) near = platform::SnackbarHost::root();
    return near ? platform::WidgetWatch(*near) : platform::WidgetWatch();
}

void userRowNotice(const platform::WidgetWatch& messenger, std::string text) {
    auto* host = dynamic_cast<platform::SnackbarHost*>(messenger.get());
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = std::move(text);
    options.duration = std::chrono::seconds(4);
    host->showSnackbar(std::move(options));
}

// "Send a password reset email to …?" with "Cancel" and "Send Reset Email".
platform::Future<bool> askToSendReset(Gtk::Widget& context, const std::string& address) {
    auto asking = platform::showDialog<bool>(
        context,
        [address](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            column->set_name("admin-user-reset-dialog");
            column->set_margin_start(20);
            column->set_margin_end(20);
            column->set_margin_bottom(16);
            column->set_size_request(360, -1);
            auto* text = Gtk::make_managed<Gtk::Label>("Send a password reset email to " + address + "?");
            text->set_xalign(0);
            text->set_line_wrap(true);
            column->pack_start(*text, Gtk::PACK_SHRINK);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_halign(Gtk::ALIGN_END);
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* cancel = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Cancel",
                .onPressed = [weak] {
                    if (auto h = weak.lock()) h->close(false);
                },
                .variant = MButtonVariant::tertiary,
                .key = "admin-user-reset-cancel"});
            auto* send = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Send Reset Email",
                .onPressed = [weak] {
                    if (auto h = weak.lock()) h->close(true);
                },
                .key = "admin-user-reset-send"});
            row->pack_start(*cancel, Gtk::PACK_SHRINK);
            row->pack_start(*send, Gtk::PACK_SHRINK);
            column->pack_start(*row, Gtk::PACK_SHRINK);
            column->show_all();
            return column;
        },
        platform::DialogOptions{.title = "Reset Password"});
    auto answer = [](platform::Future<std::optional<bool>> pending) -> platform::Future<bool> {
        const std::optional<bool> v = co_await std::move(pending);
        co_return v == true;
    };
    return answer(std::move(asking));
}

}  // namespace

UserRolePresentation userRolePresentation(UserRole role) {
    switch (role) {
        case UserRole::admin: return {"Administrator", "admin_panel_settings", "admin-user-role-admin"};
        case UserRole::dentist: return {"Dentist", "medical_services", "admin-user-role-dentist"};
        case UserRole::student: return {"Student", "school", "admin-user-role-student"};
        case UserRole::user: return {"User", "person", "admin-user-role-user"};
        case UserRole::disabled: break;
    }
    return {"Disabled", "block", "admin-user-role-disabled"};
}

UserListItem::UserListItem(Params params) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), params_(std::move(params)) {
    get_style_context()->add_class("admin-user-row");
    set_margin_bottom(8);
    check_.set_valign(Gtk::ALIGN_CENTER);
    check_.set_margin_start(16);
    check_.signal_toggled().connect([this] {
        if (!binding_ && params_.onSelectionChanged) params_.onSelectionChanged(check_.get_active());
    });
    pack_start(check_, Gtk::PACK_SHRINK);

    card_.set_relief(Gtk::RELIEF_NONE);
    card_.get_style_context()->add_class("admin-user-row-card");
    card_.signal_clicked().connect([this] {
        if (params_.onTap) params_.onTap();
    });
    face_.set_margin_top(16);
    face_.set_margin_bottom(16);
    face_.set_margin_start(16);
    avatarHolder_.set_valign(Gtk::ALIGN_CENTER);
    avatarHolder_.get_style_context()->add_class("admin-user-avatar");
    avatarHolder_.set_size_request(2 * kAvatarRadius, 2 * kAvatarRadius);
    face_.pack_start(avatarHolder_, Gtk::PACK_SHRINK);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    userRowLabel(name_, "admin-user-row-name");
    top->pack_start(name_, Gtk::PACK_SHRINK);
    role_.get_style_context()->add_class("admin-user-role-chip");
    role_.set_valign(Gtk::ALIGN_CENTER);
    roleIconHolder_.set_valign(Gtk::ALIGN_CENTER);
    role_.pack_start(roleIconHolder_, Gtk::PACK_SHRINK);
    roleText_.get_style_context()->add_class("admin-user-role-label");
    role_.pack_start(roleText_, Gtk::PACK_SHRINK);
    top->pack_start(role_, Gtk::PACK_SHRINK);
    column->pack_start(*top, Gtk::PACK_SHRINK);
    userRowLabel(email_, "dim-label");
    email_.set_margin_top(4);
    column->pack_start(email_, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    line->set_margin_top(8);
    auto* status = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    statusDot_.get_style_context()->add_class("admin-user-status-dot");
    statusDot_.set_size_request(8, 8);
    statusDot_.set_valign(Gtk::ALIGN_CENTER);
    status->pack_start(statusDot_, Gtk::PACK_SHRINK);
    statusText_.get_style_context()->add_class("admin-user-row-small");
    status->pack_start(statusText_, Gtk::PACK_SHRINK);
    line->pack_start(*status, Gtk::PACK_SHRINK);
    npi_.set_margin_start(16);
    auto* badge = Gtk::make_managed<MIcon>("badge", 16);
    a11y::exclude(*badge);
    npi_.pack_start(*badge, Gtk::PACK_SHRINK);
    npiText_.get_style_context()->add_class("admin-user-row-small");
    npi_.pack_start(npiText_, Gtk::PACK_SHRINK);
    line->pack_start(npi_, Gtk::PACK_SHRINK);
    column->pack_start(*line, Gtk::PACK_SHRINK);
    face_.pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    card_.add(face_);
    pack_start(card_, Gtk::PACK_EXPAND_WIDGET);

    menu_ = Gtk::make_managed<MIconButton>(MIconButton::Params{.icon = "more_vert", .tooltip = "Account actions", .onPressed = {}});
    menu_->set_sensitive(true);
    menu_->set_valign(Gtk::ALIGN_CENTER);
    menu_->set_margin_end(8);
    menu_->get_style_context()->add_class("dim-label");
    menu_->signal_clicked().connect([this] { openMenu(); });
    pack_start(*menu_, Gtk::PACK_SHRINK);
    show_all();
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&check_, &npi_, menu_}) w->set_no_show_all(true);
    bind(UserModel(params_.user), params_.selected, params_.selectionMode);
}

UserListItem::~UserListItem() { lifetime_.end(); }

void UserListItem::showAvatar() {
    const UserModel& user = params_.user;
    std::optional<std::string> key = user.photo ? std::optional<std::string>(user.photo->shownKey()) : std::nullopt;
    if (avatarShown_ && key == avatarKey_) return;
    avatarShown_ = true;
    avatarKey_ = key;
    if (avatar_) {
        avatarHolder_.remove(*avatar_);
        delete avatar_;
        avatar_ = nullptr;
    }
    if (user.photo) {
        CachedImageParams p;
        p.photo = user.photo;
        p.tier = ImageTier::thumb;
        p.radius = kAvatarRadius;
        p.shape = ImageShape::circle;
        p.excludeFromSemantics = true;
        avatar_ = Gtk::make_managed<CachedImage>(std::move(p));
    } else {
        auto* icon = Gtk::make_managed<MIcon>("person", 28);
        icon->get_style_context()->add_class("admin-user-avatar-icon");
        icon->set_size_request(2 * kAvatarRadius, 2 * kAvatarRadius);
        a11y::exclude(*icon);
        avatar_ = icon;
    }
    avatarHolder_.pack_start(*avatar_, Gtk::PACK_EXPAND_WIDGET);
    avatar_->show_all();
}

void UserListItem::bind(const UserModel& user, bool selected, bool selectionMode) {
    binding_ = true;
    params_.user = user;
    params_.selected = selected;
    params_.selectionMode = selectionMode;
    const std::string name = userRowDisplayName(user);
    check_.set_visible(selectionMode);
    check_.set_active(selected);
    a11y::setName(check_, "Select " + name);
    showAvatar();
    name_.set_text(name);
    const UserRolePresentation role = userRolePresentation(user.role);
    auto context = role_.get_style_context();
    for (const char* c : {"admin-user-role-admin", "admin-user-role-dentist", "admin-user-role-student", "admin-user-role-user",
                          "admin-user-role-disabled"})
        context->remove_class(c);
    context->add_class(role.styleClass);
    for (Gtk::Widget* child : roleIconHolder_.get_children()) {
        roleIconHolder_.remove(*child);
        delete child;
    }
    auto* roleIcon = Gtk::make_managed<MIcon>(role.icon, 12);
    a11y::exclude(*roleIcon);
    roleIconHolder_.pack_start(*roleIcon, Gtk::PACK_SHRINK);
    roleIcon->show();
    roleText_.set_text(role.label);
    const std::string email = user.email && !user.email->empty() ? *user.email : "No email";
    email_.set_text(email);
    const bool active = user.role != UserRole::disabled;
    auto dot = statusDot_.get_style_context();
    dot->remove_class(active ? "admin-user-status-inactive" : "admin-user-status-active");
    dot->add_class(active ? "admin-user-status-active" : "admin-user-status-inactive");
    statusText_.set_text(active ? "Active" : "Inactive");
    const bool hasNpi = user.npi && !user.npi->empty();
    npi_.set_visible(hasNpi);
    npiText_.set_text(hasNpi ? "NPI: " + *user.npi : "");
    menu_->set_visible(!selectionMode);
    a11y::setName(*menu_, "Actions for " + name);
    std::string spoken = name + ", " + role.label + ", " + email + ", " + (active ? "Active" : "Inactive");
    if (hasNpi) spoken += ", NPI " + *user.npi;
    if (selectionMode) spoken += selected ? ", selected" : ", not selected";
    a11y::setName(card_, spoken);
    set_name("admin-user-row-" + user.id.value_or(""));
    binding_ = false;
}

std::vector<platform::MenuItem> UserListItem::menuItems() const {
    const bool disabled = params_.user.role == UserRole::disabled;
    return {
        {.id = "view", .label = "View Profile", .icon = "view-reveal-symbolic", .name = "admin-user-menu-view"},
        {.id = disabled ? "activate" : "suspend",
         .label = disabled ? "Activate User" : "Suspend User",
         .enabled = false,
         .icon = disabled ? "emblem-ok-symbolic" : "action-unavailable-symbolic",
         .name = disabled ? "admin-user-menu-activate" : "admin-user-menu-suspend",
         .tooltip = "Coming soon",
         .dividerBefore = true},
        {.id = "reset_password", .label = "Reset Password", .icon = "system-lock-screen-symbolic",
         .name = "admin-user-menu-reset"},
    };
}

void UserListItem::openMenu() {
    auto alive = lifetime_.token();
    auto picked = platform::showPopoverMenu(*menu_, menuItems());
    picked.then([this, alive](const std::optional<std::string>& value) {
        if (alive && value) handleMenu(*value);
    }).ignore();
}

void UserListItem::handleMenu(const std::string& value) {
    if (value == "view") {
        if (!params_.user.id) return;
        PublicProfilePageRoute route;
        route.uid = *params_.user.id;
        if (platform::Router* router = platform::routerOf(*this)) (void)router->push(route.location());
        return;
    }
    if (value == "reset_password") resetPassword().ignore();
}

platform::Future<void> UserListItem::resetPassword() {
    auto alive = lifetime_.token();
    const std::string address = params_.user.email.value_or("");
    if (address.empty()) {
        userRowNotice(userRowMessenger(*this), "This user has no email address on file.");
        co_return;
    }
    auto asking = askToSendReset(*this, address);
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    // Taken before the request: the outcome is told even when this row has
    // been bound to another account or removed by the time it answers.
    const platform::WidgetWatch messenger = userRowMessenger(*this);
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    bool sent = false;
    if (container) {
        const auto provider = sendPassResetEmailProvider(PassResetAddress{address});
        // A new request on every choice, not the outcome of the last one.
        platform::invalidate(*container, provider);
        platform::ProviderSubscription hold = platform::listen(*container, provider, [](const auto*, const auto&) {});
        try {
            platform::Future<bool> outcome = platform::readFuture(*container, provider);
            sent = co_await std::move(outcome);
        } catch (...) {
            sent = false;
        }
        hold.close();
    }
    userRowNotice(messenger, sent ? "Password reset email sent to " + address
                                  : "Could not send the password reset email. Please try again.");
}

}  // namespace quorvane
