#include "app/views/profile/utils/career_timeline.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/views/profile/utils/work_history.h"
#include "platform/base/ascii.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

using OptDate = std::optional<platform::DateTime>;

std::string careerTrimmed(const std::string& s) { return std::string(platform::asciiTrim(s)); }

void keepEarliest(OptDate& into, const OptDate& d) {
    if (d && (!into || d->isBefore(*into))) into = d;
}
void keepLatest(OptDate& into, const OptDate& d) {
    if (d && (!into || d->isAfter(*into))) into = d;
}

std::string dayKey(const OptDate& d) {
    if (!d) return {};
    return std::to_string(d->year()) + "-" + std::to_string(d->month()) + "-" + std::to_string(d->day());
}

// Latest first; none after every date; two nones equal. Answers <0, 0, >0.
int compareDesc(const OptDate& a, const OptDate& b) {
    if (a && b) return a->isAfter(*b) ? -1 : (b->isAfter(*a) ? 1 : 0);
    if (a) return -1;
    if (b) return 1;
    return 0;
}

bool positionBefore(const CareerPosition& a, const CareerPosition& b) {
    if (a.isCurrent != b.isCurrent) return a.isCurrent;
    return compareDesc(a.startDate, b.startDate) < 0;
}

OptDate latestStart(const CareerTimelineEntry& e) {
    OptDate out;
    for (const auto& p : e.positions) keepLatest(out, p.startDate);
    return out;
}

// What the entries are ordered by, read once per entry rather than at each
// comparison.
struct EntryOrder {
    bool isCurrent;
    OptDate endDate;
    OptDate latestStart;
    std::size_t index;
};

bool entryBefore(const EntryOrder& a, const EntryOrder& b) {
    if (a.isCurrent != b.isCurrent) return a.isCurrent;
    if (!a.isCurrent) {
        const int byEnd = compareDesc(a.endDate, b.endDate);
        if (byEnd != 0) return byEnd < 0;
    }
    return compareDesc(a.latestStart, b.latestStart) < 0;
}

void sortEntries(std::vector<CareerTimelineEntry>& entries) {
    std::vector<EntryOrder> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        order.push_back({entries[i].isCurrent, entries[i].endDate, latestStart(entries[i]), i});
    std::stable_sort(order.begin(), order.end(), entryBefore);
    std::vector<CareerTimelineEntry> sorted;
    sorted.reserve(entries.size());
    for (const EntryOrder& o : order) sorted.push_back(std::move(entries[o.index]));
    entries = std::move(sorted);
}

// The places by id, hashed: a career of many places looks each up several times.
using PlaceIndex = std::unordered_map<std::string_view, const CareerPlace*>;

PlaceIndex indexPlaces(const CareerPlaces& places) {
    PlaceIndex index;
    index.reserve(places.size());
    for (const auto& [id, place] : places) index.emplace(id, &place);
    return index;
}

const CareerPlace* placeIn(const PlaceIndex& index, const std::string& id) {
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

std::vector<CareerPosition> positionsFrom(const std::vector<const OrganizationMembershipModel*>& memberships,
                                          const PlaceIndex& places) {
    auto companyOf = [&places](const std::string& id) {
        const CareerPlace* place = placeIn(places, id);
        if (place && place->parentId) return *place->parentId;
        return id;
    };
    // Positions in first-seen order, found by key.
    std::vector<CareerPosition> out;
    std::unordered_map<std::string, std::size_t> byKey;
    byKey.reserve(memberships.size());
    for (const OrganizationMembershipModel* member : memberships) {
        const OrganizationMembershipModel& m = *member;
        std::string company = companyOf(m.organizationId);
        std::string key = company + "|" + std::string(m.roleType.value()) + "|" + dayKey(m.startDate) + "|" +
                          dayKey(m.endDate) + "|" +
                          (m.title ? platform::asciiLower(careerTrimmed(*m.title)) : std::string());
        auto [it, fresh] = byKey.try_emplace(std::move(key), out.size());
        if (fresh) {
            CareerPosition p;
            p.companyId = std::move(company);
            p.roleType = m.roleType;
            p.title = m.title;
            out.push_back(std::move(p));
        }
        out[it->second].memberships.push_back(m);
    }
    for (CareerPosition& p : out) {
        OptDate end;
        for (const auto& m : p.memberships) {
            keepEarliest(p.startDate, m.startDate);
            keepLatest(end, m.endDate);
            if (m.isCurrentAndActive()) p.isCurrent = true;
        }
        if (!p.isCurrent) p.endDate = end;
    }
    return out;
}

std::vector<std::vector<CareerPosition>> clusters(std::vector<CareerPosition> positions,
                                                  const platform::DateTime& now) {
    std::vector<std::vector<CareerPosition>> out;
    std::vector<CareerPosition> dated;
    for (auto& p : positions) {
        if (p.startDate) {
            dated.push_back(std::move(p));
        } else {
            out.emplace_back();
            out.back().push_back(std::move(p));
        }
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const CareerPosition& a, const CareerPosition& b) { return a.startDate->isBefore(*b.startDate); });
    auto effectiveEnd = [&now](const CareerPosition& p) {
        if (p.isCurrent) return now;
        return p.endDate ? *p.endDate : *p.startDate;
    };
    std::optional<platform::DateTime> runningEnd;
    for (auto& p : dated) {
        const platform::DateTime end = effectiveEnd(p);
        // A start exactly 31 days after the running end still joins.
        if (!runningEnd || p.startDate->isAfter(runningEnd->addDays(31))) {
            out.emplace_back();
            runningEnd = end;
        } else if (end.isAfter(*runningEnd)) {
            runningEnd = end;
        }
        out.back().push_back(std::move(p));
    }
    return out;
}

