#pragma once
// A rounded surface with a 1-px border around content; with an action the
// whole card is one button.
#include <functional>
#include <optional>
#include <string>

#include "app/utils/edge_insets.h"
#include "app/widgets/quorvane/m_tappable.h"

namespace quorvane {

enum class MCardTone { surface, inset, selected };

class MCard : public MTappable {
public:
    struct Params {
        Gtk::Widget* child = nullptr;  // managed by the card
        std::function<void()> onTap{};
        EdgeInsets padding = EdgeInsets::all(16);
        MCardTone tone = MCardTone::surface;
        std::optional<std::string> semanticLabel{};
        bool clip = false;
    };
    explicit MCard(Params params);
    const Params& params() const { return params_; }

private:
    Params params_;
};

}  // namespace quorvane
