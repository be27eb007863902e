#include "app/views/settings/credentials/widgets/ce_tab.h"

#include <glibmm/datetime.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "app/models/credential_vault/vault_dates.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/roadmap/widgets/launcher_room.h"
#include "app/views/settings/credentials/vault_refresh.h"
#include "app/views/settings/credentials/widgets/credential_document_upload.h"
#include "app/views/settings/credentials/widgets/vault_documents.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

namespace {

Gtk::Label* plainLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

std::optional<int> leadingYear(const std::optional<std::string>& completedOn) {
    const std::string text = completedOn.value_or("");
    const std::string head = text.substr(0, text.find('-'));
    int year = 0;
    const auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), year);
    if (head.empty() || ec != std::errc() || end != head.data() + head.size()) return std::nullopt;
    return year;
}

int localYear() { return Glib::DateTime::create_now_local().get_year(); }

}  // namespace

std::map<int, double> ceYearTotals(const std::vector<CeEntry>& entries) {
    std::map<int, double> totals;
    for (const CeEntry& entry : entries) {
        if (!entry.confirmed) continue;
        if (const auto year = leadingYear(entry.completedOn)) totals[*year] += entry.hours;
    }
    return totals;
}

std::vector<int> ceYearChips(const std::map<int, double>& totals, int selected, int currentYear) {
    std::set<int, std::greater<>> years{currentYear, selected};
    for (const auto& [year, hours] : totals) years.insert(year);
    return {years.begin(), years.end()};
}

std::string ceYearChipLabel(int year, const std::map<int, double>& totals) {
    const auto it = totals.find(year);
    if (it == totals.end() || !(it->second > 0)) return std::to_string(year);
    return std::to_string(year) + " \u00b7 " + formatHours(it->second) + " h";
}

std::string ceLedgerHeader(const CeSummary& summary) {
    if (summary.requiredHours)
        return formatHours(summary.countedHours) + " of " + formatHours(*summary.requiredHours) + " hours counted";
    return formatHours(summary.countedHours) + " hours counted";
}

std::string ceEntryDetail(const CeEntry& entry, const VaultCatalog* catalog) {
    std::string category;
    if (catalog)
        category = catalog->categoryLabel(entry.category);
    else
        category = entry.category.value_or("Uncategorized");
    std::string line = displayDate(entry.completedOn) + " \u00b7 " + formatHours(entry.hours) + " h \u00b7 " + category;
    if (entry.source == "faculty_credit") line += " \u00b7 Faculty credit";
    return line;
}

CeYearSwitcher::CeYearSwitcher(const std::map<int, double>& totals, int selected, int currentYear,
                               std::function<void(int)> onYear)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("credentialVault.ceYears");
    platform::ChoiceChips::Params params;
    for (int year : ceYearChips(totals, selected, currentYear))
        params.options.push_back({std::to_string(year), ceYearChipLabel(year, totals)});
    params.selected = std::to_string(selected);
    params.accessibleName = "CE year";
    params.onChanged = [onYear = std::move(onYear), selected](const std::optional<std::string>& id) {
        if (onYear) onYear(id ? std::stoi(*id) : selected);
    };
    const std::vector<platform::ChoiceOption> options = params.options;
    chips_ = Gtk::make_managed<platform::ChoiceChips>(std::move(params));
    for (const auto& option : options)
        if (auto* chip = chips_->chip(option.id)) chip->set_name("credentialVault.ceYear." + option.id);
    // The chips wrap onto more lines; a scroller would ask the height of
    // its narrowest layout and leave a gap under one line of chips.
    pack_start(*chips_, Gtk::PACK_EXPAND_WIDGET);
}

