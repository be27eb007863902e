#include "app/views/settings/credentials/widgets/credentials_tab.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>

#include "app/models/credential_vault/vault_dates.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/views/roadmap/widgets/launcher_room.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/state/providers.h"
#include "platform/time/date_time.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

namespace {

// A card whose body is one flat button, so the whole row opens by click,
// Enter or Space, and is named by what it says.
Gtk::Button* rowButton(Gtk::Widget& content, const std::string& name) {
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->set_relief(Gtk::RELIEF_NONE);
    row->get_style_context()->add_class("vault-tile-row");
    row->add(content);
    row->set_hexpand(true);
    a11y::setName(*row, name);
    return row;
}

Gtk::Widget* chevron() {
    auto* icon = Gtk::make_managed<MIcon>("chevron_right", 20);
    icon->get_style_context()->add_class("vault-muted");
    icon->set_valign(Gtk::ALIGN_CENTER);
    return icon;
}

std::string datedText(const std::optional<std::string>& expiresOn, bool expired) {
    if (!expiresOn) return "No expiration date";
    return (expired ? "Expired " : "Expires ") + displayDate(expiresOn);
}

// The state's chip colours: CSS colour text for SmallChip.
std::pair<std::string, std::string> chipColours(TrainingState state) {
    switch (state) {
        case TrainingState::lapsed: return {"@error_container", "@on_error_container"};
        case TrainingState::expiring: return {"@tertiary_container", "@on_tertiary_container"};
        case TrainingState::current: return {"@primary_container", "@on_primary_container"};
        case TrainingState::missing: break;
    }
    return {"@surface_container_highest", "@on_surface_variant"};
}

}  // namespace

CredentialFormPreset presetFor(const TrainingSlot& slot) { return {slot.kind, slot.topic, slot.label}; }

VaultSectionTitle::VaultSectionTitle(const std::string& title, Gtk::Widget* button)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    auto* label = vaultLine(title, "vault-section-title-text");
    label->set_hexpand(true);
    a11y::setRole(*label, ATK_ROLE_HEADING);
    pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    if (button) {
        button->set_valign(Gtk::ALIGN_CENTER);
        pack_end(*button, Gtk::PACK_SHRINK);
    }
    show_all_children();
}

std::string CredentialListTile::expiryText(const VaultCredential& credential) {
    return datedText(credential.expiresOn, credential.expiryStatus == ExpiryStatus::expired);
}

std::string CredentialListTile::detailText(const VaultCredential& credential) {
    std::string line;
    for (const auto* part : {&credential.name, &credential.jurisdiction, &credential.numberMasked}) {
        if (!*part || (*part)->empty()) continue;
        if (!line.empty()) line += " \u00b7 ";
        line += **part;
    }
    return line;
}

