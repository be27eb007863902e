#pragma once
// Hands the owner role to one of the space's admins. Answers the chosen
// user id, or none when it was dismissed or cancelled.
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/enriched_space_member.h"
#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

struct TransferOwnershipDialog {
    std::vector<EnrichedSpaceMember> candidates;
    bool organizationOwned = false;

    // The space's members whose role, trimmed and lower-cased, is "admin".
    static std::vector<EnrichedSpaceMember> candidatesFrom(const std::vector<EnrichedSpaceMember>& members);

    platform::Future<std::optional<std::string>> show(Gtk::Widget& context) const;
};

}  // namespace quorvane
