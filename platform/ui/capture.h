#pragma once
// PNG images of what is on screen, at the display's scale: one widget, or
// the whole window (overlays such as dialogs and snackbars included).
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace platform {

struct CapturedImage {
    int width = 0;   // pixels
    int height = 0;  // pixels
    int scale = 1;
    std::vector<unsigned char> png;
};

// None when the widget is not on screen.
std::optional<CapturedImage> captureWidget(Gtk::Widget& widget);
// The window that holds `widget`.
std::optional<CapturedImage> captureWindow(Gtk::Widget& widget);
// Writes the PNG to `path` through a temporary file and a rename.
bool writeCapture(const CapturedImage& image, const std::string& path);

}  // namespace platform
