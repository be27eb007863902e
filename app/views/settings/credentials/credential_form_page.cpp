#include "app/views/settings/credentials/credential_form_page.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/credential_document_upload.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/widgets/credentials/vault_date_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/event_loop.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kStatuses[] = {"active", "pending", "lapsed", "inactive"};

Json nullIfEmpty(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }
Json dateOrNull(const std::optional<std::string>& date) { return date ? Json(*date) : Json(nullptr); }

bool scannable(const std::optional<std::string>& kind) {
    return !kind || *kind == "training" || *kind == "life_support";
}

Gtk::Label* fieldLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("vault-field-label");
    return label;
}

// A labelled control: the label names it for assistive tools too.
Gtk::Box* labelled(const std::string& text, Gtk::Widget& control) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->pack_start(*fieldLabel(text), Gtk::PACK_SHRINK);
    box->pack_start(control, Gtk::PACK_SHRINK);
    return box;
}

void detachInput(Gtk::Widget& widget) {
    if (auto* parent = widget.get_parent()) static_cast<Gtk::Container*>(parent)->remove(widget);
}

}  // namespace

CredentialFormValues initialCredentialForm(const std::optional<VaultCredential>& editing,
                                           const std::optional<CredentialFormPreset>& preset,
                                           const std::optional<std::string>& initialKind) {
    CredentialFormValues v;
    if (editing) {
        v.name = editing->name.value_or("");
        v.issuer = editing->issuer.value_or("");
        v.kind = editing->kind;
        v.trainingTopic = editing->trainingTopic;
        v.jurisdiction = editing->jurisdiction.value_or("NC");
        v.issuedOn = editing->issuedOn;
        v.expiresOn = editing->expiresOn;
        v.extraDate = editing->mateAttestedOn ? editing->mateAttestedOn : editing->recertDueOn;
        const std::string status = editing->status.value_or("");
        if (std::find(std::begin(kStatuses), std::end(kStatuses), status) != std::end(kStatuses)) v.status = status;
        v.documentId = editing->documentId;
    } else if (preset) {
        v.name = preset->name;
        v.kind = preset->kind;
        v.trainingTopic = preset->trainingTopic;
    } else {
        v.kind = initialKind;
    }
    return v;
}

std::vector<CredentialKind> credentialTypeOptions(const VaultCatalog& catalog, const std::optional<std::string>& kind) {
    std::vector<CredentialKind> options = catalog.personalKinds();
    if (const CredentialKind* chosen = catalog.kindById(kind)) {
        const bool listed = std::any_of(options.begin(), options.end(),
                                        [&](const CredentialKind& k) { return k.id == chosen->id; });
        if (!listed) options.push_back(*chosen);
    }
    return options;
}

std::vector<std::string> credentialJurisdictionOptions(const VaultCatalog& catalog, const std::string& current) {
    std::vector<std::string> options;
    auto add = [&](const std::string& code) {
        if (std::find(options.begin(), options.end(), code) == options.end()) options.push_back(code);
    };
    if (catalog.jurisdictions.empty()) add("NC");
    for (const std::string& code : catalog.jurisdictions) add(code);
    add(current);
    return options;
}

void applyCredentialKind(CredentialFormValues& values, const VaultCatalog& catalog, std::optional<std::string> kind,
                         const std::optional<VaultCredential>& editing) {
    const CredentialKind* previous = catalog.kindById(values.kind);
    const CredentialKind* next = catalog.kindById(kind);
    values.kind = std::move(kind);
    if (next && next->defaultIssuer) {
        const std::string issuer = platform::asciiTrim(values.issuer);
        if (issuer.empty() || (previous && previous->defaultIssuer == issuer)) values.issuer = *next->defaultIssuer;
    }
    values.extraDate.reset();
    if (next && next->extraDateField && editing) {
        if (*next->extraDateField == "mate_attested_on") values.extraDate = editing->mateAttestedOn;
        if (*next->extraDateField == "recert_due_on") values.extraDate = editing->recertDueOn;
    }
    if (next && !next->expires) values.expiresOn.reset();
    if (values.kind != std::optional<std::string>("training")) values.trainingTopic.reset();
}

