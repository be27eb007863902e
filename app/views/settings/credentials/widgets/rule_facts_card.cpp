#include "app/views/settings/credentials/widgets/rule_facts_card.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

const std::pair<const char*, const char*> kPrescribes[] = {
    {"unanswered", "Not answered"}, {"yes", "Yes"}, {"no", "No"}};
const std::pair<const char*, const char*> kFaculty[] = {
    {"none", "Not faculty"}, {"full_time", "Full-time faculty"}, {"part_time_20", "Part-time faculty (20+ hours/week)"}};

std::string prescribesValue(const CredentialRuleProfile& p) {
    if (!p.prescribesControlled) return "unanswered";
    return *p.prescribesControlled ? "yes" : "no";
}

std::string facultyValue(const CredentialRuleProfile& p) {
    for (const auto& [id, label] : kFaculty)
        if (p.facultyStatus == id) return id;
    return "none";
}

}  // namespace

std::string prescribesKey(const CredentialRuleProfile& profile, int revision) {
    const std::string answer =
        !profile.prescribesControlled ? "null" : (*profile.prescribesControlled ? "true" : "false");
    return "prescribes-" + answer + "-" + std::to_string(revision);
}

std::string facultyKey(const CredentialRuleProfile& profile, int revision) {
    return "faculty-" + profile.facultyStatus + "-" + std::to_string(revision);
}

CredentialRuleProfile withPrescribes(CredentialRuleProfile profile, const std::string& answer) {
    if (answer == "yes")
        profile.prescribesControlled = true;
    else if (answer == "no")
        profile.prescribesControlled = false;
    else
        profile.prescribesControlled.reset();
    return profile;
}

CredentialRuleProfile withFaculty(CredentialRuleProfile profile, const std::optional<std::string>& status) {
    profile.facultyStatus = status.value_or("none");
    return profile;
}

RuleFactsCard::RuleFactsCard(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container) {
    set_name("credentialVault.ruleFacts");
    get_style_context()->add_class("vault-card");
    auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* heading = vaultLine("About you", "vault-section-title-text");
    heading->set_hexpand(true);
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    title->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
    status_.set_name("credentialVault.ruleFactsSaveStatus");
    a11y::setKey(status_, "credentialVault.ruleFactsSaveStatus");
    a11y::setLiveRegion(status_);
    title->pack_end(status_, Gtk::PACK_SHRINK);
    pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*vaultLine("These answers decide which renewal requirements apply to you.", "vault-muted"), Gtk::PACK_SHRINK);
    pack_start(fields_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    watch_ = platform::listen(container_, credentialRuleProfileProvider, [this, alive](const auto*, const auto&) {
        // Not from inside a drop-down's own signal: the fields are rebuilt.
        if (alive) platform::EventLoop::current().post(lifetime_.guard([this] { render(); }));
    });
    show_all();
    render();
    renderStatus();
}

RuleFactsCard::~RuleFactsCard() {
    watch_.close();
    lifetime_.end();
}

std::string RuleFactsCard::statusText() const {
    switch (saveState_) {
        case RuleFactsSaveState::saving: return "Saving...";
        case RuleFactsSaveState::saved: return "Saved";
        case RuleFactsSaveState::failed: return "Not saved";
        case RuleFactsSaveState::idle: break;
    }
    return "";
}

void RuleFactsCard::renderStatus() {
    for (Gtk::Widget* child : status_.get_children()) platform::discardChild(status_, *child);
    const std::string text = statusText();
    if (saveState_ == RuleFactsSaveState::saving) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(12, 12);
        spinner->start();
        status_.pack_start(*spinner, Gtk::PACK_SHRINK);
        status_.pack_start(*vaultLine(text, "vault-muted"), Gtk::PACK_SHRINK);
    } else if (saveState_ == RuleFactsSaveState::saved) {
        auto* icon = Gtk::make_managed<MIcon>("check_circle", 16);
        paintVaultSuccess(*icon);
        auto* label = vaultLine(text, "vault-status-text");
        paintVaultSuccess(*label);
        status_.pack_start(*icon, Gtk::PACK_SHRINK);
        status_.pack_start(*label, Gtk::PACK_SHRINK);
    } else if (saveState_ == RuleFactsSaveState::failed) {
        auto* icon = Gtk::make_managed<MIcon>("error", 16);
        icon->get_style_context()->add_class("vault-error-text");
        status_.pack_start(*icon, Gtk::PACK_SHRINK);
        status_.pack_start(*vaultLine(text, "vault-error-text"), Gtk::PACK_SHRINK);
    }
    a11y::setName(status_, text);
    status_.show_all();
    if (!text.empty()) a11y::announce(status_, text);
}

