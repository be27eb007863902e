#include "app/models/organization/organization_membership_group.h"

#include <algorithm>
#include <map>

namespace quorvane {
namespace {

// Latest first, undated last; two undated compare equal.
bool startsLater(const std::optional<platform::DateTime>& a, const std::optional<platform::DateTime>& b) {
    if (!a) return false;
    if (!b) return true;
    return a->isAfter(*b);
}

std::optional<platform::DateTime> latestStart(const OrganizationMembershipGroup& g) {
    std::optional<platform::DateTime> latest;
    for (const auto& m : g.allMemberships())
        if (m.startDate && (!latest || m.startDate->isAfter(*latest))) latest = m.startDate;
    return latest;
}

}  // namespace

std::vector<OrganizationMembershipModel> OrganizationMembershipGroup::allMemberships() const {
    std::vector<OrganizationMembershipModel> out;
    out.reserve(otherMemberships.size() + 1);
    if (currentMembership) out.push_back(*currentMembership);
    out.insert(out.end(), otherMemberships.begin(), otherMemberships.end());
    return out;
}

std::vector<OrganizationMembershipGroup> groupMemberships(
    const std::vector<OrganizationMembershipModel>& memberships,
    const std::function<std::optional<std::string>(const std::string&)>& parentOf) {
    std::map<std::string, std::optional<std::string>> parents;
    for (const auto& m : memberships)
        if (!parents.contains(m.organizationId)) parents[m.organizationId] = parentOf(m.organizationId);
    std::vector<OrganizationMembershipGroup> groups;
    for (const auto& m : memberships) {
        const std::optional<std::string>& parent = parents[m.organizationId];
        const std::string key = parent && !parent->empty() ? *parent : m.organizationId;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.organizationId == key; });
        if (it == groups.end()) {
            groups.push_back(OrganizationMembershipGroup{key, std::nullopt, {}});
            it = groups.end() - 1;
        }
        if (m.isCurrentAndActive() && !it->currentMembership) it->currentMembership = m;
        else it->otherMemberships.push_back(m);
    }
    for (auto& g : groups)
        std::stable_sort(g.otherMemberships.begin(), g.otherMemberships.end(),
                         [](const auto& a, const auto& b) { return startsLater(a.startDate, b.startDate); });
    std::vector<std::pair<OrganizationMembershipGroup, std::optional<platform::DateTime>>> keyed;
    keyed.reserve(groups.size());
    for (auto& g : groups) {
        auto latest = latestStart(g);
        keyed.emplace_back(std::move(g), latest);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const bool ac = a.first.currentMembership.has_value();
        const bool bc = b.first.currentMembership.has_value();
        if (ac != bc) return ac;
        return startsLater(a.second, b.second);
    });
    std::vector<OrganizationMembershipGroup> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.first));
    return out;
}

}  // namespace quorvane
