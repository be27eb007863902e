#include "app/views/spaces/ce_offerings/ce_offering_form_page.h"

#include <gtkmm/scrolledwindow.h>

#include <any>
#include <map>

#include "app/providers/credentials/vault_providers.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dropdown_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/spaces/ce_offerings/ce_offering_providers.h"
#include "app/views/spaces/ce_offerings/ce_offerings_styles.h"
#include "app/widgets/credentials/vault_date_field.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

CeOfferingFormPage::CeOfferingFormPage(platform::ProviderContainer& container, std::string spaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), spaceId_(std::move(spaceId)) {
    ensureCeOfferingStyles();
    set_name("ce-offering-form-page");
    auto* bar = Gtk::make_managed<PageBar>(
        "New CE offering", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                            .tooltip = [] { return std::string("Back"); },
                                            .visible = [this] { return routerCanGoBack(*this); },
                                            .onPressed = [this] { routerGoBack(*this); }});
    pack_start(*bar, Gtk::PACK_SHRINK);
    Gtk::Box* column = nullptr;
    auto* scroll = ceScrollingColumn(column);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);

    // Each validator reads a fresh draft of the fields as they are now.
    auto text = [this, column](const std::string& label, const std::string& key, std::optional<std::string> hint,
                               bool checked, std::optional<KeyboardType> keyboard = std::nullopt) {
        InputField::Params p;
        p.label = label;
        p.hint = std::move(hint);
        p.key = "ceOffering.form." + key;
        p.keyboardType = keyboard;
        if (checked)
            p.validator = [this, key](const std::string&) -> std::optional<std::string> {
                const auto errors = draft().validate();
                auto it = errors.find(key);
                return it == errors.end() ? std::nullopt : std::optional<std::string>(it->second);
            };
        auto* f = Gtk::make_managed<InputField>(std::move(p));
        // Checked on submit only.
        f->setValidateOnChange(false);
        column->pack_start(*f, Gtk::PACK_SHRINK);
        return f;
    };
    title_ = text("Title *", "title", std::nullopt, true);
    sponsor_ = text("Sponsor *", "sponsor", std::nullopt, true);
    instructors_ = text("Instructors *", "instructors", std::nullopt, true);
    location_ = text("Location", "location", std::nullopt, false);
    VaultDateField::Params dp;
    dp.label = "Date";
    dp.required = true;
    dp.allowFuture = true;
    dp.key = "ceOffering.form.held_on";
    auto alive = lifetime_.token();
    date_ = Gtk::make_managed<VaultDateField>(std::move(dp));
    column->pack_start(*date_, Gtk::PACK_SHRINK);
    hours_ = text("Hours *", "hours", std::nullopt, true, KeyboardType::number);
    auto* categoryLabel = Gtk::make_managed<Gtk::Label>("Category");
    categoryLabel->set_halign(Gtk::ALIGN_START);
    categoryLabel->get_style_context()->add_class("ce-line");
    column->pack_start(*categoryLabel, Gtk::PACK_SHRINK);
    column->pack_start(categorySlot_, Gtk::PACK_SHRINK);
    signer_ = text("Signer *", "signer_name", std::string("Printed on the certificate, e.g. name and title"), true);
    approval_ = text("Approval reference", "approval_ref", std::string("AGD PACE / ADA CERP id, if any"), false);

    error_.set_name("ceOffering.form.error");
    error_.set_halign(Gtk::ALIGN_START);
    error_.set_line_wrap(true);
    error_.set_xalign(0);
    error_.get_style_context()->add_class("ce-error");
    error_.set_no_show_all(true);
    column->pack_start(error_, Gtk::PACK_SHRINK);
    create_ = Gtk::make_managed<CButton>(
        "Create offering",
        [this, alive] {
            if (alive) save().ignore();
        },
        CButton::Type::filled, "ceOffering.form.create");
    column->pack_start(*create_, Gtk::PACK_SHRINK);

    rebuildCategories();
    show_all();
    platform::ProviderBinding::watch(*this, container_, vaultCatalogProvider,
                                     [this, alive](const platform::AsyncValue<VaultCatalog>&) {
                                         if (alive) rebuildCategories();
                                     });
}