CredentialListTile::CredentialListTile(const VaultCredential& credential, std::function<void()> onTap)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("credentialVault.credential." + credential.id);
    get_style_context()->add_class("vault-tile");
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->set_hexpand(true);
    const std::string title = credential.kindLabel.empty() ? credential.kind : credential.kindLabel;
    text->pack_start(*vaultLine(title, "vault-tile-title"), Gtk::PACK_SHRINK);
    const std::string detail = detailText(credential);
    if (!detail.empty()) text->pack_start(*vaultLine(detail, "vault-tile-subtitle"), Gtk::PACK_SHRINK);
    auto* expiry = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    expiry->set_name("credentialVault.expiryLine");
    const std::string expiryLine = expiryText(credential);
    auto* expiryLabel = vaultLine(expiryLine, "vault-expiry-text");
    std::string spoken = expiryLine;
    const bool dated = credential.expiresOn.has_value();
    if (dated && credential.expiryStatus == ExpiryStatus::expired) {
        auto* icon = Gtk::make_managed<MIcon>("error_outline", 14);
        icon->get_style_context()->add_class("vault-error-text");
        expiry->pack_start(*icon, Gtk::PACK_SHRINK);
        expiryLabel->get_style_context()->add_class("vault-error-text");
        expiryLabel->get_style_context()->add_class("vault-expiry-marked");
        spoken = "Expired. " + expiryLine;
    } else if (dated && credential.expiryStatus == ExpiryStatus::expiring) {
        auto* icon = Gtk::make_managed<MIcon>("schedule", 14);
        paintVaultWarning(*icon);
        expiry->pack_start(*icon, Gtk::PACK_SHRINK);
        paintVaultWarning(*expiryLabel);
        expiryLabel->get_style_context()->add_class("vault-expiry-marked");
        spoken = "Expires within 90 days. " + expiryLine;
    } else {
        expiryLabel->get_style_context()->add_class("vault-muted");
    }
    expiry->pack_start(*expiryLabel, Gtk::PACK_SHRINK);
    text->pack_start(*expiry, Gtk::PACK_SHRINK);
    content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    content->pack_end(*chevron(), Gtk::PACK_SHRINK);
    std::string name = title;
    if (!detail.empty()) name += ", " + detail;
    row_ = rowButton(*content, name + ", " + spoken);
    row_->set_name("credentialVault.credentialOpen." + credential.id);
    row_->signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    pack_start(*row_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

std::string TrainingStatusTile::subtitleOf(const TrainingStatus& status) {
    if (!status.credential) return "Not on file";
    return datedText(status.credential->expiresOn, status.state == TrainingState::lapsed);
}

TrainingStatusTile::TrainingStatusTile(const TrainingSlot& slot, const TrainingStatus& status,
                                       std::function<void(const VaultCredential&)> onOpen,
                                       std::function<void()> onAdd)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    set_name("credentialVault.training." + slot.id);
    get_style_context()->add_class("vault-tile");
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->set_hexpand(true);
    text->pack_start(*vaultLine(slot.label, "vault-tile-title"), Gtk::PACK_SHRINK);
    const std::string subtitle = subtitleOf(status);
    auto* line = vaultLine(subtitle, "vault-expiry-text");
    if (status.credential && status.state == TrainingState::lapsed)
        line->get_style_context()->add_class("vault-error-text");
    else if (status.credential && status.state == TrainingState::expiring)
        paintVaultWarning(*line);
    else
        line->get_style_context()->add_class("vault-muted");
    text->pack_start(*line, Gtk::PACK_SHRINK);
    const auto [background, foreground] = chipColours(status.state);
    auto* chip = Gtk::make_managed<SmallChip>(trainingStateLabel(status.state), background, foreground);
    chip->set_name("credentialVault.trainingChip." + slot.id);
    const std::string spoken = slot.label + ", " + subtitle + ", " + trainingStateLabel(status.state);
    if (status.credential) {
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        content->pack_end(*chip, Gtk::PACK_SHRINK);
        row_ = rowButton(*content, spoken);
        row_->set_name("credentialVault.trainingOpen." + slot.id);
        row_->signal_clicked().connect([onOpen = std::move(onOpen), credential = *status.credential] {
            if (onOpen) onOpen(credential);
        });
        pack_start(*row_, Gtk::PACK_EXPAND_WIDGET);
    } else {
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        content->get_style_context()->add_class("vault-tile-row");
        content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        content->pack_end(*chip, Gtk::PACK_SHRINK);
        pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
        auto* add = Gtk::make_managed<MButton>(MButton::Params{.label = "Add",
                                                               .onPressed = std::move(onAdd),
                                                               .variant = MButtonVariant::tertiary,
                                                               .key = "credentialVault.trainingAdd." + slot.id});
        a11y::setName(*add, "Add " + slot.label);
        add->set_valign(Gtk::ALIGN_CENTER);
        add->set_margin_end(8);
        add_ = add;
        pack_end(*add, Gtk::PACK_SHRINK);
    }
    show_all_children();
}

