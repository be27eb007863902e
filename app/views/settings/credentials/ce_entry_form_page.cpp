#include "app/views/settings/credentials/ce_entry_form_page.h"

#include <gtkmm/button.h>

#include <any>
#include <exception>
#include <map>

#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/utils/unicode_text.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dropdown_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/credentials/vault_date_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* line(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class(styleClass);
    return label;
}

// What the field is, then what it holds: the control's own name is its value.
void nameDropdown(CDropdownCore* dropdown, const std::string& field) {
    if (!dropdown) return;
    const std::string shown = dropdown->shownText();
    a11y::setName(*dropdown, shown.empty() ? field : field + ", " + shown);
}

void clear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

Gtk::Label* fieldCaption(const std::string& text) {
    auto* label = line(text, "ce-form-caption");
    label->set_line_wrap(false);
    return label;
}

}  // namespace

CeEntryFormPage::CeEntryFormPage(platform::ProviderContainer& container, CeFormMode mode, std::optional<CeEntry> entry,
                                 std::optional<CeExtraction> reading, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      mode_(mode),
      entry_(std::move(entry)),
      reading_(std::move(reading)),
      options_(std::move(options)) {
    set_name("credentialVault.ceEntryForm");
    initial_ = ceFormInitialValues(entry_, reading_);
    category_ = initial_.category;
    format_ = initial_.format;
    documentId_ = initial_.documentId;
    completedOn_ = initial_.completedOn;
    auto* bar = Gtk::make_managed<PageBar>(ceFormHeading(mode_), PageBar::backOr(*this, "/settings/credentials"));
    a11y::setName(*bar->leadingButton(), "Back");
    pack_start(*bar, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, vaultCatalogProvider,
                                     [this, alive](const platform::AsyncValue<VaultCatalog>&) {
                                         if (alive) render();
                                     });
}

CeEntryFormPage::~CeEntryFormPage() { lifetime_.end(); }

void CeEntryFormPage::render() {
    const platform::AsyncValue<VaultCatalog> catalog = platform::read(container_, vaultCatalogProvider);
    if (column_) {
        // Once the form shows, a reloaded catalog only renews the choices.
        if (const VaultCatalog* value = catalog.valueOrNull()) rebuildChoices(*value);
        return;
    }
    clear(body_);
    auto alive = lifetime_.token();
    if (const VaultCatalog* value = catalog.hasError() ? nullptr : catalog.valueOrNull()) {
        state_ = "form";
        buildForm(*value);
    } else if (catalog.hasError()) {
        state_ = "error";
        auto* error = Gtk::make_managed<VaultErrorState>(catalog.error(), [this, alive] {
            if (alive) platform::invalidate(container_, vaultCatalogProvider);
        });
        error->set_valign(Gtk::ALIGN_CENTER);
        body_.pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
    } else {
        state_ = "loading";
        body_.pack_start(*vaultLoadingSpinner(), Gtk::PACK_EXPAND_WIDGET);
    }
    body_.show_all();
}

void CeEntryFormPage::buildForm(const VaultCatalog& catalog) {
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column_->set_margin_top(16);
    column_->set_margin_bottom(24);
    column_->set_margin_start(16);
    column_->set_margin_end(16);
    packVaultScrolledColumn(body_, column_, 840);
    auto alive = lifetime_.token();

    if (mode_ == CeFormMode::confirmDraft) {
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        card->set_name("credentialVault.ceReviewCard");
        card->get_style_context()->add_class("ce-review-card");
        card->pack_start(*line("Check these details against your certificate. Nothing counts toward your CE hours "
                               "until you confirm it.",
                               "ce-review-text"),
                         Gtk::PACK_SHRINK);
        if (reading_ && reading_->confidence)
            card->pack_start(*line(ceReadConfidenceText(*reading_->confidence), "ce-review-text"), Gtk::PACK_SHRINK);
        if (reading_ && !reading_->missingFields.empty()) {
            std::string names;
            for (const std::string& name : reading_->missingFields) names += (names.empty() ? "" : ", ") + name;
            card->pack_start(*line("Could not read: " + names, "ce-review-text"), Gtk::PACK_SHRINK);
        }
        if (reading_)
            for (const std::string& warning : reading_->warnings) {
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
                auto* icon = Gtk::make_managed<MIcon>("warning", 16);
                icon->get_style_context()->add_class("vault-error-text");
                icon->set_valign(Gtk::ALIGN_START);
                row->pack_start(*icon, Gtk::PACK_SHRINK);
                row->pack_start(*line(warning, "ce-review-text"), Gtk::PACK_EXPAND_WIDGET);
                card->pack_start(*row, Gtk::PACK_SHRINK);
            }
        column_->pack_start(*card, Gtk::PACK_SHRINK);
    }
    if (mode_ == CeFormMode::facultyCredit)
        column_->pack_start(*line("Faculty credit: teaching hours your board counts toward CE.", "ce-form-note"),
                            Gtk::PACK_SHRINK);

    auto text = [this](const std::string& label, const std::string& key, const std::string& value,
                       InputField::Validator validator, std::optional<KeyboardType> keyboard = std::nullopt) {
        InputField::Params p;
        p.label = label;
        p.key = "credentialVault.ceForm." + key;
        p.keyboardType = keyboard;
        p.validator = std::move(validator);
        auto* f = Gtk::make_managed<InputField>(std::move(p));
        f->setText(value);
        // Checked when the member saves.
        f->setValidateOnChange(false);
        column_->pack_start(*f, Gtk::PACK_SHRINK);
        return f;
    };
    title_ = text("Title *", "title", initial_.title, [](const std::string& t) -> std::optional<std::string> {
        if (text::trim(t).empty()) return std::string("Title is required");
        return std::nullopt;
    });
    VaultDateField::Params dp;
    dp.label = "Completed on";
    dp.value = completedOn_;
    dp.required = true;
    dp.allowFuture = false;
    dp.today = options_.today;
    dp.key = "credentialVault.ceForm.completedOn";
    date_ = Gtk::make_managed<VaultDateField>(std::move(dp));
    column_->pack_start(*date_, Gtk::PACK_SHRINK);
    hours_ = text("Hours *", "hours", initial_.hours, ceHoursError, KeyboardType::number);

    column_->pack_start(*fieldCaption("Category *"), Gtk::PACK_SHRINK);
    column_->pack_start(categorySlot_, Gtk::PACK_SHRINK);
    categoryError_.set_name("credentialVault.ceForm.categoryError");
    categoryError_.set_xalign(0);
    categoryError_.get_style_context()->add_class("vault-error-text");
    categoryError_.set_no_show_all(true);
    column_->pack_start(categoryError_, Gtk::PACK_SHRINK);

    provider_ = text("Provider", "provider", initial_.provider, {});
    sponsor_ = text("Sponsor", "sponsor", initial_.sponsor, {});
    instructor_ = text("Instructor", "instructor", initial_.instructor, {});

    column_->pack_start(*fieldCaption("Format"), Gtk::PACK_SHRINK);
    column_->pack_start(formatSlot_, Gtk::PACK_SHRINK);

    if (mode_ != CeFormMode::confirmDraft) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("credentialVault.ceForm.certificateRow");
        certificateText_.set_xalign(0);
        certificateText_.get_style_context()->add_class("ce-form-note");
        row->pack_start(certificateText_, Gtk::PACK_EXPAND_WIDGET);
        attach_ = Gtk::make_managed<Gtk::Button>();
        attach_->set_name("credentialVault.ceForm.attach");
        attach_->get_style_context()->add_class("ce-form-outlined");
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        inner->pack_start(*Gtk::make_managed<MIcon>("upload", 18), Gtk::PACK_SHRINK);
        inner->pack_start(attachText_, Gtk::PACK_SHRINK);
        attach_->add(*inner);
        attach_->signal_clicked().connect([this, alive] {
            if (alive) attach().ignore();
        });
        row->pack_start(*attach_, Gtk::PACK_SHRINK);
        column_->pack_start(*row, Gtk::PACK_SHRINK);
        refreshCertificateRow();
    }

    errorLabel_.set_name("credentialVault.ceForm.error");
    errorLabel_.set_xalign(0);
    errorLabel_.set_line_wrap(true);
    errorLabel_.get_style_context()->add_class("vault-error-text");
    errorLabel_.set_no_show_all(true);
    column_->pack_start(errorLabel_, Gtk::PACK_SHRINK);

    const bool draft = mode_ == CeFormMode::confirmDraft;
    main_ = Gtk::make_managed<CButton>(
        draft ? "Confirm" : "Save",
        [this, alive] {
            if (alive) save().ignore();
        },
        CButton::Type::filled, draft ? "credentialVault.ceConfirm" : "credentialVault.ceSave");
    column_->pack_start(*main_, Gtk::PACK_SHRINK);
    if (draft) {
        discard_ = Gtk::make_managed<Gtk::Button>("Discard draft");
        discard_->set_name("credentialVault.ceDiscard");
        discard_->set_relief(Gtk::RELIEF_NONE);
        discard_->set_halign(Gtk::ALIGN_CENTER);
        discard_->signal_clicked().connect([this, alive] {
            if (alive) discard().ignore();
        });
        column_->pack_start(*discard_, Gtk::PACK_SHRINK);
    }
    rebuildChoices(catalog);
    body_.show_all();
}

