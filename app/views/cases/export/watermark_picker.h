#pragma once
// The "Mark" row of the export sheet: a chip for the built-in Quorvane
// mark, one for each mark offered to the member (a locked one, with why, for
// a mark they cannot use yet) and one for no mark. It keeps no choice of its
// own: the sheet gives it the selected id and gets the member's choice.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>
#include <vector>

#include "app/repositories/watermark/watermark_catalog.h"

namespace quorvane {

class WatermarkPicker : public Gtk::Box {
public:
    using Selected = std::function<void(const std::string& id)>;
    WatermarkPicker(std::vector<WatermarkAsset> marks, std::string selectedId, Selected onSelected);

    // The marks that get a chip: all but a usable image mark without an
    // image address.
    static std::vector<WatermarkAsset> offeredMarks(const std::vector<WatermarkAsset>& marks);
    // A chip's label, icon and second line.
    static std::string labelOf(const WatermarkAsset& mark);
    static std::string iconOf(const WatermarkAsset& mark);
    static std::string secondLineOf(const WatermarkAsset& mark);

    // The chips in order ("watermark-option-" and the choice's id).
    const std::vector<Gtk::Button*>& chips() const { return chips_; }

private:
    Gtk::Button* chip(const std::string& id, const std::string& label, const std::string& icon,
                      const std::string& secondLine, const std::string& tooltip, bool selected, bool enabled);

    std::string selectedId_;
    Selected onSelected_;
    std::vector<Gtk::Button*> chips_;
};

}  // namespace quorvane