CeOfferingFormPage::~CeOfferingFormPage() { lifetime_.end(); }

InputField& CeOfferingFormPage::field(const std::string& jsonKey) {
    const std::map<std::string, InputField*> fields{{"title", title_},       {"sponsor", sponsor_},
                                                    {"instructors", instructors_}, {"location", location_},
                                                    {"hours", hours_},       {"signer_name", signer_},
                                                    {"approval_ref", approval_}};
    return *fields.at(jsonKey);
}

CeOfferingDraft CeOfferingFormPage::draft() const {
    CeOfferingDraft d;
    d.title = title_->text();
    d.sponsor = sponsor_->text();
    d.instructors = instructors_->text();
    d.location = location_->text();
    d.heldOn = date_->value();
    d.hours = hours_->text();
    d.category = category_;
    d.approvalRef = approval_->text();
    d.signerName = signer_->text();
    return d;
}

void CeOfferingFormPage::rebuildCategories() {
    const platform::AsyncValue<VaultCatalog> catalog = platform::read(container_, vaultCatalogProvider);
    const VaultCatalog* loaded = catalog.hasError() ? nullptr : catalog.valueOrNull();
    choices_ = ceCategoryChoices(loaded, category_);
    ceClear(categorySlot_);
    std::vector<std::string> ids;
    std::map<std::string, std::string> labels;
    for (const auto& [id, label] : choices_) {
        ids.push_back(id);
        labels[id] = label;
    }
    CDropdownButton<std::string>::Params p;
    p.items = std::move(ids);
    p.value = category_;
    p.labelOf = [labels](const std::string& id) { return labels.at(id); };
    auto alive = lifetime_.token();
    p.onChanged = [this, alive](const std::string& id) {
        if (alive) chooseCategory(id);
    };
    p.key = "ceOffering.form.category";
    category_dropdown_ = Gtk::make_managed<CDropdownButton<std::string>>(std::move(p));
    category_dropdown_->set_sensitive(!saving_);
    category_dropdown_->set_halign(Gtk::ALIGN_START);
    categorySlot_.pack_start(*category_dropdown_, Gtk::PACK_SHRINK);
    categorySlot_.show_all();
}

void CeOfferingFormPage::chooseCategory(const std::string& id) {
    for (const auto& choice : choices_)
        if (choice.first == id) category_ = id;
    if (category_dropdown_) category_dropdown_->setValue(category_);
}

void CeOfferingFormPage::setSaving(bool saving) {
    saving_ = saving;
    create_->setLoading(saving);
    create_->setEnabled(!saving);
    if (category_dropdown_) category_dropdown_->set_sensitive(!saving);
}

void CeOfferingFormPage::setError(std::optional<std::string> error) {
    error_.set_text(error.value_or(""));
    error_.set_visible(error.has_value());
}

platform::Future<void> CeOfferingFormPage::save() {
    if (saving_) co_return;
    bool valid = true;
    for (InputField* f : {title_, sponsor_, instructors_, hours_, signer_}) valid = f->validate() && valid;
    valid = date_->validate() && valid;
    if (!valid) {
        // After a failed submit, a message goes as soon as its field is mended.
        for (InputField* f : {title_, sponsor_, instructors_, hours_, signer_}) f->setValidateOnChange(true);
        co_return;
    }
    setSaving(true);
    setError(std::nullopt);
    auto alive = lifetime_.token();
    std::shared_ptr<CeOfferingsApi> api = platform::read(container_, ceOfferingsApiProvider);
    auto creating = api->create(spaceId_, draft().toJson());
    std::exception_ptr failure;
    try {
        co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (!failure) {
        // The saving flag stays: the page is leaving.
        if (platform::Router* r = platform::routerOf(*this); r && r->canPop()) r->pop(std::any(true));
        co_return;
    }
    setSaving(false);
    setError(ceOfferingsErrorMessage(failure));
}

}  // namespace quorvane