CeLedgerList::CeLedgerList(const CeLedger& ledger, const VaultCatalog* catalog, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_name("credentialVault.ceLedger");
    pack_start(*plainLabel(ceLedgerHeader(ledger.summary), "ce-ledger-header"), Gtk::PACK_SHRINK);
    pack_start(*plainLabel("Only confirmed entries count toward your hours.", "ce-ledger-note"), Gtk::PACK_SHRINK);
    if (ledger.entries.empty()) {
        MEmptyState::Params empty;
        empty.title = "No CE entries for this year yet";
        empty.message = "Add one by hand or upload a certificate.";
        pack_start(*Gtk::make_managed<MEmptyState>(std::move(empty)), Gtk::PACK_SHRINK);
        return;
    }
    auto shared = std::make_shared<Actions>(std::move(actions));
    for (const CeEntry& entry : ledger.entries) {
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        card->set_name("credentialVault.ceEntry." + entry.id);
        card->get_style_context()->add_class("ce-entry-card");
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_relief(Gtk::RELIEF_NONE);
        row->set_name("credentialVault.ceEntryOpen." + entry.id);
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* icon = Gtk::make_managed<MIcon>(entry.hasCertificate ? "description" : "edit_note", 24);
        icon->get_style_context()->add_class(entry.hasCertificate ? "ce-certificate-on-file" : "ce-certificate-missing");
        const std::string iconName = entry.hasCertificate ? "Certificate on file" : "No certificate";
        a11y::setName(*icon, iconName);
        icon->set_tooltip_text(iconName);
        content->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        text->pack_start(*plainLabel(entry.title, "ce-entry-title"), Gtk::PACK_SHRINK);
        const std::string detail = ceEntryDetail(entry, catalog);
        text->pack_start(*plainLabel(detail, "ce-entry-detail"), Gtk::PACK_SHRINK);
        if (!entry.confirmed) {
            auto* chip = Gtk::make_managed<SmallChip>("Draft - needs confirmation", "#ffd8e4", "#31111d");
            chip->set_name("credentialVault.ceDraftChip");
            chip->set_halign(Gtk::ALIGN_START);
            text->pack_start(*chip, Gtk::PACK_SHRINK);
        }
        content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        row->add(*content);
        // The button stands for its content, the certificate mark among it.
        a11y::setName(*row, entry.title + ", " + detail + (entry.confirmed ? "" : ", Draft - needs confirmation") +
                                ", " + iconName);
        row->signal_clicked().connect([shared, entry] {
            if (shared->open) shared->open(entry);
        });
        card->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);

        auto* more = Gtk::make_managed<Gtk::MenuButton>();
        more->set_name("credentialVault.ceEntryMenu." + entry.id);
        more->set_relief(Gtk::RELIEF_NONE);
        more->set_valign(Gtk::ALIGN_CENTER);
        more->add(*Gtk::make_managed<MIcon>("more_vert", 20));
        more->set_tooltip_text("Entry actions");
        a11y::setName(*more, "Actions for " + entry.title);
        auto* menu = Gtk::make_managed<Gtk::Menu>();
        if (entry.documentId) {
            auto* view = Gtk::make_managed<Gtk::MenuItem>("View certificate");
            view->set_name("viewCertificate");
            view->signal_activate().connect([shared, entry] {
                if (shared->viewCertificate) shared->viewCertificate(entry);
            });
            menu->append(*view);
        }
        auto* remove = Gtk::make_managed<Gtk::MenuItem>("Delete");
        remove->set_name("delete");
        remove->signal_activate().connect([shared, entry] {
            if (shared->remove) shared->remove(entry);
        });
        menu->append(*remove);
        menu->show_all();
        more->set_popup(*menu);
        card->pack_start(*more, Gtk::PACK_SHRINK);
        pack_start(*card, Gtk::PACK_SHRINK);
    }
}

