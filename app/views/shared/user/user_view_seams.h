#pragma once
// What the member views read from features that are not here yet: the
// dental schools list and the chat room list. Each holds no value until its
// feature fills it; the views then show less.
#include <optional>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/chat_type.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct DirectMessageRoom {
    std::string id;
    ChatType type = ChatType::oneToOne;
    std::vector<std::string> memberIds;
    bool operator==(const DirectMessageRoom&) const = default;
};

// None while not loaded; the production wiring fills the school list from
// the directory (dentalSchoolsProvider).
extern const platform::Provider<std::optional<std::vector<DentalSchoolModel>>> dentalSchoolsSeamProvider;
// The chat rooms the signed-in member is in; none while there is no value.
extern const platform::Provider<std::optional<std::vector<DirectMessageRoom>>> chatRoomsSeamProvider;

}  // namespace quorvane
