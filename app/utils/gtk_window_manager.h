#pragma once
// The window-management operations on a GTK toplevel, for a process that
// holds its main window itself.
#include <memory>

#include "app/utils/window.h"

typedef struct _GtkWindow GtkWindow;

namespace quorvane {

class GtkWindowManager final : public WindowManager {
public:
    // `window` must outlive this object.
    explicit GtkWindowManager(GtkWindow* window);

    platform::Future<void> ensureInitialized() override;
    platform::Future<void> waitUntilReadyToShow(ShowOptions options) override;
    platform::Future<bool> isFullScreen() override;
    platform::Future<bool> isMaximized() override;
    platform::Future<bool> isMinimized() override;
    platform::Future<void> setFullScreen(bool value) override;
    platform::Future<void> unmaximize() override;
    platform::Future<void> restore() override;
    platform::Future<void> setSize(WindowSize size) override;
    platform::Future<void> center() override;
    platform::Future<void> setMinimumSize(WindowSize size) override;
    platform::Future<void> setPosition(WindowPoint topLeft) override;
    platform::Future<void> show() override;
    platform::Future<void> focus() override;
    platform::Future<WindowRect> getBounds() override;
    platform::Future<std::vector<WindowRect>> displays() override;

private:
    GtkWindow* window_;
    bool fullscreen_ = false;
};

}  // namespace quorvane