platform::Future<std::optional<CeAddChoice>> showCeAddSheet(Gtk::Widget& context, bool frontDoor) {
    struct Row {
        const char* icon;
        const char* title;
        const char* subtitle;
        CeAddChoice answer;
        const char* key;
    };
    const Row upload = frontDoor ? Row{"document_scanner", "Add a CE certificate", "Photo or file, we draft the entry",
                                       CeAddChoice::upload, "credentialVault.ceAddCertificateTile"}
                                 : Row{"upload_file", "Upload certificate", "We read it and draft the entry for you",
                                       CeAddChoice::upload, "credentialVault.ceAddCertificateTile"};
    const Row manual{"edit_note", "Add entry", "Type in a course by hand", CeAddChoice::manual, "credentialVault.ceAddManualTile"};
    const Row faculty{"school", "Faculty credit", "Teaching hours your board counts toward CE", CeAddChoice::faculty,
                      "credentialVault.ceAddFacultyTile"};
    std::vector<Row> rows = frontDoor ? std::vector<Row>{upload, manual, faculty} : std::vector<Row>{manual, upload, faculty};
    return platform::showDraggableSheet<CeAddChoice>(
        context, [rows](std::shared_ptr<platform::SheetHandle<CeAddChoice>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            box->set_name("credentialVault.ceAddSheet");
            box->set_margin_start(16);
            box->set_margin_end(16);
            box->set_margin_bottom(16);
            box->pack_start(*plainLabel("Add CE", "ce-add-title"), Gtk::PACK_SHRINK);
            std::weak_ptr<platform::SheetHandle<CeAddChoice>> weak = handle;
            for (const Row& r : rows) {
                auto* button = Gtk::make_managed<Gtk::Button>();
                button->set_relief(Gtk::RELIEF_NONE);
                button->set_name(r.key);
                auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
                line->pack_start(*Gtk::make_managed<MIcon>(r.icon, 24), Gtk::PACK_SHRINK);
                auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                text->pack_start(*plainLabel(r.title, "ce-add-row-title"), Gtk::PACK_SHRINK);
                text->pack_start(*plainLabel(r.subtitle, "ce-add-row-subtitle"), Gtk::PACK_SHRINK);
                line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
                button->add(*line);
                a11y::setName(*button, r.title);
                button->signal_clicked().connect([weak, answer = r.answer] {
                    if (auto h = weak.lock()) h->close(answer);
                });
                box->pack_start(*button, Gtk::PACK_SHRINK);
            }
            box->show_all();
            return box;
        });
}

CeTab::CeTab(platform::ProviderContainer& container, Hooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), hooks_(std::move(hooks)) {
    set_name("credentialVault.ceTab");
    set_vexpand(true);
    set_margin_top(16);
    set_margin_start(16);
    set_margin_end(16);
    year_ = hooks_.currentYear ? hooks_.currentYear() : localYear();
    chipsSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*chipsSlot_, Gtk::PACK_SHRINK);

    // The zone shows only while the CE front door is on.
    if (hooks_.dropZone)
        if (Gtk::Widget* zone = hooks_.dropZone("vault_ce_tab")) pack_start(*zone, Gtk::PACK_SHRINK);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    add_ = Gtk::make_managed<Gtk::Button>();
    add_->set_name("credentialVault.ceAddButton");
    auto* addRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    addRow->pack_start(*Gtk::make_managed<MIcon>("add", 18), Gtk::PACK_SHRINK);
    addRow->pack_start(*Gtk::make_managed<Gtk::Label>("Add"), Gtk::PACK_SHRINK);
    add_->add(*addRow);
    add_->get_style_context()->add_class("ce-add-button");
    a11y::setName(*add_, "Add");
    add_->signal_clicked().connect(lifetime_.guard([this] { showAddSheet(); }));
    export_ = Gtk::make_managed<Gtk::Button>();
    export_->set_name("credentialVault.ceExportButton");
    export_->set_relief(Gtk::RELIEF_NONE);
    auto* exportRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    exportRow->pack_start(*Gtk::make_managed<MIcon>("download", 18), Gtk::PACK_SHRINK);
    exportRow->pack_start(*Gtk::make_managed<Gtk::Label>("Export transcript"), Gtk::PACK_SHRINK);
    export_->add(*exportRow);
    a11y::setName(*export_, "Export transcript");
    export_->signal_clicked().connect(lifetime_.guard([this] { exportTranscript(); }));
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    a11y::setName(*spinner_, "Working");
    actions->pack_start(*add_, Gtk::PACK_SHRINK);
    actions->pack_start(*export_, Gtk::PACK_SHRINK);
    actions->pack_start(*spinner_, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);

    ledgerSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*ledgerSlot_, Gtk::PACK_EXPAND_WIDGET);

    auto alive = lifetime_.token();
    allWatch_ = platform::listen(container_, ceAllEntriesProvider, [this, alive](const auto*, const auto&) {
        if (alive) renderChips();
    });
    catalogWatch_ = platform::listen(container_, vaultCatalogProvider, [this, alive](const auto*, const auto&) {
        if (alive) renderLedger();
    });
    show_all();
    spinner_->hide();
    watchYear();
    renderChips();
}

CeTab::~CeTab() {
    ledgerWatch_.close();
    allWatch_.close();
    catalogWatch_.close();
    lifetime_.end();
}

void CeTab::selectYear(int year) {
    year_ = year;
    watchYear();
    renderChips();
}

