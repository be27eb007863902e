#pragma once
// A chip: read-only, or a filter chip that reports taps with the opposite of
// its selected flag and keeps no state of its own.
#include <functional>
#include <string>

#include "app/widgets/quorvane/m_tappable.h"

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

}  // namespace quorvane
