#include "app/widgets/shared/permission_aware.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <stdexcept>

#include "app/core/errors/developer_log.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/errors.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

const std::string& requireSpace(const std::optional<std::string>& spaceId, const std::string& permission) {
    if (!spaceId) throw std::invalid_argument("spaceId is required for " + permission + " permission");
    return *spaceId;
}

std::string errorText(std::exception_ptr e) {
    return platform::describeError(e);
}

// The denied and failed pages: a bar, an icon, a title, a text and "Go Back".
void buildBlockedPage(Gtk::Box& page, const std::string& barTitle, const std::string& icon, const std::string& title,
                      const std::string& text) {
    page.get_style_context()->add_class("permission-page");
    auto* bar = Gtk::make_managed<PageBar>(
        barTitle, PageBar::Leading{.icon = nullptr,
                                   .tooltip = nullptr,
                                   .visible = [&page] { return routerCanGoBack(page); },
                                   .onPressed = [&page] { routerGoBack(page); }});
    page.pack_start(*bar, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_margin_start(24);
    column->set_margin_end(24);
    column->set_margin_top(24);
    column->set_margin_bottom(24);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 64);
    glyph->get_style_context()->add_class("error-icon");
    glyph->set_margin_bottom(24);
    column->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* heading = centredLabel(title, "text-headline-small");
    heading->get_style_context()->add_class("error-title");
    heading->set_margin_bottom(16);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
    column->pack_start(*centredLabel(text, "text-body-large"), Gtk::PACK_SHRINK);
    auto* back = Gtk::make_managed<MButton>(MButton::Params{.label = "Go Back",
                                                            .onPressed = [&page] { routerGoBack(page); },
                                                            .variant = MButtonVariant::secondary,
                                                            .key = "permission-go-back"});
    back->set_halign(Gtk::ALIGN_CENTER);
    back->set_margin_top(32);
    back->set_no_show_all(true);
    column->pack_start(*back, Gtk::PACK_SHRINK);
    page.pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    page.signal_map().connect([&page, back] { back->set_visible(routerCanGoBack(page)); });
    page.show_all_children();
}

void clear(Gtk::Box& box, Gtk::Widget* keep) {
    for (Gtk::Widget* child : box.get_children()) {
        if (child != keep) platform::discardChild(box, *child);
    }
}

}  // namespace

platform::FutureProvider<bool> permissionProvider(const std::string& p, const std::optional<std::string>& spaceId,
                                                  bool forRoute) {
    if (p == "createSpace") return canCreateSpaceProvider;
    if (p == "manageSpace") return canManageSpaceProvider(requireSpace(spaceId, p));
    if (p == "inviteMembers") return canInviteMembersProvider(requireSpace(spaceId, p));
    if (p == "removeMembers") return canRemoveMembersProvider(requireSpace(spaceId, p));
    if (p == "assignAdmins") return canAssignAdminsProvider(requireSpace(spaceId, p));
    if (p == "isQuorvaneAdmin") return isQuorvaneAdminProvider;
    if (p == "isSpaceMember" && forRoute) return isSpaceMemberProvider(requireSpace(spaceId, p));
    throw std::invalid_argument("Unknown permission type: " + p);
}

PermissionLoadingScreen::PermissionLoadingScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    get_style_context()->add_class("permission-page");
    pack_start(*Gtk::make_managed<PageBar>("Loading...", PageBar::Leading{}), Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(36, 36);
    spinner->start();
    column->pack_start(*spinner, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<Gtk::Label>("Checking permissions..."), Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

PermissionDeniedScreen::PermissionDeniedScreen(const std::string& message) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("permission-denied");
    buildBlockedPage(*this, "Access Denied", "lock_outline", "Access Denied", message);
}

PermissionErrorScreen::PermissionErrorScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("permission-error");
    buildBlockedPage(*this, "Error", "error_outline", "Permission Check Failed",
                     "We could not check your permissions. Please try again.");
}