void CeTab::watchYear() {
    auto alive = lifetime_.token();
    ledgerWatch_.close();
    ledgerWatch_ = platform::listen(container_, ceLedgerProvider(year_), [this, alive](const auto*, const auto&) {
        if (alive) renderLedger();
    });
    renderLedger();
}

void CeTab::renderChips() {
    for (Gtk::Widget* child : chipsSlot_->get_children()) platform::discardChild(*chipsSlot_, *child);
    const auto all = platform::read(container_, ceAllEntriesProvider);
    const std::map<int, double> totals = all.valueOrNull() ? ceYearTotals(*all.valueOrNull()) : std::map<int, double>{};
    const int current = hooks_.currentYear ? hooks_.currentYear() : localYear();
    auto alive = lifetime_.token();
    auto* switcher = Gtk::make_managed<CeYearSwitcher>(totals, year_, current, [this, alive](int year) {
        // Not from inside the chip's own signal: the chips are rebuilt.
        platform::EventLoop::current().post([this, alive, year] {
            if (alive) selectYear(year);
        });
    });
    chipsSlot_->pack_start(*switcher, Gtk::PACK_SHRINK);
    chipsSlot_->show_all();
}

void CeTab::renderLedger() {
    for (Gtk::Widget* child : ledgerSlot_->get_children()) platform::discardChild(*ledgerSlot_, *child);
    const auto ledger = platform::read(container_, ceLedgerProvider(year_));
    const auto catalog = platform::read(container_, vaultCatalogProvider);
    const VaultCatalog* labels = catalog.valueOrNull();
    auto alive = lifetime_.token();
    const int year = year_;
    if (const CeLedger* value = ledger.valueOrNull()) {
        state_ = "data";
        CeLedgerList::Actions actions;
        actions.open = [this, alive](const CeEntry& entry) {
            if (alive && hooks_.open)
                hooks_.open(entry.confirmed ? CeFormMode::edit : CeFormMode::confirmDraft, entry, std::nullopt);
        };
        actions.remove = [this, alive](const CeEntry& entry) {
            if (alive) deleteEntry(entry);
        };
        actions.viewCertificate = [this, alive](const CeEntry& entry) {
            if (alive && entry.documentId) openVaultDocument(*this, container_, *entry.documentId).ignore();
        };
        auto* list = Gtk::make_managed<CeLedgerList>(*value, labels, std::move(actions));
        auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
        scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scrolled->set_vexpand(true);
        list->set_valign(Gtk::ALIGN_START);
        scrolled->add(*list);
        keepLauncherRoom(*scrolled, *list, list->get_margin_bottom());
        auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive, year]() -> platform::Future<void> {
            if (!alive) return platform::makeReadyFuture();
            platform::invalidate(container_, ceLedgerProvider(year));
            auto reload = platform::readFuture(container_, ceLedgerProvider(year));
            return std::move(reload).then([](const CeLedger&) {});
        });
        ledgerSlot_->pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
    } else if (ledger.hasError()) {
        state_ = "error";
        auto* error = Gtk::make_managed<VaultErrorState>(ledger.error(), [this, alive, year] {
            if (alive) platform::invalidate(container_, ceLedgerProvider(year));
        });
        ledgerSlot_->pack_start(*error, Gtk::PACK_SHRINK);
    } else {
        state_ = "loading";
        ledgerSlot_->pack_start(*vaultLoadingSpinner(), Gtk::PACK_EXPAND_WIDGET);
    }
    ledgerSlot_->show_all();
}

void CeTab::setBusy(bool busy) {
    busy_ = busy;
    add_->set_sensitive(!busy);
    export_->set_sensitive(!busy);
    spinner_->set_visible(busy);
    if (busy)
        spinner_->start();
    else
        spinner_->stop();
}

void CeTab::showAddSheet() {
    const bool frontDoor = platform::read(container_, ceFrontDoorEnabledProvider);
    [](CeTab* self, platform::WidgetLifetime::Token alive, bool frontDoor) -> platform::Future<void> {
        auto sheet = showCeAddSheet(*self, frontDoor);
        const std::optional<CeAddChoice> choice = co_await std::move(sheet);
        if (!alive || !choice || !self->hooks_.open) co_return;
        if (*choice == CeAddChoice::faculty)
            self->hooks_.open(CeFormMode::facultyCredit, std::nullopt, std::nullopt);
        else if (*choice == CeAddChoice::upload)
            self->uploadCertificate();
        else if (*choice == CeAddChoice::manual)
            self->hooks_.open(CeFormMode::create, std::nullopt, std::nullopt);
    }(this, lifetime_.token(), frontDoor)
                                                   .ignore();
}

