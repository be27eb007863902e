#pragma once
// The mark of a critical item: "CRITICAL" in small bold letters on the
// error colour, read out as "Critical item".
#include <gtkmm/label.h>

namespace quorvane {

class CbdeCriticalBadge : public Gtk::Label {
public:
    CbdeCriticalBadge();
};

}  // namespace quorvane
