#pragma once
// What the schedule journeys share on top of the wired application: the
// first mapped widget of a type or a name, and a wait long enough for a
// request to the local backend and the redraw after it.
#include <functional>
#include <string>

#include "tests/app/config/quorvane_app/app_journey.h"

namespace quorvane::authviewtest {

template <class W>
W* mappedUnder(Gtk::Widget* w) {
    if (!w || !w->get_mapped()) return nullptr;
    if (auto* found = dynamic_cast<W*>(w)) return found;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children())
            if (auto* found = mappedUnder<W>(child)) return found;
    return nullptr;
}

class ScheduleJourneyTest : public AppJourneyTest {
protected:
    bool wait(const std::function<bool()>& done) { return viewtest::runUntil(loop, done) || viewtest::runUntil(loop, done); }
    Gtk::Widget* mapped(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (w->get_mapped()) return w;
        return nullptr;
    }
};

}  // namespace quorvane::authviewtest
