#include "app/views/spaces/ce_offerings/ce_offering_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "app/models/credential_vault/vault_dates.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorvane {
namespace {

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool ceOfferingsCanManage(const SpaceModel& space) {
    return space.currentUserRole && (*space.currentUserRole == SpaceRole::owner || *space.currentUserRole == SpaceRole::admin);
}

bool ceOfferingsEligible(const SpaceModel& space, std::optional<OrganizationType> ownerOrganizationType) {
    return space.templateId == "study_club" ||
           (ownerOrganizationType && *ownerOrganizationType == OrganizationType::professionalOrganization);
}

std::optional<double> parseCeHours(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty() || t.size() > 32) return std::nullopt;
    int digits = 0, points = 0;
    for (char c : t) {
        if (c == '.') {
            if (++points > 1) return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    // The grammar is checked; the conversion is the locale-free one.
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::map<std::string, std::string> CeOfferingDraft::validate() const {
    std::map<std::string, std::string> errors;
    if (trimmed(title).empty()) errors["title"] = "Title is required";
    if (trimmed(sponsor).empty()) errors["sponsor"] = "Sponsor is required";
    if (trimmed(instructors).empty()) errors["instructors"] = "Instructors are required";
    if (!heldOn || heldOn->empty()) errors["held_on"] = "Date is required";
    if (trimmed(signerName).empty()) errors["signer_name"] = "Signer is required";
    const std::optional<double> h = hoursValue();
    if (!h || !(*h > 0)) errors["hours"] = "Enter hours greater than 0";
    return errors;
}

nlohmann::ordered_json CeOfferingDraft::toJson() const {
    nlohmann::ordered_json j;
    j["title"] = trimmed(title);
    j["sponsor"] = trimmed(sponsor);
    j["instructors"] = trimmed(instructors);
    if (!trimmed(location).empty()) j["location"] = trimmed(location);
    j["held_on"] = heldOn ? nlohmann::ordered_json(*heldOn) : nlohmann::ordered_json(nullptr);
    const std::optional<double> h = hoursValue();
    j["hours"] = h ? nlohmann::ordered_json(*h) : nlohmann::ordered_json(nullptr);
    j["category"] = category;
    j["format"] = "live";
    if (!trimmed(approvalRef).empty()) j["approval_ref"] = trimmed(approvalRef);
    j["signer_name"] = trimmed(signerName);
    return j;
}

std::vector<std::pair<std::string, std::string>> ceCategoryChoices(const VaultCatalog* catalog,
                                                                   const std::string& chosen) {
    std::vector<std::pair<std::string, std::string>> out{{"clinical", "Clinical"}};
    auto place = [&](const std::string& id) {
        return std::find_if(out.begin(), out.end(), [&](const auto& c) { return c.first == id; });
    };
    if (catalog)
        for (const auto& [id, label] : catalog->ceCategories) {
            if (auto it = place(id); it != out.end()) it->second = label;
            else out.emplace_back(id, label);
        }
    if (place(chosen) == out.end()) out.emplace_back(chosen, "Clinical");
    return out;
}

std::string ceOfferingListLine(const CeOffering& offering, const std::string& locale) {
    return displayDate(offering.heldOn, locale) + " \u00b7 " + formatHours(offering.hours) + " h" +
           (offering.issuedAt ? " \u00b7 Issued" : "");
}

std::string ceOfferingDetailLine(const CeOffering& offering, const std::string& locale) {
    return displayDate(offering.heldOn, locale) + " \u00b7 " + formatHours(offering.hours) + " h \u00b7 " +
           offering.sponsor;
}

std::string ceIssueQuestion(std::size_t selected, double hours) {
    return "This creates a certificate for each of the " + std::to_string(selected) + " selected attendees and adds " +
           formatHours(hours) + " CE hours to their CE tab. The offering can no longer be edited.";
}

std::string ceMemberName(const EnrichedSpaceMember& member) {
    if (member.displayName) {
        std::string shown = trimmed(*member.displayName);
        if (!shown.empty()) return shown;
    }
    const std::optional<std::string>& first = member.preferredFirstName ? member.preferredFirstName : member.firstName;
    std::string name;
    for (const std::optional<std::string>* part : {&first, &member.lastName}) {
        if (!*part) continue;
        const std::string t = trimmed(**part);
        if (t.empty()) continue;
        if (!name.empty()) name += " ";
        name += t;
    }
    return name.empty() ? std::string("Member") : name;
}

std::vector<CeAttendeeRow> ceAttendeeRows(const std::vector<EnrichedSpaceMember>& members,
                                          const std::vector<CeOfferingAttendee>& attendees) {
    std::vector<CeAttendeeRow> rows;
    std::set<std::string> seen;
    for (const EnrichedSpaceMember& m : members)
        if (seen.insert(m.userId).second) rows.push_back({m.userId, ceMemberName(m), true});
    for (const CeOfferingAttendee& a : attendees) {
        if (!seen.insert(a.userId).second) continue;
        const std::string named = a.name ? trimmed(*a.name) : std::string();
        rows.push_back({a.userId, named.empty() ? std::string("Member") : named, false});
    }
    return rows;
}

}  // namespace quorvane
