#include "app/views/profile/dialogs/credential_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/utils/unicode_text.h"
#include "app/views/profile/dialogs/credential_dialog_parts.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

struct TypeOption {
    const char* value;
    const char* label;
};
constexpr TypeOption kTypeOptions[] = {
    {"license", "Professional License"}, {"certification", "Certification"}, {"degree", "Degree"}};

Gtk::Label* dialogLabel(const std::string& text, const std::string& classes = "") {
    auto* l = profileLabel(text, classes);
    l->set_xalign(0);
    return l;
}

Gtk::Entry* dialogEntry(Gtk::Box& into, const std::string& name, const std::string& label,
                        const std::optional<std::string>& hint, const std::string& text) {
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_name(name);
    entry->set_text(text);
    if (hint) entry->set_placeholder_text(*hint);
    a11y::setName(*entry, label);
    into.pack_start(*entry, Gtk::PACK_SHRINK);
    return entry;
}

platform::CivilDate dialogToday() { return platform::Clock::system().now().toLocal().date(); }

std::optional<std::string> trimmedOrNone(const Gtk::Entry& entry) {
    std::string trimmed = text::trim(entry.get_text().raw());
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace

std::string credentialValueLabel(const std::string& type) {
    if (type == "license") return "Specialty";
    if (type == "certification") return "Certification Name";
    if (type == "degree") return "Degree Name";
    return "Value";
}

std::optional<std::string> credentialValueHint(const std::string& type) {
    if (type == "license") return std::string("e.g., General Dentistry, Orthodontics");
    if (type == "certification") return std::string("e.g., CEREC Certified");
    if (type == "degree") return std::string("e.g., DDS, DMD");
    return std::nullopt;
}

std::string credentialTypeLabel(const std::string& type) {
    for (const auto& o : kTypeOptions)
        if (type == o.value) return o.label;
    return type;
}

platform::DateBounds credentialExpirationBounds(platform::CivilDate today) {
    return platform::DateBounds::of(today, today.addDays(7300));
}

CredentialDialog::CredentialDialog(platform::ProviderContainer& container, Params params,
                                   std::shared_ptr<platform::DialogHandle<bool>> handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), params_(std::move(params)), handle_(handle) {
    set_name("credential-dialog");
    set_size_request(460, -1);
    // Kept while the dialog is open, so the store does not drop mid-save.
    platform::ProviderBinding::watch(*this, container_, credentialsProvider, [](const auto&) {});
    const CredentialModel* c = params_.credential ? &*params_.credential : nullptr;
    if (c) type_ = c->credentialType;
    else if (params_.initialType) type_ = *params_.initialType;
    else if (!params_.allowedTypes.empty()) type_ = params_.allowedTypes.front();
    if (c && c->expirationDate) {
        const auto& d = *c->expirationDate;
        expiration_ = platform::CivilDate(d.year(), d.month(), d.day());
    }

    pack_start(*credentialDialogHeader("badge", c ? "Edit Credential" : "Add Credential", &close_), Gtk::PACK_SHRINK);
    close_->signal_clicked().connect([this] { dismiss(); });
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    auto* fields = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    fields->set_margin_start(4);
    fields->set_margin_end(4);
    fields->pack_start(*dialogLabel("Credential Type"), Gtk::PACK_SHRINK);
    typeSelector_ = Gtk::make_managed<Gtk::ComboBoxText>();
    typeSelector_->set_name("credential-type");
    a11y::setName(*typeSelector_, "Credential Type");
    for (const auto& o : kTypeOptions) {
        for (const auto& allowed : params_.allowedTypes)
            if (allowed == o.value) typeSelector_->append(o.value, o.label);
    }
    typeSelector_->set_active_id(type_);
    typeSelector_->signal_changed().connect([this] {
        if (settingType_) return;
        setType(typeSelector_->get_active_id().raw());
    });
    fields->pack_start(*typeSelector_, Gtk::PACK_SHRINK);

    valueLabel_ = dialogLabel("");
    fields->pack_start(*valueLabel_, Gtk::PACK_SHRINK);
    value_ = dialogEntry(*fields, "credential-value", credentialValueLabel(type_), credentialValueHint(type_),
                         c ? c->credentialValue : std::string());
    valueError_ = dialogLabel("This field is required", "error body-small");
    valueError_->set_name("credential-value-error");
    valueError_->set_no_show_all(true);
    fields->pack_start(*valueError_, Gtk::PACK_SHRINK);

    // The number's field twice as wide as the state's.
    auto* licence = Gtk::make_managed<Gtk::Grid>();
    licence->set_name("credential-license-fields");
    licence->set_column_homogeneous(true);
    licence->set_column_spacing(12);
    auto* stateCol = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    stateCol->pack_start(*dialogLabel("State"), Gtk::PACK_SHRINK);
    state_ = dialogEntry(*stateCol, "credential-state", "State", std::string("e.g., CA"),
                         c ? c->issuingState.value_or("") : std::string());
    state_->set_width_chars(4);
    auto* numberCol = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    numberCol->pack_start(*dialogLabel("License Number"), Gtk::PACK_SHRINK);
    number_ = dialogEntry(*numberCol, "credential-license-number", "License Number", std::string("e.g., DDS12345"),
                          c ? c->licenseNumber.value_or("") : std::string());
    number_->set_width_chars(8);
    licence->attach(*stateCol, 0, 0, 1, 1);
    licence->attach(*numberCol, 1, 0, 2, 1);
    licence->set_no_show_all(true);
    licenseFields_ = licence;
    fields->pack_start(*licence, Gtk::PACK_SHRINK);

    fields->pack_start(*dialogLabel("Expiration Date"), Gtk::PACK_SHRINK);
    expirationField_ = Gtk::make_managed<Gtk::Button>();
    expirationField_->set_name("credential-expiration");
    auto* dateRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    dateRow->pack_start(*Gtk::make_managed<MIcon>("calendar_today", 18), Gtk::PACK_SHRINK);
    expirationText_ = dialogLabel("");
    dateRow->pack_start(*expirationText_, Gtk::PACK_EXPAND_WIDGET);
    expirationField_->add(*dateRow);
    expirationField_->signal_clicked().connect([this] { (void)pickExpiration(); });
    fields->pack_start(*expirationField_, Gtk::PACK_SHRINK);

    primary_ = Gtk::make_managed<Gtk::CheckButton>();
    primary_->set_name("credential-primary");
    auto* primaryTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    primaryTexts->pack_start(*dialogLabel("Primary Credential"), Gtk::PACK_SHRINK);
    primaryTexts->pack_start(*dialogLabel("Mark as your primary credential", "muted body-small"), Gtk::PACK_SHRINK);
    primary_->add(*primaryTexts);
    primary_->set_active(c && c->isPrimary);
    a11y::setName(*primary_, "Primary Credential");
    fields->pack_start(*primary_, Gtk::PACK_SHRINK, 6);
    pack_start(*credentialDialogScroller(*fields), Gtk::PACK_EXPAND_WIDGET);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->set_name("credential-cancel");
    cancel_->set_relief(Gtk::RELIEF_NONE);
    cancel_->signal_clicked().connect([this] { dismiss(); });
    save_ = Gtk::make_managed<Gtk::Button>();
    save_->set_name("credential-save");
    save_->get_style_context()->add_class("m-button");
    save_->get_style_context()->add_class("primary");
    save_->signal_clicked().connect([this] { (void)save(); });
    actions->pack_start(*cancel_, Gtk::PACK_SHRINK);
    actions->pack_start(*save_, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    show_all();
    refresh();
}

CredentialDialog::~CredentialDialog() { lifetime_.end(); }

platform::Future<std::optional<bool>> CredentialDialog::show(Gtk::Widget& context,
                                                              platform::ProviderContainer& container, Params params) {
    return platform::showDialog<bool>(
        context, [&container, params](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            return Gtk::make_managed<CredentialDialog>(container, params, handle);
        });
}

void CredentialDialog::dismiss() {
    if (auto h = handle_.lock()) h->dismiss();
}

void CredentialDialog::setType(const std::string& type) {
    type_ = type;
    settingType_ = true;
    typeSelector_->set_active_id(type_);
    settingType_ = false;
    refresh();
}

void CredentialDialog::setExpiration(std::optional<platform::CivilDate> day) {
    expiration_ = day;
    refresh();
}

platform::DatePickerOptions CredentialDialog::expirationPickerOptions() const {
    const platform::CivilDate today = dialogToday();
    const auto bounds = credentialExpirationBounds(today);
    platform::DatePickerOptions options;
    options.firstDate = bounds.first;
    options.lastDate = bounds.last;
    options.initialDate = expiration_.value_or(today.addDays(365));
    options.helpText = "Expiration Date";
    return options;
}

platform::Future<void> CredentialDialog::pickExpiration() {
    auto alive = lifetime_.token();
    auto picking = platform::showDatePicker(*this, expirationPickerOptions());
    auto day = co_await std::move(picking);
    if (!day || !alive) co_return;
    setExpiration(*day);
}

void CredentialDialog::refresh() {
    valueLabel_->set_text(credentialValueLabel(type_));
    a11y::setName(*value_, credentialValueLabel(type_));
    value_->set_placeholder_text(credentialValueHint(type_).value_or(""));
    licenseFields_->set_visible(type_ == "license");
    if (type_ == "license") licenseFields_->show_all();
    if (expiration_) {
        expirationText_->set_text(std::to_string(expiration_->month()) + "/" + std::to_string(expiration_->day()) +
                                  "/" + std::to_string(expiration_->year()));
        expirationText_->get_style_context()->remove_class("pf-muted");
    } else {
        expirationText_->set_text("Select date (optional)");
        expirationText_->get_style_context()->add_class("pf-muted");
    }
    a11y::merge(*expirationField_, "Expiration Date " + expirationText_->get_text());
    credentialDialogBusy(*cancel_, *save_, editing() ? "Save" : "Add", saving_);
}

CredentialCreate CredentialDialog::createRequest() const {
    CredentialCreate c;
    c.credentialType = type_;
    c.credentialValue = text::trim(value_->get_text().raw());
    c.isPrimary = primary_->get_active();
    c.issuingState = trimmedOrNone(*state_);
    c.licenseNumber = trimmedOrNone(*number_);
    if (expiration_) c.expirationDate = expiration_->toString();
    return c;
}

CredentialUpdate CredentialDialog::updateRequest() const {
    const CredentialCreate c = createRequest();
    CredentialUpdate u;
    u.credentialType = c.credentialType;
    u.credentialValue = c.credentialValue;
    u.issuingState = c.issuingState;
    u.licenseNumber = c.licenseNumber;
    u.expirationDate = c.expirationDate;
    u.isPrimary = c.isPrimary;
    return u;
}

platform::Future<void> CredentialDialog::save() {
    if (saving_) co_return;
    // Blanks pass: they are the member's text, stored trimmed.
    const bool empty = value_->get_text().empty();
    valueError_->set_visible(empty);
    if (empty) co_return;
    saving_ = true;
    refresh();
    auto alive = lifetime_.token();
    auto store = platform::notifier(container_, credentialsProvider);
    std::exception_ptr thrown;
    try {
        if (editing()) {
            auto updating = store->updateCredential(params_.credential->id, updateRequest());
            co_await std::move(updating);
        } else {
            auto creating = store->createCredential(createRequest());
            co_await std::move(creating);
        }
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) logUiError(thrown, "CredentialDialog.save");
    if (!alive) co_return;
    if (!thrown) {
        if (auto h = handle_.lock()) h->close(true);
        co_return;
    }
    credentialDialogSnack(*this, userMessageFor(thrown, kCredentialSaveFailed));
    saving_ = false;
    refresh();
}

}  // namespace quorvane
