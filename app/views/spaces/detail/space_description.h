#pragma once
// A space's description as its managers type it: an introduction, an
// optional short heading and a list, whether typed one point a line or as
// one long line with " - " before each point.
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct SpaceDescription {
    std::string intro;
    std::optional<std::string> listHeading;
    std::vector<std::string> items;

    // A heading alone counts as empty.
    bool isEmpty() const { return intro.empty() && items.empty(); }
    bool hasList() const { return !items.empty(); }
    bool operator==(const SpaceDescription&) const = default;
};

// Never fails.
SpaceDescription parseSpaceDescription(const std::string& text);

}  // namespace quorvane
