#pragma once
// The main window: size, minimum size, position, full screen, maximised and
// minimised states, showing and focusing; moved and resized notifications.
#include <functional>

#include "embedding/app/clients/geometry.h"
#include "embedding/app/platform_channel.h"

namespace embedding {

enum class WindowEvent { moved, resized, focused, blurred };

class WindowManagerClient {
public:
    explicit WindowManagerClient(BinaryMessenger* messenger = nullptr);

    platform::Future<Size> getSize() const;
    platform::Future<void> setSize(Size size) const;
    platform::Future<void> setMinimumSize(Size size) const;
    // The window's top-left corner in desktop coordinates.
    platform::Future<Point> getPosition() const;
    platform::Future<void> setPosition(Point position) const;
    // Centres the window on the display under the pointer, else the primary one.
    platform::Future<void> center() const;
    platform::Future<bool> isFullScreen() const;
    platform::Future<void> setFullScreen(bool on) const;
    platform::Future<bool> isMaximized() const;
    platform::Future<void> maximize() const;
    platform::Future<void> unmaximize() const;
    platform::Future<bool> isMinimized() const;
    platform::Future<void> minimize() const;
    platform::Future<void> restore() const;
    platform::Future<void> show() const;
    platform::Future<void> focus() const;
    platform::Future<bool> isVisible() const;
    platform::Future<bool> isFocused() const;

    // Empty removes the listener.
    void setListener(std::function<void(WindowEvent)> listener) const;

private:
    platform::Future<void> call(const char* method) const;
    platform::Future<bool> ask(const char* method) const;
    PlatformChannel channel_;
};

}  // namespace embedding
