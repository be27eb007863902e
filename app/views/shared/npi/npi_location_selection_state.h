#pragma once
// What the NPI location dialog holds while open, by each location's place
// in the list: selected or not, the role, current or previous, the dates
// and whether the dates section is open; with the counts, labels and the
// import summary derived from them, and the result Import hands back.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/npi/npi_link_status_service.h"
#include "app/services/practice/npi_practice_import.h"
#include "platform/time/civil_date.h"

namespace quorvane {

struct NPILocationSelectionResult {
    std::vector<NPILocationRoleAssignment> roleAssignments;
    std::vector<UserLocationModel> selectedLocations() const;
};

struct NPIImportSummary {
    int created = 0;
    int updated = 0;
    int current = 0;
    int previous = 0;
    int withDates = 0;
    // Each role with its count, in the order roles first occur.
    std::vector<std::pair<PracticeRelationType, int>> roles;
    // "Create 2 new practice relationship(s)", ..., in display order.
    std::vector<std::string> lines() const;
};

class NPILocationSelectionState {
public:
    NPILocationSelectionState(std::vector<EnrichedNPILocation> locations, std::string providerName);

    const std::vector<EnrichedNPILocation>& locations() const { return locations_; }
    const std::string& providerName() const { return providerName_; }
    int step() const { return step_; }

    // Step 1.
    bool isSelected(std::size_t i) const;
    // Deselecting by tap drops the role too.
    void toggle(std::size_t i);
    bool allSelected() const;
    // Every location on, or every one off when all were on; roles stay.
    void toggleAll();
    void next();
    void back();

    // Step 2.
    std::optional<PracticeRelationType> role(std::size_t i) const;
    void setRole(std::size_t i, PracticeRelationType role);
    bool isCurrent(std::size_t i) const;
    // Current drops the end date.
    void setCurrent(std::size_t i, bool current);
    std::optional<platform::CivilDate> startDate(std::size_t i) const;
    std::optional<platform::CivilDate> endDate(std::size_t i) const;
    // A start after the stored end drops the end: an import never ends
    // before it starts.
    void setStartDate(std::size_t i, std::optional<platform::CivilDate> day);
    void setEndDate(std::size_t i, std::optional<platform::CivilDate> day);
    bool datesExpanded(std::size_t i) const;
    void toggleDates(std::size_t i);
    // The picker's range for a row: from the start date (end row) or
    // 1 January 1970, up to today.
    std::pair<platform::CivilDate, platform::CivilDate> dateBounds(std::size_t i, bool endRow,
                                                                   platform::CivilDate today) const;

    int selectedCount() const;
    int rolesMissingCount() const;
    bool canConfirm() const;
    int linkedCount() const;

    // Texts the dialog shows.
    std::string stepBadge() const;
    std::string title() const;
    std::string nameOf(std::size_t i) const;
    std::string foundText() const;
    std::string nextLabel() const;
    std::string importLabel() const;
    std::string linkedBadge(std::size_t i) const;
    std::optional<std::string> missingRolesBanner() const;
    NPIImportSummary summary() const;

    NPILocationSelectionResult confirm() const;

private:
    std::vector<EnrichedNPILocation> locations_;
    std::string providerName_;
    int step_ = 0;
    std::map<std::size_t, bool> selected_;
    std::map<std::size_t, PracticeRelationType> roles_;
    std::map<std::size_t, bool> current_;
    std::map<std::size_t, platform::CivilDate> starts_;
    std::map<std::size_t, platform::CivilDate> ends_;
    std::map<std::size_t, bool> expanded_;
};

// "3/2021".
std::string npiMonthYear(const platform::CivilDate& day);

}  // namespace quorvane
