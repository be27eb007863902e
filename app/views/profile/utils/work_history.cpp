#include "app/views/profile/utils/work_history.h"

#include <algorithm>
#include <map>

namespace quorvane {

namespace {

int scopeRank(MembershipScope scope) {
    switch (scope) {
        case MembershipScope::allLocations: return 2;
        case MembershipScope::selectedLocations: return 1;
        case MembershipScope::singleLocation: break;
    }
    return 0;
}

WorkHistoryStint stintFromBucket(std::vector<OrganizationMembershipModel> bucket) {
    std::stable_sort(bucket.begin(), bucket.end(), [](const auto& a, const auto& b) {
        return scopeRank(a.membershipScope) > scopeRank(b.membershipScope);
    });
    WorkHistoryStint s;
    s.memberships = std::move(bucket);
    const auto& primary = s.memberships.front();
    s.scope = primary.membershipScope;
    s.roleType = primary.roleType;
    auto add = [&s](const std::string& id) {
        if (std::find(s.locationIds.begin(), s.locationIds.end(), id) == s.locationIds.end()) s.locationIds.push_back(id);
    };
    if (s.scope != MembershipScope::allLocations) {
        for (const auto& m : s.memberships) {
            const auto inherited = m.inheritedLocations();
            if (m.membershipScope == MembershipScope::selectedLocations && inherited && !inherited->empty()) {
                for (const auto& id : *inherited) add(id);
            } else {
                add(m.organizationId);
            }
        }
    }
    std::optional<platform::DateTime> latestEnd;
    for (const auto& m : s.memberships) {
        if (m.startDate && (!s.startDate || m.startDate->isBefore(*s.startDate))) s.startDate = m.startDate;
        if (m.endDate && (!latestEnd || m.endDate->isAfter(*latestEnd))) latestEnd = m.endDate;
        if (m.isCurrentAndActive()) s.isCurrent = true;
    }
    if (!s.isCurrent) s.endDate = latestEnd;
    return s;
}

}  // namespace

std::optional<std::string> WorkHistoryStint::locationLabel() const {
    if (scope == MembershipScope::allLocations) return std::string("All locations");
    if (locationIds.size() > 1) return std::to_string(locationIds.size()) + " locations";
    return std::nullopt;
}

std::string workHistoryStintKey(const OrganizationMembershipModel& m) {
    std::string key(m.roleType.value());
    key += '|';
    if (m.startDate) key += m.startDate->toIso8601();
    key += '|';
    if (m.endDate) key += m.endDate->toIso8601();
    key += '|';
    if (m.title) key += *m.title;
    return key;
}

std::vector<WorkHistoryStint> groupWorkHistory(const std::vector<OrganizationMembershipModel>& memberships) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<OrganizationMembershipModel>> buckets;
    for (const auto& m : memberships) {
        std::string key = workHistoryStintKey(m);
        auto [it, fresh] = buckets.try_emplace(key);
        if (fresh) order.push_back(key);
        it->second.push_back(m);
    }
    std::vector<WorkHistoryStint> stints;
    stints.reserve(order.size());
    for (const auto& key : order) stints.push_back(stintFromBucket(std::move(buckets[key])));
    std::stable_sort(stints.begin(), stints.end(), [](const WorkHistoryStint& a, const WorkHistoryStint& b) {
        if (a.isCurrent != b.isCurrent) return a.isCurrent;
        if (a.startDate && b.startDate) return a.startDate->isAfter(*b.startDate);
        return a.startDate.has_value() && !b.startDate.has_value();
    });
    return stints;
}

const char* careerMonthName(int month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::string formatWorkHistoryDateRange(const std::optional<platform::DateTime>& start,
                                       const std::optional<platform::DateTime>& end) {
    if (!start) return "Start date unknown";
    auto stintMonthYear = [](const platform::DateTime& d) {
        return std::string(careerMonthName(d.month())) + " " + std::to_string(d.year());
    };
    if (!end) return stintMonthYear(*start) + " - Present";
    return stintMonthYear(*start) + " - " + stintMonthYear(*end);
}

}  // namespace quorvane