void CeEntryFormPage::rebuildChoices(const VaultCatalog& catalog) {
    auto alive = lifetime_.token();
    categories_ = ceFormCategoryChoices(catalog, category_);
    clear(categorySlot_);
    {
        std::vector<std::string> keys;
        std::map<std::string, std::string> labels;
        for (const auto& [key, label] : categories_) {
            keys.push_back(key);
            labels[key] = label;
        }
        CDropdownButton<std::string>::Params p;
        p.items = std::move(keys);
        p.value = category_;
        p.labelOf = [labels](const std::string& key) { return labels.at(key); };
        p.onChanged = [this, alive](const std::string& key) {
            if (alive) chooseCategory(key);
        };
        p.key = "credentialVault.ceForm.category";
        auto* dropdown = Gtk::make_managed<CDropdownButton<std::string>>(std::move(p));
        nameDropdown(dropdown, "Category");
        dropdown->set_halign(Gtk::ALIGN_START);
        dropdown->set_sensitive(!busy_);
        categoryDropdown_ = dropdown;
        categorySlot_.pack_start(*dropdown, Gtk::PACK_SHRINK);
    }
    formats_ = ceFormFormatChoices(catalog, format_);
    clear(formatSlot_);
    {
        // The empty key stands for no format.
        std::vector<std::string> keys{""};
        keys.insert(keys.end(), formats_.begin(), formats_.end());
        CDropdownButton<std::string>::Params p;
        p.items = std::move(keys);
        p.value = format_.value_or("");
        p.labelOf = [](const std::string& key) { return key.empty() ? std::string("Not specified") : ceFormatLabel(key); };
        p.onChanged = [this, alive](const std::string& key) {
            if (alive) chooseFormat(key.empty() ? std::nullopt : std::optional<std::string>(key));
        };
        p.key = "credentialVault.ceForm.format";
        auto* dropdown = Gtk::make_managed<CDropdownButton<std::string>>(std::move(p));
        nameDropdown(dropdown, "Format");
        dropdown->set_halign(Gtk::ALIGN_START);
        dropdown->set_sensitive(!busy_);
        formatDropdown_ = dropdown;
        formatSlot_.pack_start(*dropdown, Gtk::PACK_SHRINK);
    }
    categorySlot_.show_all();
    formatSlot_.show_all();
}

