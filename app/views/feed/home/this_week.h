#pragma once
// The weekly card's rules: its remote switch, which rows it shows and in
// what order, the texts of each row and tile, the renewal's ring, badge and
// date, the panel's lines, and the view recorded at most once a day per
// member.
#include <optional>
#include <string>
#include <vector>

#include "app/providers/credentials/vault_providers.h"
#include "app/views/feed/home/home_cards.h"
#include "platform/time/civil_date.h"

namespace quorvane {

class RemoteFlags;

bool thisWeekCardAllowed(const RemoteFlags& flags);
extern const platform::Provider<bool> thisWeekCardEnabledProvider;

// At most four rows, by the member's goals (wire tokens) and then the
// standing order.
std::vector<ThisWeekRow> orderThisWeekRows(const std::vector<std::string>& goals, const std::vector<ThisWeekRow>& rows);
// No rows while the switch is off or the rows load or failed.
extern const platform::Provider<std::vector<ThisWeekRow>> thisWeekRowsProvider;
bool thisWeekRowsHold(const std::vector<ThisWeekRow>& rows, const std::string& id);

std::string thisWeekRowText(const ThisWeekRow& row);
std::string thisWeekRowKey(const std::string& id);
std::string thisWeekCeText(const std::optional<CredentialReadiness>& readiness);
std::optional<platform::CivilDate> thisWeekRenewalDate(const std::optional<CredentialReadiness>& readiness);
// "1 DAY", "n DAYS", or none when the days are unknown or past.
std::optional<std::string> thisWeekRenewalBadge(const std::optional<CredentialReadiness>& readiness);
// The ring's share, 0 to 1.
double thisWeekRenewalProgress(const std::optional<CredentialReadiness>& readiness);
std::string thisWeekRenewalLabel(const std::optional<CredentialReadiness>& readiness);
// A whole number without decimals, else one decimal.
std::string thisWeekHours(double hours);
// "MMM d, y" and the heading's "EEE, MMM d".
std::string thisWeekLongDate(const platform::CivilDate& date);
std::string thisWeekHeadingDate(const platform::DateTime& now);

struct ThisWeekTileText {
    std::string title;
    std::string subtitle;
    std::string label;
};
ThisWeekTileText thisWeekTileText(const ThisWeekRow& row, const std::optional<CredentialReadiness>& readiness);

// What the panel shows of a readiness.
struct ThisWeekPanelLines {
    std::optional<std::string> renews;
    std::optional<double> progress;
    std::optional<std::string> done;
    std::optional<std::string> hours;
    std::vector<std::string> gaps;  // the first three
    std::string button;
};
ThisWeekPanelLines thisWeekPanelLines(const CredentialReadiness& readiness);

// The only clock of the card's date and its daily view; tests override it.
extern const platform::Provider<platform::DateTime> thisWeekNowProvider;
// Records "this_week_viewed" unless the member's key already holds today.
void recordThisWeekViewed(platform::ProviderContainer& container, std::size_t rows);

}  // namespace quorvane