Json credentialFormBody(const CredentialFormValues& values, const VaultCatalog& catalog,
                        const std::optional<VaultCredential>& editing) {
    const CredentialKind* kind = catalog.kindById(values.kind);
    const bool training = values.kind == std::optional<std::string>("training");
    Json body = Json::object();
    body["kind"] = values.kind.value_or("");
    body["name"] = nullIfEmpty(platform::asciiTrim(values.name));
    body["issuer"] = nullIfEmpty(platform::asciiTrim(values.issuer));
    body["jurisdiction"] = values.jurisdiction;
    if (training || (editing && editing->trainingTopic))
        body["training_topic"] = training ? dateOrNull(values.trainingTopic) : Json(nullptr);
    body["issued_on"] = dateOrNull(values.issuedOn);
    body["expires_on"] = (!kind || kind->expires) ? dateOrNull(values.expiresOn) : Json(nullptr);
    body["status"] = values.status;
    body["document_id"] = dateOrNull(values.documentId);
    if (values.documentId && (!editing || editing->documentId != values.documentId))
        body["verification_source"] = "document";
    if (kind && kind->extraDateField) body[*kind->extraDateField] = dateOrNull(values.extraDate);
    const std::string number = platform::asciiTrim(values.number);
    if (!number.empty()) body["number"] = number;
    if (!editing) {
        Json kept = Json::object();
        for (auto it = body.begin(); it != body.end(); ++it)
            if (!it.value().is_null()) kept[it.key()] = it.value();
        return kept;
    }
    return body;
}