void CeEntryFormPage::chooseCategory(const std::string& key) {
    for (const auto& choice : categories_)
        if (choice.first == key) category_ = key;
    for (std::size_t i = 0; i < categories_.size(); ++i)
        if (categoryDropdown_ && categories_[i].first == category_) categoryDropdown_->setChosen(i);
    nameDropdown(categoryDropdown_, "Category");
    if (category_) categoryError_.hide();
}

void CeEntryFormPage::chooseFormat(const std::optional<std::string>& key) {
    if (!key) {
        format_.reset();
        if (formatDropdown_) formatDropdown_->setChosen(0);
        nameDropdown(formatDropdown_, "Format");
        return;
    }
    for (std::size_t i = 0; i < formats_.size(); ++i)
        if (formats_[i] == *key) {
            format_ = key;
            if (formatDropdown_) formatDropdown_->setChosen(i + 1);
        }
    nameDropdown(formatDropdown_, "Format");
}

InputField& CeEntryFormPage::field(const std::string& key) {
    const std::map<std::string, InputField*> fields{{"title", title_},       {"provider", provider_},
                                                    {"sponsor", sponsor_},   {"instructor", instructor_},
                                                    {"hours", hours_}};
    return *fields.at(key);
}

CeEntryFormValues CeEntryFormPage::values() const {
    CeEntryFormValues v = initial_;
    if (title_) {
        v.title = title_->text();
        v.provider = provider_->text();
        v.sponsor = sponsor_->text();
        v.instructor = instructor_->text();
        v.hours = hours_->text();
    }
    v.completedOn = date_ ? date_->value() : completedOn_;
    v.category = category_;
    v.format = format_;
    v.documentId = documentId_;
    return v;
}

