#include "app/views/settings/credentials/credential_detail_page.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include "app/models/credential_vault/vault_dates.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/credential_document_upload.h"
#include "app/views/settings/credentials/widgets/vault_documents.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

std::string kindLabelOf(const VaultCredential& c) { return c.kindLabel.empty() ? c.kind : c.kindLabel; }

// Waits for a write to the vault and reloads the vault after it went
// through; the failure as the member reads it, else none.
template <class T>
platform::Future<std::optional<std::string>> vaultWritten(platform::ProviderContainer& container,
                                                          platform::Future<T> writing) {
    std::optional<std::string> failure;
    try {
        co_await std::move(writing);
        invalidateVault(container);
    } catch (...) {
        failure = vaultErrorText(std::current_exception());
    }
    co_return failure;
}

std::string orDash(const std::optional<std::string>& value) { return value && !value->empty() ? *value : "-"; }

Gtk::Box* labelRow(const std::string& label, Gtk::Widget& value) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* name = Gtk::make_managed<Gtk::Label>(label);
    name->set_xalign(0);
    name->set_valign(Gtk::ALIGN_CENTER);
    name->set_size_request(120, -1);
    name->get_style_context()->add_class("vault-muted");
    row->pack_start(*name, Gtk::PACK_SHRINK);
    row->pack_start(value, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

Gtk::Label* valueLabel(const std::string& text) {
    auto* value = Gtk::make_managed<Gtk::Label>();
    value->set_text(text);
    value->set_xalign(0);
    value->set_line_wrap(true);
    value->get_style_context()->add_class("vault-detail-value");
    return value;
}

}  // namespace

std::string credentialNumberText(const VaultCredentialDetail& detail, bool shown) {
    const bool full = detail.number && !detail.number->empty();
    if (shown && full) return *detail.number;
    if (detail.credential.numberMasked && !detail.credential.numberMasked->empty()) return *detail.credential.numberMasked;
    return full ? "\u2022\u2022\u2022\u2022" : "-";
}

CredentialDetailPage::CredentialDetailPage(platform::ProviderContainer& container, std::string credentialId,
                                           Hooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), id_(std::move(credentialId)), hooks_(std::move(hooks)) {
    set_name("credentialVault.credentialDetail");
    set_hexpand(true);
    set_vexpand(true);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    // The extra date's label comes with the catalog.
    catalogWatch_ = platform::listen(container_, vaultCatalogProvider, [this, alive](const auto*, const auto&) {
        if (alive) platform::EventLoop::current().post(lifetime_.guard([this] { render(); }));
    });
    show_all();
    load();
}

CredentialDetailPage::~CredentialDetailPage() {
    catalogWatch_.close();
    lifetime_.end();
    forgetNumber();
}

void CredentialDetailPage::forgetNumber() {
    if (detail_ && detail_->number) {
        std::fill(detail_->number->begin(), detail_->number->end(), '\0');
        detail_->number.reset();
    }
}

void CredentialDetailPage::on_unmap() {
    Gtk::Box::on_unmap();
    // Off the screen, the number is masked again.
    if (numberShown_) {
        numberShown_ = false;
        platform::EventLoop::current().post(lifetime_.guard([this] { render(); }));
    }
}

void CredentialDetailPage::notice(const std::string& text) {
    lastNotice_ = text;
    showVaultSnack(*this, text);
}