CredentialFormPage::CredentialFormPage(platform::ProviderContainer& container, std::optional<VaultCredential> editing,
                                       std::optional<CredentialFormPreset> preset,
                                       std::optional<std::string> initialKind, Hooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      editing_(std::move(editing)),
      hooks_(std::move(hooks)),
      values_(initialCredentialForm(editing_, preset, initialKind)) {
    set_name("credentialVault.credentialForm");
    set_hexpand(true);
    set_vexpand(true);
    name_.set_text(values_.name);
    issuer_.set_text(values_.issuer);
    name_.set_placeholder_text("e.g. NC Dental License");
    name_.set_name("credentialVault.name");
    issuer_.set_name("credentialVault.issuer");
    number_.set_name("credentialVault.number");
    // A number is nobody's word to correct or remember.
    number_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
    number_.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    a11y::setName(name_, "Name");
    a11y::setName(issuer_, "Issuer");
    a11y::setName(number_, editing_ ? "New number" : "Number");
    auto* bar = PageBar::withBack(editing_ ? "Edit credential" : "Add credential", *this);
    bar->set_name("credentialVault.formBar");
    pack_start(*bar, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    catalogWatch_ = platform::listen(container_, vaultCatalogProvider, [this, alive](const auto*, const auto&) {
        if (alive) rebuildSoon();
    });
    show_all();
    render();
}

CredentialFormPage::~CredentialFormPage() {
    catalogWatch_.close();
    lifetime_.end();
    // The inputs are the page's own: out of the form before it goes.
    detachInput(name_);
    detachInput(issuer_);
    detachInput(number_);
    // Nothing typed into the number outlives the page.
    number_.set_text("");
}

void CredentialFormPage::rebuildSoon() {
    // Never from inside a control's own signal: the form is rebuilt.
    platform::EventLoop::current().post(lifetime_.guard([this] { render(); }));
}

void CredentialFormPage::readInputs() {
    values_.name = name_.get_text();
    values_.issuer = issuer_.get_text();
    values_.number = number_.get_text();
}

void CredentialFormPage::notice(const std::string& text) {
    lastNotice_ = text;
    showVaultSnack(*this, text);
}

CredentialFormPage::Upload CredentialFormPage::uploader() {
    if (hooks_.upload) return hooks_.upload;
    platform::ProviderContainer* container = &container_;
    return [container](Gtk::Widget& context, const std::string& title, const std::string& heading) {
        return showCredentialDocumentUpload(context, *container, title, heading);
    };
}

void CredentialFormPage::render() {
    readInputs();
    detachInput(name_);
    detachInput(issuer_);
    detachInput(number_);
    for (Gtk::Widget* child : body_.get_children()) platform::discardChild(body_, *child);
    type_ = topic_ = nullptr;
    save_ = scan_ = attach_ = nullptr;
    expiryShown_ = false;
    auto alive = lifetime_.token();
    const auto catalog = platform::read(container_, vaultCatalogProvider);
    catalog.when(
        [&](const VaultCatalog& value) {
            state_ = "form";
            renderForm(value);
        },
        [&](std::exception_ptr error) {
            state_ = "error";
            body_.pack_start(*Gtk::make_managed<VaultErrorState>(error,
                                                                 [this, alive] {
                                                                     if (alive)
                                                                         platform::invalidate(container_,
                                                                                              vaultCatalogProvider);
                                                                 }),
                             Gtk::PACK_EXPAND_WIDGET);
        },
        [&] {
            state_ = "loading";
            body_.pack_start(*vaultLoadingSpinner(), Gtk::PACK_EXPAND_WIDGET);
        });
    body_.show_all();
}

void CredentialFormPage::renderForm(const VaultCatalog& catalog) {
    auto alive = lifetime_.token();
    const CredentialKind* kind = catalog.kindById(values_.kind);
    if (values_.kind && !kind) values_.kind.reset();
    if (!issuerDefaultApplied_) {
        issuerDefaultApplied_ = true;
        if (!editing_ && platform::asciiTrim(values_.issuer).empty() && kind && kind->defaultIssuer) {
            values_.issuer = *kind->defaultIssuer;
            issuer_.set_text(values_.issuer);
        }
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->property_margin() = 16;
    column->set_valign(Gtk::ALIGN_START);

    if (!editing_ && scannable(values_.kind)) {
        auto* scanButton = Gtk::make_managed<MButton>(MButton::Params{
            .label = scanning_ ? "Reading certificate..." : "Scan certificate",
            .onPressed = (scanning_ || saving_) ? std::function<void()>() : [this, alive] {
                if (alive) this->scan();
            },
            .variant = MButtonVariant::secondary,
            .icon = std::string("document_scanner"),
            .loading = scanning_,
            .key = "credentialVault.scanCertificate"});
        scanButton->set_halign(Gtk::ALIGN_START);
        scan_ = scanButton;
        column->pack_start(*scanButton, Gtk::PACK_SHRINK);
    }

    type_ = Gtk::make_managed<Gtk::ComboBoxText>();
    type_->set_name("credentialVault.type");
    for (const CredentialKind& option : credentialTypeOptions(catalog, values_.kind))
        type_->append(option.id, option.label);
    if (values_.kind) type_->set_active_id(*values_.kind);
    type_->set_sensitive(!saving_);
    a11y::nameDropDown(*type_, "Type");
    type_->signal_changed().connect([this, alive] {
        if (!alive || !type_) return;
        const std::string id = type_->get_active_id();
        std::optional<std::string> next = id.empty() ? std::nullopt : std::optional<std::string>(id);
        if (next == values_.kind) return;
        platform::EventLoop::current().post(lifetime_.guard([this, next] { chooseKind(next); }));
    });
    auto* typeBox = labelled("Type *", *type_);
    if (typeMissing_ && !values_.kind) {
        auto* missing = Gtk::make_managed<Gtk::Label>("Choose a type");
        missing->set_xalign(0);
        missing->set_name("credentialVault.typeError");
        missing->get_style_context()->add_class("vault-error-text");
        typeBox->pack_start(*missing, Gtk::PACK_SHRINK);
    }
    column->pack_start(*typeBox, Gtk::PACK_SHRINK);

    if (values_.kind == std::optional<std::string>("training") && !catalog.trainingTopics.empty()) {
        topic_ = Gtk::make_managed<Gtk::ComboBoxText>();
        topic_->set_name("credentialVault.trainingTopic");
        for (const TrainingTopic& t : catalog.trainingTopics) topic_->append(t.id, t.label);
        if (values_.trainingTopic) topic_->set_active_id(*values_.trainingTopic);
        topic_->set_sensitive(!saving_);
        a11y::nameDropDown(*topic_, "Training topic");
        topic_->signal_changed().connect([this, alive] {
            if (!alive || !topic_) return;
            const std::string id = topic_->get_active_id();
            values_.trainingTopic = id.empty() ? std::nullopt : std::optional<std::string>(id);
        });
        column->pack_start(*labelled("Training topic", *topic_), Gtk::PACK_SHRINK);
    }

    column->pack_start(*labelled("Name", name_), Gtk::PACK_SHRINK);
    column->pack_start(*labelled("Issuer", issuer_), Gtk::PACK_SHRINK);

    auto* jurisdiction = Gtk::make_managed<Gtk::ComboBoxText>();
    jurisdiction->set_name("credentialVault.jurisdiction");
    for (const std::string& code : credentialJurisdictionOptions(catalog, values_.jurisdiction))
        jurisdiction->append(code, code);
    jurisdiction->set_active_id(values_.jurisdiction);
    jurisdiction->set_sensitive(!saving_);
    a11y::nameDropDown(*jurisdiction, "Jurisdiction");
    jurisdiction->signal_changed().connect([this, alive, jurisdiction] {
        if (!alive) return;
        const std::string id = jurisdiction->get_active_id();
        values_.jurisdiction = id.empty() ? "NC" : id;
    });
    column->pack_start(*labelled("Jurisdiction", *jurisdiction), Gtk::PACK_SHRINK);

    auto* numberBox = labelled(editing_ ? "New number" : "Number", number_);
    if (editing_ && editing_->numberMasked) {
        auto* helper = Gtk::make_managed<Gtk::Label>("Currently " + *editing_->numberMasked + ". Leave blank to keep it.");
        helper->set_xalign(0);
        helper->set_name("credentialVault.numberHelper");
        helper->get_style_context()->add_class("vault-muted");
        numberBox->pack_start(*helper, Gtk::PACK_SHRINK);
        a11y::setDescription(number_, helper->get_text());
    }
    column->pack_start(*numberBox, Gtk::PACK_SHRINK);

    auto dateField = [&](const std::string& label, std::optional<std::string>& slot, const std::string& key) {
        VaultDateField::Params p;
        p.label = label;
        p.value = slot;
        p.allowFuture = true;
        p.key = key;
        std::optional<std::string>* target = &slot;
        p.onChanged = [alive, target](const std::optional<std::string>& value) {
            if (alive) *target = value;
        };
        column->pack_start(*Gtk::make_managed<VaultDateField>(std::move(p)), Gtk::PACK_SHRINK);
    };
    dateField("Issued on", values_.issuedOn, "credentialVault.issuedOn");
    if (!kind || kind->expires) {
        expiryShown_ = true;
        dateField("Expires on", values_.expiresOn, "credentialVault.expiresOn");
    }
    if (kind && kind->extraDateField)
        dateField(kind->extraDateLabel.value_or(*kind->extraDateField), values_.extraDate, "credentialVault.extraDate");

    auto* status = Gtk::make_managed<Gtk::ComboBoxText>();
    status->set_name("credentialVault.status");
    for (const char* s : kStatuses) {
        std::string label = s;
        label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
        status->append(s, label);
    }
    status->set_active_id(values_.status);
    status->set_sensitive(!saving_);
    a11y::nameDropDown(*status, "Status");
    status->signal_changed().connect([this, alive, status] {
        if (!alive) return;
        const std::string id = status->get_active_id();
        values_.status = id.empty() ? "active" : id;
    });
    column->pack_start(*labelled("Status", *status), Gtk::PACK_SHRINK);

    auto* documents = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    documents->set_name("credentialVault.documentRow");
    auto* docLine = Gtk::make_managed<Gtk::Label>(
        values_.documentId ? values_.documentLabel.value_or("Document attached") : "No document attached");
    docLine->set_xalign(0);
    docLine->set_hexpand(true);
    docLine->set_ellipsize(Pango::ELLIPSIZE_END);
    docLine->set_name("credentialVault.documentLine");
    documents->pack_start(*docLine, Gtk::PACK_EXPAND_WIDGET);
    if (values_.documentId) {
        auto* remove = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Remove",
            .onPressed = saving_ ? std::function<void()>() : [this, alive] {
                if (!alive) return;
                values_.documentId.reset();
                values_.documentLabel.reset();
                rebuildSoon();
            },
            .variant = MButtonVariant::tertiary,
            .key = "credentialVault.removeDocument"});
        a11y::setName(*remove, "Remove document");
        documents->pack_start(*remove, Gtk::PACK_SHRINK);
    }
    auto* attachButton = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Attach",
        .onPressed = saving_ ? std::function<void()>() : [this, alive] {
            if (alive) attach();
        },
        .variant = MButtonVariant::secondary,
        .icon = std::string("upload_file"),
        .key = "credentialVault.attachDocument"});
    a11y::setName(*attachButton, "Attach document");
    attach_ = attachButton;
    documents->pack_start(*attachButton, Gtk::PACK_SHRINK);
    column->pack_start(*documents, Gtk::PACK_SHRINK);

    if (saveError_) {
        auto* error = Gtk::make_managed<Gtk::Label>();
        error->set_text(*saveError_);
        error->set_xalign(0);
        error->set_line_wrap(true);
        error->set_name("credentialVault.saveError");
        error->get_style_context()->add_class("vault-error-text");
        column->pack_start(*error, Gtk::PACK_SHRINK);
    }

    auto* save = Gtk::make_managed<MButton>(MButton::Params{.label = "Save",
                                                            .onPressed = saving_ ? std::function<void()>() : [this, alive] {
                                                                if (alive) this->save();
                                                            },
                                                            .loading = saving_,
                                                            .key = "credentialVault.save"});
    save->set_halign(Gtk::ALIGN_START);
    save_ = save;
    column->pack_start(*save, Gtk::PACK_SHRINK);

    packVaultScrolledColumn(body_, column, 640);
}