void CeEntryFormPage::refreshCertificateRow() {
    if (!attach_) return;
    certificateText_.set_text(documentId_ ? "Certificate attached" : "No certificate attached");
    attachText_.set_text(documentId_ ? "Replace" : "Attach");
    a11y::setName(*attach_, documentId_ ? "Replace certificate" : "Attach certificate");
}

void CeEntryFormPage::setBusy(bool busy) {
    busy_ = busy;
    if (main_) {
        main_->setLoading(busy);
        main_->setEnabled(!busy);
    }
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{discard_, attach_, categoryDropdown_, formatDropdown_})
        if (w) w->set_sensitive(!busy);
}

void CeEntryFormPage::setError(std::optional<std::string> error) {
    error_ = std::move(error);
    errorLabel_.set_text(error_.value_or(""));
    errorLabel_.set_visible(error_.has_value());
}

void CeEntryFormPage::finish() {
    if (options_.close) {
        options_.close(true);
        return;
    }
    if (platform::Router* r = platform::routerOf(*this); r && r->canPop()) r->pop(std::any(true));
}

platform::Future<void> CeEntryFormPage::save() {
    if (busy_ || !main_) co_return;
    bool valid = true;
    for (InputField* f : {title_, hours_}) valid = f->validate() && valid;
    valid = date_->validate() && valid;
    if (!category_) {
        categoryError_.set_text("Choose a category");
        categoryError_.show();
        valid = false;
    }
    if (!valid) {
        // After a refused save, a message goes as soon as its field is mended.
        for (InputField* f : {title_, hours_}) f->setValidateOnChange(true);
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    auto alive = lifetime_.token();
    platform::ProviderContainer& container = container_;
    std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
    const CeEntryFormValues v = values();
    std::exception_ptr failure;
    bool wrote = false;
    try {
        if (ceFormIsNew(mode_)) {
            auto creating = api->createCeEntry(ceCreateBody(v, mode_));
            co_await std::move(creating);
            wrote = true;
        } else {
            const std::string id = entry_ ? entry_->id : std::string();
            auto updating = api->updateCeEntry(id, ceFormBody(v));
            co_await std::move(updating);
            wrote = true;
            if (mode_ == CeFormMode::confirmDraft) {
                auto confirming = api->confirmCeEntry(id);
                co_await std::move(confirming);
            }
        }
    } catch (...) {
        failure = std::current_exception();
        platform::noteIgnoredFailure("ce entry save", failure);
    }
    // A patch that went through changed the server even when the confirm failed.
    if (wrote) invalidateVault(container);
    if (!alive) co_return;
    if (!failure) {
        finish();
        co_return;
    }
    setBusy(false);
    setError(vaultErrorText(failure));
}

platform::Future<void> CeEntryFormPage::attach() {
    if (busy_) co_return;
    auto alive = lifetime_.token();
    const std::string title = title_ ? text::trim(title_->text()) : std::string();
    VaultFilePicker pick = options_.pickFile ? options_.pickFile : systemVaultFilePicker();
    auto uploading = showCredentialDocumentUpload(*this, container_, title.empty() ? "CE certificate" : title,
                                                  "Attach certificate", std::move(pick));
    const std::optional<VaultDocument> document = co_await std::move(uploading);
    if (!alive || !document) co_return;
    documentId_ = document->id;
    refreshCertificateRow();
}

platform::Future<void> CeEntryFormPage::discard() {
    if (busy_ || mode_ != CeFormMode::confirmDraft || !entry_) co_return;
    auto alive = lifetime_.token();
    auto asking = confirmVaultDelete(*this, "The draft entry and its certificate link will be removed.", "Discard draft?");
    const bool confirmed = co_await std::move(asking);
    if (!alive || !confirmed) co_return;
    setBusy(true);
    setError(std::nullopt);
    platform::ProviderContainer& container = container_;
    std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
    std::exception_ptr failure;
    try {
        auto removing = api->deleteCeEntry(entry_->id);
        co_await std::move(removing);
    } catch (...) {
        failure = std::current_exception();
        platform::noteIgnoredFailure("ce draft discard", failure);
    }
    if (!failure) invalidateVault(container);
    if (!alive) co_return;
    if (!failure) {
        finish();
        co_return;
    }
    setBusy(false);
    setError(vaultErrorText(failure));
}

}  // namespace quorvane