PermissionAwareRoute::PermissionAwareRoute(Params params, platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      params_(std::move(params)),
      provider_(permissionProvider(params_.permission, params_.spaceId, true)),
      container_(container) {
    set_hexpand(true);
    set_vexpand(true);
    if (container_)
        attach();
    else
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { attach(); });
    if (!attached_) show(platform::AsyncValue<bool>::loading());
}

PermissionAwareRoute::~PermissionAwareRoute() {
    lifetime_.end();
}

void PermissionAwareRoute::attach() {
    if (attached_) return;
    if (!container_) container_ = platform::ProviderScope::of(*this);
    if (!container_) return;
    attached_ = true;
    platform::ProviderBinding::watch(*this, *container_, provider_,
                                     [this](const platform::AsyncValue<bool>& v) { show(v); });
}

void PermissionAwareRoute::rebuild() { show(current_); }

void PermissionAwareRoute::show(const platform::AsyncValue<bool>& value) {
    current_ = value;
    Gtk::Widget* next = nullptr;
    if (value.hasError() && !value.isLoading()) {
        DeveloperLog::write(LogLevel::error,
                            "[PermissionAwareRoute] Error checking permission: " + errorText(value.error()));
        next = Gtk::make_managed<PermissionErrorScreen>();
    } else if (const bool* granted = value.isLoading() ? nullptr : value.valueOrNull()) {
        if (*granted) {
            if (!page_ && params_.page) {
                // Built once; hidden, not dropped, through later loading or denied spells.
                page_ = params_.page();
                if (page_) {
                    page_->set_no_show_all(true);
                    pack_start(*page_, Gtk::PACK_EXPAND_WIDGET);
                }
            }
            next = page_;
        } else {
            next = Gtk::make_managed<PermissionDeniedScreen>(params_.deniedMessage);
            if (params_.onDenied) {
                // After the frame in which the denied page was built.
                auto run = lifetime_.guard([this] { params_.onDenied(*this); });
                Glib::signal_idle().connect_once(run);
            }
        }
    } else {
        next = Gtk::make_managed<PermissionLoadingScreen>();
    }
    clear(*this, page_);
    shown_ = next;
    if (page_) page_->set_visible(next == page_);
    if (next && next != page_) {
        pack_start(*next, Gtk::PACK_EXPAND_WIDGET);
        next->show();
    }
}

PermissionAwareWidget::PermissionAwareWidget(Params params, platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      params_(std::move(params)),
      provider_(permissionProvider(params_.permission, params_.spaceId, false)),
      container_(container) {
    // Both stay packed; only the one that applies is visible.
    for (Gtk::Widget* w : {params_.child, params_.fallback}) {
        if (!w) continue;
        w->set_no_show_all(true);
        pack_start(*w, Gtk::PACK_EXPAND_WIDGET);
    }
    if (container_)
        attach();
    else
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { attach(); });
    if (!attached_) show(platform::AsyncValue<bool>::loading());
}

PermissionAwareWidget::~PermissionAwareWidget() {
    lifetime_.end();
}

void PermissionAwareWidget::attach() {
    if (attached_) return;
    if (!container_) container_ = platform::ProviderScope::of(*this);
    if (!container_) return;
    attached_ = true;
    platform::ProviderBinding::watch(*this, *container_, provider_,
                                     [this](const platform::AsyncValue<bool>& v) { show(v); });
}

void PermissionAwareWidget::show(const platform::AsyncValue<bool>& value) {
    if (value.hasError() && !value.isLoading())
        DeveloperLog::write(LogLevel::error,
                            "[PermissionAwareWidget] Error checking permission: " + errorText(value.error()));
    const bool* v = value.isLoading() || value.hasError() ? nullptr : value.valueOrNull();
    granted_ = v && *v;
    if (params_.child) params_.child->set_visible(granted_);
    if (params_.fallback) params_.fallback->set_visible(!granted_);
    Gtk::Widget* next = granted_ ? params_.child : params_.fallback;
    if (auto* c = dynamic_cast<Gtk::Container*>(next)) c->show_all_children();
}

}  // namespace quorvane
