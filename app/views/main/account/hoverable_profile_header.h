#pragma once
// The face of the account card: the member block on a raised, rounded
// surface that reacts to the pointer: hovered, its shadow deepens over
// 200 ms with an ease-out cubic curve, and the card that holds it lifts it
// (told through onHover). A click, Enter or Space runs onTap.
#include <functional>
#include <optional>
#include <string>

#include "app/widgets/quorvane/m_tappable.h"

namespace quorvane {

class ProfileDrawerHeader;

class HoverableProfileHeader : public MTappable {
public:
    struct Params {
        bool collapsed = false;
        std::function<void()> onTap{};
        std::optional<std::string> key{};
        std::function<void(bool)> onHover{};
    };
    explicit HoverableProfileHeader(Params params);

    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    ProfileDrawerHeader& memberBlock() { return *block_; }
    // Switches the form in place (inner space 8 or 12, the member block).
    void setCollapsed(bool collapsed);

protected:
    bool on_enter_notify_event(GdkEventCrossing* e) override;
    bool on_leave_notify_event(GdkEventCrossing* e) override;
    void on_size_allocate(Gtk::Allocation& a) override;

private:
    ProfileDrawerHeader* block_ = nullptr;
    bool hovered_ = false;
    std::function<void(bool)> onHover_;
};

}  // namespace quorvane