std::size_t companyCount(const std::vector<CareerPosition>& positions) {
    std::unordered_set<std::string_view> ids;
    for (const auto& p : positions) ids.insert(p.companyId);
    return ids.size();
}

void finishEntry(CareerTimelineEntry& e) {
    std::sort(e.positions.begin(), e.positions.end(), positionBefore);
    OptDate end;
    for (const auto& p : e.positions) {
        keepEarliest(e.startDate, p.startDate);
        keepLatest(end, p.endDate);
        if (p.isCurrent) e.isCurrent = true;
    }
    if (!e.isCurrent) e.endDate = end;
}

// "Locum tenens, 3 practices in TX", over indexed places.
std::string groupLabel(OrganizationRoleType role, const std::vector<CareerPosition>& positions,
                       const PlaceIndex& places) {
    const std::size_t n = companyCount(positions);
    std::set<std::string> states;
    bool fullyKnown = true;
    for (const auto& p : positions) {
        for (const auto& id : p.organizationIds()) {
            std::optional<std::string> state;
            if (const CareerPlace* place = placeIn(places, id)) {
                if (place->state) {
                    state = careerTrimmed(*place->state);
                } else if (place->parentId) {
                    const CareerPlace* parent = placeIn(places, *place->parentId);
                    if (parent && parent->state) state = careerTrimmed(*parent->state);
                }
            }
            if (state && !state->empty()) states.insert(*state);
            else fullyKnown = false;
        }
    }
    std::string label = careerRoleLabel(role) + ", " + std::to_string(n) + " " + (n == 1 ? "practice" : "practices");
    if (fullyKnown && states.size() == 1) label += " in " + *states.begin();
    return label;
}

}  // namespace

CareerPlace CareerPlace::fromOrganization(const OrganizationModel& o) {
    return CareerPlace{o.id, o.name, o.parentOrganizationId, o.city, o.state, o.latitude, o.longitude};
}

