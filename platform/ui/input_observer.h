#pragma once
// Sees every key and pointer event of a window before its widgets do, and
// lets them through untouched (idle detection and window-wide shortcuts).
#include <functional>
#include <memory>

namespace Gtk {
class Window;
}

namespace platform {

struct InputEvent {
    enum class Kind { keyPress, keyRelease, pointerMotion, buttonPress, buttonRelease, scroll };
    Kind kind;
    unsigned keyval = 0;     // keys
    unsigned modifiers = 0;  // GdkModifierType bits
    double x = 0, y = 0;     // pointer, in window coordinates
};

class InputObserver {
public:
    InputObserver(Gtk::Window& window, std::function<void(const InputEvent&)> onInput);
    ~InputObserver();
    // Asked of each key press after it was observed: true stops it there (a
    // window-wide shortcut), before the focused widget or an input method.
    void setKeyClaim(std::function<bool(const InputEvent&)> claim);
    InputObserver(const InputObserver&) = delete;
    InputObserver& operator=(const InputObserver&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
