#pragma once
// A space's way into its own job board, on the space page's members tab:
// shown for practices, practice locations, DSOs and dental schools while the
// board is on; its owner (or a platform administrator) may post there.
#include <gtkmm/box.h>

#include "app/models/space/space_model.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MCard;

bool spaceOffersJobs(const SpaceModel& space);

class JobsSpaceEntryCard : public Gtk::Box {
public:
    static constexpr const char* kKey = "space-jobs-card";
    JobsSpaceEntryCard(platform::ProviderContainer& container, SpaceModel space);
    // Null when the card takes no space.
    MCard* card() const { return card_; }
    bool mayPost() const { return mayPost_; }

private:
    SpaceModel space_;
    MCard* card_ = nullptr;
    bool mayPost_ = false;
};

}  // namespace quorvane
