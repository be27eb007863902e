#pragma once
// One space as a tappable tile (post search shows it for a space result):
// the logo, the name over the description, the viewer's status pill and a
// forward arrow. The tap opens the space's page.
#include <string>

#include "app/models/space/space_model.h"
#include "app/widgets/quorvane/m_tappable.h"

namespace Gtk {
class Label;
}

namespace quorvane {

// "Owner", "Admin", "Member" or "Join".
std::string spaceTilePill(const SpaceModel& space, const std::string& memberId);

class SpaceTile : public MTappable {
public:
    explicit SpaceTile(SpaceModel space);
    std::string pill() const;

private:
    void setMember(const std::string& memberId);
    SpaceModel space_;
    std::string memberId_;
    Gtk::Label* pill_ = nullptr;
};

}  // namespace quorvane
