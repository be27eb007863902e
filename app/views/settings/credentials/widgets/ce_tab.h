#pragma once
// The CE tab: the year chips with each year's confirmed hours, Add and
// Export transcript, and the chosen year's ledger rows.
#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Button;
class Spinner;
}  // namespace Gtk

namespace platform {
class ChoiceChips;
}

namespace quorvane {

enum class CeFormMode { create, facultyCredit, edit, confirmDraft };
enum class CeAddChoice { manual, upload, faculty };

// Confirmed hours by the year that starts each completion date; drafts and
// entries without a readable year add nothing.
std::map<int, double> ceYearTotals(const std::vector<CeEntry>& entries);
// The chips' years: this year, the selected one and every year with hours,
// newest first, each once.
std::vector<int> ceYearChips(const std::map<int, double>& totals, int selected, int currentYear);
// "2023 · 1.5 h", or the year alone without hours.
std::string ceYearChipLabel(int year, const std::map<int, double>& totals);
// "10 of 25 hours counted", or "10 hours counted" without a requirement.
std::string ceLedgerHeader(const CeSummary& summary);
// The row's second line: date, hours, category and a faculty mark.
std::string ceEntryDetail(const CeEntry& entry, const VaultCatalog* catalog);

class CeYearSwitcher : public Gtk::Box {
public:
    CeYearSwitcher(const std::map<int, double>& totals, int selected, int currentYear, std::function<void(int)> onYear);
    platform::ChoiceChips& chips() { return *chips_; }

private:
    platform::ChoiceChips* chips_ = nullptr;
};

class CeLedgerList : public Gtk::Box {
public:
    struct Actions {
        std::function<void(const CeEntry&)> open;
        std::function<void(const CeEntry&)> remove;
        std::function<void(const CeEntry&)> viewCertificate;
    };
    CeLedgerList(const CeLedger& ledger, const VaultCatalog* catalog, Actions actions);
};

// Shows the add sheet over `context`; none when it is dismissed.
platform::Future<std::optional<CeAddChoice>> showCeAddSheet(Gtk::Widget& context, bool frontDoor);

class CeTab : public Gtk::Box {
public:
    struct Hooks {
        // Pushes the entry form: a new entry (by mode) or the given one.
        std::function<void(CeFormMode, std::optional<CeEntry>, std::optional<CeExtraction>)> open;
        // Today's year; the local calendar's when empty.
        std::function<int()> currentYear;
        // Starts the single CE capture with its source name.
        std::function<void(const std::string& source)> startCeCapture;
        // The CE drop zone with its source name; none leaves it out.
        std::function<Gtk::Widget*(const std::string& source)> dropZone;
    };
    CeTab(platform::ProviderContainer& container, Hooks hooks);
    ~CeTab() override;

    int year() const { return year_; }
    bool busy() const { return busy_; }
    void selectYear(int year);
    // "loading", "error" or "data".
    const std::string& shownState() const { return state_; }
    Gtk::Button& addButton() { return *add_; }
    Gtk::Button& exportButton() { return *export_; }
    void showAddSheet();
    void deleteEntry(const CeEntry& entry);
    // Reads one certificate into a draft entry and opens it.
    void uploadCertificate();
    // Downloads the year's transcript and hands it to the share dialog.
    void exportTranscript();
    // The last notice the tab showed.
    const std::string& lastNotice() const { return lastNotice_; }

private:
    void watchYear();
    void renderChips();
    void renderLedger();
    void setBusy(bool busy);
    void notice(const std::string& text);

    platform::ProviderContainer& container_;
    Hooks hooks_;
    platform::WidgetLifetime lifetime_;
    int year_ = 0;
    bool busy_ = false;
    std::string state_;
    std::string lastNotice_;
    platform::ProviderSubscription ledgerWatch_;
    platform::ProviderSubscription allWatch_;
    platform::ProviderSubscription catalogWatch_;
    platform::ProviderSubscription frontDoorWatch_;
    Gtk::Box* chipsSlot_ = nullptr;
    Gtk::Button* add_ = nullptr;
    Gtk::Button* export_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Box* ledgerSlot_ = nullptr;
};

}  // namespace quorvane
