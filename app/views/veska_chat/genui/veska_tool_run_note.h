#pragma once
// A tool run's summary in one quiet line.
#include <gtkmm/box.h>

#include "app/models/ai/veska_tool.h"

namespace quorvane {

class VeskaToolRunNote : public Gtk::Box {
public:
    explicit VeskaToolRunNote(const VeskaToolRun& run);
    bool empty() const { return empty_; }

private:
    bool empty_ = true;
};

}  // namespace quorvane