void CredentialDetailPage::load() {
    loading_ = true;
    error_ = nullptr;
    render();
    [](CredentialDetailPage* self, platform::WidgetLifetime::Token alive) -> platform::Future<void> {
        std::shared_ptr<CredentialVaultApi> api = platform::read(self->container_, credentialVaultApiProvider);
        std::optional<VaultCredentialDetail> loaded;
        std::exception_ptr failure;
        try {
            auto getting = api->getCredential(self->id_);
            loaded = co_await std::move(getting);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        self->loading_ = false;
        self->forgetNumber();
        self->numberShown_ = false;
        if (failure) {
            self->error_ = failure;
        } else {
            self->detail_ = std::move(loaded);
        }
        self->render();
    }(this, lifetime_.token())
                                    .ignore();
}

void CredentialDetailPage::renderBar() {
    if (bar_) platform::discardChild(*this, *bar_);
    edit_ = delete_ = nullptr;
    bar_ = PageBar::withBack(detail_ && !loading_ ? kindLabelOf(detail_->credential) : "Credential", *this);
    bar_->set_name("credentialVault.detailBar");
    if (detail_ && !loading_ && !error_) {
        auto alive = lifetime_.token();
        auto action = [&](const char* icon, const char* label, std::function<void()> run) {
            auto* button = Gtk::make_managed<MIconButton>(MIconButton::Params{icon, label, std::move(run)});
            button->set_valign(Gtk::ALIGN_CENTER);
            button->set_sensitive(!busy_);
            a11y::setName(*button, label);
            return button;
        };
        delete_ = action("delete_outline", "Delete", [this, alive] {
            if (alive) remove();
        });
        delete_->set_name("credentialVault.delete");
        delete_->set_margin_end(8);
        edit_ = action("edit", "Edit", [this, alive] {
            if (alive) edit();
        });
        edit_->set_name("credentialVault.edit");
        bar_->pack_end(*delete_, Gtk::PACK_SHRINK);
        bar_->pack_end(*edit_, Gtk::PACK_SHRINK);
    }
    pack_start(*bar_, Gtk::PACK_SHRINK);
    reorder_child(*bar_, 0);
    bar_->show_all();
    bar_->refresh();
}

void CredentialDetailPage::render() {
    renderBar();
    for (Gtk::Widget* child : body_.get_children()) platform::discardChild(body_, *child);
    toggle_ = attach_ = view_ = nullptr;
    auto alive = lifetime_.token();
    if (loading_) {
        state_ = "loading";
        body_.pack_start(*vaultLoadingSpinner(), Gtk::PACK_EXPAND_WIDGET);
        body_.show_all();
        return;
    }
    if (error_ || !detail_) {
        state_ = "error";
        body_.pack_start(*Gtk::make_managed<VaultErrorState>(error_,
                                                             [this, alive] {
                                                                 if (alive) load();
                                                             }),
                         Gtk::PACK_EXPAND_WIDGET);
        body_.show_all();
        return;
    }
    state_ = "data";
    const VaultCredential& c = detail_->credential;
    const std::string kind = kindLabelOf(c);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->property_margin() = 16;
    column->set_valign(Gtk::ALIGN_START);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_text(c.name && !c.name->empty() ? *c.name : kind);
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->set_hexpand(true);
    title->set_name("credentialVault.detailTitle");
    title->get_style_context()->add_class("vault-detail-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    header->pack_end(*Gtk::make_managed<ExpiryStatusChip>(c.expiryStatus), Gtk::PACK_SHRINK);
    column->pack_start(*header, Gtk::PACK_SHRINK);

    column->pack_start(*labelRow("Type", *valueLabel(kind)), Gtk::PACK_SHRINK);
    column->pack_start(*labelRow("Issuer", *valueLabel(orDash(c.issuer))), Gtk::PACK_SHRINK);
    column->pack_start(*labelRow("Jurisdiction", *valueLabel(orDash(c.jurisdiction))), Gtk::PACK_SHRINK);

    auto* numberBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* number = valueLabel(credentialNumberText(*detail_, numberShown_));
    number->set_selectable(true);
    number->set_name("credentialVault.numberValue");
    number->set_hexpand(true);
    numberBox->pack_start(*number, Gtk::PACK_EXPAND_WIDGET);
    if (detail_->number && !detail_->number->empty()) {
        auto* toggle = Gtk::make_managed<MButton>(MButton::Params{
            .label = numberShown_ ? "Hide number" : "Show number",
            .onPressed = [this, alive] {
                if (alive) platform::EventLoop::current().post(lifetime_.guard([this] { toggleNumber(); }));
            },
            .variant = MButtonVariant::tertiary,
            .icon = std::string(numberShown_ ? "visibility_off" : "visibility"),
            .key = "credentialVault.showNumber"});
        toggle_ = toggle;
        numberBox->pack_start(*toggle, Gtk::PACK_SHRINK);
    }
    column->pack_start(*labelRow("Number", *numberBox), Gtk::PACK_SHRINK);
    column->pack_start(*labelRow("Issued", *valueLabel(c.issuedOn ? displayDate(c.issuedOn) : "-")), Gtk::PACK_SHRINK);
    column->pack_start(*labelRow("Expires", *valueLabel(c.expiresOn ? displayDate(c.expiresOn) : "No expiration")),
                       Gtk::PACK_SHRINK);
    const auto catalog = platform::read(container_, vaultCatalogProvider);
    if (const VaultCatalog* known = catalog.valueOrNull()) {
        const CredentialKind* k = known->kindById(c.kind);
        if (k && k->extraDateField) {
            std::optional<std::string> date;
            if (*k->extraDateField == "mate_attested_on") date = c.mateAttestedOn;
            if (*k->extraDateField == "recert_due_on") date = c.recertDueOn;
            column->pack_start(*labelRow(k->extraDateLabel.value_or(*k->extraDateField),
                                         *valueLabel(date ? displayDate(date) : "-")),
                               Gtk::PACK_SHRINK);
        }
    }
    column->pack_start(*labelRow("Status", *valueLabel(orDash(c.status))), Gtk::PACK_SHRINK);
    column->pack_start(
        *labelRow("Verification",
                  *valueLabel(c.verificationSource == std::optional<std::string>("document") ? "Document on file"
                                                                                             : "Self-reported")),
        Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::FlowBox>();
    buttons->set_selection_mode(Gtk::SELECTION_NONE);
    buttons->set_homogeneous(false);
    buttons->set_max_children_per_line(4);
    buttons->set_column_spacing(8);
    if (c.documentId) {
        const std::string documentId = *c.documentId;
        auto* view = Gtk::make_managed<MButton>(MButton::Params{
            .label = "View document",
            .onPressed = [this, alive, documentId] {
                if (!alive) return;
                if (hooks_.openDocument)
                    hooks_.openDocument(*this, documentId);
                else
                    openVaultDocument(*this, container_, documentId).ignore();
            },
            .variant = MButtonVariant::secondary,
            .icon = std::string("description"),
            .key = "credentialVault.viewDocument"});
        view_ = view;
        buttons->add(*view);
    }
    auto* attach = Gtk::make_managed<MButton>(MButton::Params{
        .label = c.documentId ? "Replace document" : "Attach document",
        .onPressed = busy_ ? std::function<void()>() : [this, alive] {
            if (alive) this->attach();
        },
        .variant = MButtonVariant::secondary,
        .icon = std::string("upload_file"),
        .key = "credentialVault.attachDocument"});
    attach_ = attach;
    buttons->add(*attach);
    for (Gtk::Widget* child : buttons->get_children()) child->set_can_focus(false);
    column->pack_start(*buttons, Gtk::PACK_SHRINK);

    packVaultScrolledColumn(body_, column, 720);
    body_.show_all();
}

void CredentialDetailPage::toggleNumber() {
    numberShown_ = !numberShown_;
    render();
}

void CredentialDetailPage::attach() {
    if (!detail_ || busy_) return;
    Upload upload = hooks_.upload;
    if (!upload) {
        platform::ProviderContainer* container = &container_;
        upload = [container](Gtk::Widget& context, const std::string& title, const std::string& heading) {
            return showCredentialDocumentUpload(context, *container, title, heading);
        };
    }
    [](CredentialDetailPage* self, platform::WidgetLifetime::Token alive, Upload upload,
       std::string title) -> platform::Future<void> {
        auto asking = upload(*self, title, "Attach card or certificate");
        const std::optional<VaultDocument> document = co_await std::move(asking);
        if (!alive || !document) co_return;
        self->busy_ = true;
        self->render();
        platform::ProviderContainer& container = self->container_;
        std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
        nlohmann::ordered_json body{{"document_id", document->id}, {"verification_source", "document"}};
        auto updating = vaultWritten(container, api->updateCredential(self->id_, std::move(body)));
        const std::optional<std::string> failure = co_await std::move(updating);
        if (!alive) co_return;
        self->busy_ = false;
        if (failure) {
            self->render();
            self->notice(*failure);
            co_return;
        }
        self->load();
    }(this, lifetime_.token(), std::move(upload), kindLabelOf(detail_->credential))
                                                                     .ignore();
}

void CredentialDetailPage::edit() {
    if (!detail_ || !hooks_.edit) return;
    [](CredentialDetailPage* self, platform::WidgetLifetime::Token alive) -> platform::Future<void> {
        auto editing = self->hooks_.edit(self->id_);
        const bool saved = co_await std::move(editing);
        if (alive && saved) self->load();
    }(this, lifetime_.token())
                                    .ignore();
}

void CredentialDetailPage::remove() {
    if (!detail_ || busy_) return;
    const std::string kind = kindLabelOf(detail_->credential);
    [](CredentialDetailPage* self, platform::WidgetLifetime::Token alive, std::string kind) -> platform::Future<void> {
        auto asking = confirmVaultDelete(*self, "This removes " + kind + " from your vault.", "Delete credential?");
        const bool confirmed = co_await std::move(asking);
        if (!alive || !confirmed) co_return;
        self->busy_ = true;
        self->render();
        platform::ProviderContainer& container = self->container_;
        std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
        auto removing = vaultWritten(container, api->deleteCredential(self->id_));
        const std::optional<std::string> failure = co_await std::move(removing);
        if (!alive) co_return;
        if (!failure) {
            self->forgetNumber();
            if (self->hooks_.pop) self->hooks_.pop();
            co_return;
        }
        self->busy_ = false;
        self->render();
        self->notice(*failure);
    }(this, lifetime_.token(), kind)
                                    .ignore();
}

}  // namespace quorvane
