#include "app/config/di/feature_wiring.h"
#include "app/views/network/shared_training_line.h"
#include "app/views/profile/providers/profile_seams.h"
#include "platform/state/providers.h"

namespace quorvane {

void wirePeople(FeatureWiring& wiring) {
    // The profile shows the line only when the viewer shares training with the member.
    wiring.overrides.push_back(sharedTrainingLineProvider.overrideWithValue(
        SharedTrainingLineBuilder([](const UserModel& viewer, const UserModel& member) -> Gtk::Widget* {
            if (!SharedTraining::between(member, viewer)) return nullptr;
            return Gtk::make_managed<SharedTrainingLine>(member, viewer);
        })));
}

}  // namespace quorvane
