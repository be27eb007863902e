#include "app/views/organization/widgets/org_address_public_tile.h"

#include <gtkmm/label.h>

#include "app/repositories/organization/organization_repository.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/errors.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

constexpr const char* kOwnTitle = "Show our address publicly";
constexpr const char* kOwnSubtitle =
    "When this is on, anyone on Quorvane sees your full street address, phone and exact map location, including "
    "your clinic locations. When it is off, people outside your organization see your city and state only. Off by "
    "default for private practices; on by default for dental schools. Only an approved owner or admin can change "
    "this.";

Gtk::Label* tileText(const std::string& text, const char* styleClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_halign(Gtk::ALIGN_START);
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->get_style_context()->add_class(styleClass);
    return l;
}

}  // namespace

std::string orgAddressPublicInheritedHelperText(const std::string& name) {
    return "Your address is public because " + name +
           " shows its address publicly, and that covers every organization under it. It stays public while " + name +
           " does; only an admin of " + name + " can change that.";
}

OrgAddressPublicLook orgAddressPublicLook(const OrganizationModel& o, std::optional<bool> override, bool saving) {
    OrgAddressPublicLook look;
    look.inherited = !o.addressPublic && o.addressPublicInheritedFrom.has_value();
    if (look.inherited) {
        const std::string name = o.addressPublicInheritedFromName.value_or("the parent organization");
        look.on = true;
        look.title = "Public (inherited from " + name + ")";
        look.subtitle = orgAddressPublicInheritedHelperText(name);
    } else {
        look.on = override.value_or(o.addressPublic);
        look.title = kOwnTitle;
        look.subtitle = kOwnSubtitle;
    }
    look.enabled = !saving && !look.inherited;
    return look;
}

OrgAddressPublicTile::OrgAddressPublicTile(platform::ProviderContainer& container, std::string organizationId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12),
      container_(container),
      organizationId_(std::move(organizationId)),
      session_(container.sessionScope()) {
    set_name("org-address-public-tile");
    set_margin_start(16);
    set_margin_end(16);
    set_no_show_all(true);
    get_style_context()->add_class("card");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container_, organizationDetailProvider(organizationId_),
        [this, alive](const platform::AsyncValue<std::optional<OrganizationModel>>& v) {
            if (!alive) return;
            followSession();
            const std::optional<OrganizationModel>* found = v.hasError() ? nullptr : v.valueOrNull();
            organization_ = found && !v.isLoading() ? *found : std::nullopt;
            // A change the server did not confirm: the fresh read shows what it stored.
            if (organization_ && awaitingReload_ && !saving_) {
                awaitingReload_ = false;
                override_.reset();
            }
            render();
        });
}

OrgAddressPublicTile::~OrgAddressPublicTile() { lifetime_.end(); }

bool OrgAddressPublicTile::followSession() {
    if (container_.sessionScope() == session_) return false;
    session_ = container_.sessionScope();
    override_.reset();
    awaitingReload_ = false;
    saving_ = false;
    hidden_ = false;
    return true;
}

void OrgAddressPublicTile::build() {
    auto* icon = Gtk::make_managed<MIcon>("place", 24);
    icon->get_style_context()->add_class("org-address-public-icon");
    pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    title_ = tileText("", "invite-entry-title");
    title_->set_name("org-address-public-title");
    subtitle_ = tileText("", "invite-entry-subtitle");
    subtitle_->set_name("org-address-public-subtitle");
    texts->pack_start(*title_, Gtk::PACK_SHRINK);
    texts->pack_start(*subtitle_, Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    switch_ = Gtk::make_managed<Gtk::Switch>();
    // Its key names it to the tests and, over the bus, to other processes;
    // the bus gives a switch no role of its own, so it is read as a toggle
    // with its checked state.
    a11y::setKey(*switch_, kSwitchKey);
    a11y::setRole(*switch_, ATK_ROLE_TOGGLE_BUTTON);
    switch_->set_valign(Gtk::ALIGN_CENTER);
    auto alive = lifetime_.token();
    switch_->property_active().signal_changed().connect([this, alive] {
        if (!alive || reflecting_ || saving_) return;
        set(switch_->get_active()).ignore();
    });
    pack_start(*switch_, Gtk::PACK_SHRINK);
    for (Gtk::Widget* child : get_children()) child->show_all();
}

// The widgets stay; only what they show changes, so the switch is never
// destroyed inside its own change handler.
void OrgAddressPublicTile::render() {
    if (hidden_ || !organization_ || !organization_->canEditAddressPublic) {
        hide();
        return;
    }
    if (!switch_) build();
    const OrgAddressPublicLook look = orgAddressPublicLook(*organization_, override_, saving_);
    title_->set_text(look.title);
    subtitle_->set_text(look.subtitle);
    reflecting_ = true;
    switch_->set_active(look.on);
    reflecting_ = false;
    switch_->set_sensitive(look.enabled);
    a11y::setName(*switch_, look.title);
    a11y::setDescription(*switch_, look.subtitle);
    show();
}

platform::Future<void> OrgAddressPublicTile::set(bool value) {
    if (followSession()) render();
    if (saving_ || hidden_) co_return;
    auto alive = lifetime_.token();
    const std::uint64_t session = session_;
    const std::optional<bool> before = override_;
    saving_ = true;
    override_ = value;
    render();
    std::shared_ptr<OrganizationRepository> repository = platform::read(container_, organizationRepositoryProvider);
    std::optional<bool> stored;
    std::exception_ptr failure;
    try {
        auto storing = repository->storeAddressPublic(organizationId_, value);
        stored = co_await std::move(storing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    // Another member's tile now: nothing of this change shows on it.
    if (container_.sessionScope() != session) {
        if (followSession()) render();
        co_return;
    }
    saving_ = false;
    if (!failure) {
        // What the server stored; when it said nothing, the reload decides.
        override_ = stored.value_or(value);
        awaitingReload_ = !stored.has_value();
        render();
        platform::invalidate(container_, organizationDetailProvider(organizationId_));
        co_return;
    }
    if (platform::errorAs<OrgAddressPublicForbidden>(failure)) {
        hidden_ = true;
        render();
        co_return;
    }
    override_ = before;
    render();
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) co_return;
    platform::SnackbarOptions options;
    options.message = kFailedText;
    options.colorRole = "danger";
    options.duration = std::chrono::seconds(3);
    host->showSnackbar(std::move(options));
}

}  // namespace quorvane