void CeTab::deleteEntry(const CeEntry& entry) {
    [](CeTab* self, platform::WidgetLifetime::Token alive, CeEntry entry) -> platform::Future<void> {
        auto asking = confirmVaultDelete(*self, "\"" + entry.title + "\" will be removed from your ledger.",
                                         "Delete CE entry?");
        const bool confirmed = co_await std::move(asking);
        if (!alive || !confirmed) co_return;
        platform::ProviderContainer& container = self->container_;
        std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
        try {
            auto removing = api->deleteCeEntry(entry.id);
            co_await std::move(removing);
        } catch (...) {
            platform::noteIgnoredFailure("ce entry delete", std::current_exception());
            if (alive) self->notice(vaultErrorText(std::current_exception()));
            co_return;
        }
        invalidateVault(container);
    }(this, lifetime_.token(), entry)
                                                   .ignore();
}

void CeTab::notice(const std::string& text) {
    lastNotice_ = text;
    showVaultSnack(*this, text);
}

void CeTab::exportTranscript() {
    if (busy_) return;
    setBusy(true);
    [](CeTab* self, platform::WidgetLifetime::Token alive, int year) -> platform::Future<void> {
        platform::ProviderContainer& container = self->container_;
        std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
        std::shared_ptr<ExportFileSaver> saver = platform::read(container, exportFileSaverProvider);
        try {
            auto download = api->downloadTranscript(year);
            CeTranscriptFile file = co_await std::move(download);
            if (!alive) co_return;
            std::optional<platform::ShareOrigin> anchor;
            int x = 0;
            int y = 0;
            if (self->export_->get_mapped() &&
                self->export_->translate_coordinates(*self->export_->get_toplevel(), 0, 0, x, y))
                anchor = platform::ShareOrigin{x, y, self->export_->get_allocated_width(),
                                               self->export_->get_allocated_height()};
            auto delivering = saver->deliver(*self, std::vector<unsigned char>(file.bytes.begin(), file.bytes.end()),
                                             file.fileName, anchor, "text/csv",
                                             "CE transcript " + std::to_string(year));
            co_await std::move(delivering);
            if (alive) self->notice("Transcript ready");
        } catch (...) {
            platform::noteIgnoredFailure("ce transcript export", std::current_exception());
            if (alive) self->notice(vaultErrorText(std::current_exception()));
        }
        if (alive) self->setBusy(false);
    }(this, lifetime_.token(), year_)
                                                   .ignore();
}

void CeTab::uploadCertificate() {
    if (platform::read(container_, ceFrontDoorEnabledProvider)) {
        if (hooks_.startCeCapture) hooks_.startCeCapture("vault_ce_tab");
        return;
    }
    [](CeTab* self, platform::WidgetLifetime::Token alive) -> platform::Future<void> {
        platform::ProviderContainer& container = self->container_;
        auto uploading = showCredentialDocumentUpload(*self, container, "CE certificate", "Upload CE certificate");
        const std::optional<VaultDocument> document = co_await std::move(uploading);
        if (!alive || !document) co_return;
        self->setBusy(true);
        std::shared_ptr<CredentialVaultApi> api = platform::read(container, credentialVaultApiProvider);
        std::optional<CeExtractResult> result;
        try {
            auto reading = api->extractCeEntry(document->id);
            result = co_await std::move(reading);
        } catch (...) {
            platform::noteIgnoredFailure("ce certificate reading", std::current_exception());
            if (!alive) co_return;
            self->setBusy(false);
            self->notice(vaultErrorText(std::current_exception()) + " You can add the entry by hand instead.");
            co_return;
        }
        invalidateVault(container);
        if (!alive) co_return;
        self->setBusy(false);
        if (self->hooks_.open) self->hooks_.open(CeFormMode::confirmDraft, result->entry, result->extraction);
    }(this, lifetime_.token())
                                                   .ignore();
}

}  // namespace quorvane
