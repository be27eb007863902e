#pragma once
// Files dropped on a widget as the desktop delivers them to the window: the
// drag entering at a point of the widget, then the drop there.
#include <gtkmm/widget.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/file_drop.h"

namespace quorvane::viewtest {

// At (x, y) of `target`; `afterEach` runs after each of the two events.
inline void dropFilesOn(Gtk::Widget& target, int x, int y, const std::vector<std::string>& paths,
                        const std::function<void()>& afterEach = {}) {
    int atX = 0, atY = 0;
    target.translate_coordinates(*target.get_toplevel(), x, y, atX, atY);
    for (auto kind : {platform::WindowFileDrop::Kind::entered, platform::WindowFileDrop::Kind::dropped}) {
        platform::WindowFileDrop d;
        d.kind = kind;
        d.x = atX;
        d.y = atY;
        if (kind == platform::WindowFileDrop::Kind::dropped) d.paths = paths;
        platform::deliverWindowFileDrop(d);
        if (afterEach) afterEach();
    }
}

}  // namespace quorvane::viewtest