CredentialsList::CredentialsList(const std::vector<VaultCredential>& credentials, const platform::CivilDate& today,
                                 CredentialsListActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_name("credentialVault.credentialsList");
    auto shared = std::make_shared<CredentialsListActions>(std::move(actions));
    auto* add = Gtk::make_managed<MButton>(MButton::Params{.label = "Add",
                                                           .onPressed = [shared] {
                                                               if (shared->add) shared->add();
                                                           },
                                                           .variant = MButtonVariant::secondary,
                                                           .icon = std::string("add"),
                                                           .key = "credentialVault.addCredential"});
    a11y::setName(*add, "Add credential");
    pack_start(*Gtk::make_managed<VaultSectionTitle>("Credentials", add), Gtk::PACK_SHRINK);
    if (credentials.empty()) {
        empty_ = true;
        MEmptyState::Params params;
        params.title = "No credentials yet";
        params.message =
            "Add your dental license, DEA registration, CPR card and other credentials to track their expirations.";
        params.compact = true;
        pack_start(*Gtk::make_managed<MEmptyState>(std::move(params)), Gtk::PACK_SHRINK);
    }
    const auto& slots = trainingSlots();
    for (const VaultCredential& credential : credentials) {
        bool inSlot = false;
        for (const TrainingSlot& slot : slots) inSlot = inSlot || slot.matches(credential);
        if (inSlot) continue;
        listed_.push_back(credential.id);
        pack_start(*Gtk::make_managed<CredentialListTile>(credential,
                                                          [shared, credential] {
                                                              if (shared->open) shared->open(credential);
                                                          }),
                   Gtk::PACK_SHRINK);
    }
    auto* trainings = Gtk::make_managed<VaultSectionTitle>("Trainings");
    trainings->set_margin_top(16);
    pack_start(*trainings, Gtk::PACK_SHRINK);
    for (const TrainingSlot& slot : slots) {
        auto* tile = Gtk::make_managed<TrainingStatusTile>(
            slot, TrainingStatus::of(slot, credentials, today),
            [shared](const VaultCredential& credential) {
                if (shared->open) shared->open(credential);
            },
            [shared, slot] {
                if (shared->addTraining) shared->addTraining(slot);
            });
        pack_start(*tile, Gtk::PACK_SHRINK);
    }
    show_all_children();
}

CredentialsTab::CredentialsTab(platform::ProviderContainer& container, Hooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), hooks_(std::move(hooks)) {
    set_name("credentialVault.credentialsTab");
    auto alive = lifetime_.token();
    watch_ = platform::listen(container_, vaultCredentialsProvider, [this, alive](const auto*, const auto& next) {
        // A reload keeps the list (and a running pull) until it ends.
        if (alive && !(next.isLoading() && (next.hasValue() || next.hasError()))) render();
    });
    show_all();
    render();
}

CredentialsTab::~CredentialsTab() {
    watch_.close();
    lifetime_.end();
}

void CredentialsTab::render() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    list_ = nullptr;
    auto alive = lifetime_.token();
    const auto credentials = platform::read(container_, vaultCredentialsProvider);
    credentials.when(
        [&](const std::vector<VaultCredential>& value) {
            state_ = "data";
            CredentialsListActions actions;
            actions.open = [this, alive](const VaultCredential& credential) {
                if (alive && hooks_.openCredential) hooks_.openCredential(credential.id);
            };
            actions.add = [this, alive] {
                if (alive && hooks_.addCredential) hooks_.addCredential(std::nullopt);
            };
            actions.addTraining = [this, alive](const TrainingSlot& slot) {
                if (alive && hooks_.addCredential) hooks_.addCredential(presetFor(slot));
            };
            list_ = Gtk::make_managed<CredentialsList>(value, hooks_.today ? hooks_.today() : vaultLocalToday(),
                                                       std::move(actions));
            list_->set_valign(Gtk::ALIGN_START);
            list_->property_margin() = 16;
            auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
            scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
            scrolled->set_vexpand(true);
            scrolled->add(*list_);
            keepLauncherRoom(*scrolled, *list_, 16);
            auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive]() -> platform::Future<void> {
                if (!alive) return platform::makeReadyFuture();
                invalidateVault(container_);
                auto reload = platform::readFuture(container_, vaultCredentialsProvider);
                // Ends with the load, whether it failed or not.
                return std::move(reload).then([](const std::vector<VaultCredential>&) {}).catchError([](std::exception_ptr) {});
            });
            pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
        },
        [&](std::exception_ptr error) {
            state_ = "error";
            auto* panel = Gtk::make_managed<VaultErrorState>(error, [this, alive] {
                if (alive) platform::invalidate(container_, vaultCredentialsProvider);
            });
            pack_start(*panel, Gtk::PACK_EXPAND_WIDGET);
        },
        [&] {
            state_ = "loading";
            pack_start(*vaultLoadingSpinner(), Gtk::PACK_EXPAND_WIDGET);
        });
    show_all_children();
}

}  // namespace quorvane
