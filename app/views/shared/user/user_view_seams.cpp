#include "app/views/shared/user/user_view_seams.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::optional<std::vector<DentalSchoolModel>>> dentalSchoolsSeamProvider(
    "dentalSchoolsSeamProvider", [](platform::Ref) { return std::optional<std::vector<DentalSchoolModel>>(); });

const platform::Provider<std::optional<std::vector<DirectMessageRoom>>> chatRoomsSeamProvider(
    "chatRoomsSeamProvider", [](platform::Ref) { return std::optional<std::vector<DirectMessageRoom>>(); });

}  // namespace quorvane
