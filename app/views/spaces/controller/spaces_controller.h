#pragma once
// The viewer's space list as a state with its status, and the ownership
// transfer with the refresh after it.
#include <memory>
#include <string>
#include <vector>

#include "app/models/enums/state_status.h"
#include "app/models/space/space_model.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct SpacesState {
    std::vector<SpaceModel> spaces;
    StateStatus status = StateStatus::idle;
    bool operator==(const SpacesState&) const = default;
};

// Rebuilt when the signed-in member's id changes.
class SpacesController : public platform::Notifier<SpacesState>,
                         public std::enable_shared_from_this<SpacesController> {
public:
    SpacesState build() override;
    // Fails with MemberManagementException; nothing is refreshed then.
    platform::Future<void> transferOwnership(std::string spaceId, std::string newOwnerId);

private:
    platform::Future<void> fetchSpaces(bool showLoading);
};

extern const platform::NotifierProvider<SpacesController> spacesControllerProvider;

}  // namespace quorvane
