#pragma once
// The spaces the member belongs to, and one of them by id. The list is
// filled by whoever loads the member's spaces; until then no space is known.
#include <optional>
#include <string>
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

struct SpaceModel {
    std::string id;
    std::string name;
    bool isPrivate = false;
    // "public" for a public space.
    std::string visibility = "public";
    bool operator==(const SpaceModel&) const = default;
};

extern const platform::StateProvider<std::vector<SpaceModel>> memberSpacesProvider;
// The space of the member's list with that id, or none.
extern const platform::ProviderFamily<std::optional<SpaceModel>, std::string> spaceByIdProvider;

}  // namespace quorvane
