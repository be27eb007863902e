#pragma once
// The member's spaces as a one-level tree: top-level spaces with the spaces
// under them, grouped into categories by template, and the My-spaces split
// into real and sample (demo) spaces.
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"

namespace quorvane {

struct SpaceTreeGroup {
    SpaceModel root;
    std::vector<SpaceModel> children;

    // The children that are practice locations, in order.
    std::vector<SpaceModel> practiceLocations() const;
    // Two or more practice locations share one "Clinics" row.
    bool groupsPracticeLocations() const;
    // Every child, or the others when the practice locations are grouped.
    std::vector<SpaceModel> directChildren() const;
    bool operator==(const SpaceTreeGroup&) const = default;
};

struct CategorySection {
    std::optional<std::string> templateId;
    std::string label;
    std::vector<SpaceTreeGroup> groups;
    std::size_t orgCount() const { return groups.size(); }
    bool operator==(const CategorySection&) const = default;
};

struct MySpacesLayout {
    std::vector<CategorySection> sections;
    std::vector<SpaceTreeGroup> visibleDemos;
    std::vector<SpaceTreeGroup> allDemos;
    // Some sample spaces exist and the member's own spaces cover them all.
    bool allDemosCovered() const { return !allDemos.empty() && visibleDemos.empty(); }
    bool operator==(const MySpacesLayout&) const = default;
};

// Roots by lower-cased name; children by kind (course, none, practice
// location), then lower-cased name. A space whose parent is missing from
// the list is a root; a grandchild is left out.
std::vector<SpaceTreeGroup> buildSpaceTree(const std::vector<SpaceModel>& spaces);
// Buckets by the root's template: dental schools, private practices, study
// clubs, other templates, then spaces without one.
std::vector<CategorySection> groupByCategory(const std::vector<SpaceTreeGroup>& groups);
// "Dental School" -> "Dental Schools", "Academy" -> "Academies".
std::string pluralizeCategoryLabel(const std::string& label);
// By lower-cased name, the recent one (when given and present) first.
std::vector<SpaceModel> orderPracticeLocations(const std::vector<SpaceModel>& locations,
                                               const std::optional<std::string>& recentId);
MySpacesLayout buildMySpacesLayout(const std::vector<SpaceTreeGroup>& tree);

}  // namespace quorvane