void RuleFactsCard::render() {
    for (Gtk::Widget* child : fields_.get_children()) platform::discardChild(fields_, *child);
    prescribes_ = faculty_ = nullptr;
    const auto loaded = platform::read(container_, credentialRuleProfileProvider);
    auto alive = lifetime_.token();
    loaded.when(
        [&](const CredentialRuleProfile& profile) {
            auto choice = [&](const std::string& label, Gtk::ComboBoxText& combo) {
                auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
                box->pack_start(*vaultLine(label, "vault-field-label"), Gtk::PACK_SHRINK);
                combo.set_halign(Gtk::ALIGN_START);
                a11y::nameDropDown(combo, label);
                box->pack_start(combo, Gtk::PACK_SHRINK);
                fields_.pack_start(*box, Gtk::PACK_SHRINK);
            };
            auto* state = Gtk::make_managed<Gtk::ComboBoxText>();
            state->append("NC", "North Carolina");
            if (profile.primaryJurisdiction != "NC")
                state->append(profile.primaryJurisdiction, profile.primaryJurisdiction);
            state->set_active_id(profile.primaryJurisdiction);
            state->set_sensitive(false);
            state->set_name("credentialVault.primaryState");
            choice("Primary license state", *state);

            const bool saving = saveState_ == RuleFactsSaveState::saving;
            prescribes_ = Gtk::make_managed<Gtk::ComboBoxText>();
            for (const auto& [id, label] : kPrescribes) prescribes_->append(id, label);
            prescribes_->set_active_id(prescribesValue(profile));
            prescribes_->set_name(prescribesKey(profile, revision_));
            prescribes_->set_sensitive(!saving);
            prescribes_->signal_changed().connect([this, alive, profile] {
                if (!alive || !prescribes_) return;
                const std::string answer = prescribes_->get_active_id();
                if (answer == prescribesValue(profile)) return;
                const CredentialRuleProfile next = withPrescribes(profile, answer);
                platform::EventLoop::current().post(lifetime_.guard([this, next] { send(next); }));
            });
            choice("Do you prescribe controlled substances?", *prescribes_);

            faculty_ = Gtk::make_managed<Gtk::ComboBoxText>();
            for (const auto& [id, label] : kFaculty) faculty_->append(id, label);
            faculty_->set_active_id(facultyValue(profile));
            faculty_->set_name(facultyKey(profile, revision_));
            faculty_->set_sensitive(!saving);
            faculty_->signal_changed().connect([this, alive, profile] {
                if (!alive || !faculty_) return;
                const std::string id = faculty_->get_active_id();
                if (id == facultyValue(profile)) return;
                const CredentialRuleProfile next =
                    withFaculty(profile, id.empty() ? std::nullopt : std::optional<std::string>(id));
                platform::EventLoop::current().post(lifetime_.guard([this, next] { send(next); }));
            });
            choice("Dental school faculty", *faculty_);
        },
        [&](std::exception_ptr error) {
            auto* message = vaultLine(vaultErrorText(error), "vault-error-text");
            message->set_name("credentialVault.ruleFactsError");
            fields_.pack_start(*message, Gtk::PACK_SHRINK);
        },
        [&] {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->start();
            spinner->set_halign(Gtk::ALIGN_CENTER);
            a11y::setName(*spinner, "Loading");
            fields_.pack_start(*spinner, Gtk::PACK_SHRINK);
        });
    fields_.show_all();
}

void RuleFactsCard::send(CredentialRuleProfile profile) {
    saveState_ = RuleFactsSaveState::saving;
    renderStatus();
    render();
    [](RuleFactsCard* self, platform::WidgetLifetime::Token alive, CredentialRuleProfile profile) -> platform::Future<void> {
        platform::ProviderContainer& container = self->container_;
        std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
        const std::uint64_t scope = container.sessionScope();
        std::optional<std::string> failure;
        try {
            auto putting = api->putRuleProfile(profile);
            co_await std::move(putting);
        } catch (...) {
            failure = vaultErrorText(std::current_exception());
        }
        // Another member's session by now: nothing of this one reaches it.
        if (container.sessionScope() != scope) co_return;
        if (!failure) {
            platform::invalidate(container, credentialRuleProfileProvider);
            platform::invalidate(container, vaultReadinessProvider);
            if (!alive) co_return;
            self->saveState_ = RuleFactsSaveState::saved;
            self->renderStatus();
            self->render();
            co_return;
        }
        // Gone: dropped without a word.
        if (!alive) co_return;
        self->saveState_ = RuleFactsSaveState::failed;
        ++self->revision_;
        self->renderStatus();
        self->render();
        self->lastNotice_ = "Could not save. " + *failure;
        platform::SnackbarHost* host = platform::SnackbarHost::of(*self);
        if (!host) host = platform::SnackbarHost::root();
        if (!host) co_return;
        host->hideCurrentSnackbar();
        platform::SnackbarOptions snack;
        snack.message = self->lastNotice_;
        snack.persistent = true;
        snack.actionLabel = "Retry";
        snack.name = "credentialVault.ruleFactsRetry";
        snack.onAction = [self, alive, profile] {
            if (alive) self->send(profile);
        };
        host->showSnackbar(std::move(snack));
    }(this, lifetime_.token(), std::move(profile))
                                                      .ignore();
}

}  // namespace quorvane
