#pragma once
// The desktop window reopens where and as large as the member left it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace quorvane {

struct WindowSize {
    double width = 0, height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct WindowPoint {
    double x = 0, y = 0;
    friend bool operator==(const WindowPoint&, const WindowPoint&) = default;
};

struct WindowRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// Five optional reals; the application sets two: `top` holds the window's
// x coordinate and `left` its y coordinate (the stored form keeps that order).
struct WindowPosition {
    std::optional<double> left, right, top, bottom, center;
    // (top, left), an empty value counting as 0.
    WindowPoint offset() const { return {top.value_or(0), left.value_or(0)}; }
    // {"left":…,"right":…,"top":…,"bottom":…,"center":…}
    std::string toJsonText() const;
    // Nothing when the text is not such an object, or holds anything but
    // reals and nulls under those keys.
    static std::optional<WindowPosition> fromJsonText(const std::string& text);
    friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

std::string windowSizeToJsonText(const WindowSize& size);
// Nothing unless the text is an object with positive real "width" and "height".
std::optional<WindowSize> windowSizeFromJsonText(const std::string& text);

inline constexpr const char* kFullscreenKey = "fullscreen";
inline constexpr const char* kWindowSizeKey = "windowSize";
inline constexpr const char* kWindowPositionKey = "windowPosition";

// The saved geometry; one per process, shared with the main page.
class WindowPreferences {
public:
    bool fullscreen() const { return fullscreen_; }
    const std::optional<WindowSize>& windowSize() const { return windowSize_; }
    const std::optional<WindowPosition>& windowPosition() const { return windowPosition_; }

    // Reads the three keys through Storage. Unreadable size or position texts
    // are ignored and the field keeps its value.
    platform::Future<void> refresh();

    // Each sets the field and starts writing its key (not awaited).
    void setFullscreen(bool value);
    void setWindowSize(const WindowSize& value);
    void setWindowPosition(const WindowPosition& value);

    // What the main page's window listener does on a resize and on a move,
    // with the full-screen flag restored at start-up.
    void recordResize(bool fullscreenFlag, const WindowSize& size);
    void recordMove(bool fullscreenFlag, const WindowPoint& topLeft);

private:
    bool fullscreen_ = false;
    std::optional<WindowSize> windowSize_;
    std::optional<WindowPosition> windowPosition_;
};

// The window-management operations the restore uses; each answers later.
class WindowManager {
public:
    struct ShowOptions {
        WindowSize size;
        bool center = false;
        WindowSize minimumSize;
        bool fullScreen = false;
    };
    virtual ~WindowManager() = default;
    virtual platform::Future<void> ensureInitialized() = 0;
    virtual platform::Future<void> waitUntilReadyToShow(ShowOptions options) = 0;
    virtual platform::Future<bool> isFullScreen() = 0;
    virtual platform::Future<bool> isMaximized() = 0;
    virtual platform::Future<bool> isMinimized() = 0;
    virtual platform::Future<void> setFullScreen(bool value) = 0;
    virtual platform::Future<void> unmaximize() = 0;
    virtual platform::Future<void> restore() = 0;
    virtual platform::Future<void> setSize(WindowSize size) = 0;
    virtual platform::Future<void> center() = 0;
    virtual platform::Future<void> setMinimumSize(WindowSize size) = 0;
    virtual platform::Future<void> setPosition(WindowPoint topLeft) = 0;
    virtual platform::Future<void> show() = 0;
    virtual platform::Future<void> focus() = 0;
    virtual platform::Future<WindowRect> getBounds() = 0;
    // The areas of the connected displays.
    virtual platform::Future<std::vector<WindowRect>> displays() = 0;
};

class Window {
public:
    static constexpr WindowSize kMinimumSize{900, 600};
    static constexpr WindowSize kDefaultSize{1440, 900};

    // Reads the saved geometry, then sizes, places and shows the window. A
    // saved position that would put the window off every display is ignored
    // and the window is centred.
    static platform::Future<void> ensureInitialized(std::shared_ptr<WindowManager> manager);

    static bool fullscreen();
    static std::optional<WindowSize> size();
    static std::optional<WindowPosition> position();
    static std::shared_ptr<WindowPreferences> preferences();
    // The saved size, or 1440 by 900, raised to at least 900 by 600.
    static WindowSize _initialSize();
    // Whether a window at `rect` would show enough of itself on one display
    // to be grabbed (at least 100 by 50 pixels of it).
    static bool isReachable(const WindowRect& rect, const std::vector<WindowRect>& displays);
    static void reset();

private:
    static std::shared_ptr<WindowPreferences>& _preferences();
};

}  // namespace quorvane
