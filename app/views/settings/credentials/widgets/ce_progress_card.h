#pragma once
// The CE year's hours against the jurisdiction's requirement: the ring and
// figure, what is left and by when, drafts not yet counted, hours per
// category, the next three deadlines and the row that opens the rules and
// audit notes. Every figure is the server's readiness answer.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "platform/async/future.h"
#include "platform/time/civil_date.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace quorvane {

class VaultProgressRing;

struct CeCategoryProgress {
    std::string key;
    double hours = 0;
    std::optional<double> required;
    bool operator==(const CeCategoryProgress&) const = default;
};

// The categories with hours or a requirement, in the summary's order.
std::vector<CeCategoryProgress> ceCategoryProgress(const CredentialReadiness& readiness);
std::string shortCeCategoryLabel(const std::string& key, const std::string& label);
// "3d overdue", "today", "in 12d".
std::string relativeDays(int days);
// "Mar 5" this year, "Mar 5, 2027" in another, "-" when unreadable.
std::string ceShortDate(const std::optional<std::string>& date, const platform::CivilDate& today);
// "NC rules and audits", or "Rules and audits".
std::string ceRulesTitle(const std::optional<std::string>& jurisdiction);
// The figures of the card's hero row.
struct CeProgressFigures {
    bool hasRequirement = false;
    double ring = 0;
    std::string figure;
    std::string status;
    // Empty without drafts.
    std::string drafts;
};
CeProgressFigures ceProgressFigures(const CeSummary& summary);

// The rules title, the cleaned notes and, last, the promise in italics.
platform::Future<void> showCeRulesSheet(Gtk::Widget& context, const CredentialReadiness& readiness);

class CeProgressCard : public Gtk::Box {
public:
    using CategoryLabel = std::function<std::string(const std::string& key)>;
    // No label function while the catalog loads: the keys stand.
    CeProgressCard(const CredentialReadiness& readiness, CategoryLabel categoryLabel,
                   std::function<platform::CivilDate()> today = {});

    VaultProgressRing* ring() const { return ring_; }
    Gtk::Button& rulesRow() { return *rules_; }
    // The relative-day labels of the deadline rows, in order.
    const std::vector<Gtk::Label*>& deadlineDays() const { return days_; }

private:
    CredentialReadiness readiness_;
    VaultProgressRing* ring_ = nullptr;
    Gtk::Button* rules_ = nullptr;
    std::vector<Gtk::Label*> days_;
};

}  // namespace quorvane
