#pragma once
// The words and facts a space's page shows about it: its initials, kind,
// term, member counts and meta line, whether a viewer sees its private
// facts, the directions link of its address, and a school's courses in
// the order the page lists them.
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "platform/time/date_time.h"

namespace quorvane {

// Counts, the owning organization and the address.
bool spaceShowsPrivateDetails(const SpaceModel& space, const std::optional<std::string>& viewerId);

// One or two upper-case characters, "?" when no word starts with a letter or digit.
std::string spaceInitials(const std::string& name);
std::optional<std::int64_t> spaceMemberCount(const SpaceModel& space);
std::optional<std::string> courseTermLabel(const std::optional<platform::DateTime>& start,
                                           const std::optional<platform::DateTime>& end);
std::optional<std::string> spaceKindLabel(const SpaceModel& space);
// A themed icon name for the space's kind.
std::string spaceKindIcon(const SpaceModel& space);
// Faculty and students, for the school's managers only.
std::optional<SpaceRoleBreakdown> spaceRoleBreakdown(const SpaceModel& space);
// "1 member" or "N members".
std::string spaceMembersText(std::int64_t count);

struct SpaceMetaItem {
    std::string text;
    std::optional<std::string> icon;
    bool operator==(const SpaceMetaItem&) const = default;
    std::string toString() const { return "SpaceMetaItem(" + text + ")"; }
};
std::vector<SpaceMetaItem> spaceMetaItems(const SpaceModel& space, bool privateDetails);
// What assistive technology reads for the meta line.
std::string spaceMetaLineLabel(const std::vector<SpaceMetaItem>& items);

// The value of the facts list's "Joining" row.
std::string spaceJoiningText(const SpaceModel& space);

// The web maps service's host, a configuration value.
inline constexpr const char* kDefaultMapsHost = "www.google.com";
std::string directionsUri(const std::string& address, const std::string& mapsHost = kDefaultMapsHost);

// The courses among `spaces`: dated first by start, then by name ignoring case.
std::vector<SpaceModel> schoolCourses(const std::vector<SpaceModel>& spaces);
// The term and the member count, those that exist, joined with " · ".
std::string schoolCourseSubtitle(const SpaceModel& course);

}  // namespace quorvane
