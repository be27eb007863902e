#pragma once
// The button that opens a practice's own referral form in the browser; it
// takes no room at all when the stored link is not usable.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
}

namespace quorvane {

inline constexpr const char* kReferToPracticeLabel = "Refer to this practice";
inline constexpr const char* kReferralLaunchFailed = "Could not open the referral form.";

class ReferToPracticeButton : public Gtk::Box {
public:
    struct Params {
        std::string practiceName{};
        std::optional<std::string> referralFormUrl{};
        std::string label = kReferToPracticeLabel;
        std::string key{};
    };
    explicit ReferToPracticeButton(Params params);
    ~ReferToPracticeButton() override;

    // None when the link is not usable (nothing is shown).
    Gtk::Button* button() const { return button_; }
    const std::optional<std::string>& uri() const { return uri_; }
    std::string accessibleLabel() const;
    platform::Future<void> press();

private:
    Params params_;
    std::optional<std::string> uri_;
    Gtk::Button* button_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
