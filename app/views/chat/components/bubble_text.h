#pragma once
// The text of a message bubble. Laying a text out is most of what a bubble
// costs while a room scrolls, so a room's list keeps the sizes of the texts
// it has shown: a recycled row showing a text seen before, or a row coming
// back into view, takes its sizes from there instead of laying the text out
// again for each question. The sizes live with the list and go with it.
#include <gtkmm/label.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvane {

class BubbleTextSizes {
public:
    struct Sizes {
        int minimumWidth = -1;
        int naturalWidth = -1;
        // (width, minimum height, natural height), newest last.
        std::vector<std::array<int, 3>> heights;
    };

    explicit BubbleTextSizes(std::size_t capacity = 20000) : capacity_(capacity) {}

    // The entry of a text as laid out by `key` (its font, box and text);
    // a full store starts again empty.
    Sizes& of(const std::string& key);
    std::size_t size() const { return sizes_.size(); }
    // How many questions were answered without a layout.
    std::size_t hits() const { return hits_; }
    void countHit() { ++hits_; }

    static constexpr std::size_t kWidthsKept = 4;

private:
    std::size_t capacity_;
    std::size_t hits_ = 0;
    std::unordered_map<std::string, Sizes> sizes_;
};

class BubbleText : public Gtk::Label {
public:
    BubbleText(const std::string& text, std::shared_ptr<BubbleTextSizes> sizes);

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    // What the sizes depend on besides the text: font, resolution, the
    // label's own padding and border.
    std::string sizeKey() const;
    std::shared_ptr<BubbleTextSizes> sizes_;
};

}  // namespace quorvane
