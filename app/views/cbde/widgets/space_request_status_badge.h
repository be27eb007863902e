#pragma once
// The pill beside a space request's organization in the administration
// list: the status text exactly as received, in the tone of its status.
#include <gtkmm/label.h>

#include <string>

namespace quorvane {

// The colour role of a status: "tertiary-container" for pending,
// "primary-container" for contacted, "secondary-container" for approved,
// and the neutral "surface-container-highest" for closed and anything else.
std::string spaceRequestStatusTone(const std::string& status);

class SpaceRequestStatusBadge : public Gtk::Label {
public:
    explicit SpaceRequestStatusBadge(const std::string& status);
};

}  // namespace quorvane
