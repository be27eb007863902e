#include "app/views/spaces/share/qr_code_view.h"

#include <qrencode.h>

#include <cmath>

namespace quorvane {

namespace {
constexpr int kQrQuietModules = 4;
}

QrCodeView::QrCodeView(std::string text, int side) : text_(std::move(text)) {
    set_size_request(side, side);
    if (QRcode* code = QRcode_encodeString8bit(text_.c_str(), 0, QR_ECLEVEL_M)) {
        width_ = code->width;
        dark_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(width_));
        for (std::size_t i = 0; i < dark_.size(); ++i) dark_[i] = (code->data[i] & 1) != 0;
        QRcode_free(code);
    }
}

bool QrCodeView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const int w = get_allocated_width();
    const int h = get_allocated_height();
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    if (width_ == 0) return true;
    const int total = width_ + 2 * kQrQuietModules;
    // Whole pixels per module keep the edges sharp for a camera.
    const int module = std::max(1, std::min(w, h) / total);
    const int left = (w - module * total) / 2 + module * kQrQuietModules;
    const int top = (h - module * total) / 2 + module * kQrQuietModules;
    cr->set_source_rgb(0, 0, 0);
    for (int y = 0; y < width_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (!dark_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]) continue;
            cr->rectangle(left + x * module, top + y * module, module, module);
        }
    }
    cr->fill();
    return true;
}

}  // namespace quorvane
