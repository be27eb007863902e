#pragma once
// A QR code of a text drawn on white, with the code's own quiet zone of
// four modules, scaled to whole pixels per module.
#include <gtkmm/drawingarea.h>

#include <string>
#include <vector>

namespace quorvane {

class QrCodeView : public Gtk::DrawingArea {
public:
    explicit QrCodeView(std::string text, int side = 200);
    const std::string& text() const { return text_; }
    // Modules per side without the quiet zone; 0 when the text could not be encoded.
    int modules() const { return width_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::string text_;
    int width_ = 0;
    std::vector<bool> dark_;
};

}  // namespace quorvane