void CredentialFormPage::chooseKind(std::optional<std::string> kind) {
    const auto catalog = platform::read(container_, vaultCatalogProvider);
    const VaultCatalog* value = catalog.valueOrNull();
    if (!value) return;
    readInputs();
    applyCredentialKind(values_, *value, std::move(kind), editing_);
    issuer_.set_text(values_.issuer);
    render();
}

void CredentialFormPage::attach() {
    const std::string name = platform::asciiTrim(std::string(name_.get_text()));
    auto upload = uploader();
    [](CredentialFormPage* self, platform::WidgetLifetime::Token alive, Upload upload,
       std::string title) -> platform::Future<void> {
        auto asking = upload(*self, title, "Attach card or certificate");
        const std::optional<VaultDocument> document = co_await std::move(asking);
        if (!alive || !document) co_return;
        self->readInputs();
        self->values_.documentId = document->id;
        self->values_.documentLabel = document->title.value_or("Document attached");
        self->render();
    }(this, lifetime_.token(), std::move(upload), name.empty() ? "Credential document" : name)
                                                                     .ignore();
}

void CredentialFormPage::scan() {
    auto upload = uploader();
    [](CredentialFormPage* self, platform::WidgetLifetime::Token alive, Upload upload) -> platform::Future<void> {
        auto asking = upload(*self, "Training certificate", "Scan certificate");
        const std::optional<VaultDocument> document = co_await std::move(asking);
        if (!alive || !document) co_return;
        self->readInputs();
        self->values_.documentId = document->id;
        self->values_.documentLabel = document->title.value_or("Document attached");
        self->scanning_ = true;
        self->render();
        std::shared_ptr<CredentialVaultApi> api = platform::read(self->container_, credentialVaultApiProvider);
        std::optional<std::string> failure;
        std::optional<TrainingExtraction> reading;
        try {
            auto extracting = api->extractCredential(document->id);
            reading = co_await std::move(extracting);
        } catch (...) {
            failure = vaultErrorText(std::current_exception());
        }
        if (!alive) co_return;
        self->readInputs();
        self->scanning_ = false;
        if (failure) {
            self->render();
            self->notice(*failure + " The file is attached; fill in the form by hand.");
            co_return;
        }
        if (!reading->isTrainingCertificate) {
            self->render();
            self->notice(
                "This does not look like a training or CPR certificate. The file is attached; fill in the form by hand.");
            co_return;
        }
        const auto catalog = platform::read(self->container_, vaultCatalogProvider);
        if (const VaultCatalog* known = catalog.valueOrNull()) {
            if ((reading->kind == std::optional<std::string>("training") ||
                 reading->kind == std::optional<std::string>("life_support")) &&
                known->kindById(reading->kind))
                applyCredentialKind(self->values_, *known, reading->kind, self->editing_);
            const bool topicKnown =
                std::any_of(known->trainingTopics.begin(), known->trainingTopics.end(),
                            [&](const TrainingTopic& t) { return reading->trainingTopic == t.id; });
            if (self->values_.kind == std::optional<std::string>("training") && topicKnown)
                self->values_.trainingTopic = reading->trainingTopic;
        }
        if (reading->title) self->name_.set_text(*reading->title);
        if (reading->issuer) self->issuer_.set_text(*reading->issuer);
        else self->issuer_.set_text(self->values_.issuer);
        if (reading->completedOn) self->values_.issuedOn = reading->completedOn;
        if (reading->expiresOn) self->values_.expiresOn = reading->expiresOn;
        self->render();
        self->notice("Filled from your certificate. Check it, then save.");
    }(this, lifetime_.token(), std::move(upload))
                                                         .ignore();
}

