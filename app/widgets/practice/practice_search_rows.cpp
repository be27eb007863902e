#include "app/widgets/practice/practice_search_rows.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace quorvane {

namespace {

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
    return text;
}

// A missing city stands as one marker, so two entries without a city
// compare by name alone.
std::string practiceDedupeKey(const std::string& name, const std::optional<std::string>& city) {
    return lowerAscii(name) + "|" + (city ? lowerAscii(*city) : std::string("\x01no-city"));
}

}  // namespace

std::vector<UnifiedPracticeItem> mergePracticeRows(const PracticeSearchResults& answer,
                                                   const std::vector<OrganizationMembershipModel>& memberships) {
    std::vector<UnifiedPracticeItem> rows;
    rows.reserve(answer.practices.size() + answer.googleSuggestions.size());
    std::unordered_set<std::string> placeIds;
    std::unordered_set<std::string> keys;
    for (const PracticeModel& p : answer.practices) {
        UnifiedPracticeItem row;
        row.id = p.id;
        row.name = p.practiceName;
        row.city = p.city;
        row.state = p.state;
        row.formattedAddress = p.formattedAddress;
        row.isExistingPractice = true;
        row.practice = p;
        auto m = std::find_if(memberships.begin(), memberships.end(),
                              [&](const OrganizationMembershipModel& x) { return x.organizationId == p.id; });
        if (m != memberships.end()) row.existingRelationship = *m;
        rows.push_back(std::move(row));
        if (p.googlePlaceId) placeIds.insert(*p.googlePlaceId);
        keys.insert(practiceDedupeKey(p.practiceName, p.city));
    }
    for (const GooglePlaceSuggestion& s : answer.googleSuggestions) {
        if (placeIds.count(s.placeId)) continue;
        const auto parsed = stateAndCityFromAddress(s.formattedAddress);
        std::optional<std::string> city = parsed ? std::optional<std::string>(parsed->city) : std::nullopt;
        if (keys.count(practiceDedupeKey(s.name, city))) continue;
        UnifiedPracticeItem row;
        row.id = s.placeId;
        row.name = s.name;
        row.city = std::move(city);
        if (parsed) row.state = parsed->state;
        row.formattedAddress = s.formattedAddress;
        row.googleSuggestion = s;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PracticeRowGroup> groupPracticeRows(std::vector<UnifiedPracticeItem> rows) {
    std::vector<PracticeRowGroup> groups;
    std::map<std::string, std::size_t> byKey;
    for (UnifiedPracticeItem& row : rows) {
        const std::string key = row.groupingKey();
        auto [it, fresh] = byKey.emplace(key, groups.size());
        if (fresh) {
            PracticeRowGroup g;
            g.name = key.substr(0, key.find('|'));
            if (const auto bar = key.rfind('|'); bar != std::string::npos) g.state = key.substr(bar + 1);
            groups.push_back(std::move(g));
        }
        groups[it->second].rows.push_back(std::move(row));
    }
    return groups;
}

std::string practiceResultsHeader(std::size_t rows) {
    return std::to_string(rows) + " result" + (rows == 1 ? "" : "s");
}

std::string membershipRelationLine(const OrganizationMembershipModel& m) {
    return std::string(m.isCurrentAndActive() ? "Current: " : "Past: ") + std::string(m.roleType.label());
}

PracticeGroupSummary summarizePracticeGroup(const PracticeRowGroup& group) {
    PracticeGroupSummary s;
    std::size_t related = 0;
    for (const UnifiedPracticeItem& row : group.rows) {
        if (row.existingRelationship) {
            if (!s.firstMembership) s.firstMembership = row.existingRelationship;
            ++related;
        }
        if (!s.chainPractice && row.practice && !row.practice->parentOrganizationId &&
            row.practice->numberOfLocations > 1)
            s.chainPractice = row.practice;
    }
    const std::size_t n = group.rows.size();
    s.someRelated = related > 0;
    s.allRelated = n > 0 && related == n;
    if (s.chainPractice && !s.someRelated) s.control = PracticeGroupControl::addAll;
    else if (s.chainPractice && s.someRelated && !s.allRelated) s.control = PracticeGroupControl::applyToAll;
    if (s.someRelated && !s.allRelated) {
        const OrganizationMembershipModel& m = *s.firstMembership;
        s.subtitle = std::string(m.isCurrentAndActive() ? "" : "Past ") + std::string(m.roleType.label()) + " at " +
                     std::to_string(related) + " location" + (related >= 2 ? "s" : "") + ", " +
                     std::to_string(n - related) + " additional";
    } else {
        s.subtitle = std::to_string(n) + " locations" + (group.state ? " in " + *group.state : std::string());
    }
    return s;
}

std::vector<std::string> applyToAllLocationIds(const PracticeRowGroup& group, const PracticeModel& chain,
                                               const OrganizationMembershipModel& membership) {
    std::vector<std::string> ids;
    for (const UnifiedPracticeItem& row : group.rows)
        if (!row.existingRelationship && row.practice) ids.push_back(row.practice->id);
    if (membership.organizationId != chain.id &&
        std::find(ids.begin(), ids.end(), membership.organizationId) == ids.end())
        ids.push_back(membership.organizationId);
    return ids;
}

std::string practiceMonthYear(const platform::DateTime& date) {
    return std::to_string(date.month()) + "/" + std::to_string(date.year());
}

std::optional<std::string> membershipDateLine(const OrganizationMembershipModel& m) {
    if (!m.startDate) return std::nullopt;
    if (m.isCurrentAndActive()) return "Since " + practiceMonthYear(*m.startDate);
    return practiceMonthYear(*m.startDate) + " - " + (m.endDate ? practiceMonthYear(*m.endDate) : std::string("Present"));
}

}  // namespace quorvane
