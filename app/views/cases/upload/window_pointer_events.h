#pragma once
// Every pointer press and release of a window, heard in the capture phase:
// from the toplevel, before any widget inside it sees the event.
#include <memory>
#include <utility>
#include <vector>

#include "app/views/cases/upload/case_create_session.h"

namespace Gtk {
class Window;
}
namespace platform {
class InputObserver;
}

namespace quorvane {

class WindowPointerEvents final : public CasePointerEvents {
public:
    explicit WindowPointerEvents(Gtk::Window& window);
    ~WindowPointerEvents() override;
    WindowPointerEvents(const WindowPointerEvents&) = delete;
    WindowPointerEvents& operator=(const WindowPointerEvents&) = delete;

    int add(Listener listener) override;
    void remove(int id) override;
    // What the signal handler does with one event; public for tests.
    void dispatch(const CasePointerEvent& event);

private:
    void* window_ = nullptr;  // the GtkWidget, nulled when it goes
    std::unique_ptr<platform::InputObserver> observer_;
    int next_ = 1;
    std::vector<std::pair<int, Listener>> listeners_;
};

// The pointer events of the app's main window (the one holding the root
// overlay host), found when first listened to, so it can be made before the
// window is. The production wiring puts one in appPointerEventsProvider.
class MainWindowPointerEvents final : public CasePointerEvents {
public:
    int add(Listener listener) override;
    void remove(int id) override;

private:
    std::unique_ptr<WindowPointerEvents> window_;
};

}  // namespace quorvane