std::optional<std::string> CareerPlace::cityLabel() const {
    std::string out;
    for (const auto* part : {&city, &state}) {
        if (!*part) continue;
        const std::string t = careerTrimmed(**part);
        if (t.empty()) continue;
        out += (out.empty() ? "" : ", ") + t;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::string CareerPosition::heading() const {
    if (title) {
        std::string t = careerTrimmed(*title);
        if (!t.empty()) return t;
    }
    return careerRoleLabel(roleType);
}

std::vector<std::string> CareerPosition::organizationIds() const {
    std::vector<std::string> ids;
    for (const auto& m : memberships)
        if (std::find(ids.begin(), ids.end(), m.organizationId) == ids.end()) ids.push_back(m.organizationId);
    return ids;
}

bool CareerPosition::showSeparately() const {
    return std::any_of(memberships.begin(), memberships.end(), [](const auto& m) { return m.showSeparatelyOnTimeline(); });
}

CareerTimeline buildCareerTimeline(const std::vector<OrganizationMembershipModel>& memberships,
                                   const CareerPlaces& places, const platform::Clock& clock) {
    const platform::DateTime now = clock.now();
    const PlaceIndex index = indexPlaces(places);
    CareerTimeline timeline;
    std::vector<const OrganizationMembershipModel*> shown;
    shown.reserve(memberships.size());
    for (const auto& m : memberships) {
        if (m.displayOnProfileExtended) shown.push_back(&m);
        else timeline.hiddenMemberships.push_back(m);
    }
    // Locum positions by role, roles in first-seen order.
    std::vector<std::pair<OrganizationRoleType, std::vector<CareerPosition>>> clusterPools;
    std::vector<CareerPosition> organizationPool;
    for (auto& p : positionsFrom(shown, index)) {
        if (p.roleType != OrganizationRoleType::locumTenens || p.showSeparately()) {
            organizationPool.push_back(std::move(p));
            continue;
        }
        auto pool = std::find_if(clusterPools.begin(), clusterPools.end(),
                                 [&](const auto& entry) { return entry.first == p.roleType; });
        if (pool == clusterPools.end()) pool = clusterPools.insert(clusterPools.end(), {p.roleType, {}});
        pool->second.push_back(std::move(p));
    }
    for (auto& [role, ofRole] : clusterPools) {
        for (auto& cluster : clusters(std::move(ofRole), now)) {
            if (companyCount(cluster) < 2) {
                for (auto& p : cluster) organizationPool.push_back(std::move(p));
                continue;
            }
            CareerTimelineEntry e;
            e.kind = CareerEntryKind::collapsedGroup;
            e.positions = std::move(cluster);
            finishEntry(e);
            e.label = groupLabel(role, e.positions, index);
            timeline.entries.push_back(std::move(e));
        }
    }
    // Companies in first-seen order.
    std::unordered_map<std::string, std::size_t> companyEntry;
    const std::size_t firstCompany = timeline.entries.size();
    for (auto& p : organizationPool) {
        auto [it, fresh] = companyEntry.try_emplace(p.companyId, timeline.entries.size());
        if (fresh) {
            CareerTimelineEntry e;
            e.organizationId = p.companyId;
            timeline.entries.push_back(std::move(e));
        }
        timeline.entries[it->second].positions.push_back(std::move(p));
    }
    for (std::size_t i = firstCompany; i < timeline.entries.size(); ++i) {
        CareerTimelineEntry& e = timeline.entries[i];
        finishEntry(e);
        const CareerPlace* place = placeIn(index, *e.organizationId);
        e.label = place ? place->name : "Organization";
    }
    sortEntries(timeline.entries);
    return timeline;
}

std::string careerRoleLabel(OrganizationRoleType role) {
    const std::string label(role.label());
    std::string out;
    bool first = true;
    std::size_t from = 0;
    while (true) {
        const std::size_t space = label.find(' ', from);
        std::string word = label.substr(from, space == std::string::npos ? std::string::npos : space - from);
        if (!first) word = platform::asciiLower(word);
        out += (first ? "" : " ") + word;
        first = false;
        if (space == std::string::npos) break;
        from = space + 1;
    }
    return out;
}

std::string careerGroupLabel(OrganizationRoleType role, const std::vector<CareerPosition>& positions,
                             const CareerPlaces& places) {
    return groupLabel(role, positions, indexPlaces(places));
}

namespace {

std::string careerMonthYear(const platform::DateTime& d) {
    return std::string(careerMonthName(d.month())) + " " + std::to_string(d.year());
}

}  // namespace

std::string careerMonthRange(const OptDate& start, const OptDate& end, bool isCurrent) {
    if (!start) {
        if (end) return "Until " + careerMonthYear(*end);
        return isCurrent ? "Present" : "";
    }
    if (isCurrent) return careerMonthYear(*start) + " to present";
    if (end) return careerMonthYear(*start) + " to " + careerMonthYear(*end);
    return "From " + careerMonthYear(*start);
}

std::string careerYearRange(const OptDate& start, const OptDate& end, bool isCurrent) {
    if (!start) {
        if (end) return "Until " + std::to_string(end->year());
        return isCurrent ? "Present" : "";
    }
    const std::string from = std::to_string(start->year());
    if (isCurrent) return from + " to present";
    if (end && end->year() != start->year()) return from + " to " + std::to_string(end->year());
    return from;
}

std::optional<std::string> careerDuration(const OptDate& start, const OptDate& end, const platform::Clock& clock) {
    if (!start) return std::nullopt;
    const platform::DateTime last = end ? *end : clock.now();
    const int months = std::max(1, (last.year() - start->year()) * 12 + (last.month() - start->month()) + 1);
    const int years = months / 12;
    const int rest = months % 12;
    std::string out;
    if (years > 0) out = std::to_string(years) + " yr" + (years == 1 ? "" : "s");
    if (rest > 0) out += (out.empty() ? "" : " ") + std::to_string(rest) + " mo" + (rest == 1 ? "" : "s");
    return out;
}

}  // namespace quorvane
