#include "app/views/shared/npi/npi_location_selection_state.h"

#include <algorithm>

namespace quorvane {

namespace {

platform::DateTime npiDayAsTime(const platform::CivilDate& d) { return platform::DateTime::utc(d.year(), d.month(), d.day()); }

}  // namespace

std::vector<UserLocationModel> NPILocationSelectionResult::selectedLocations() const {
    std::vector<UserLocationModel> out;
    for (const auto& a : roleAssignments) out.push_back(a.location);
    return out;
}

std::vector<std::string> NPIImportSummary::lines() const {
    std::vector<std::string> out;
    if (created > 0) out.push_back("Create " + std::to_string(created) + " new practice relationship(s)");
    if (updated > 0) out.push_back("Update " + std::to_string(updated) + " existing relationship(s)");
    return out;
}

NPILocationSelectionState::NPILocationSelectionState(std::vector<EnrichedNPILocation> locations,
                                                     std::string providerName)
    : locations_(std::move(locations)), providerName_(std::move(providerName)) {
    for (std::size_t i = 0; i < locations_.size(); ++i) {
        selected_[i] = !locations_[i].isAlreadyLinked;
        current_[i] = true;
    }
}

bool NPILocationSelectionState::isSelected(std::size_t i) const {
    auto it = selected_.find(i);
    return it != selected_.end() && it->second;
}

void NPILocationSelectionState::toggle(std::size_t i) {
    const bool on = !isSelected(i);
    selected_[i] = on;
    if (!on) roles_.erase(i);
}

bool NPILocationSelectionState::allSelected() const {
    for (std::size_t i = 0; i < locations_.size(); ++i)
        if (!isSelected(i)) return false;
    return true;
}

void NPILocationSelectionState::toggleAll() {
    const bool on = !allSelected();
    for (std::size_t i = 0; i < locations_.size(); ++i) selected_[i] = on;
}

void NPILocationSelectionState::next() {
    if (step_ == 0 && selectedCount() > 0) step_ = 1;
}

void NPILocationSelectionState::back() { step_ = 0; }

std::optional<PracticeRelationType> NPILocationSelectionState::role(std::size_t i) const {
    auto it = roles_.find(i);
    return it == roles_.end() ? std::nullopt : std::optional<PracticeRelationType>(it->second);
}

void NPILocationSelectionState::setRole(std::size_t i, PracticeRelationType role) { roles_.insert_or_assign(i, role); }

bool NPILocationSelectionState::isCurrent(std::size_t i) const {
    auto it = current_.find(i);
    return it == current_.end() || it->second;
}

void NPILocationSelectionState::setCurrent(std::size_t i, bool current) {
    current_[i] = current;
    if (current) ends_.erase(i);
}

std::optional<platform::CivilDate> NPILocationSelectionState::startDate(std::size_t i) const {
    auto it = starts_.find(i);
    return it == starts_.end() ? std::nullopt : std::optional<platform::CivilDate>(it->second);
}

std::optional<platform::CivilDate> NPILocationSelectionState::endDate(std::size_t i) const {
    auto it = ends_.find(i);
    return it == ends_.end() ? std::nullopt : std::optional<platform::CivilDate>(it->second);
}

void NPILocationSelectionState::setStartDate(std::size_t i, std::optional<platform::CivilDate> day) {
    if (!day) {
        starts_.erase(i);
        return;
    }
    starts_.insert_or_assign(i, *day);
    if (auto end = endDate(i); end && *end < *day) ends_.erase(i);
}

void NPILocationSelectionState::setEndDate(std::size_t i, std::optional<platform::CivilDate> day) {
    if (day) ends_.insert_or_assign(i, *day);
    else ends_.erase(i);
}

bool NPILocationSelectionState::datesExpanded(std::size_t i) const {
    auto it = expanded_.find(i);
    return it != expanded_.end() && it->second;
}

void NPILocationSelectionState::toggleDates(std::size_t i) { expanded_[i] = !datesExpanded(i); }

std::pair<platform::CivilDate, platform::CivilDate> NPILocationSelectionState::dateBounds(
    std::size_t i, bool endRow, platform::CivilDate today) const {
    platform::CivilDate first(1970, 1, 1);
    if (endRow)
        if (auto start = startDate(i)) first = *start;
    return {first, today};
}

int NPILocationSelectionState::selectedCount() const {
    int n = 0;
    for (std::size_t i = 0; i < locations_.size(); ++i) n += isSelected(i) ? 1 : 0;
    return n;
}

int NPILocationSelectionState::rolesMissingCount() const {
    int n = 0;
    for (std::size_t i = 0; i < locations_.size(); ++i) n += isSelected(i) && !role(i) ? 1 : 0;
    return n;
}

bool NPILocationSelectionState::canConfirm() const { return selectedCount() > 0 && rolesMissingCount() == 0; }

int NPILocationSelectionState::linkedCount() const {
    int n = 0;
    for (const auto& l : locations_) n += l.isAlreadyLinked ? 1 : 0;
    return n;
}

std::string NPILocationSelectionState::stepBadge() const { return "Step " + std::to_string(step_ + 1) + " of 2"; }

std::string NPILocationSelectionState::title() const {
    return step_ == 0 ? "Import Practice Locations" : "Assign Roles";
}

std::string NPILocationSelectionState::nameOf(std::size_t i) const {
    const auto& name = locations_[i].location.practiceName;
    return name ? *name : "Practice Location " + std::to_string(i + 1);
}

std::string NPILocationSelectionState::foundText() const {
    return "Found " + std::to_string(locations_.size()) + " location(s) for " + providerName_;
}

std::string NPILocationSelectionState::nextLabel() const {
    const int n = selectedCount();
    return n >= 1 ? "Next: Assign Roles (" + std::to_string(n) + ")" : "Next: Assign Roles";
}

std::string NPILocationSelectionState::importLabel() const {
    const int n = selectedCount();
    if (n < 1) return "Import";
    return "Import " + std::to_string(n) + " Location" + (n >= 2 ? "s" : "");
}

std::string NPILocationSelectionState::linkedBadge(std::size_t i) const {
    auto role = locations_[i].existingRoleDisplay();
    return role ? "Already linked as " + *role : "Already linked";
}

std::optional<std::string> NPILocationSelectionState::missingRolesBanner() const {
    const int m = rolesMissingCount();
    if (m <= 0) return std::nullopt;
    return "Please select a role for " + std::to_string(m) + " location(s)";
}

NPIImportSummary NPILocationSelectionState::summary() const {
    NPIImportSummary s;
    for (std::size_t i = 0; i < locations_.size(); ++i) {
        if (!isSelected(i)) continue;
        (locations_[i].isAlreadyLinked ? s.updated : s.created)++;
        (isCurrent(i) ? s.current : s.previous)++;
        if (startDate(i) || endDate(i)) ++s.withDates;
        if (auto r = role(i)) {
            auto it = std::find_if(s.roles.begin(), s.roles.end(), [&](const auto& e) { return e.first == *r; });
            if (it == s.roles.end()) s.roles.emplace_back(*r, 1);
            else ++it->second;
        }
    }
    return s;
}

NPILocationSelectionResult NPILocationSelectionState::confirm() const {
    NPILocationSelectionResult result;
    for (std::size_t i = 0; i < locations_.size(); ++i) {
        auto r = role(i);
        if (!isSelected(i) || !r) continue;
        NPILocationRoleAssignment a;
        a.location = locations_[i].location;
        a.relationType = *r;
        a.isCurrent = isCurrent(i);
        if (auto start = startDate(i)) a.startDate = npiDayAsTime(*start);
        if (!a.isCurrent)
            if (auto end = endDate(i)) a.endDate = npiDayAsTime(*end);
        result.roleAssignments.push_back(std::move(a));
    }
    return result;
}

std::string npiMonthYear(const platform::CivilDate& day) {
    return std::to_string(day.month()) + "/" + std::to_string(day.year());
}

}  // namespace quorvane
