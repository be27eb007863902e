#pragma once
// The members the signed-in member blocked. The wiring fills the provider
// from the privacy controls; it is the one source of the blocked state for
// the block menu, the settings row and the blocked members page.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/state/provider_types.h"

namespace quorvane {

struct BlockedMember {
    std::string id;  // the blocked member's user id
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> handle;
    bool operator==(const BlockedMember&) const = default;

    // The names present and not blank, else "@" and the handle, else
    // "Quorvane member".
    std::string displayName() const;

    // nullopt for an entry without a non-empty text "id"; a name or handle
    // that is neither text nor null fails the whole read
    // (std::invalid_argument).
    static std::optional<BlockedMember> fromJson(const nlohmann::ordered_json& entry);
};

extern const platform::FutureProvider<std::vector<BlockedMember>> blockedMembersProvider;

}  // namespace quorvane