void CredentialFormPage::save() {
    const auto catalog = platform::read(container_, vaultCatalogProvider);
    const VaultCatalog* value = catalog.valueOrNull();
    if (!value || saving_) return;
    readInputs();
    if (!values_.kind) {
        typeMissing_ = true;
        render();
        return;
    }
    typeMissing_ = false;
    Json body = credentialFormBody(values_, *value, editing_);
    saving_ = true;
    saveError_.reset();
    render();
    [](CredentialFormPage* self, platform::WidgetLifetime::Token alive, Json body) -> platform::Future<void> {
        platform::ProviderContainer& container = self->container_;
        std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
        const std::uint64_t scope = container.sessionScope();
        std::optional<std::string> failure;
        try {
            if (self->editing_) {
                auto updating = api->updateCredential(self->editing_->id, std::move(body));
                co_await std::move(updating);
            } else {
                auto creating = api->createCredential(std::move(body));
                co_await std::move(creating);
            }
        } catch (...) {
            failure = vaultErrorText(std::current_exception());
        }
        // Another member's session by now: nothing of this one reaches it.
        if (container.sessionScope() != scope) co_return;
        if (!failure) {
            invalidateVault(container);
            if (alive) {
                self->number_.set_text("");
                if (self->hooks_.pop) self->hooks_.pop(true);
            }
            co_return;
        }
        if (!alive) co_return;
        self->readInputs();
        self->saving_ = false;
        self->saveError_ = failure;
        self->render();
    }(this, lifetime_.token(), std::move(body))
                                                   .ignore();
}

}  // namespace quorvane
