#pragma once
// Drop targets inside the window. The native plug-in reports drags over the
// whole window in window coordinates; this routes each report to the
// innermost registered widget under the pointer, turning pointer motion
// into enter and leave per target.
#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace platform {

struct WindowFileDrop {
    enum class Kind { entered, moved, exited, dropped };
    Kind kind = Kind::entered;
    double x = 0;  // window coordinates
    double y = 0;
    std::vector<std::string> paths;  // local files, for `dropped`
};

struct FileDropCallbacks {
    std::function<void()> onEnter;
    std::function<void()> onLeave;
    // Paths in the order they were dropped.
    std::function<void(const std::vector<std::string>&)> onDrop;
};

// Registered for as long as it lives (and its widget exists).
class FileDropTarget {
public:
    FileDropTarget(Gtk::Widget& widget, FileDropCallbacks callbacks);
    ~FileDropTarget();
    FileDropTarget(const FileDropTarget&) = delete;
    FileDropTarget& operator=(const FileDropTarget&) = delete;

private:
    int id_;
};

// Hands one window-level report to the targets.
void deliverWindowFileDrop(const WindowFileDrop& event);

// Whether the widget's page is the one in front: shown, and no in-window
// dialog or sheet covers it.
bool widgetRouteIsCurrent(Gtk::Widget& widget);

}  // namespace platform
