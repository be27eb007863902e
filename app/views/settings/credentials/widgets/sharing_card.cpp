#include "app/views/settings/credentials/widgets/sharing_card.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include <algorithm>

#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

// A list failed to load when it holds an error and nothing from before.
template <class T>
bool failed(const platform::AsyncValue<T>& value) {
    return value.hasError() && !value.hasValue();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> sharingRows(const std::vector<SpaceModel>& practices,
                                                             const std::vector<SharingConsent>& consents) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const SpaceModel& space : practices) rows.emplace_back(space.id, space.name);
    for (const SharingConsent& consent : consents) {
        const bool member = std::any_of(practices.begin(), practices.end(),
                                        [&](const SpaceModel& s) { return s.id == consent.spaceId; });
        const bool listed = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.first == consent.spaceId; });
        if (member || listed) continue;
        rows.emplace_back(consent.spaceId,
                          consent.spaceName && !consent.spaceName->empty() ? *consent.spaceName : "Practice");
    }
    return rows;
}

SharingCard::SharingCard(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container) {
    set_name("credentialVault.sharing");
    get_style_context()->add_class("vault-card");
    auto* title = vaultLine("Sharing with practices", "vault-section-title-text");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*vaultLine("Practice admins will see your credential names and expiration dates only, never numbers.",
                     "vault-small-muted"),
               Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    auto again = [this, alive](const auto*, const auto&) {
        // Not from inside a switch's own signal: the rows are rebuilt.
        if (alive) platform::EventLoop::current().post(lifetime_.guard([this] { render(); }));
    };
    consentsWatch_ = platform::listen(container_, credentialSharingProvider, again);
    practicesWatch_ = platform::listen(container_, credentialPracticeSpacesProvider, again);
    show_all();
    render();
}

SharingCard::~SharingCard() {
    consentsWatch_.close();
    practicesWatch_.close();
    lifetime_.end();
}

Gtk::Switch* SharingCard::switchFor(const std::string& spaceId) const {
    for (const auto& [id, toggle] : switches_)
        if (id == spaceId) return toggle;
    return nullptr;
}

void SharingCard::render() {
    for (Gtk::Widget* child : body_.get_children()) platform::discardChild(body_, *child);
    switches_.clear();
    const auto consents = platform::read(container_, credentialSharingProvider);
    const auto practices = platform::read(container_, credentialPracticeSpacesProvider);
    const bool consentsFirstLoad = consents.isLoading() && !consents.hasValue() && !consents.hasError();
    const bool practicesFirstLoad = practices.isLoading() && !practices.hasValue() && !practices.hasError();
    if (consentsFirstLoad || practicesFirstLoad) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        a11y::setName(*spinner, "Loading");
        body_.pack_start(*spinner, Gtk::PACK_SHRINK);
        body_.show_all();
        return;
    }
    auto alive = lifetime_.token();
    const bool consentsFailed = failed(consents);
    const bool practicesFailed = failed(practices);
    const std::vector<SharingConsent> consentList = consents.hasValue() ? *consents.value() : std::vector<SharingConsent>{};
    const std::vector<SpaceModel> practiceList = practices.hasValue() ? *practices.value() : std::vector<SpaceModel>{};
    auto notice = [&](const std::string& text) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_name("credentialVault.sharingNotice");
        auto* icon = Gtk::make_managed<MIcon>("info", 18);
        icon->get_style_context()->add_class("vault-error-text");
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* label = vaultLine(text, "vault-tile-subtitle");
        label->set_hexpand(true);
        row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        auto* retryButton = Gtk::make_managed<MButton>(MButton::Params{.label = "Retry",
                                                                       .onPressed = [this, alive] {
                                                                           if (alive) retry();
                                                                       },
                                                                       .variant = MButtonVariant::tertiary,
                                                                       .key = "credentialVault.sharingRetry"});
        a11y::setName(*retryButton, "Retry: " + text);
        row->pack_end(*retryButton, Gtk::PACK_SHRINK);
        body_.pack_start(*row, Gtk::PACK_SHRINK);
    };
    const auto rows = sharingRows(practiceList, consentList);
    for (const auto& [spaceId, name] : rows) {
        const bool on = std::any_of(consentList.begin(), consentList.end(),
                                    [&, id = spaceId](const SharingConsent& c) { return c.spaceId == id; });
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("credentialVault.sharingRow." + spaceId);
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        text->set_hexpand(true);
        text->pack_start(*vaultLine(name, "vault-tile-title"), Gtk::PACK_SHRINK);
        if (!consentsFailed)
            text->pack_start(*vaultLine(on ? "Sharing expiration dates" : "Not shared", "vault-small-muted"),
                             Gtk::PACK_SHRINK);
        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        auto* toggle = Gtk::make_managed<Gtk::Switch>();
        toggle->set_active(on);
        toggle->set_valign(Gtk::ALIGN_CENTER);
        toggle->set_sensitive(!consentsFailed && !busy_.count(spaceId));
        toggle->set_name("credentialVault.sharingSwitch." + spaceId);
        a11y::setName(*toggle, "Share expiration dates with " + name);
        const std::string id = spaceId;
        toggle->property_active().signal_changed().connect([this, alive, toggle, id, on] {
            if (!alive || toggle->get_active() == on) return;
            const bool share = toggle->get_active();
            platform::EventLoop::current().post(lifetime_.guard([this, id, share] { this->toggle(id, share); }));
        });
        switches_.emplace_back(spaceId, toggle);
        row->pack_end(*toggle, Gtk::PACK_SHRINK);
        body_.pack_start(*row, Gtk::PACK_SHRINK);
    }
    if (!rows.empty()) {
        if (consentsFailed) notice("Could not load your current sharing settings.");
        if (practicesFailed) notice("Could not load your practices.");
    } else if (practicesFailed) {
        notice("Could not load your practices.");
    } else if (consentsFailed) {
        notice("Could not load your current sharing settings.");
    } else {
        body_.pack_start(*vaultLine("You are not in a practice yet. Once you join one, you can choose to share your "
                               "expiration dates with its admins here.",
                               "vault-muted"),
                         Gtk::PACK_SHRINK);
    }
    body_.show_all();
}

void SharingCard::toggle(const std::string& spaceId, bool share) {
    if (busy_.count(spaceId)) return;
    busy_.insert(spaceId);
    render();
    [](SharingCard* self, platform::WidgetLifetime::Token alive, std::string spaceId, bool share) -> platform::Future<void> {
        platform::ProviderContainer& container = self->container_;
        std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
        const std::uint64_t scope = container.sessionScope();
        std::optional<std::string> failure;
        try {
            auto setting = api->setSharing(spaceId, share);
            co_await std::move(setting);
        } catch (...) {
            failure = vaultErrorText(std::current_exception());
        }
        // Another member's session by now: nothing of this one reaches it.
        if (container.sessionScope() != scope) co_return;
        platform::invalidate(container, credentialSharingProvider);
        if (!alive) co_return;
        self->busy_.erase(spaceId);
        self->render();
        if (failure) {
            self->lastNotice_ = *failure;
            showVaultSnack(*self, *failure);
        }
    }(this, lifetime_.token(), spaceId, share)
                                                  .ignore();
}

void SharingCard::retry() {
    platform::invalidate(container_, credentialSharingProvider);
    platform::invalidate(container_, credentialPracticeSpacesProvider);
}

}  // namespace quorvane
