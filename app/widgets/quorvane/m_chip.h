#pragma once
// A chip: read-only, or a filter chip that reports taps with the opposite of
// its selected flag and keeps no state of its own. Below it, the selection
// controls of the UI kit (chip groups, menu chips, segments, the slider) in
// the same look.
#include <functional>
#include <string>
#include <utility>

#include "app/widgets/quorvane/m_tappable.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/value_slider.h"

namespace quorvane {

class MChip : public MTappable {
public:
    struct Params {
        std::string label{};
        bool selected = false;
        std::function<void(bool)> onSelected{};  // none: read-only
    };
    explicit MChip(Params params);
    const Params& params() const { return params_; }

private:
    Params params_;
};

// Gives `control` and the chips and segments inside it the chip's look.
void applyMChipLook(Gtk::Widget& control);

// Gives one chip of a kit control its own colour, `colour` being a CSS
// colour or a theme colour ("@error"): chosen, it is filled with the colour
// at 15 % opacity and its icon takes the colour at `iconOpacity`; not
// chosen, its icon takes the muted text colour. `tint` names the colour
// (one style rule per name, so a name always means the same colour).
void tintMChip(Gtk::Widget& chip, const std::string& tint, const std::string& colour, double iconOpacity = 1.0);

// A UI kit control in the chip's look; built and used as the control itself.
template <class Control>
class MSelection : public Control {
public:
    explicit MSelection(typename Control::Params params) : Control(std::move(params)) { applyMChipLook(*this); }
};

using MFilterChips = MSelection<platform::FilterChips>;
using MChoiceChips = MSelection<platform::ChoiceChips>;
using MMenuChip = MSelection<platform::MenuChip>;
using MSegmentedControl = MSelection<platform::SegmentedControl>;
using MSlider = MSelection<platform::ValueSlider>;

}  // namespace quorvane
