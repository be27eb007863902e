#include "app/views/chat/components/bubble_text.h"

#include <pango/pangocairo.h>

namespace quorvane {

BubbleTextSizes::Sizes& BubbleTextSizes::of(const std::string& key) {
    if (sizes_.size() >= capacity_ && !sizes_.count(key)) sizes_.clear();
    return sizes_[key];
}

BubbleText::BubbleText(const std::string& text, std::shared_ptr<BubbleTextSizes> sizes)
    : Gtk::Label(text), sizes_(std::move(sizes)) {}

std::string BubbleText::sizeKey() const {
    auto* self = const_cast<BubbleText*>(this);
    auto style = self->get_style_context();
    const Gtk::StateFlags state = style->get_state();
    const Gtk::Border padding = style->get_padding(state), border = style->get_border(state);
    const double resolution = pango_cairo_context_get_resolution(self->get_pango_context()->gobj());
    std::string key = style->get_font(state).to_string();
    for (int v : {int(padding.get_left()), int(padding.get_right()), int(padding.get_top()), int(padding.get_bottom()),
                  int(border.get_left()), int(border.get_right()), int(border.get_top()), int(border.get_bottom()),
                  int(resolution * 100), int(get_line_wrap()), int(get_line_wrap_mode())})
        key += "|" + std::to_string(v);
    key += '\n';
    key += get_text();
    return key;
}

void BubbleText::get_preferred_width_vfunc(int& minimum, int& natural) const {
    if (!sizes_) return Gtk::Label::get_preferred_width_vfunc(minimum, natural);
    BubbleTextSizes::Sizes& s = sizes_->of(sizeKey());
    if (s.minimumWidth < 0) Gtk::Label::get_preferred_width_vfunc(s.minimumWidth, s.naturalWidth);
    else sizes_->countHit();
    minimum = s.minimumWidth;
    natural = s.naturalWidth;
}

void BubbleText::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    if (!sizes_) return Gtk::Label::get_preferred_height_for_width_vfunc(width, minimum, natural);
    BubbleTextSizes::Sizes& s = sizes_->of(sizeKey());
    for (const auto& h : s.heights)
        if (h[0] == width) {
            sizes_->countHit();
            minimum = h[1];
            natural = h[2];
            return;
        }
    Gtk::Label::get_preferred_height_for_width_vfunc(width, minimum, natural);
    if (s.heights.size() >= BubbleTextSizes::kWidthsKept) s.heights.erase(s.heights.begin());
    s.heights.push_back({width, minimum, natural});
}

}  // namespace quorvane
